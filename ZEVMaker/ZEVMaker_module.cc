// zev::ZEVMaker: writes the analysis summary file, one zev::StandardRecord per slice that is
// neither noise nor empty, one spill entry per event, the job's exposure totals, the job's
// environment and its metadata. The file is written through its own TFile (not the histogram
// service) and is never closed here: the runtime's exit-time close completes it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "Metadata/MetadataManager.h"
#include "MichelEFilter/MichelECluster.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "NumuEnergy/NumuE.h"
#include "Preselection/Veto.h"
#include "ReMId/ReMId.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoQWShower/QWShower.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "RunHistoryService/RunHistoryService.h"
#include "Simulation/GENIEReweightTable.h"
#include "Simulation/Particle.h"
#include "StandardRecord/Blinding.h"
#include "StandardRecord/StandardRecord.h"
#include "SummaryData/CosmicExposure.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/SpillData.h"
#include "TFile.h"
#include "TH1D.h"
#include "TObjString.h"
#include "TTimeStamp.h"
#include "TTree.h"
#include "ShowerLID/EventLID.h"
#include "RecoBase/Shower.h"
#include "ZEVMaker/RecordCopies.h"
#include "ZEVMaker/func/SummaryRules.h"
#include "ZEVMaker/func/TruthMatching.h"
#include "ZEVMaker/func/TruthRules.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

extern char** environ;

namespace zev {

/// Hit summary of one slice.
struct SliceInfo {
  double nTotHit = 0;
  double nCalHit = 0;
  double nMipHit = 0;
  double maxContig = 0;
  unsigned int maxPlane = 0;
  unsigned int minPlane = 99999999;
  unsigned int maxCell = 0;
  unsigned int minCell = 99999999;
  unsigned int minCellsFromEdge = 99999999;
};

class ZEVMaker : public art::EDProducer {
 public:
  explicit ZEVMaker(const fhicl::ParameterSet& pset);
  ~ZEVMaker() override = default;

  void produce(art::Event& evt) override;
  void beginJob() override;
  void endJob() override;
  void reconfigure(const fhicl::ParameterSet& pset);
  void beginRun(art::Run& run) override;
  void endSubRun(art::SubRun& sr) override;
  void respondToOpenInputFile(const art::FileBlock& fb) override;

 private:
  void InitializeOutfile();
  void AddMetadataToFile(const std::map<std::string, std::string>& metadata);
  void FillSpill(const art::Event& evt, bool haveTruth);
  void FillHeader(const art::Event& evt, const rb::Cluster& slice, unsigned sliceIndex, bool haveTruth);
  SliceInfo FillSlice(const rb::Cluster& slice, unsigned nonNoise);
  void FillNuePresel(const SliceInfo& info);
  SliceInfo getSliceInfo(const rb::Cluster& slice);
  void FillTracks(const art::Event& evt, const std::vector<art::Ptr<rb::Track>>* discrete,
                  const std::vector<art::Ptr<rb::Track>>* discrete2d, const std::vector<art::Ptr<rb::Track>>* cosmic,
                  const std::vector<art::Ptr<rb::Track>>* kalman);
  void FillVertices(const art::Event& evt, const std::vector<art::Ptr<rb::Vertex>>* vertices);
  void FillShowers(const std::vector<art::Ptr<qwshower::QWShower>>* showers);
  void FillShowerLID(const art::Event& evt, const art::FindOneP<slid::EventLID>& eventLID,
                     const art::FindManyP<slid::ShowerLID>& showerLID, unsigned s);

  /// Deposited energy (GeV) per track id of a hit list, built once per event and per slice so the
  /// per-particle lookups are not scans.
  using TrackEnergies = std::unordered_map<int, float>;
  /// The favourite truth index per slice of each ranking.
  struct Favourites {
    std::vector<int> eff, energy, pur, effpur, effthenpur;
  };
  void FillTruth(const art::Event& evt, const rb::Cluster& slice, const std::vector<cheat::NeutrinoEffPur>& row,
                 unsigned s, const Favourites& fave, const TrackEnergies& allTracks);
  void AddMCTruthToVec(const cheat::NeutrinoEffPur& effPur, const TrackEnergies& allTracks,
                       const TrackEnergies& sliceTracks, std::vector<SRNeutrino>& vec, const art::Event& evt);
  void AddCosmicTruthToVec(const cheat::NeutrinoEffPur& effPur, const TrackEnergies& allTracks,
                           const TrackEnergies& sliceTracks, std::vector<SRCosmic>& vec, const art::Event& evt);
  void AddGenInfoToVec(const cheat::NeutrinoEffPur& effPur, std::vector<SRGenerator>& vec, const art::Event& evt);
  void AddParticleToVec(const sim::Particle& part, const TrackEnergies& allTracks, const TrackEnergies& sliceTracks,
                        std::vector<SRTrueParticle>& vec);
  void FindAndAddMichels(std::vector<const sim::Particle*> particles, const TrackEnergies& allTracks,
                         std::vector<SRTrueMichelE>& vec);
  void AddTrueMichelEToVec(const sim::Particle& michel, const sim::Particle& muon, const TrackEnergies& allTracks,
                           std::vector<SRTrueMichelE>& vec);
  static std::vector<SRGenieWeights> GenieReweightTable(const rwgt::GENIEReweightTable& table);
  bool fWarnedCosmicTruth = false;  ///< one warning per job for cosmic records lacking truth

  // The output name, the data tier and the 32 input labels, in the order of the keys.
  std::string zevFilename, dataTier, generatorName, reweightName, exposureName, clusterModName, hitsModName,
      kalmanTrackName, discreteTrackName, discreteTrack2dName, cosmicTrackName, fuzzyVertexName, fuzzy3DAssnName,
      fuzzy2DAssnName, sliceMEFName, elasticArmsName, qwShowerName, numuEnergyName, vetoName, remidName, qepidName,
      nueSelName, lidName, lemName, rvpName, cosrejName, nuecosrejName, kalmanMichelEName, cosmicMichelEName,
      discreteMichelEName, nueSandboxName, numuSandboxName, tarnBeamName, mrccParentName;
  std::string fileExtension;
  bool generatorInfo = false, fullTruthInfo = false, enableBlindness = false;

  bool fIsRealData = false;
  double fTotalPOT = 0, fTotalEvents = 0, fTotalLivetime = 0;
  unsigned long fRecords = 0;  ///< records written, for the end-of-job line
  TFile* fFile = nullptr;  ///< owned by the runtime's list of open files once created
  TTree* recTree = nullptr;
  TH1D *hPOT = nullptr, *hEvents = nullptr, *hLivetime = nullptr;
  StandardRecord* rec = nullptr;

  art::ServiceHandle<cheat::BackTracker> bt;
  art::ServiceHandle<calib::Calibrator> cal;
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  onyxdaq::cnv::DetId fDetID = onyxdaq::cnv::kUNKNOWN_DET;
  Det_t fDet = kUNKNOWN;

  TTree* spillTree = nullptr;
  UInt_t fRun = 0, fSubrun = 0, fEvt = 0;
  Bool_t fIsgoodspill = false;
  ULong64_t fSpilltimesec = 0, fSpilltimensec = 0, fGpsspilltimesec = 0, fGpsspilltimensec = 0;
  Long64_t fDeltaspilltimensec = 0;
  Double_t fSpillpot = 0, fHornI = 0, fPosx = 0, fPosy = 0, fWidthx = 0, fWidthy = 0;

  std::vector<std::string> fInputFiles;  ///< every input file seen, to refuse overwriting one
};

ZEVMaker::ZEVMaker(const fhicl::ParameterSet& pset) : art::EDProducer(pset) { reconfigure(pset); }

void ZEVMaker::reconfigure(const fhicl::ParameterSet& pset) {
  const std::pair<const char*, std::string*> labels[] = {
      {"ZEVFilename", &zevFilename},
      {"DataTier", &dataTier},
      {"GeneratorInput", &generatorName},
      {"ReweightInput", &reweightName},
      {"ExposureInput", &exposureName},
      {"ClusterInput", &clusterModName},
      {"HitInput", &hitsModName},
      {"KalmanInput", &kalmanTrackName},
      {"DiscreteInput", &discreteTrackName},
      {"Discrete2dInput", &discreteTrack2dName},
      {"CosmicInput", &cosmicTrackName},
      {"FuzzyInput", &fuzzyVertexName},
      {"Fuzzy3DAssnInput", &fuzzy3DAssnName},
      {"Fuzzy2DAssnInput", &fuzzy2DAssnName},
      {"SliceMEFInput", &sliceMEFName},
      {"ElasticInput", &elasticArmsName},
      {"QwShowerInput", &qwShowerName},
      {"NumuEnergyInput", &numuEnergyName},
      {"VetoInput", &vetoName},
      {"RemidInput", &remidName},
      {"QepidInput", &qepidName},
      {"NueSelInput", &nueSelName},
      {"LIDInput", &lidName},
      {"LemInput", &lemName},
      {"RvpInput", &rvpName},
      {"CosRejInput", &cosrejName},
      {"NueCosRejInput", &nuecosrejName},
      {"KalmanMichelEInput", &kalmanMichelEName},
      {"CosmicMichelEInput", &cosmicMichelEName},
      {"DiscreteMichelEInput", &discreteMichelEName},
      {"NueSandboxInput", &nueSandboxName},
      {"NumuSandboxInput", &numuSandboxName},
      {"TarnBeamInput", &tarnBeamName},
  };
  for (const auto& [key, member] : labels) *member = pset.get<std::string>(key);
  generatorInfo = pset.get<bool>("GeneratorInfo");
  fullTruthInfo = pset.get<bool>("FullTruthInfo");
  enableBlindness = pset.get<bool>("EnableBlindness");
  mrccParentName = pset.get<std::string>("MRCCParentInput");
  fileExtension = pset.get<std::string>("FileExtension");
}

// A configured name is opened once the first input file is known (or at the first run, or at
// the end of a job without either): opened at begin of job, RECREATE would already have replaced
// an input file of the same name before the job could tell.
void ZEVMaker::beginJob() {}

void ZEVMaker::respondToOpenInputFile(const art::FileBlock& fb) {
  fInputFiles.push_back(fb.fileName());
  if (!fFile) {
    if (zevFilename.empty()) zevFilename = DerivedFileName(fb.fileName(), fileExtension);
    InitializeOutfile();
    return;
  }
  std::error_code ec;
  if (std::filesystem::equivalent(zevFilename, fb.fileName(), ec))
    throw cet::exception("ZEVMaker") << "the input file " << fb.fileName() << " is the analysis file " << zevFilename
                                     << " this job writes\n";
}

void ZEVMaker::InitializeOutfile() {
  if (fFile) throw cet::exception("ZEVMaker") << "!fFile: the analysis file " << fFile->GetName() << " is already open\n";
  if (zevFilename.empty()) throw cet::exception("ZEVMaker") << "!zevFilename.empty(): no name for the analysis file\n";
  // RECREATE would silently replace the job's own input when it lies where the output goes.
  for (const std::string& input : fInputFiles) {
    std::error_code ec;
    if (std::filesystem::exists(zevFilename, ec) && std::filesystem::equivalent(zevFilename, input, ec))
      throw cet::exception("ZEVMaker") << "the analysis file " << zevFilename << " would replace the input file "
                                       << input << "; choose another ZEVFilename or FileExtension\n";
  }
  mf::LogInfo("ZEVMaker") << "Output filename is " << zevFilename;
  auto file = std::make_unique<TFile>(zevFilename.c_str(), "RECREATE", "", 1);
  if (file->IsZombie())
    throw cet::exception("ZEVMaker") << "cannot create the analysis file " << zevFilename
                                     << " in the working directory\n";
  fFile = file.release();  // left open on purpose: the exit-time close completes it

  hPOT = new TH1D("TotalPOT", "TotalPOT;; POT", 1, 0, 1);
  hEvents = new TH1D("TotalEvents", "TotalEvents;; Events", 1, 0, 1);
  hLivetime = new TH1D("TotalLivetime", "TotalLiveTime;;Seconds", 1, 0, 1);

  recTree = new TTree("recTree", "records", 99);
  auto prototype = std::make_unique<StandardRecord>();
  rec = prototype.get();
  recTree->Branch("rec", "zev::StandardRecord", &rec, 32000, 99);
  rec = nullptr;

  spillTree = new TTree("spillTree", "spills", 99);
  spillTree->Branch("run", &fRun, "run/i");
  spillTree->Branch("subrun", &fSubrun, "subrun/i");
  spillTree->Branch("evt", &fEvt, "evt/i");
  spillTree->Branch("isgoodspill", &fIsgoodspill, "isgoodspill/O");
  spillTree->Branch("spilltimesec", &fSpilltimesec, "spillsimtesec/l");
  spillTree->Branch("spilltimensec", &fSpilltimensec, "spilltimensec/l");
  spillTree->Branch("gpsspilltimesec", &fGpsspilltimesec, "gpsspilltimesec/l");
  spillTree->Branch("gpsspilltimensec", &fGpsspilltimensec, "gpsspilltimensec/l");
  spillTree->Branch("deltaspilltimensec", &fDeltaspilltimensec, "deltaspilltimensec/L");
  spillTree->Branch("spillpot", &fSpillpot, "spillpot/D");
  spillTree->Branch("hornI", &fHornI, "hornI/D");
  spillTree->Branch("posx", &fPosx, "posx/D");
  spillTree->Branch("posy", &fPosy, "posy/D");
  spillTree->Branch("widthx", &fWidthx, "widthx/D");
  spillTree->Branch("widthy", &fWidthy, "widthy/D");
  recTree->AddFriend("spillTree");

  fTotalPOT = fTotalEvents = fTotalLivetime = 0;

  // A variable set twice: the later entry counts.
  auto value = [](const char* name) { return EnvironmentValue(environ, name); };
  std::string cmd;  // empty when the process has no readable command line
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  for (std::string arg; std::getline(cmdline, arg, '\0');) cmd += arg + " ";

  fFile->mkdir("env")->cd();
  const std::pair<const char*, std::string> strings[] = {
      {"user", value("USER")},
      {"hostname", value("HOSTNAME")},
      {"pwd", value("PWD")},
      {"publiccontext", value("SRT_PUBLIC_CONTEXT")},
      {"privatecontext", value("SRT_PRIVATE_CONTEXT")},
      {"date", TTimeStamp().AsString("")},
      {"cmd", cmd},
      {"output", zevFilename},
      {"env", EnvironmentText(environ)},
  };
  for (const auto& [key, text] : strings) TObjString(text.c_str()).Write(key);
}

void ZEVMaker::beginRun(art::Run& run) {
  if (!fFile && !zevFilename.empty()) InitializeOutfile();
  fDetID = geom->DetId();
  fDet = static_cast<Det_t>(fDetID);
  art::Handle<int> mask;
  if (run.getByLabel(hitsModName, "", mask) && mask.isValid()) rh->SetGoodDiBlockMask(*mask);
}

void ZEVMaker::endSubRun(art::SubRun& sr) {
  const bool simulated = bt->HaveTruthInfo();
  art::Handle<sumdata::POTSum> pot;
  if (sr.getByLabel(simulated ? generatorName : tarnBeamName, "", pot) && pot.isValid()) {
    float good = static_cast<float>(pot->totgoodpot);
    if (!simulated) good = static_cast<float>(good * 1e12);  // beam totals count units of 10^12
    fTotalPOT += good;
    mf::LogInfo("ZEVMaker") << "POT in subrun " << sr.subRun() << " = " << pot->totgoodpot;
  }
  art::Handle<sumdata::CosmicExposure> exposure;
  if (sr.getByLabel(exposureName, "", exposure) && exposure.isValid()) {
    fTotalLivetime += exposure->totlivetime;
    mf::LogInfo("ZEVMaker") << "Exposure in subrun " << sr.subRun() << " = " << exposure->totlivetime;
  }
}

void ZEVMaker::endJob() {
  if (!fFile && !zevFilename.empty()) InitializeOutfile();
  if (!fFile) {
    mf::LogWarning("ZEVMaker") << "no analysis file was opened (no ZEVFilename and no input file): nothing written";
    return;
  }
  fFile->cd();
  hPOT->Fill(0.5, fTotalPOT);
  hEvents->Fill(0.5, fTotalEvents);
  hLivetime->Fill(0.5, fTotalLivetime);
  hPOT->Write();
  hEvents->Write();
  hLivetime->Write();
  if (!fFile->IsWritable() || fFile->Write() <= 0)
    throw cet::exception("ZEVMaker") << "writing the analysis file " << zevFilename << " failed\n";

  std::map<std::string, std::string> metadata = meta::MetadataManager::getInstance().GetMetadata();
  metadata["data_tier"] = dataTier;
  metadata["file_type"] = fIsRealData ? "importedDetector" : "importedSimulated";
  MarkRestrictedBox(metadata, enableBlindness);
  AddMetadataToFile(metadata);
  mf::LogInfo("ZEVMaker") << "Summary records: " << fRecords << " in " << fTotalEvents << " events, file "
                          << zevFilename;
}

void ZEVMaker::AddMetadataToFile(const std::map<std::string, std::string>& metadata) {
  if (!fFile) throw cet::exception("ZEVMaker") << "ZEVMaker: Trying to add metadata to an uninitialized file\n";
  fFile->mkdir("metadata")->cd();
  for (const auto& [key, text] : metadata) TObjString(text.c_str()).Write(key.c_str());
}

void ZEVMaker::FillSpill(const art::Event& evt, bool haveTruth) {
  fIsgoodspill = false;
  fSpilltimesec = fSpilltimensec = fGpsspilltimesec = fGpsspilltimensec = 0;
  fDeltaspilltimensec = 0;
  fSpillpot = fHornI = fPosx = fPosy = fWidthx = fWidthy = 0;
  if (haveTruth) {
    fIsgoodspill = true;
  } else {
    art::Handle<sumdata::SpillData> spill;
    if (!evt.getByLabel(tarnBeamName, "", spill) || !spill.isValid()) {
      mf::LogError("ZEVMaker") << "Spill Data not found for real data event";
    } else {
      fIsgoodspill = spill->goodbeam;
      fSpilltimesec = spill->spilltimesec;
      fSpilltimensec = spill->spilltimensec;
      fGpsspilltimesec = spill->gpsspilltimesec;
      fGpsspilltimensec = spill->gpsspilltimensec;
      fDeltaspilltimensec = spill->deltaspilltimensec;
      fSpillpot = spill->spillpot * 1e12;  // the spill record counts units of 10^12 protons
      fHornI = spill->hornI;
      fPosx = spill->posx;
      fPosy = spill->posy;
      fWidthx = spill->widthx;
      fWidthy = spill->widthy;
    }
  }
  fRun = evt.run();
  fSubrun = evt.subRun();
  fEvt = evt.event();
  spillTree->Fill();
}

void ZEVMaker::produce(art::Event& evt) {
  fTotalEvents += 1;
  fIsRealData = evt.isRealData();
  if (!fFile) throw cet::exception("ZEVMaker") << "!fFile: no analysis file is open for event " << evt.event()
                                              << " (ZEVFilename is empty and no input file was opened)\n";

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(clusterModName, "", slices);
  if (!slices.isValid()) {
    mf::LogError("ZEVMaker") << "Slices not found in ZEVMaker";
    evt.getValidHandle<std::vector<rb::Cluster>>(clusterModName);  // the product-not-found error
  }
  art::PtrVector<rb::Cluster> sliceList;
  for (size_t i = 0; i < slices->size(); ++i) sliceList.push_back(art::Ptr<rb::Cluster>(slices, i));
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(hitsModName);
  art::PtrVector<rb::CellHit> hitList;
  for (size_t i = 0; i < hits->size(); ++i) hitList.push_back(art::Ptr<rb::CellHit>(hits, i));

  const std::vector<cheat::NeutrinoWithIndex> allNus = bt->allMCTruth();
  const std::vector<std::vector<cheat::NeutrinoEffPur>> sliceTruthTable = bt->SlicesToMCTruthsTable(sliceList);
  if (sliceTruthTable.size() != slices->size())
    throw cet::exception("ZEVMaker") << "Slice/truth table must be properly shaped: " << sliceTruthTable.size()
                                     << " rows for " << slices->size() << " slices\n";
  Favourites fave;
  fave.eff = FavouriteIds(allNus.size(), sliceTruthTable, FaveScore::kEfficiency);
  fave.energy = FavouriteIds(allNus.size(), sliceTruthTable, FaveScore::kEnergy);
  fave.pur = FavouriteIds(allNus.size(), sliceTruthTable, FaveScore::kPurity);
  fave.effpur = FavouriteIds(allNus.size(), sliceTruthTable, FaveScore::kEfficiencyTimesPurity);
  fave.effthenpur = FavouriteIds(allNus.size(), sliceTruthTable, FaveScore::kEfficiencyThenPurity);

  const bool haveTruth = bt->HaveTruthInfo();
  TrackEnergies allTracks;
  if (haveTruth)
    for (const cheat::TrackIDE& ide : bt->HitsToTrackIDE(hitList)) allTracks.emplace(ide.trackID, ide.energy);
  FillSpill(evt, haveTruth);

  const art::FindManyP<rb::Track> fmDiscrete2d(slices, evt, art::InputTag(discreteTrack2dName));
  const art::FindManyP<rb::Track> fmDiscrete(slices, evt, art::InputTag(discreteTrackName));
  const art::FindManyP<rb::Track> fmKalman(slices, evt, art::InputTag(kalmanTrackName));
  const art::FindManyP<rb::Track> fmCosmic(slices, evt, art::InputTag(cosmicTrackName));
  const art::FindManyP<rb::Vertex> fmElastic(slices, evt, art::InputTag(elasticArmsName));
  const art::FindManyP<me::SliceMEFCluster> fmSliceME(slices, evt, art::InputTag(sliceMEFName));
  const art::FindManyP<qwshower::QWShower> fmShower(slices, evt, art::InputTag(qwShowerName));
  const art::FindManyP<presel::Veto> fmVeto(slices, evt, art::InputTag(vetoName));
  const art::FindManyP<rvp::RVP> fmRvp(slices, evt, art::InputTag(rvpName));
  const art::FindManyP<numue::NumuE> fmNumuE(slices, evt, art::InputTag(numuEnergyName));
  const art::FindManyP<qwshower::EID> fmEID(slices, evt, art::InputTag(nueSelName));
  const art::FindOneP<slid::EventLID> foEventLID(slices, evt, art::InputTag(lidName));
  const art::FindManyP<slid::ShowerLID> fmShowerLID(slices, evt, art::InputTag(lidName));
  const art::FindManyP<qeef::QePId> fmQePId(slices, evt, art::InputTag(qepidName));
  const art::FindManyP<nuesand::NueSandObj> fmNueSand(slices, evt, art::InputTag(nueSandboxName));
  const art::FindManyP<numusand::NumuSandObj> fmNumuSand(slices, evt, art::InputTag(numuSandboxName));
  const art::FindManyP<lem::PIDDetails> fmLem(slices, evt, art::InputTag(lemName));
  const art::FindManyP<cosrej::CosRejObj> fmCosRej(slices, evt, art::InputTag(cosrejName));
  const art::FindManyP<cosrej::NueCosRej> fmNueCosRej(slices, evt, art::InputTag(nuecosrejName));
  const art::FindManyP<murem::MRCCParent> fmMRCCParent(slices, evt, art::InputTag(mrccParentName));
  auto of = [](const auto& finder, unsigned s) { return finder.isValid() ? &finder.at(s) : nullptr; };

  unsigned nonNoise = 0;
  for (const rb::Cluster& slice : *slices)
    if (!slice.IsNoise() && slice.NCell() != 0) ++nonNoise;

  for (unsigned s = 0; s < slices->size(); ++s) {
    const rb::Cluster& slice = (*slices)[s];
    if (slice.IsNoise() || slice.NCell() == 0) continue;
    // Owned here so that a filling step that throws leaks nothing; rec points at it for the fill.
    auto record = std::make_unique<StandardRecord>();
    rec = record.get();
    FillHeader(evt, slice, s, haveTruth);
    rec->spill.isgoodspill = fIsgoodspill;
    rec->spill.spilltimesec = fSpilltimesec;
    rec->spill.spilltimensec = fSpilltimensec;
    rec->spill.gpsspilltimesec = fGpsspilltimesec;
    rec->spill.gpsspilltimensec = fGpsspilltimensec;
    rec->spill.deltaspilltimensec = fDeltaspilltimensec;
    rec->spill.spillpot = static_cast<float>(fSpillpot);
    rec->spill.hornI = static_cast<float>(fHornI);
    rec->spill.posx = static_cast<float>(fPosx);
    rec->spill.posy = static_cast<float>(fPosy);
    rec->spill.widthx = static_cast<float>(fWidthx);
    rec->spill.widthy = static_cast<float>(fWidthy);
    const SliceInfo info = FillSlice(slice, nonNoise);
    FillTracks(evt, of(fmDiscrete, s), of(fmDiscrete2d, s), of(fmCosmic, s), of(fmKalman, s));
    FillVertices(evt, of(fmElastic, s));
    if (fmSliceME.isValid()) {
      for (const art::Ptr<me::SliceMEFCluster>& m : fmSliceME.at(s)) {
        SRSlcME& out = rec->me.slc.emplace_back();
        out.nhit = static_cast<unsigned short>(m->NCell());
        out.nmatches = static_cast<unsigned short>(m->NSlcMatches());
        out.calE = static_cast<float>(m->CalorimetricEnergy());
        out.deltat = static_cast<float>(m->DeltaT());
        out.disttoslc = static_cast<float>(m->DistToSlc());
        out.meanpos = m->MeanXYZ(rb::kByEnergy);
      }
    }
    rec->me.fillSizes();
    FillNuePresel(info);
    FillShowers(of(fmShower, s));
    // One record per slice from the first object; empty or missing: the record's missing values.
    if (const auto* eids = of(fmEID, s); eids && !eids->empty()) {
      const qwshower::EID& e = *eids->front();
      CopyEID(e, rec->sand.nue);
      rec->sand.nue.time = rec->hdr.subevtmeantime;  // the slice's MeanTNS(kByEnergy)
      if (NueContained(e)) rec->sel.contain.nuecontain = true;
    } else {
      rec->sand.nue.qwid.setDefault();
    }
    FillShowerLID(evt, foEventLID, fmShowerLID, s);
    if (const auto* lems = of(fmLem, s); lems && !lems->empty())
      CopyLem(*lems->front(), rec->sel.lem);
    else
      rec->sel.lem.setDefault();
    if (const auto* rvps = of(fmRvp, s); rvps && !rvps->empty()) {
      const rvp::RVP& r = *rvps->front();
      SRRvp& out = rec->sel.rvp;
      out.pid = static_cast<float>(r.Value());
      out.ncell = static_cast<int>(r.NCells());
      out.recoE = r.RecoE();
      out.longtr = r.LongTr();
      out.longtrfrac = r.LongTrFrac();
      out.mipfrac = r.MipFrac();
      out.miphits = r.MipHits();
      out.epl20frac = r.EPl20Frac();
      out.efrac2plwin = r.EFrac2PlWin();
      out.efrac6plwin = r.EFrac6PlWin();
      out.efrac2sigrd = r.EFrac2SigRd();
      out.prongs3D = r.Prongs3D();
      out.prongEbal3D = r.ProngEBal3D();
      out.prongs2D = r.Prongs2D();
      out.prongEbal2D = r.ProngEBal2D();
      out.eiso3sig = r.EIso3Sig();
      out.rvp12 = r.RVP12();
    } else {
      rec->sel.rvp.setDefault();
    }
    if (const auto* cosrejs = of(fmCosRej, s); cosrejs && !cosrejs->empty()) {
      const cosrej::CosRejObj& c = *cosrejs->front();
      CopyCosRej(c, rec->sel.cosrej, rec->sel.contain);
      if (NumuContained(c.CosFwdCell(), c.CosBakCell(), c.KalFwdCell(), c.KalBakCell(), info.minCellsFromEdge,
                        info.minPlane, info.maxPlane, rec->hdr.dibfirst, rec->hdr.diblast))
        rec->sel.contain.numucontain = true;
    } else {
      rec->sel.cosrej.setDefault();
    }
    if (const auto* ncrs = of(fmNueCosRej, s); ncrs && !ncrs->empty())
      CopyNueCosRej(*ncrs->front(), rec->sel.nuecosrej);
    else
      rec->sel.nuecosrej.setDefault();
    if (const auto* qes = of(fmQePId, s); qes && !qes->empty())
      CopyQePId(*qes->front(), rec->sel.qepid);
    else
      rec->sel.qepid.setDefault();
    if (const auto* vetoes = of(fmVeto, s); vetoes && !vetoes->empty()) {
      const presel::Veto& v = *vetoes->front();
      SRVeto& out = rec->sel.veto;
      out.ncell = static_cast<int>(v.NCell());
      out.fwddist = v.FwdDist();
      out.bakdist = v.BakDist();
      out.ratio = static_cast<float>(v.Ratio());
      out.diry = static_cast<float>(v.DirY());
      out.angle = static_cast<float>(v.Angle());
      out.anglevar = static_cast<float>(v.AngleVar());
      out.anglevarold = static_cast<float>(v.AngleVarOld());
      out.passthru = v.PassThru();
      out.passthruold = v.PassThruOld();
      out.passangle = v.PassAngle();
      out.passanglefirstanal = v.PassAngleFirstAnal();
      out.keep = v.Keep();
    } else {
      rec->sel.veto.setDefault();
    }
    // An association without a parent for this slice keeps the start values; none at all: defaults.
    if (const auto* parents = of(fmMRCCParent, s); !parents)
      rec->parent.mrccpar.setDefault();
    else if (!parents->empty())
      CopyMRCCParent(*parents->front(), rec->parent.mrccpar);
    if (const auto* energies = of(fmNumuE, s); energies && !energies->empty()) {
      const numue::NumuE& e = *energies->front();
      SRNumuEnergy& out = rec->energy.numusimp;
      out.E = e.E();
      out.calccE = e.CalCCE();
      out.trkqeE = e.TrkQEE();
      out.trknonqeE = e.TrkNonQEE();
      out.angleE = e.AngleQEE();
      out.angleerror = e.AngleQEError();
      out.hadcalE = e.HadCalE();
      out.hadtrkE = e.HadTrkE();
      out.ucccE = e.UCCCE();
      out.fsE = e.FScatterE();
      out.ndtrklenact = e.NDTrkLenAct();
      out.ndtrklencat = e.NDTrkLenCat();
      out.ndtrkcalactE = e.NDTrkCalAct();
      out.ndtrkcaltranE = e.NDTrkCalTran();
      out.ndtrkcalcatE = e.NDTrkCalCat();
      out.ndhadcalactE = e.NDHadCalAct();
      out.ndhadcaltranE = e.NDHadCalTran();
      out.ndhadcalcatE = e.NDHadCalCat();
      out.ndhadtrkactE = e.NDHadTrkAct();
      out.ndhadtrktranE = e.NDHadTrkTran();
      out.ndhadtrkcatE = e.NDHadTrkCat();
      out.ndtrktranx = e.NDTrkTranX();
      out.ndtrktrany = e.NDTrkTranY();
    } else {
      rec->energy.numusimp.setDefault();
    }
    if (const auto* sands = of(fmNueSand, s); sands && !sands->empty()) CopyNueSand(*sands->front(), rec->sand.nue);
    if (const auto* sands = of(fmNumuSand, s); sands && !sands->empty())
      CopyNumuSand(*sands->front(), rec->sand.numu, rec->sel.contain);
    else
      rec->sand.numu.setDefault();
    FillTruth(evt, slice, sliceTruthTable[s], s, fave, allTracks);
    if (enableBlindness) BlindThisRecord(rec);
    recTree->Fill();
    ++fRecords;
    rec = nullptr;
  }
}

void ZEVMaker::FillHeader(const art::Event& evt, const rb::Cluster& slice, unsigned sliceIndex, bool haveTruth) {
  SRHeader& hdr = rec->hdr;
  hdr = SRHeader();
  hdr.run = evt.run();
  hdr.subrun = evt.subRun();
  hdr.evt = evt.event();
  hdr.subevt = static_cast<unsigned short>(sliceIndex);
  hdr.ismc = haveTruth;
  hdr.det = fDet;
  hdr.blind = false;
  hdr.subevtstarttime = static_cast<float>(slice.MinTNS());
  hdr.subevtendtime = static_cast<float>(slice.MaxTNS());
  hdr.subevtmeantime = static_cast<float>(slice.MeanTNS(rb::kByEnergy));

  const TimeFields t = BreakDownTime(evt.time().timeHigh());
  hdr.unixtime = t.unixtime;
  hdr.year = t.year;
  hdr.month = t.month;
  hdr.day = t.day;
  hdr.doy = t.doy;
  hdr.hour = t.hour;
  hdr.minute = t.minute;
  hdr.second = t.second;

  const DiBlockMask mask = ResolveDiBlockMask(rh->GoodDiBlockMask(), rh->GetConfiguration());
  hdr.dibmask = mask.mask;
  hdr.maskstatus = mask.status;
  hdr.dibfirst = mask.first;
  hdr.diblast = mask.last;
}

SliceInfo ZEVMaker::FillSlice(const rb::Cluster& slice, unsigned nonNoise) {
  const SliceInfo info = getSliceInfo(slice);
  SRSlice& slc = rec->slc;
  slc.nhit = static_cast<unsigned>(info.nTotHit);
  slc.ncalhit = static_cast<unsigned>(info.nCalHit);
  slc.nmiphit = static_cast<unsigned>(info.nMipHit);
  slc.ncontplanes = static_cast<unsigned>(info.maxContig);
  slc.firstplane = info.minPlane;
  slc.lastplane = info.maxPlane;
  slc.firstcell = info.minCell;
  slc.lastcell = info.maxCell;
  slc.ncellsfromedge = info.minCellsFromEdge;
  slc.nnonnoise = nonNoise;
  slc.calE = static_cast<float>(slice.CalorimetricEnergy());
  // The header holds the same three times of the same slice (each a pass over its hits).
  slc.starttime = rec->hdr.subevtstarttime;
  slc.endtime = rec->hdr.subevtendtime;
  slc.meantime = rec->hdr.subevtmeantime;
  slice.MinMaxMeanXYZ(slc.boxmin, slc.boxmax, slc.meanpos, rb::kByEnergy);
  return info;
}

void ZEVMaker::FillNuePresel(const SliceInfo& info) {
  SRNuePresel& pre = rec->sel.nuepre;
  pre.calE = rec->slc.calE;
  pre.ncell = static_cast<int>(info.nCalHit);
  pre.fracmip = info.nCalHit > 0 ? static_cast<float>(info.nMipHit / info.nCalHit) : -1.f;
  pre.lengthdiscrete2d = rec->trk.discrete2d.empty() ? 0.f : rec->trk.discrete2d.front().len;
  pre.lengthdiscretemerge = rec->trk.discrete.empty() ? 0.f : rec->trk.discrete.front().len;
  pre.lengthkalman = rec->trk.kalman.empty() ? 0.f : rec->trk.kalman.front().len;
  pre.cellstoedge = static_cast<int>(info.minCellsFromEdge);
  pre.planestofront = static_cast<int>(info.minPlane);
  pre.planestoback = static_cast<int>(geom->NPlanes()) - static_cast<int>(info.maxPlane) - 1;
  pre.mean = rec->slc.meanpos;  // MeanXYZ(kByEnergy) is the mean of the slice's MinMaxMeanXYZ
  pre.vtx = rec->vtx.elastic.empty() ? TVector3(-99999, -99999, -99999) : rec->vtx.elastic.front().vtx;
  pre.passfid = geom->isInsideFiducialVolume(pre.mean.X(), pre.mean.Y(), pre.mean.Z());
  pre.passpre = PassesNuePreselection(pre.ncell, pre.calE, pre.lengthdiscrete2d, pre.fracmip);
}

SliceInfo ZEVMaker::getSliceInfo(const rb::Cluster& slice) {
  SliceInfo info;
  const double wx = slice.NXCell() > 0 ? slice.W(slice.XCell(0).get()) : 0;
  const double wy = slice.NYCell() > 0 ? slice.W(slice.YCell(0).get()) : 0;
  std::vector<bool> planes(geom->NPlanes(), false);  // a flag per plane, not a searched list
  for (unsigned i = 0; i < slice.NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = slice.Cell(i);
    info.nTotHit += 1;
    const rb::RecoHit reco = cal->MakeRecoHit(*hit, hit->View() == geo::kY ? wy : wx);
    const unsigned plane = hit->Plane(), cell = hit->Cell();
    if (plane < info.minPlane) info.minPlane = plane;
    if (plane > info.maxPlane) info.maxPlane = plane;
    if (cell < info.minCell) info.minCell = cell;
    if (cell > info.maxCell) info.maxCell = cell;
    const unsigned n = geom->Plane(plane)->Ncells();
    const unsigned fromEdge = std::min(cell, n - cell - 1);
    if (fromEdge < info.minCellsFromEdge) info.minCellsFromEdge = fromEdge;
    if (plane >= planes.size()) planes.resize(plane + 1, false);
    planes[plane] = true;
    if (!reco.IsCalibrated()) {
      LOG_DEBUG("ZEVMaker") << "Not calibrated?! " << plane << " " << cell;
      continue;
    }
    info.nCalHit += 1;
    const float pe = reco.PECorr();
    if (pe > 100.f && pe < 245.f) info.nMipHit += 1;
  }
  info.maxContig = LongestPlaneRun(planes);
  return info;
}

namespace {

/// The record's view code: kY without x hits, kX without y hits, kXorY with both.
View_t ViewOf(const rb::Cluster& c) {
  if (c.NXCell() == 0) return kY;
  if (c.NYCell() == 0) return kX;
  return kXorY;
}

/// Planes from the first to the last with a hit in `view`; 0 without such hits (the cluster's
/// own extent asserts on them, and a one-view shower or an empty object has none).
unsigned PlaneExtent(const rb::Cluster& c, geo::View_t view) { return c.NCell(view) > 0 ? c.ExtentPlane(view) : 0; }

template <class Out>
void FillProngVars(const rb::Prong& p, Out& out) {
  out.nhit = static_cast<unsigned short>(p.NCell());
  out.nhitx = static_cast<unsigned short>(p.NXCell());
  out.nhity = static_cast<unsigned short>(p.NYCell());
  out.nplane = static_cast<unsigned short>(PlaneExtent(p, geo::kXorY));
  out.maxplanecont = static_cast<unsigned short>(p.MostContiguousPlanes(geo::kXorY));
  out.maxplanegap = static_cast<unsigned short>(p.MostMissingPlanes(geo::kXorY));
  out.start = p.Start();
  out.dir = p.Dir();
  out.calE = static_cast<float>(p.CalorimetricEnergy());
  out.len = static_cast<float>(p.TotalLength());
  out.view = ViewOf(p);
}

void FillTrackVars(const rb::Track& t, SRTrack& out) {
  FillProngVars(t, out);
  out.stop = t.Stop();
  out.lenE = static_cast<float>(static_cast<double>(out.len) * 0.00157);
}

void AddTrkMEClusterToVec(const me::MichelECluster& m, short trackIndex, std::vector<SRTrkME>& list) {
  SRTrkME& out = list.emplace_back();
  out.nhit = static_cast<unsigned short>(m.NCell());
  out.calE = static_cast<float>(m.CalorimetricEnergy());
  out.deltat = static_cast<float>(m.DeltaT());
  out.disttotrack = static_cast<float>(m.DistanceToTrackEnd());
  out.atend = m.AtTrackEnd();
  out.view = static_cast<View_t>(m.View());
  out.meanpos = m.MeanXYZ(rb::kByEnergy);
  out.trkidx = trackIndex;
}

/// Largest key first; a NaN key goes last (a plain '>' on NaN keys is undefined behaviour for the
/// sort), equal keys keep their order.
template <class T, class Key>
void SortLargestFirst(std::vector<T>& items, Key key) {
  std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
    const double ka = key(a), kb = key(b);
    if (std::isnan(ka)) return false;
    return std::isnan(kb) || ka > kb;
  });
}

}  // namespace

void ZEVMaker::FillTracks(const art::Event& evt, const std::vector<art::Ptr<rb::Track>>* discrete,
                          const std::vector<art::Ptr<rb::Track>>* discrete2d,
                          const std::vector<art::Ptr<rb::Track>>* cosmic,
                          const std::vector<art::Ptr<rb::Track>>* kalman) {
  using Tracks = std::vector<art::Ptr<rb::Track>>;
  auto byLength = [](const art::Ptr<rb::Track>& t) { return t->TotalLength(); };
  // One tracker: sorted tracks into `out`, their Michel candidates (label may be empty: none).
  auto fill = [&](const Tracks* in, std::vector<SRTrack>& out, const std::string* michelLabel,
                  std::vector<SRTrkME>* michels) -> Tracks {
    if (!in) return {};
    Tracks sorted(*in);
    SortLargestFirst(sorted, byLength);
    out.resize(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) FillTrackVars(*sorted[i], out[i]);
    if (michelLabel) {
      const art::FindManyP<me::MichelECluster> fmMichel(sorted, evt, art::InputTag(*michelLabel));
      if (fmMichel.isValid())
        for (size_t i = 0; i < sorted.size(); ++i)
          for (const auto& m : fmMichel.at(i)) AddTrkMEClusterToVec(*m, static_cast<short>(i), *michels);
    }
    return sorted;
  };
  fill(discrete, rec->trk.discrete, &discreteMichelEName, &rec->me.trkdiscrete);
  fill(discrete2d, rec->trk.discrete2d, nullptr, nullptr);
  fill(cosmic, rec->trk.cosmic, &cosmicMichelEName, &rec->me.trkcosmic);

  SRRemid& remid = rec->sel.remid;
  if (!kalman) {
    remid.setDefault();
  } else {
    Tracks sorted(*kalman);
    SortLargestFirst(sorted, byLength);
    rec->trk.kalman.resize(sorted.size());
    const art::FindManyP<remid::ReMId> fmRemid(sorted, evt, art::InputTag(remidName));
    const art::FindManyP<rb::Energy> fmEnergy(sorted, evt, art::InputTag(numuEnergyName));
    const art::FindManyP<me::MichelECluster> fmMichel(sorted, evt, art::InputTag(kalmanMichelEName));
    size_t bestidx = 999, bestidx3d = 999;
    double bestpid = 0, bestpid3d = 0;
    bool found = false;
    for (size_t i = 0; i < sorted.size(); ++i) {
      FillTrackVars(*sorted[i], rec->trk.kalman[i]);
      if (fmRemid.isValid()) {
        const auto& ids = fmRemid.at(i);
        if (ids.empty())
          throw cet::exception("Missing Association Error") << "Failed to find a ReMId object with this track.";
        const remid::ReMId& id = *ids.front();
        SRMuId& mu = remid.muid.emplace_back();
        mu.pdg = id.Pdg();
        mu.pid = static_cast<float>(id.Value());
        mu.scatllh = static_cast<float>(id.ScatSeparation());
        mu.dedxllh = static_cast<float>(id.DedxSeparation());
        mu.len = static_cast<float>(sorted[i]->TotalLength());
        mu.measfrac = id.NDedx() != 0 ? static_cast<float>(id.NMeasurementPlanes()) / static_cast<float>(id.NDedx()) : -5.f;
        mu.cont = id.Contained() ? 1 : 0;
        const double pid = mu.pid;
        if (!std::isnan(pid) && pid >= bestpid) {
          bestidx = i;
          bestpid = pid;
          found = true;
        }
        if (!std::isnan(pid) && pid >= bestpid3d && sorted[i]->View() == geo::kXorY) {
          bestidx3d = i;
          bestpid3d = pid;
        }
      }
      if (fmEnergy.isValid()) {
        const auto& energies = fmEnergy.at(i);
        if (energies.empty())
          throw cet::exception("Missing Association Error") << "Failed to find a muon track energy object with this track.";
        rec->energy.mutrkE.emplace_back().E = energies.front()->E();
      }
      if (fmMichel.isValid())
        for (const auto& m : fmMichel.at(i)) AddTrkMEClusterToVec(*m, static_cast<short>(i), rec->me.trkkalman);
    }
    if (!remid.muid.empty() && found) {
      const SRMuId& best = remid.muid[bestidx];
      remid.pdg = best.pdg;
      remid.pid = best.pid;
      remid.scatllh = best.scatllh;
      remid.dedxllh = best.dedxllh;
      remid.len = best.len;
      remid.measfrac = best.measfrac;
      remid.cont = best.cont;
      remid.bestidx = bestidx;
      remid.bestidx3d = bestidx3d;
    } else {
      remid.setDefault();
    }
  }
  rec->trk.fillSizes();
  remid.fillSizes();
}

void ZEVMaker::FillVertices(const art::Event& evt, const std::vector<art::Ptr<rb::Vertex>>* vertices) {
  if (vertices) {
    const art::FindManyP<rb::Prong> fm3D(*vertices, evt, art::InputTag(fuzzyVertexName, fuzzy3DAssnName));
    const bool read2D = !fuzzy2DAssnName.empty();
    const art::FindManyP<rb::Prong> fm2D(*vertices, evt, art::InputTag(fuzzyVertexName, read2D ? fuzzy2DAssnName : fuzzy3DAssnName));
    auto route = [](std::vector<art::Ptr<rb::Prong>> prongs, SRElastic& out) {
      SortLargestFirst(prongs, [](const art::Ptr<rb::Prong>& p) { return p->CalorimetricEnergy(); });
      for (const auto& p : prongs) {
        const bool oneView = p->NXCell() == 0 || p->NYCell() == 0;
        FillProngVars(*p, (oneView ? out.png2D : out.png3D).emplace_back());
      }
    };
    for (size_t v = 0; v < vertices->size(); ++v) {
      SRElastic& out = rec->vtx.elastic.emplace_back();
      out.time = static_cast<float>((*vertices)[v]->GetT());
      out.vtx = (*vertices)[v]->GetXYZ();
      if (fm3D.isValid()) route(fm3D.at(v), out);
      if (read2D && fm2D.isValid()) route(fm2D.at(v), out);
    }
    SortLargestFirst(rec->vtx.elastic, [](const SRElastic& e) { return static_cast<double>(e.png3D.size()); });
  }
  rec->vtx.fillSizes();
}

void ZEVMaker::FillShowers(const std::vector<art::Ptr<qwshower::QWShower>>* showers) {
  std::vector<SRQWShower>& qw = rec->sand.nue.qw;
  if (showers) {
    for (const auto& sh : *showers) {
      SRQWShower& out = qw.emplace_back();
      out.nhit = static_cast<unsigned short>(sh->NCell());
      out.len = static_cast<float>(sh->TotalLength());
      out.width = static_cast<float>(sh->Radius());
      out.calE = static_cast<float>(sh->CalorimetricEnergy());
      out.vtxE = static_cast<float>(sh->VtxGeV());
      out.shwE = static_cast<float>(sh->Energy());
      out.start = sh->Start();
      out.dir = sh->Dir();
      out.stop = sh->Stop();
      out.view = ViewOf(*sh);
    }
    SortLargestFirst(qw, [](const SRQWShower& q) { return static_cast<double>(q.shwE); });
  }
  rec->sand.nue.nqw = static_cast<decltype(rec->sand.nue.nqw)>(qw.size());
}

void ZEVMaker::FillShowerLID(const art::Event& evt, const art::FindOneP<slid::EventLID>& eventLID,
                             const art::FindManyP<slid::ShowerLID>& showerLID, unsigned s) {
  if (!eventLID.isValid() || eventLID.at(s).isNull()) {
    rec->sel.elecid.setDefault();
    rec->energy.elecid.setDefault();
  } else {
    const slid::EventLID& event = *eventLID.at(s);
    rec->sel.elecid.ann = static_cast<float>(event.Value());
    rec->sel.elecid.anne = event.ValueWithE();
    if (showerLID.isValid()) {
      const std::vector<art::Ptr<slid::ShowerLID>>& ids = showerLID.at(s);
      const art::FindOneP<rb::Shower> foShower(ids, evt, art::InputTag(lidName));
      for (size_t i = 0; i < ids.size(); ++i) {
        const slid::ShowerLID& id = *ids[i];
        if (foShower.isValid() && !foShower.at(i).isNull()) {
          const rb::Shower& sh = *foShower.at(i);
          SRShower& out = rec->shw.shwlid.emplace_back();
          out.nhit = static_cast<unsigned short>(sh.NCell());
          out.nhitx = static_cast<unsigned short>(sh.NXCell());
          out.nhity = static_cast<unsigned short>(sh.NYCell());
          out.nplane = static_cast<unsigned short>(PlaneExtent(sh, geo::kXorY));
          out.nplanex = static_cast<unsigned short>(PlaneExtent(sh, geo::kX));
          out.nplaney = static_cast<unsigned short>(PlaneExtent(sh, geo::kY));
          out.gap = id.Gap();
          out.maxplanecont = static_cast<unsigned short>(sh.MostContiguousPlanes(geo::kXorY));
          out.maxplanegap = static_cast<unsigned short>(sh.MostMissingPlanes(geo::kXorY));
          out.len = static_cast<float>(sh.TotalLength());
          out.width = id.Radius();
          out.calE = static_cast<float>(sh.CalorimetricEnergy());
          out.start = sh.Start();
          out.dir = sh.Dir();
          out.stop = sh.Stop();
          out.view = ViewOf(sh);
        }
        CopyShowerLID(id, rec->sel.elecid.shwlid.emplace_back());
        if (i == 0) CopyShowerLIDEnergy(id, rec->energy.elecid);
        CopyShowerLIDEnergy(id, rec->energy.shwlid.emplace_back());
      }
    }
  }
  rec->shw.fillSizes();
  rec->energy.fillSizes();
  rec->sel.elecid.fillSizes();
}

// ---- truth ----

void ZEVMaker::FillTruth(const art::Event& evt, const rb::Cluster& slice,
                         const std::vector<cheat::NeutrinoEffPur>& row, unsigned s, const Favourites& fave,
                         const TrackEnergies& allTracks) {
  SRTruthBranch& mc = rec->mc;
  mc.setDefault();
  if (!bt->HaveTruthInfo()) return;
  TrackEnergies sliceTracks;
  for (const cheat::TrackIDE& ide : bt->HitsToTrackIDE(slice.AllCells())) sliceTracks.emplace(ide.trackID, ide.energy);

  const int energyFave = fave.energy[s];
  short nuIdx = 0;
  unsigned nuCount = 0;
  // The other four rankings point at the entry being added when their favourite is it.
  auto markFavourites = [&](int col) {
    if (fave.eff[s] == col) mc.faveidxeff = nuIdx;
    if (fave.pur[s] == col) mc.faveidxpur = nuIdx;
    if (fave.effpur[s] == col) mc.faveidxeffpur = nuIdx;
    if (fave.effthenpur[s] == col) mc.faveidxeffthenpur = nuIdx;
  };
  for (const cheat::NeutrinoEffPur& e : row) {
    if (e.neutrinoInt.isNull() || e.nSliceHits <= 0 || static_cast<int>(e.truthColIndex) != energyFave) continue;
    const int col = static_cast<int>(e.truthColIndex);
    if (!e.neutrinoInt->NeutrinoSet()) {
      if (fullTruthInfo) AddCosmicTruthToVec(e, allTracks, sliceTracks, mc.allcosmics, evt);
      AddCosmicTruthToVec(e, allTracks, sliceTracks, mc.cosmic, evt);
      continue;
    }
    if (fullTruthInfo) AddMCTruthToVec(e, allTracks, sliceTracks, mc.allnus, evt);
    AddMCTruthToVec(e, allTracks, sliceTracks, mc.nu, evt);
    mc.faveidxenergy = nuIdx;
    if (generatorInfo) {
      if (fullTruthInfo) AddGenInfoToVec(e, mc.allgen, evt);
      AddGenInfoToVec(e, mc.gen, evt);
    }
    art::PtrVector<simb::MCTruth> one;
    one.push_back(e.neutrinoInt);
    const art::FindManyP<rwgt::GENIEReweightTable> fmRwgt(one, evt, art::InputTag(reweightName));
    if (fmRwgt.isValid() && !fmRwgt.at(0).empty()) mc.rwgt = GenieReweightTable(*fmRwgt.at(0).front());
    markFavourites(col);
    ++nuIdx;
  }
  for (const cheat::NeutrinoEffPur& e : row) {
    if (e.neutrinoInt.isNull()) continue;  // no record to read
    const bool isNu = e.neutrinoInt->NeutrinoSet();
    if (isNu) ++nuCount;
    if (e.nSliceHits <= 0 || static_cast<int>(e.truthColIndex) == energyFave) continue;
    if (isNu) {
      if (fullTruthInfo) AddMCTruthToVec(e, allTracks, sliceTracks, mc.allnus, evt);
      if (generatorInfo && fullTruthInfo) AddGenInfoToVec(e, mc.allgen, evt);
      markFavourites(static_cast<int>(e.truthColIndex));
      ++nuIdx;
    } else if (fullTruthInfo) {
      AddCosmicTruthToVec(e, allTracks, sliceTracks, mc.allcosmics, evt);
    }
  }
  mc.nnu = static_cast<short>(mc.nu.size());
  mc.ncosmic = static_cast<short>(mc.cosmic.size());
  mc.ngen = static_cast<short>(mc.gen.size());
  if (fullTruthInfo) {
    mc.nallnus = static_cast<short>(mc.allnus.size());
    mc.nallcosmics = static_cast<short>(mc.allcosmics.size());
    mc.nallgen = static_cast<short>(mc.allgen.size());
  }
  mc.global.nnu = nuCount;
}

namespace {

float EnergyOf(const std::unordered_map<int, float>& energies, int trackId) {
  const auto it = energies.find(trackId);
  return it == energies.end() ? 0.f : it->second;
}

}  // namespace

void ZEVMaker::AddMCTruthToVec(const cheat::NeutrinoEffPur& effPur, const TrackEnergies& allTracks,
                               const TrackEnergies& sliceTracks, std::vector<SRNeutrino>& vec,
                               const art::Event& evt) {
  SRNeutrino& out = vec.emplace_back();
  const art::Ptr<simb::MCTruth>& tru = effPur.neutrinoInt;
  const simb::MCNeutrino& nu = tru->GetNeutrino();
  const simb::MCParticle& nuP = nu.Nu();
  out.pdg = static_cast<short>(nuP.PdgCode());
  out.hitnuc = static_cast<short>(nu.HitNuc());
  out.mode = nu.Mode();
  out.iscc = nu.CCNC() == 0;
  out.inttype = nu.InteractionType();
  out.q2 = static_cast<float>(nu.QSqr());
  out.x = static_cast<float>(nu.X());
  out.y = static_cast<float>(nu.Y());
  out.W2 = static_cast<float>(nu.W() * nu.W());
  out.E = static_cast<float>(nuP.Momentum(0).E());
  out.time = static_cast<float>(nuP.Position(0).T());
  out.vtx = nuP.Position(0).Vect();
  out.p = nuP.Momentum(0);
  out.visE = static_cast<float>(effPur.energyTotal);
  out.visEinslc = static_cast<float>(effPur.energySlice);
  out.eff = static_cast<float>(effPur.efficiency);
  out.pur = static_cast<float>(effPur.purity);
  out.nhitslc = static_cast<unsigned>(effPur.nSliceHits);
  out.nhittot = static_cast<unsigned>(effPur.nTotalHits);

  art::PtrVector<simb::MCTruth> one;
  one.push_back(tru);
  const art::FindManyP<simb::MCFlux> fmFlux(one, evt, art::InputTag(generatorName));
  if (fmFlux.isValid()) {
    if (fmFlux.at(0).empty())
      throw cet::exception("Missing Association Error")
          << "Failed to find MCFlux object assoicated with MCTruth.  This probably means something went wrong with "
             "overlays.";
    const simb::MCFlux& flux = *fmFlux.at(0).front();
    out.pdgorig = static_cast<short>(flux.fntype);
    out.woscdumb = static_cast<float>(SimpleOscProb(nu.CCNC(), nuP.PdgCode(), flux.fntype, nuP.E(0)));
    SRBeam& b = out.beam;
    b.tv = TVector3(flux.ftvx, flux.ftvy, flux.ftvz);
    b.tp = TVector3(flux.ftpx, flux.ftpy, flux.ftpz);
    b.runjob = static_cast<float>(flux.frun);
    b.potnum = flux.fevtno;
    b.tptype = flux.ftptype;
    b.nimpwt = static_cast<float>(flux.fnimpwt);
    b.ndecay = flux.fndecay;
    b.v = TVector3(flux.fvx, flux.fvy, flux.fvz);
    b.pdp = TVector3(flux.fpdpx, flux.fpdpy, flux.fpdpz);
    b.ppdxdz = static_cast<float>(flux.fppdxdz);
    b.ppdydz = static_cast<float>(flux.fppdydz);
    b.pppz = static_cast<float>(flux.fpppz);
    b.ppenergy = static_cast<float>(flux.fppenergy);
    b.ppmedium = flux.fppmedium;
    b.ptype = flux.fptype;
    b.ppv = TVector3(flux.fppvx, flux.fppvy, flux.fppvz);
  }

  // The primary lepton: a stored primary of the generator's lepton code at its energy. Every
  // stored particle goes into prim once, the matched leptons first.
  const std::vector<const sim::Particle*> particles = bt->MCTruthToParticles(tru);
  const double lepEnergy = nu.Lepton().NumberTrajectoryPoints() > 0 ? nu.Lepton().E(0) : std::nan("");
  std::vector<StoredParticle> stored;
  stored.reserve(particles.size());
  for (const sim::Particle* part : particles)
    stored.push_back({part->TrackId(), part->Mother(), part->PdgCode(),
                      part->NumberTrajectoryPoints() > 0 ? part->E(0) : std::nan("")});
  const PrimaryOrder primaries = OrderPrimaries(stored, nu.Lepton().PdgCode(), lepEnergy);
  for (size_t i : primaries.order) AddParticleToVec(*particles[i], allTracks, sliceTracks, out.prim);
  const char* banner = "*****************************************";
  if (primaries.nLeptons > 1) {
    mf::LogError("ZEVMaker") << banner << "\nUh, oh, ZEVMaker found too many primary leptons in event. \n"
                             << "We're going to need to find a way to deal with this.\n"
                             << banner;
  } else if (primaries.nLeptons == 0 && out.iscc) {
    const TVector3& v = out.vtx;
    const bool infidND = v.X() > -200 && v.X() < 200 && v.Y() > -200 && v.Y() < 200 && v.Z() > 0 && v.Z() < 1600;
    mf::LogError("ZEVMaker") << banner << "\nUh, oh, ZEVMaker did not find primary lepton. \n"
                             << "We're going to need to find a way to deal with this.\n"
                             << "Info about the particle: \n"
                             << "  pdg: " << out.pdg << "\n  pdgorig: " << out.pdgorig << "\n  E: " << out.E
                             << "\n  visE: " << out.visE << "\n  nhittot: " << out.nhittot << "\n  X: " << v.X()
                             << "\n  Y: " << v.Y() << "\n  Z: " << v.Z() << "\n  iscc: " << (out.iscc ? 1 : 0)
                             << "\n  infid(nd): " << (infidND ? 1 : 0) << "\n"
                             << banner << "\n";
  }
  FindAndAddMichels(particles, allTracks, out.michel);
}

void ZEVMaker::AddCosmicTruthToVec(const cheat::NeutrinoEffPur& effPur, const TrackEnergies& allTracks,
                                   const TrackEnergies&, std::vector<SRCosmic>& vec, const art::Event&) {
  SRCosmic& out = vec.emplace_back();
  const art::Ptr<simb::MCTruth>& tru = effPur.neutrinoInt;
  out.visE = static_cast<float>(effPur.energyTotal);
  out.visEinslc = static_cast<float>(effPur.energySlice);
  out.eff = static_cast<float>(effPur.efficiency);
  out.pur = static_cast<float>(effPur.purity);
  out.nhitslc = static_cast<unsigned>(effPur.nSliceHits);
  out.nhittot = static_cast<unsigned>(effPur.nTotalHits);
  auto warnOnce = [&](const char* what) {
    if (fWarnedCosmicTruth) return;
    fWarnedCosmicTruth = true;
    mf::LogWarning("ZEVMaker") << "a cosmic truth record without " << what
                               << ": its entry keeps the start values of what that would fill (warned once per job)";
  };
  if (tru->NParticles() > 0) {
    const simb::MCParticle& p0 = tru->GetParticle(0);
    if (p0.NumberTrajectoryPoints() > 0) {
      out.pdg = static_cast<short>(p0.PdgCode());
      out.E = static_cast<float>(p0.Momentum(0).E());
      out.time = static_cast<float>(p0.Position(0).T());
      out.vtx = p0.Position(0).Vect();
      out.p = p0.Momentum(0);
      const TVector3 mom = p0.Momentum(0).Vect();
      out.azimuth = static_cast<float>(std::atan2(mom.Z(), mom.X()));
      out.zenith = static_cast<float>(-mom.Y() / mom.Mag());
    } else {
      out.pdg = static_cast<short>(p0.PdgCode());
      warnOnce("generator trajectory points");
    }
  } else {
    warnOnce("a generator particle");
  }

  const std::vector<const sim::Particle*> particles = bt->MCTruthToParticles(tru);
  if (particles.empty() || particles.front()->NumberTrajectoryPoints() == 0) {
    warnOnce("a stored particle with trajectory points");
  } else {
    const simb::MCTrajectory& traj = particles.front()->Trajectory();
    std::vector<TVector3> points;
    points.reserve(traj.size());
    for (size_t i = 0; i < traj.size(); ++i) points.push_back(traj.Position(i).Vect());
    const BoxCrossing crossing = CrossDetectorBox(points, geom->DetHalfWidth(), geom->DetHalfHeight(), geom->DetLength());
    out.enter = crossing.enter;
    out.exit = crossing.exit;
    out.stop = crossing.stop;
  }
  FindAndAddMichels(particles, allTracks, out.michel);
}

void ZEVMaker::AddGenInfoToVec(const cheat::NeutrinoEffPur& effPur, std::vector<SRGenerator>& vec,
                               const art::Event& evt) {
  SRGenerator& out = vec.emplace_back();
  const art::Ptr<simb::MCTruth>& tru = effPur.neutrinoInt;
  const simb::MCNeutrino& nu = tru->GetNeutrino();
  const int n = tru->NParticles();
  // Index of the generator particle carrying a track id; the last match wins, -1 for none.
  auto indexOf = [&](int trackId) {
    int found = -1;
    for (int j = 0; j < n; ++j)
      if (tru->GetParticle(j).TrackId() == trackId) found = j;
    return found;
  };
  for (int i = 0; i < n; ++i) {
    const simb::MCParticle& part = tru->GetParticle(i);
    SRGenParticle& g = out.fParticleList.emplace_back();
    if (part.NumberTrajectoryPoints() > 0) {
      g.fP4 = part.Momentum(0);
      g.fVtx = part.Position(0);
    }
    g.fPolz = part.Polarization();
    g.fNuclVtx = part.GetGvtx();
    g.fPdgCode = part.PdgCode();
    g.fStatus = part.StatusCode();
    g.fRescatterCode = part.Rescatter();
    const int nd = part.NumberDaughters();
    g.fFirstDaughter = nd > 0 ? indexOf(part.Daughter(0)) : -1;
    g.fLastDaughter = nd > 0 ? indexOf(part.Daughter(nd - 1)) : -1;
    g.fMother = part.Mother();
    if (i == 0) out.fProbeIndx = 0;
    if (part.Mother() == nu.Nu().TrackId() && IsOutgoingLepton(part.PdgCode(), nu.Nu().PdgCode()))
      out.fFSLeptonIndx = i;
  }
  out.fHitNucleon = nu.HitNuc();
  out.fHitQuark = nu.HitQuark();

  art::PtrVector<simb::MCTruth> one;
  one.push_back(tru);
  const art::FindManyP<simb::GTruth> fmGTruth(one, evt, art::InputTag(generatorName));
  if (!fmGTruth.isValid() || fmGTruth.at(0).empty()) return;
  const simb::GTruth& gt = *fmGTruth.at(0).front();
  out.fVisEfraction = 1.0;
  out.visEinslc = effPur.energySlice;
  out.fGint = gt.fGint;
  out.fGscatter = gt.fGscatter;
  out.fweight = gt.fweight;
  out.fprobability = gt.fprobability;
  out.fXsec = gt.fXsec;
  out.fDiffXsec = gt.fDiffXsec;
  out.fNumPiPlus = gt.fNumPiPlus;
  out.fNumPiMinus = gt.fNumPiMinus;
  out.fNumPi0 = gt.fNumPi0;
  out.fNumProton = gt.fNumProton;
  out.fNumNeutron = gt.fNumNeutron;
  out.fIsCharm = gt.fIsCharm;
  out.fResNum = gt.fResNum;
  out.fgQ2 = gt.fgQ2;
  out.fgq2 = gt.fgq2;
  out.fgW = gt.fgW;
  out.fgT = gt.fgT;
  out.fgX = gt.fgX;
  out.fgY = gt.fgY;
  out.fFShadSystP4 = gt.fFShadSystP4;
  out.fIsSeaQuark = gt.fIsSeaQuark;
  out.fHitNucP4 = gt.fHitNucP4;
  out.ftgtZ = gt.ftgtZ;
  out.ftgtA = gt.ftgtA;
  out.ftgtPDG = gt.ftgtPDG;
  out.fProbePDG = gt.fProbePDG;
  out.fProbeP4 = gt.fProbeP4;
  out.fVertex = gt.fVertex;
}

void ZEVMaker::AddParticleToVec(const sim::Particle& part, const TrackEnergies& allTracks,
                                const TrackEnergies& sliceTracks, std::vector<SRTrueParticle>& vec) {
  SRTrueParticle& out = vec.emplace_back();
  out.pdg = part.PdgCode();
  out.visE = EnergyOf(allTracks, part.TrackId());
  out.visEinslc = EnergyOf(sliceTracks, part.TrackId());
  out.p = part.Momentum(0);
}

void ZEVMaker::FindAndAddMichels(std::vector<const sim::Particle*> particles, const TrackEnergies& allTracks,
                                 std::vector<SRTrueMichelE>& vec) {
  for (const sim::Particle* part : particles) {
    if (std::abs(part->PdgCode()) != 11 || part->Mother() == 0) continue;
    const sim::Particle* mother = bt->TrackIDToParticle(part->Mother());
    if (!IsMichelElectron(part->PdgCode(), part->Mother(), mother ? mother->PdgCode() : 0, part->Process())) continue;
    if (mother->NumberTrajectoryPoints() == 0 || part->NumberTrajectoryPoints() == 0) continue;
    AddTrueMichelEToVec(*part, *mother, allTracks, vec);
  }
}

void ZEVMaker::AddTrueMichelEToVec(const sim::Particle& michel, const sim::Particle& muon,
                                   const TrackEnergies& allTracks, std::vector<SRTrueMichelE>& vec) {
  SRTrueMichelE& out = vec.emplace_back();
  out.E = static_cast<float>(michel.E(0));
  out.visE = EnergyOf(allTracks, michel.TrackId());
  out.time = static_cast<float>(michel.T(0));
  out.mustop = muon.EndPosition();
  out.p = michel.Momentum(0);
}

std::vector<SRGenieWeights> ZEVMaker::GenieReweightTable(const rwgt::GENIEReweightTable& table) {
  std::vector<SRGenieWeights> out(table.NShifts());
  for (unsigned i = 0; i < table.NShifts(); ++i) {
    const int k = static_cast<int>(i);
    out[i].minus2sigma = static_cast<float>(table.Minus2Sigma(k));
    out[i].minus1sigma = static_cast<float>(table.Minus1Sigma(k));
    out[i].plus1sigma = static_cast<float>(table.Plus1Sigma(k));
    out[i].plus2sigma = static_cast<float>(table.Plus2Sigma(k));
  }
  return out;
}

}  // namespace zev

DEFINE_ART_MODULE(zev::ZEVMaker)
