// hme::HMatrixUser: scores the largest slice and the tracks of single-interaction simulated events
// with the longitudinal, transverse and combined H-matrices of the project's files, applies a
// fixed cut flow counted by true event type, and writes the "hmatrix" and "tree1" trees, the
// mean-fraction histograms and an end-of-job table.
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "HMatrixE/func/HMatrix.h"
#include "MCCheater/BackTracker.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "RecoQWShower/QWShower.h"
#include "SummaryData/POTSum.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace hme {

class HMatrixUser : public art::EDAnalyzer {
 public:
  static const int long_bins = kLongBins, trans_bins = kTransBins, comb_bins = kCombBins;

  explicit HMatrixUser(const fhicl::ParameterSet& pset);
  ~HMatrixUser() override;

  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endSubRun(const art::SubRun& sr) override;
  void endJob() override;

  /// The chi-squares {longitudinal, combined, transverse} of one hit list; `unused` has no effect.
  std::vector<double> SetUpEnergyArrays(const std::vector<int>& planes, const std::vector<int>& cells,
                                        const std::vector<double>& energies, int unused = 0);
  double CalculateMIPPeak(const art::Ptr<rb::Track>& track) const;
  double GetOscWeight(const simb::MCNeutrino& nu, const simb::MCFlux& flux) const;
  int GetEventType(const simb::MCNeutrino& nu, const simb::MCFlux& flux) const;

 private:
  /// Hit lists (plane, cell, energy) of one set.
  struct HitList {
    std::vector<int> planes, cells;
    std::vector<double> e;
    void Add(int p, int c, double v) { planes.push_back(p), cells.push_back(c), e.push_back(v); }
  };
  enum Category { kEl, kMu, kPion, kPi0, kProton, kNeutron, kOther };
  Category Classify(const sim::Particle& p) const;
  /// Writes log10 |chi^2| of the set into l, t, c and returns the chi-squares {l, c, t}.
  std::vector<double> Score(const HitList& hits, double& l, double& t, double& c);

  std::string fSliceLabel, fTrackLabel, fLongHM, fTransHM, fCombHM, fLongMeans, fTransMeans, fCombMeans;
  HMatrices fH;
  int nlay = 3;
  double max_layers = 1000, max_cells = 400;
  std::vector<double> fhMeans, fvMeans;
  int fCounter = 0;
  double pass_cuts[11][11] = {};
  double pass_weighted[11][11] = {};  ///< the same counts weighted by the oscillation weight
  double fTotalPOT = 0;
  long fEventCount = 0;

  // Tree values (members: each module instance has its own).
  double evtno = 0, fluxtype = 0, evttype = 0, oscw = 1, nuE = 0, rvp = -1, eid = -1, depE = 0, totE = 0, totE2 = 0,
         trkl = 0, mippeak = 0, ntrks = 0, ntrksl = 0, nhits = 0, nslice = 0;
  int sc[7] = {}, ac[7] = {};
  double schi[9] = {}, achi[9] = {};
  double t1[19] = {};

  TTree *fHMatrix = nullptr, *fTree1 = nullptr;
  TH1D *fLongBinsHist = nullptr, *fTransBinsHist = nullptr;
};

HMatrixUser::HMatrixUser(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fLongHM(pset.get<std::string>("LongHM")),
      fTransHM(pset.get<std::string>("TransHM")),
      fCombHM(pset.get<std::string>("CombHM")),
      fLongMeans(pset.get<std::string>("LongMeans")),
      fTransMeans(pset.get<std::string>("TransMeans")),
      fCombMeans(pset.get<std::string>("CombMeans")) {}

HMatrixUser::~HMatrixUser() {
  // Columns follow the type codes of GetEventType: 1 electron-neutrino appearance, 2 muon-neutrino
  // CC, 3 neutral current, 4 beam electron-neutrino CC (types 0 and 5 are counted, not printed).
  const auto table = [](const double (&counts)[11][11], const char* what) {
    std::cout << std::string(45, '#') << "\n" << "at the very end of the job: " << what << "\n"
              << "cut_level " << " nueApp " << " numuCC " << " NC " << " beamNueCC " << "\n";
    for (int i = 0; i <= 10; ++i)
      std::cout << i << " " << counts[1][i] << " " << counts[2][i] << " " << counts[3][i] << " " << counts[4][i] << "\n";
    std::cout << std::string(45, '#') << std::endl;
  };
  table(pass_weighted, "oscillation-weighted events");
  table(pass_cuts, "events");
}

void HMatrixUser::beginJob() {
  fTotalPOT = 0;
  max_layers = 1000;
  max_cells = 400;
  nlay = 3;
  art::ServiceHandle<art::TFileService> tfs;
  tfs->make<TH2D>("flchisqLT", ";Log Chi-squared Distribution (longitudinal)", 400, 0, 15, 400, 0, 15);
  tfs->make<TH1D>("flchisqL", ";Log Chi-squared Distribution (longitudinal)", 400, 0, 15);
  tfs->make<TH1D>("flchisqT", ";Log Long Chi-squared Distribution (transverse)", 400, 0, 15);
  fTransBinsHist =
      tfs->make<TH1D>("energy_trans_bins", "Mean Transverse Energy Fraction;Transvers HMatrix Bin", 25, -0.5, 24.5);
  fLongBinsHist =
      tfs->make<TH1D>("energy_long_bins", "Mean Longitudinal Energy Fraction;Longitudinal HMatrix Bin", 15, -0.5, 14.5);

  fHMatrix = tfs->make<TTree>("hmatrix", "variables to analyze in HMatrix");
  const auto d = [&](const char* name, double* v) { fHMatrix->Branch(name, v, (std::string(name) + "/D").c_str(), 32000); };
  d("evtno", &evtno);
  d("fluxtype", &fluxtype);
  d("evttype", &evttype);
  d("oscw", &oscw);
  d("nuE", &nuE);
  d("rvp", &rvp);
  d("eid", &eid);
  const char* cat[7] = {"el", "mu", "pion", "pi0", "proton", "neutron", "other"};
  for (int k = 0; k < 7; ++k) {
    const std::string s = std::string("s") + cat[k], a = std::string("a") + cat[k];
    fHMatrix->Branch(s.c_str(), &sc[k], (s + "/I").c_str(), 32000);
    fHMatrix->Branch(a.c_str(), &ac[k], (a + "/I").c_str(), 32000);
  }
  d("depE", &depE);
  d("totE", &totE);
  d("totE2", &totE2);
  d("trkl", &trkl);
  d("mippeak", &mippeak);
  d("ntrks", &ntrks);
  d("ntrksl", &ntrksl);
  d("nhits", &nhits);
  d("nslice", &nslice);
  const char* chi[9] = {"lc2", "tc2", "cc2", "lc2_el", "tc2_el", "cc2_el", "lc2_p0", "tc2_p0", "cc2_p0"};
  for (int k = 0; k < 9; ++k) {
    const std::string s = std::string("s") + chi[k], a = std::string("a") + chi[k];
    d(s.c_str(), &schi[k]);
    d(a.c_str(), &achi[k]);
  }
  fTree1 = tfs->make<TTree>("tree1", "tree1 variables");
  const char* t1names[19] = {"cellhit", "view", "x", "y", "z", "apd", "plane", "cell", "PE", "PECorr",
                             "MIP", "GeV", "edep", "efrac", "PE2PECorr", "PECorr2MIP", "MIP2GeV", "PECorr2GeV",
                             "PECorr2PE"};
  for (int k = 0; k < 19; ++k) fTree1->Branch(t1names[k], &t1[k], (std::string(t1names[k]) + "/D").c_str(), 32000);

  fhMeans.assign(55, 0.0);
  fvMeans.assign(55, 0.0);
  const cet::search_path sp("FW_SEARCH_PATH");
  const auto resolve = [&](const std::string& name) {
    std::string path;
    if (!sp.find_file(name, path)) path.clear();
    return path;
  };
  fH.longH = ReadNumbers(resolve(fLongHM), 21 * 21, "Can not open Long HMatrix file ");
  fH.transH = ReadNumbers(resolve(fTransHM), 42 * 42, "Can not open Trans HMatrix file ");
  fH.combH = ReadNumbers(resolve(fCombHM), 55 * 55, "Can not open Combined HMatrix file ");
  fH.longMeans = ReadNumbers(resolve(fLongMeans), 21, "Can not open Long HMatrix Means file ");
  fH.transMeans = ReadNumbers(resolve(fTransMeans), 42, "Can not open Trans HMatrix Means file ");
  fH.combMeans = ReadNumbers(resolve(fCombMeans), 55, "Can not open Comb HMatrix Means file ");
  fCounter = 0;
  for (auto& row : pass_cuts)
    for (auto& v : row) v = 0;
}

void HMatrixUser::endSubRun(const art::SubRun& sr) {
  // The job's exposure: the generator's protons on target of every subrun.
  art::Handle<sumdata::POTSum> pot;
  if (sr.getByLabel("generator", "", pot) && pot.isValid()) fTotalPOT += pot->totpot;
}

void HMatrixUser::endJob() {
  art::ServiceHandle<art::TFileService> tfs;
  TH1D* h = tfs->make<TH1D>("hTotalPOT", ";; POT", 1, 0, 1);
  h->Fill(0.5, fTotalPOT);
}

std::vector<double> HMatrixUser::SetUpEnergyArrays(const std::vector<int>& planes, const std::vector<int>& cells,
                                                   const std::vector<double>& energies, int) {
  const Fractions f = BuildFractions(planes, cells, energies);
  if (f.empty) return {0.1, 0.1, 0.1};
  ++fCounter;
  const auto setMean = [&](TH1D* h, std::vector<double>& sums, const double* v, int n) {
    for (int k = 0; k < n; ++k) {
      sums[static_cast<std::size_t>(k)] += v[k];
      if (k > h->GetNbinsX() + 1) continue;
      const double mean = sums[static_cast<std::size_t>(k)] / fCounter;
      h->SetBinContent(k, mean);
      h->SetBinError(k, sums[static_cast<std::size_t>(k)] > 0 ? mean / std::sqrt(sums[static_cast<std::size_t>(k)]) : 0);
    }
  };
  setMean(fLongBinsHist, fhMeans, f.L.data(), long_bins);
  setMean(fTransBinsHist, fvMeans, f.T.data(), trans_bins);
  const auto chi = ChiSquares(f, fH);
  return {chi[0], chi[1], chi[2]};
}

double HMatrixUser::CalculateMIPPeak(const art::Ptr<rb::Track>& track) const {
  art::ServiceHandle<calib::Calibrator> cal;
  double calibrated = 0, mip = 0;
  for (unsigned k = 0; k < track->NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = track->Cell(k);
    const rb::RecoHit r = cal->MakeRecoHit(*h, track->W(h.get()));
    if (!r.IsCalibrated()) {
      std::cerr << "Not calibrated?!" << std::endl;
      continue;
    }
    ++calibrated;
    const double x = 2000 * r.GeV();
    if (x > 4 && x < 16) ++mip;
  }
  return calibrated > 0 ? mip / calibrated : 0;
}

namespace {
struct TypeAndWeight {
  int type;
  double weight;
};
TypeAndWeight EventClass(const simb::MCNeutrino& nu, const simb::MCFlux& flux) {
  const double e = nu.Nu().E(0);
  const double s = std::pow(std::sin(2.4117345 / e), 2);
  const int a = std::abs(nu.Nu().PdgCode()), b = std::abs(flux.fntype);
  const bool cc = nu.CCNC() == 0;
  if (cc && a == 12 && b == 14) return {1, 0.05 * s};
  if (cc && a == 14 && b == 14) return {2, 1 - s};
  if (cc && a == 12 && b == 12) return {4, 1 - 0.1 * s};
  if (nu.CCNC() == 1) return {3, 1};
  if (cc && a == 14 && b == 12) return {2, 0.05 * s};
  return {5, 0};
}
}  // namespace

double HMatrixUser::GetOscWeight(const simb::MCNeutrino& nu, const simb::MCFlux& flux) const {
  return EventClass(nu, flux).weight;
}
int HMatrixUser::GetEventType(const simb::MCNeutrino& nu, const simb::MCFlux& flux) const {
  return EventClass(nu, flux).type;
}

HMatrixUser::Category HMatrixUser::Classify(const sim::Particle& p) const {
  switch (std::abs(p.PdgCode())) {
    case 11: return kEl;
    case 13: return kMu;
    case 211: return kPion;
    case 2112: return kNeutron;
    case 2212: return kProton;
    case 22: {
      if (p.Mother() <= 0) return kOther;
      art::ServiceHandle<cheat::BackTracker> bt;
      const sim::Particle* m = bt->TrackIDToParticle(p.Mother());
      return m != nullptr && std::abs(m->PdgCode()) == 111 ? kPi0 : kOther;
    }
    default: return kOther;
  }
}

std::vector<double> HMatrixUser::Score(const HitList& hits, double& l, double& t, double& c) {
  const std::vector<double> chi = SetUpEnergyArrays(hits.planes, hits.cells, hits.e, 0);
  l = std::log10(std::fabs(chi[0]));
  t = std::log10(std::fabs(chi[2]));
  c = std::log10(std::fabs(chi[1]));
  return chi;
}

void HMatrixUser::analyze(const art::Event& evt) {
  evtno = static_cast<double>(++fEventCount);
  for (auto& v : sc) v = 0;
  for (auto& v : ac) v = 0;
  int type = 0;
  fluxtype = 0;
  oscw = 1;
  ntrks = ntrksl = nhits = totE = depE = 0;

  const auto truth = evt.getValidHandle<std::vector<simb::MCTruth>>("generator");
  if (truth->size() != 1) return;
  const simb::MCTruth& mc = truth->front();
  if (mc.Origin() == simb::kSingleParticle) nuE = mc.GetParticle(0).E(0);
  const bool beam = mc.Origin() == simb::kBeamNeutrino;
  if (beam) {
    const auto flux = evt.getValidHandle<std::vector<simb::MCFlux>>("generator");
    if (flux->empty())
      throw cet::exception("HMatrixUser") << "event " << evt.id() << ": the beam-neutrino interaction has no "
                                          << "simb::MCFlux record in the \"generator\" collection (it is empty)\n";
    const simb::MCFlux& fl = flux->front();
    fluxtype = fl.fntype;
    nuE = mc.GetNeutrino().Nu().E(0);
    oscw = GetOscWeight(mc.GetNeutrino(), fl);
    type = GetEventType(mc.GetNeutrino(), fl);
    evttype = type;
  }
  const auto count = [&](int level) {
    pass_cuts[type][level] += 1;
    pass_weighted[type][level] += oscw;
  };
  count(0);

  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::cout << "Analyzer : slicer is called : " << fSliceLabel << std::endl;
  if (slices->size() <= 1) return;
  int largest = -1;
  unsigned most = 0;
  for (unsigned i = 0; i < slices->size(); ++i)
    if (!(*slices)[i].IsNoise() && (*slices)[i].NCell() > most) most = (*slices)[i].NCell(), largest = static_cast<int>(i);
  if (largest < 0) return;
  const rb::Cluster& slice = (*slices)[static_cast<unsigned>(largest)];
  nslice = slice.NCell();
  rvp = eid = -1;
  if (beam) {
    const art::Ptr<rb::Cluster> sp(slices, static_cast<std::size_t>(largest));
    const art::FindManyP<rvp::RVP> fmRvp(std::vector<art::Ptr<rb::Cluster>>{sp}, evt, art::InputTag("rvp"));
    if (fmRvp.isValid() && !fmRvp.at(0).empty()) rvp = fmRvp.at(0)[0]->Value();
    const art::FindManyP<qwshower::QWShower> fmShw(std::vector<art::Ptr<rb::Cluster>>{sp}, evt,
                                                   art::InputTag("recoqwshower"));
    if (fmShw.isValid())
      for (const auto& s : fmShw.at(0)) eid = std::max(eid, s->ANN(0));
  }

  art::ServiceHandle<calib::Calibrator> cal;
  art::ServiceHandle<cheat::BackTracker> bt;
  HitList sAll, sEl, sPi0, aAll, aEl, aPi0;
  const double wx = slice.NXCell() > 0 ? slice.W(slice.XCell(0).get()) : 0;
  const double wy = slice.NYCell() > 0 ? slice.W(slice.YCell(0).get()) : 0;
  for (unsigned k = 0; k < slice.NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = slice.Cell(k);
    const rb::RecoHit r = cal->MakeRecoHit(*h, h->View() == geo::kX ? wx : wy);
    if (!r.IsCalibrated()) {
      std::cerr << "Not calibrated?!" << std::endl;
      continue;
    }
    const sim::Particle* p = bt->HitToParticle(h, true);
    if (p == nullptr) {
      ++sc[kOther];
      continue;
    }
    const Category c = Classify(*p);
    ++sc[c];
    sAll.Add(h->Plane(), h->Cell(), r.PECorr());
    if (c == kEl) sEl.Add(h->Plane(), h->Cell(), r.PECorr());
    if (c == kPi0) sPi0.Add(h->Plane(), h->Cell(), r.PECorr());
  }

  art::Handle<std::vector<rb::Track>> tracks;
  if (fTrackLabel == "fuzzykvertex") evt.getByLabel("fuzzykvertex", "Tracks3D", tracks);
  else evt.getByLabel(fTrackLabel, "", tracks);
  std::cout << "Analyzer : tracking algorithm used : " << fTrackLabel << std::endl;
  if (!tracks.isValid() || tracks->empty()) return;
  int longest = -1;
  double longestLen = 0;
  for (unsigned i = 0; i < tracks->size(); ++i) {
    const rb::Track& t = (*tracks)[i];
    if (t.IsNoise()) continue;
    if (t.TotalLength() > longestLen) longestLen = t.TotalLength(), longest = static_cast<int>(i), ntrksl = 1;
    ntrks += 1;
    nhits += t.NCell();
    for (unsigned k = 0; k < t.NCell(); ++k) {
      const art::Ptr<rb::CellHit> h = t.Cell(k);
      const rb::RecoHit r = cal->MakeRecoHit(*h, t.W(h.get()));
      if (!r.IsCalibrated()) {
        std::cerr << "Not calibrated?!" << std::endl;
        continue;
      }
      const sim::Particle* p = bt->HitToParticle(h, true);
      if (p == nullptr) {
        ++ac[kOther];
        continue;
      }
      const Category c = Classify(*p);
      ++ac[c];
      const double trueE = p->E(0);
      aAll.Add(h->Plane(), h->Cell(), r.PECorr());
      if (c == kEl && trueE > 1 && trueE < 3) aEl.Add(h->Plane(), h->Cell(), r.PECorr());
      if (c == kPi0) {
        const sim::Particle* m = bt->TrackIDToParticle(p->Mother());
        const double pi0E = m != nullptr ? m->E(0) : 0;
        if (pi0E > 1 && pi0E < 3) aPi0.Add(h->Plane(), h->Cell(), r.PECorr());
      }
      totE += r.GeV();
      for (const auto& fls : bt->HitToFLSHit(h)) depE += fls.GetEdep();
    }
  }
  count(1);
  count(2);
  // Without a longest track (all flagged as noise or without length) the event stops here.
  if (longest < 0) return;
  const art::Ptr<rb::Track> lt(tracks, static_cast<std::size_t>(longest));
  totE2 = 2 * totE;
  trkl = lt->TotalLength();
  mippeak = CalculateMIPPeak(lt);
  bool pass = true;
  const auto cut = [&](int level, bool ok) {
    pass = pass && ok;
    if (pass) count(level);
  };
  cut(3, totE >= 0.5 && totE <= 3.5);
  cut(4, trkl <= 400);
  cut(5, mippeak < 0.55);
  cut(6, lt->NCell() > 10);
  cut(7, ntrks < 2);

  for (unsigned k = 0; k < lt->NCell(); ++k) {
    const art::Ptr<rb::CellHit> h = lt->Cell(k);
    const rb::RecoHit r = cal->MakeRecoHit(*h, lt->W(h.get()));
    if (!r.IsCalibrated()) {
      std::cerr << "Not calibrated?!" << std::endl;
      continue;
    }
    double edep = 0;
    for (const auto& fls : bt->HitToFLSHit(h)) edep += fls.GetEdep();
    const bool xView = h->View() == geo::kX;
    const double v[19] = {static_cast<double>(k), xView ? 1.0 : 0.0, r.X(), r.Y(), r.Z(), xView ? r.Y() : r.X(),
                          static_cast<double>(h->Plane()), static_cast<double>(h->Cell()), h->PE(), r.PECorr(), r.MIP(),
                          r.GeV(), edep, edep != 0 ? (r.GeV() - edep) / edep : 0, r.PECorr() / h->PE(),
                          r.MIP() / r.PECorr(), r.GeV() / r.MIP(), r.GeV() / r.PECorr(), h->PE() / r.PECorr()};
    std::copy(v, v + 19, t1);
    fTree1->Fill();
  }

  const std::vector<double> chi = Score(sAll, schi[0], schi[1], schi[2]);
  Score(sEl, schi[3], schi[4], schi[5]);
  Score(sPi0, schi[6], schi[7], schi[8]);
  Score(aAll, achi[0], achi[1], achi[2]);
  Score(aEl, achi[3], achi[4], achi[5]);
  Score(aPi0, achi[6], achi[7], achi[8]);
  // Levels 8-10 on the chi-squares of all slice hits (natural logarithms of 100 chi^2).
  const auto below = [](double chi2, double limit) { return chi2 > 0 && std::log(100 * chi2) < limit; };
  cut(8, below(chi[0], 7.8));
  cut(9, below(chi[2], 10.6));
  cut(10, below(chi[1], 10.8));
  fHMatrix->Fill();
}

}  // namespace hme

DEFINE_ART_MODULE(hme::HMatrixUser)
