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
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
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
#include "ZEVMaker/func/SummaryRules.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/FindManyP.h"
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
  void FillNuePresel(const rb::Cluster& slice, const SliceInfo& info);
  SliceInfo getSliceInfo(const rb::Cluster& slice);
  void FillTracks(const art::Event& evt, const std::vector<art::Ptr<rb::Track>>* discrete,
                  const std::vector<art::Ptr<rb::Track>>* discrete2d, const std::vector<art::Ptr<rb::Track>>* cosmic,
                  const std::vector<art::Ptr<rb::Track>>* kalman);
  void FillVertices(const art::Event& evt, const std::vector<art::Ptr<rb::Vertex>>* vertices);
  void FillShowers(const std::vector<art::Ptr<qwshower::QWShower>>* showers);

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

void ZEVMaker::beginJob() {
  if (!zevFilename.empty()) InitializeOutfile();
}

void ZEVMaker::respondToOpenInputFile(const art::FileBlock& fb) {
  fInputFiles.push_back(fb.fileName());
  if (fFile) return;
  zevFilename = DerivedFileName(fb.fileName(), fileExtension);
  InitializeOutfile();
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

  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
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
  const bool haveTruth = bt->HaveTruthInfo();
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
    FillNuePresel(slice, info);
    FillShowers(of(fmShower, s));
    // One record per slice from the first object; empty or missing: the record's missing values.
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
    rec->mc.setDefault();
    if (enableBlindness) BlindThisRecord(rec);
    recTree->Fill();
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
  slc.starttime = static_cast<float>(slice.MinTNS());
  slc.endtime = static_cast<float>(slice.MaxTNS());
  slc.meantime = static_cast<float>(slice.MeanTNS(rb::kByEnergy));
  slice.MinMaxMeanXYZ(slc.boxmin, slc.boxmax, slc.meanpos, rb::kByEnergy);
  return info;
}

void ZEVMaker::FillNuePresel(const rb::Cluster& slice, const SliceInfo& info) {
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
  pre.mean = slice.MeanXYZ(rb::kByEnergy);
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

template <class Out>
void FillProngVars(const rb::Prong& p, Out& out) {
  out.nhit = static_cast<unsigned short>(p.NCell());
  out.nhitx = static_cast<unsigned short>(p.NXCell());
  out.nhity = static_cast<unsigned short>(p.NYCell());
  out.nplane = static_cast<unsigned short>(p.ExtentPlane(geo::kXorY));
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

}  // namespace zev

DEFINE_ART_MODULE(zev::ZEVMaker)
