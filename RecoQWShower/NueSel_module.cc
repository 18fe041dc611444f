// Electron identification: per slice that is neither noise nor filtered, one EID record from the
// slice's shower records (leading shower, second shower, sums, likelihood differences, network
// outputs), associated with the slice, and one entry of the study tree "fEvent".
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoQWShower/EID.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/func/ElectronSelection.h"
#include "TFile.h"
#include "TH1.h"
#include "TLorentzVector.h"
#include "TMultiLayerPerceptron.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class NueSel : public art::EDProducer {
public:
  explicit NueSel(const fhicl::ParameterSet& p);
  ~NueSel() override;

  void reconfigure(const fhicl::ParameterSet& p);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;
  void endJob() override;

  /// Neutrino energy from the electron four-momentum and the total energy (not used by produce).
  double EnergyEstimator(const TVector3& beam, const TLorentzVector& electron, double etot, int mode) const;

private:
  bool LoadHistograms(int detid);
  void InitializeNTuple();
  double OscWeight(int pdg, int ccnc, double energy, bool isSignal) const;
  double SliceEnergy(const rb::Cluster& slice) const;
  std::string DataFile(const std::string& name) const;

  std::string fQWShowerLabel, fSlicerLabel, fLibPath, fWeightsFD, fWeightsROZI;
  TTree* fEvent = nullptr;
  NueSelEntry fEntry;
  std::unique_ptr<TH1D> ht_nue_rw, ht_bkg_nue_rw, ht_bkg_numu_rw;
  std::unique_ptr<TMultiLayerPerceptron> mlp_evt;
  std::unique_ptr<TTree> fTrainTree;  // holds the network's input branches only
  double fTrainInputs[12] = {};
  int fTrainType = 0;
  // Counters of this instance (two instances in one job keep their own).
  int Ncount0 = 0, Ncount1 = 0, Ncount2 = 0, Nfill = 0, Nput = 0;
};

NueSel::NueSel(const fhicl::ParameterSet& p)
{
  fEvent = nullptr;
  reconfigure(p);
  produces<std::vector<EID>>();
  produces<art::Assns<EID, rb::Cluster>>();
}

NueSel::~NueSel() = default;

void NueSel::reconfigure(const fhicl::ParameterSet& p)
{
  fQWShowerLabel = p.get<std::string>("QWShowerLabel");
  fLibPath = p.get<std::string>("LibraryPath");
  fSlicerLabel = p.get<std::string>("SlicerLabel");
  fWeightsFD = p.get<std::string>("WeightsFD");
  fWeightsROZI = p.get<std::string>("WeightsROZI");
}

void NueSel::beginRun(art::Run&)
{
  if (fEvent) return;
  LoadHistograms(static_cast<int>(art::ServiceHandle<geo::Geometry>()->DetId()));
  InitializeNTuple();
}

bool NueSel::LoadHistograms(int detid)
{
  std::string histFile, weightFile;
  if (detid == 2) {
    histFile = "extrahist_fd.root";
    weightFile = fWeightsFD;
  }
  else if (detid == 1 || detid == 3) {
    histFile = "extrahist_rozi.root";
    weightFile = fWeightsROZI;
  }
  else
    throw cet::exception("BAD DETID") << __FILE__ << ":" << __LINE__ << " Bad detector id = " << detid << "\n";

  const std::string histPath = DataFile(histFile);
  {
    TFile f(histPath.c_str(), "READ");
    if (f.IsZombie()) throw cet::exception("FileNotOpen") << "cannot open the reweighting file " << histPath << "\n";
    auto take = [&](const char* name) {
      auto* h = f.Get<TH1D>(name);
      if (!h)
        throw cet::exception("FileNotOpen") << "histogram \"" << name << "\" is missing from " << histPath << "\n";
      std::unique_ptr<TH1D> own(static_cast<TH1D*>(h->Clone(name)));
      own->SetDirectory(nullptr);
      return own;
    };
    ht_nue_rw = take("ht_nue_rw");
    ht_bkg_nue_rw = take("ht_bkg_nue_rw");
    ht_bkg_numu_rw = take("ht_bkg_numu_rw");
    f.Close();
  }

  fTrainTree = std::make_unique<TTree>("trainTree_evt", "m_trainTree_evt");
  fTrainTree->SetDirectory(nullptr);
  const char* names[12] = {"egLLL", "egLLT", "epi0LLL", "epi0LLT", "epLLL", "epLLT",
                           "enLLL", "enLLT", "epiLLL",  "epiLLT",  "pi0mass", "vtxgev"};
  for (int i = 0; i < 12; ++i) fTrainTree->Branch(names[i], &fTrainInputs[i], (std::string(names[i]) + "/D").c_str(), 32000);
  fTrainTree->Branch("type", &fTrainType, "type/I", 32000);
  mlp_evt = std::make_unique<TMultiLayerPerceptron>(
      "egLLL,egLLT,epi0LLL,epi0LLT,epLLL,epLLT,enLLL,enLLT,epiLLL,epiLLT,pi0mass,vtxgev:18:12:6:type", fTrainTree.get(),
      "Entry$%2==0", "", TNeuron::kSigmoid);
  // The network's name is expanded: an absolute one (the committed trained file) stands alone, any
  // other is a name under the prefix like the reweighting files.
  const std::string weightName = util::EnvExpansion(weightFile);
  const std::string weightPath =
      !weightName.empty() && weightName.front() == '/' ? weightName : DataFile(weightName);
  if (!std::ifstream(weightPath) || !mlp_evt->LoadWeights(weightPath.c_str()))
    throw cet::exception("FileNotOpen") << "cannot load the network weights " << weightPath << "\n";
  return true;
}

std::string NueSel::DataFile(const std::string& name) const
{
  // The prefix is taken as it stands: no environment expansion, no separator added. A relative
  // result is looked up along FW_SEARCH_PATH (as the calibrator's tables are), then taken as it is.
  const std::string path = fLibPath + name;
  if (path.empty() || path.front() == '/') return path;
  if (const char* search = std::getenv("FW_SEARCH_PATH")) {
    std::string dirs = search;
    for (std::size_t b = 0; b <= dirs.size();) {
      const std::size_t e = std::min(dirs.find(':', b), dirs.size());
      const std::string candidate = dirs.substr(b, e - b) + "/" + path;
      if (e > b && std::ifstream(candidate)) return candidate;
      b = e + 1;
    }
  }
  return path;
}

void NueSel::InitializeNTuple()
{
  fEvent = art::ServiceHandle<art::TFileService>()->make<TTree>("fEvent", "fEvent");
  NueSelEntry& e = fEntry;
  auto d = [&](const char* name, double* v, const char* leaf) { fEvent->Branch(name, v, leaf, 32000); };
  auto i = [&](const char* name, int* v, const char* leaf) { fEvent->Branch(name, v, leaf, 32000); };
  i("evtTrueNuCCNC", &e.evtTrueNuCCNC, "evtTrueNuCCNC/I");
  i("evtTrueNuMode", &e.evtTrueNuMode, "evtTrueNuMode/I");
  i("evtTrueNuPdg", &e.evtTrueNuPdg, "evtTrueNuPdg/I");
  d("evtTrueNuEnergy", &e.evtTrueNuEnergy, "evtTrueNuEnergy/D");
  i("evtTrueNuIsFid", &e.evtTrueNuIsFid, "evtTrueNuIsFid/I");
  d("evtTrueNuP4", e.evtTrueNuP4, "evtTrueNuP4[4]/D");
  d("evtTrueNuVtx", e.evtTrueNuVtx, "evtTrueNuVtx[3]/D");
  d("evtTrueEnergy", e.evtTrueEnergy, "evtTrueEnergy[20]/D");
  i("evtTruePdg", e.evtTruePdg, "evtTruePdg[20]/I");
  i("evtTrueMother", e.evtTrueMother, "evtTrueMother[20]/I");
  i("evtRun", &e.evtRun, "evtRun/I");
  i("evtSRun", &e.evtSRun, "evtSRun/I");
  struct D {
    const char* name;
    double* v;
  };
  const D scalars[] = {{"evtNSlice", &e.evtNSlice},
                       {"evtNSh", &e.evtNSh},
                       {"evtANN", &e.evtANN},
                       {"evtANNSh1", &e.evtANNSh1},
                       {"evtANNESh1", &e.evtANNESh1},
                       {"evtEtot", &e.evtEtot},
                       {"evtSigOscW", &e.evtSigOscW},
                       {"evtBkgOscW", &e.evtBkgOscW}};
  for (const D& s : scalars) d(s.name, s.v, (std::string(s.name) + "/D").c_str());
  i("evtIsMuon", &e.evtIsMuon, "evtIsMuon/I");
  i("evtIsMuonSh1", &e.evtIsMuonSh1, "evtIsMuonSh1/I");
  i("evtIsInvPhoton", &e.evtIsInvPhoton, "evtIsInvPhoton/I");
  const D scalars2[] = {{"evtDetEnergy", &e.evtDetEnergy},
                        {"evtNuEnergy", &e.evtNuEnergy},
                        {"evtSh1Energy", &e.evtSh1Energy},
                        {"evtSh1ExclEnergy", &e.evtSh1ExclEnergy},
                        {"evtSh1Length", &e.evtSh1Length}};
  for (const D& s : scalars2) d(s.name, s.v, (std::string(s.name) + "/D").c_str());
  d("evtSh1Start", e.evtSh1Start, "evtSh1Start[3]/D");
  d("evtSh1Stop", e.evtSh1Stop, "evtSh1Stop[3]/D");
  d("evtSh1Dir", e.evtSh1Dir, "evtSh1Dir[3]/D");
  d("evtVtx", e.evtVtx, "evtVtx[3]/D");
  const D scalars3[] = {{"evtSh1EGLLL", &e.evtSh1EGLLL},
                        {"evtSh1EGLLT", &e.evtSh1EGLLT},
                        {"evtSh1EMuLLL", &e.evtSh1EMuLLL},
                        {"evtSh1EMuLLT", &e.evtSh1EMuLLT},
                        {"evtSh1EPi0LLL", &e.evtSh1EPi0LLL},
                        {"evtSh1EPi0LLT", &e.evtSh1EPi0LLT},
                        {"evtSh1EPLLL", &e.evtSh1EPLLL},
                        {"evtSh1EPLLT", &e.evtSh1EPLLT},
                        {"evtSh1ENLLL", &e.evtSh1ENLLL},
                        {"evtSh1ENLLT", &e.evtSh1ENLLT},
                        {"evtSh1EPiLLL", &e.evtSh1EPiLLL},
                        {"evtSh1EPiLLT", &e.evtSh1EPiLLT},
                        {"evtSh1VtxGeV", &e.evtSh1VtxGeV},
                        {"evtSh1Pi0Mass", &e.evtSh1Pi0Mass},
                        {"evtSh1ShE", &e.evtSh1ShE},
                        {"evtSh1Gap", &e.evtSh1Gap},
                        {"evtSh1ELLL", &e.evtSh1ELLL},
                        {"evtSh1ELLT", &e.evtSh1ELLT},
                        {"evtSh1MuLLL", &e.evtSh1MuLLL},
                        {"evtSh1MuLLT", &e.evtSh1MuLLT},
                        {"evtSh1GLLL", &e.evtSh1GLLL},
                        {"evtSh1InvGLLL", &e.evtSh1InvGLLL},
                        {"evtSh1DistToEdge", &e.evtSh1DistToEdge},
                        {"evtSh1SliceEdge2GeV", &e.evtSh1SliceEdge2GeV},
                        {"evtSh1SliceEdge5GeV", &e.evtSh1SliceEdge5GeV},
                        {"evtSh1SliceEdge10GeV", &e.evtSh1SliceEdge10GeV}};
  for (const D& s : scalars3) d(s.name, s.v, (std::string(s.name) + "/D").c_str());
}

double NueSel::OscWeight(int pdg, int ccnc, double energy, bool isSignal) const
{
  return qwshower::OscWeight(pdg, ccnc, energy, isSignal, ht_nue_rw.get());
}

double NueSel::EnergyEstimator(const TVector3&, const TLorentzVector& electron, double etot, int mode) const
{
  return qwshower::EnergyEstimator(electron.E(), etot, mode);
}

double NueSel::SliceEnergy(const rb::Cluster& slice) const
{
  // In-cell positions from the slice's first hit of each view: an x-view hit's W is the slice's
  // mean y, a y-view hit's its mean x.
  const double wx = slice.NXCell() ? slice.W(slice.XCell(0).get()) : 0;
  const double wy = slice.NYCell() ? slice.W(slice.YCell(0).get()) : 0;
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const auto cal = art::ServiceHandle<calib::Calibrator>();
  double e = 0;
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const auto c = slice.Cell(i);
    const bool yView = geom.Plane(c->Plane())->View() == geo::kY;
    const rb::RecoHit rh = cal->MakeRecoHit(*c, yView ? wy : wx);
    if (rh.IsCalibrated()) e += rh.GeV();
  }
  return e;
}

void NueSel::produce(art::Event& evt)
{
  ++Ncount0;
  auto records = std::make_unique<std::vector<EID>>();
  auto toSlice = std::make_unique<art::Assns<EID, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(art::InputTag(fSlicerLabel), slices);
  if (!slices.isValid())
    throw cet::exception("NueSel") << "no slice collection under \"" << fSlicerLabel << "\"\n";
  const TVector3 beam = art::ServiceHandle<geo::Geometry>()->TarnBeamDirection();
  // Mean times of the non-noise slices with hits (a slice without hits has no time and is left
  // out of the gaps).
  std::vector<double> meanT(slices->size(), 0);
  std::vector<bool> timed(slices->size(), false);
  for (std::size_t i = 0; i < slices->size(); ++i)
    if (!(*slices)[i].IsNoise() && (*slices)[i].NCell() > 0) {
      meanT[i] = (*slices)[i].MeanTNS(rb::kByEnergy);
      timed[i] = true;
    }

  // One finder per event: the same answers as one per slice.
  const art::FindManyP<QWShower> showerFinder(slices, evt, art::InputTag(fQWShowerLabel));
  for (std::size_t is = 0; is < slices->size(); ++is) {
    const rb::Cluster& slice = (*slices)[is];
    if (slice.IsNoise() || rb::IsFiltered(evt, slices, int(is))) continue;

    SliceInputs in;
    in.beam = beam;
    if (timed[is])
      for (std::size_t j = 0; j < slices->size(); ++j)
        if (j != is && timed[j]) in.gapTNS = std::min(in.gapTNS, std::fabs(meanT[j] - meanT[is]));

    fEntry.Reset();
    fEntry.evtRun = int(evt.run());
    fEntry.evtSRun = int(evt.subRun());
    fEntry.evtTrueNuCCNC = -1;
    fEntry.evtTrueNuMode = -1;
    // No truth is read: particle code 0, energy 0, so both weights are 1.
    in.sigOscW = OscWeight(0, -1, 0, true);
    in.bkgOscW = OscWeight(0, -1, 0, false);
    in.sliceGeV = SliceEnergy(slice);
    in.nCell = int(slice.NCell());

    std::vector<const QWShower*> showers;
    for (const auto& s : showerFinder.at(is)) showers.push_back(s.get());

    const SliceSelection sel = SelectSlice(showers, in, fEntry);
    if (sel.muonLike) ++Ncount1;
    if (sel.electronLike) ++Ncount2;
    if (fEvent) fEvent->Fill();
    ++Nfill;
    records->push_back(sel.record);
    util::CreateAssn(*this, evt, *records, art::Ptr<rb::Cluster>(slices, is), *toSlice);
  }
  evt.put(std::move(records));
  evt.put(std::move(toSlice));
  ++Nput;
}

void NueSel::endJob()
{
  std::cout << "Total number of events   " << Ncount0 << "\n";
  std::cout << "Muon like events         " << Ncount1 << "\n";
  std::cout << "Nue CC events            " << Ncount2 << "\n";
  std::cout << "Nfill, Nput            " << Nfill << " " << Nput << std::endl;
}

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::NueSel)
