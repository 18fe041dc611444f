// Prong check: for every accepted slice, the properties of its 3-D and 2-D prongs; on simulation,
// each particle of the slice's interaction visible in both views matched to the 3-D prong holding
// most of its energy, the particles left without a prong, the prongs left without a particle, and
// an event score for tuning the prong finder. One "FuzzyKValidate" tree entry per accepted slice.
#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "FuzzyKVertex/ProngTruth.h"
#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TTree.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace fuzz {

class FuzzyKValidate : public art::EDAnalyzer {
public:
  explicit FuzzyKValidate(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) { reconfigure(pset); }
  ~FuzzyKValidate() override = default;

  void reconfigure(const fhicl::ParameterSet& p)
  {
    fSliceLabel = p.get<std::string>("SliceLabel");
    fCellHitLabel = p.get<std::string>("CellHitLabel");
    fTrackLabel = p.get<std::string>("TrackLabel");
    fVertexLabel = p.get<std::string>("VertexLabel");
    fAssn3DLabel = p.get<std::string>("Assn3DLabel");
    fAssn2DLabel = p.get<std::string>("Assn2DLabel");
    fCompMCNeutrino = p.get<int>("CompMCNeutrino");
  }

  void beginJob() override;
  void analyze(const art::Event& evt) override;

  void ClearVectors();
  float GeVCalc(const rb::Prong& prong, geo::View_t view) const;
  std::vector<int> getFaveIdsByEfficiency(std::vector<cheat::NeutrinoWithIndex>& allTruth,
                                          std::vector<std::vector<cheat::NeutrinoEffPur>>& table) const
  {
    return cheat::getFaveIdsByEfficiency(allTruth, table);
  }
  std::set<int> FindVisibleProngs3D(const art::PtrVector<rb::CellHit>& allhits, std::set<int> ids) const
  {
    std::vector<int> cellsX, cellsY;
    return fuzz::FindVisibleProngs3D(allhits, std::move(ids), &cellsX, &cellsY);
  }

private:
  /// The best of the candidates for one prong-particle pairing, by energy completeness then purity.
  struct Match {
    double eff = -1, pur = -1, dE = -1, E = -1, metric = 9999;
    int index = -1;
  };
  /// Completeness and purity of `prong` for particle `trackID`; replaces `best` when better.
  void Consider(const cheat::BackTracker& bt, int trackID, const rb::Prong& prong,
                const art::PtrVector<rb::CellHit>& sliceHits, int index, Match& best) const;
  void AppendProng(const rb::Prong& prong);
  void CompareWithTruth(const art::Event& evt, const rb::Cluster& slice, const cheat::NeutrinoEffPur& entry,
                        const std::vector<art::Ptr<rb::Prong>>& prongs3D, std::size_t sliceIndex);

  std::string fSliceLabel, fCellHitLabel, fTrackLabel, fVertexLabel, fAssn3DLabel, fAssn2DLabel;
  int fCompMCNeutrino = 0;
  TTree* fOutTree = nullptr;
  int run = 0, subrun = 0, event = 0, nt3D = 0, nt2D = 0;
  std::vector<int> view;
  std::vector<float> sX, sY, sZ, dX, dY, dZ;
  std::vector<int> ncells, ncellsX, ncellsY;
  std::vector<float> gevTot, gevX, gevY, totGeV, len;
  std::vector<int> matchedPDG, matchedProngIndx;
  std::vector<float> matchedVET, matchedVER, matchedET, matchedXStartT, matchedYStartT, matchedZStartT, matchedPXT,
      matchedPYT, matchedPZT, matchedAngleDiff, matchedEff, matchedPur;
  std::vector<int> matchedMother;
  std::vector<int> unmatchedMother, unmatchedPDG;
  std::vector<float> unmatchedVET, unmatchedET, unmatchedXStartT, unmatchedYStartT, unmatchedZStartT, unmatchedPXT,
      unmatchedPYT, unmatchedPZT;
  std::vector<int> danglerPDG, danglerProngIndx;
  std::vector<float> danglerVET, danglerVER, danglerET, danglerXStartT, danglerYStartT, danglerZStartT, danglerPXT,
      danglerPYT, danglerPZT, danglerAngleDiff, danglerEff, danglerPur;
  std::vector<int> danglerMother;
  int matchedProngs = 0, unmatchedProngs = 0, danglerProngs = 0;
  double eventScore = 0;
  TH1F *fHistoNt = nullptr, *fHisto3D = nullptr, *fHisto2D = nullptr;
  TH2F* fHisto3Dvs2D = nullptr;
  TH1F *fHistoLen = nullptr, *fHistoSX = nullptr, *fHistoSY = nullptr, *fHistoSZ = nullptr, *fHistoDX = nullptr,
       *fHistoDY = nullptr, *fHistoDZ = nullptr, *fHistoNCells = nullptr, *fHistoNCellsX = nullptr,
       *fHistoNCellsY = nullptr;
  TH2F* fHistoNCellsXY = nullptr;
  TH1F* fHistoGeV = nullptr;
  TH2F* fHistoGeVYvX = nullptr;
  TH1F *fHistoEff = nullptr, *fHistoPur = nullptr, *fHistoAngle = nullptr, *fHistoMatched = nullptr,
       *fHistoUnMatched = nullptr, *fHistoLeft = nullptr, *fHistoLeptonEff = nullptr, *fHistoLeptonPur = nullptr,
       *fHistoLeptonAngle = nullptr;
  TH2F* fHistoUvL = nullptr;
  TH1F *fHistoUnVisE = nullptr, *fHistoMVisE = nullptr;
  TH2F *fHistoEffvEvis = nullptr, *fHistoPurvEvis = nullptr, *fHistoAnglevEvis = nullptr, *fHistoEffvPur = nullptr,
       *fHistoDEffvPur = nullptr;
  TH1F *fHistoMatchMetric = nullptr, *fHistoEventScore = nullptr;
  // Reset for every slice (-999 positions, -1 kinematics), so no entry carries an earlier slice's values.
  float Vx = -999, Vy = -999, Vz = -999, NuEff = -1, NuPur = -1, NuEVSl = -1, NuEVTot = -1, x = -1, y = -1, q2 = -1,
        W2 = -1;
  int NuPdg = 0, ccnc = -1, mode = -1;
  float NuE = -1, rVx = -999, rVy = -999, rVz = -999;
};

namespace {

/// Prong-particle angle in degrees; the cosine is clamped so rounding never gives NaN.
float AngleDeg(const rb::Prong& prong, const sim::Particle& p)
{
  const TVector3 d = prong.Dir();
  const float dx = d.X(), dy = d.Y(), dz = d.Z();
  const float px = p.Px(0), py = p.Py(0), pz = p.Pz(0);
  const float dot = dx * px + dy * py + dz * pz;
  double c = dot / (util::pythag(dx, dy, dz) * util::pythag(px, py, pz));
  if (c > 1) c = 1;
  if (c < -1) c = -1;
  return static_cast<float>(std::acos(c) * 180 / 3.141592653589793);
}

int MotherPdg(const cheat::BackTracker& bt, int trackID)
{
  const sim::Particle* m = bt.TrackIDToMotherParticle(trackID);
  return m ? m->PdgCode() : 0;
}

}  // namespace

void FuzzyKValidate::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fOutTree = tfs->make<TTree>("FuzzyKValidate", "FuzzyK Validation");
  fOutTree->Branch("run", &run, "run/I");
  fOutTree->Branch("subrun", &subrun, "subrun/I");
  fOutTree->Branch("event", &event, "event/I");
  fOutTree->Branch("nt3D", &nt3D, 32000, 99);
  fOutTree->Branch("nt2D", &nt2D, 32000, 99);
  fOutTree->Branch("view", &view, 32000, 99);
  for (auto [name, v] : {std::pair{"sX", &sX}, {"sY", &sY}, {"sZ", &sZ}, {"dX", &dX}, {"dY", &dY}, {"dZ", &dZ}})
    fOutTree->Branch(name, v, 32000, 99);
  for (auto [name, v] : {std::pair{"ncells", &ncells}, {"ncellsX", &ncellsX}, {"ncellsY", &ncellsY}})
    fOutTree->Branch(name, v, 32000, 99);
  for (auto [name, v] :
       {std::pair{"gevTot", &gevTot}, {"gevX", &gevX}, {"gevY", &gevY}, {"totGeV", &totGeV}, {"len", &len}})
    fOutTree->Branch(name, v, 32000, 99);
  fOutTree->Branch("matchedPDG", &matchedPDG, 32000, 99);
  fOutTree->Branch("matchedProngIndx", &matchedProngIndx, 32000, 99);
  for (auto [name, v] : {std::pair{"matchedVET", &matchedVET}, {"matchedVER", &matchedVER}, {"matchedET", &matchedET},
                         {"matchedXStartT", &matchedXStartT}, {"matchedYStartT", &matchedYStartT},
                         {"matchedZStartT", &matchedZStartT}, {"matchedPXT", &matchedPXT}, {"matchedPYT", &matchedPYT},
                         {"matchedPZT", &matchedPZT}, {"matchedAngleDiff", &matchedAngleDiff},
                         {"matchedEff", &matchedEff}, {"matchedPur", &matchedPur}})
    fOutTree->Branch(name, v, 32000, 99);
  fOutTree->Branch("matchedMother", &matchedMother, 32000, 99);
  fOutTree->Branch("unmatchedMother", &unmatchedMother, 32000, 99);
  fOutTree->Branch("unmatchedPDG", &unmatchedPDG, 32000, 99);
  // unmatchedET is kept in memory only.
  for (auto [name, v] : {std::pair{"unmatchedVET", &unmatchedVET}, {"unmatchedXStartT", &unmatchedXStartT},
                         {"unmatchedYStartT", &unmatchedYStartT}, {"unmatchedZStartT", &unmatchedZStartT},
                         {"unmatchedPXT", &unmatchedPXT}, {"unmatchedPYT", &unmatchedPYT},
                         {"unmatchedPZT", &unmatchedPZT}})
    fOutTree->Branch(name, v, 32000, 99);
  fOutTree->Branch("matchedProngs", &matchedProngs, 32000, 99);
  fOutTree->Branch("unmatchedProngs", &unmatchedProngs, 32000, 99);
  fOutTree->Branch("danglerProngs", &danglerProngs, 32000, 99);
  fOutTree->Branch("danglerPDG", &danglerPDG, 32000, 99);
  fOutTree->Branch("danglerProngIndx", &danglerProngIndx, 32000, 99);
  for (auto [name, v] : {std::pair{"danglerVET", &danglerVET}, {"danglerVER", &danglerVER}, {"danglerET", &danglerET},
                         {"danglerXStartT", &danglerXStartT}, {"danglerYStartT", &danglerYStartT},
                         {"danglerZStartT", &danglerZStartT}, {"danglerPXT", &danglerPXT}, {"danglerPYT", &danglerPYT},
                         {"danglerPZT", &danglerPZT}, {"danglerAngleDiff", &danglerAngleDiff},
                         {"danglerEff", &danglerEff}, {"danglerPur", &danglerPur}})
    fOutTree->Branch(name, v, 32000, 99);
  fOutTree->Branch("danglerMother", &danglerMother, 32000, 99);
  fOutTree->Branch("eventScore", &eventScore, 32000, 99);

  auto h1 = [&](const char* n, const char* t, int nb, double lo, double hi) { return tfs->make<TH1F>(n, t, nb, lo, hi); };
  auto h2 = [&](const char* n, const char* t, int nb, double lo, double hi, int nby, double ylo, double yhi) {
    return tfs->make<TH2F>(n, t, nb, lo, hi, nby, ylo, yhi);
  };
  fHistoNt = h1("fHistoNt", "Number of Prongs (3D+2D) per vertex;Prongs", 17, -0.5, 16.5);
  fHisto3D = h1("fHisto3D", "Number of 3D Prongs per vertex;3D Prongs", 9, -0.5, 8.5);
  fHisto2D = h1("fHisto2D", "Number of 2D Prongs per vertex;2D Prongs", 9, -0.5, 8.5);
  fHisto3Dvs2D = h2("fHisto3Dvs2D", "3D Prongs vs 2D Prongs;2D Prongs;3D Prongs", 9, -0.5, 8.5, 9, -0.5, 8.5);
  fHistoLen = h1("fHistoLen", "Prong length;length(cm)", 350, 0, 7000);
  fHistoSX = h1("fHistoSX", "Start X coordinate ;x(cm)", 160, -800, 800);
  fHistoSY = h1("fHistoSY", "Start Y coordinate ;y(cm)", 160, -800, 800);
  fHistoSZ = h1("fHistoSZ", "Start Z coordinate ;z(cm)", 120, 0, 6000);
  fHistoDX = h1("fHistoDX", "X direction ;x dir", 101, -1.01, 1.01);
  fHistoDY = h1("fHistoDY", "Y direction ;y dir", 101, -1.01, 1.01);
  fHistoDZ = h1("fHistoDZ", "Z direction ;z dir", 101, -1.01, 1.01);
  fHistoNCells = h1("fHistoNCells", "Number of cells in Prong; cells", 200, 0, 400);
  fHistoNCellsX = h1("fHistoNCellsX", "Number of cells in Prong X view; x cells", 150, 0, 300);
  fHistoNCellsY = h1("fHistoNCellsY", "Number of cells in Prong Y view; y cells", 150, 0, 300);
  fHistoNCellsXY = h2("fHistoNCellsXY", "Y cells vs. X cells;x cells;y cells", 150, 0, 300, 150, 0, 300);
  fHistoGeV = h1("fHistoGeV", "GeV of Prong ;GeV", 500, 0, 50);
  fHistoGeVYvX = h2("fHistoGeVYvX", "GeVY vs GeVX ;GeVX;GeVY", 250, 0, 25, 250, 0, 25);
  fHistoEff = h1("fHistoEff", "Efficiency of matched visible particles;eff", 101, 0, 1.01);
  fHistoPur = h1("fHistoPur", "Purity of matched visible particles;purity", 101, 0, 1.01);
  fHistoAngle = h1("fHistoAngle", "Angle between true particle and reco Prong;theta", 91, 0, 182);
  fHistoMatched = h1("fHistoMatched", "Number of visible primaries matched to reco Prongs", 13, -0.5, 12.5);
  fHistoUnMatched = h1("fHistoUnMatched", "Number of visible primaries unmatched to reco Prongs", 13, -0.5, 12.5);
  fHistoLeft = h1("fHistoLeft", "Number of reco Prongs not matched", 9, -0.5, 8.5);
  fHistoLeptonEff = h1("fHistoLeptonEff", "Completeness of matched primary leptons;eff", 101, 0, 1.01);
  fHistoLeptonPur = h1("fHistoLeptonPur", "Purity of matched primary leptons;purity", 101, 0, 1.01);
  fHistoLeptonAngle = h1("fHistoLeptonAngle", "Angle between primary lepton and reco Prong", 91, 0, 182);
  fHistoUvL = h2("fHistoUvL", "Unmatched primaries vs Unmatched reco Prongs;reco Prongs;primaries", 9, -0.5, 8.5, 9,
                 -0.5, 8.5);
  fHistoUnVisE = h1("fHistoUnVisE", "Visible energy of unmatched primaries;GeV", 250, 0, 5);
  fHistoMVisE = h1("fHistoMVisE", "Visible energy of matched primaries;GeV", 250, 0, 5);
  fHistoEffvEvis =
      h2("fHistoEffvEvis", "Completeness vs Visible energy for match;visE(GeV);eff", 250, 0, 5, 101, 0, 1.01);
  fHistoPurvEvis =
      h2("fHistoPurvEvis", "Purity vs Visible energy for match;visE(GeV);purity", 250, 0, 5, 101, 0, 1.01);
  fHistoAnglevEvis =
      h2("fHistoAnglevEvis", "Angle diff vs Visible energy for match;visE(GeV);theta", 250, 0, 5, 91, 0, 182);
  fHistoEffvPur =
      h2("fHistoEffvPur", "Completeness vs Purity for visible primaries;purity;eff", 101, 0, 1.01, 101, 0, 1.01);
  fHistoDEffvPur =
      h2("fHistoDEffvPur", "Completeness vs Purity for dangling reco Prongs;purity;eff", 101, 0, 1.01, 101, 0, 1.01);
  fHistoMatchMetric = h1("fHistoMatchMetric", "|E_truepart - E_recoProng|/E_truepart", 200, 0, 100);
  fHistoEventScore = h1("fHistoEventScore", "Event Score for optimization;score;events", 101, 0, 1.01);

  for (auto [name, v] : {std::pair{"Vx", &Vx}, {"Vy", &Vy}, {"Vz", &Vz}, {"NuEff", &NuEff}, {"NuPur", &NuPur},
                         {"NuEVSl", &NuEVSl}, {"NuEVTot", &NuEVTot}})
    fOutTree->Branch(name, v, 32000, 99);
  fOutTree->Branch("NuPdg", &NuPdg, 32000, 99);
  fOutTree->Branch("ccnc", &ccnc, 32000, 99);
  fOutTree->Branch("mode", &mode, 32000, 99);
  for (auto [name, v] : {std::pair{"NuE", &NuE}, {"y", &y}, {"x", &x}, {"q2", &q2}, {"W2", &W2}, {"rVx", &rVx},
                         {"rVy", &rVy}, {"rVz", &rVz}})
    fOutTree->Branch(name, v, 32000, 99);
}

void FuzzyKValidate::ClearVectors()
{
  for (auto* v : {&view, &ncells, &ncellsX, &ncellsY, &matchedPDG, &matchedProngIndx, &matchedMother,
                  &unmatchedMother, &unmatchedPDG, &danglerPDG, &danglerProngIndx, &danglerMother})
    v->clear();
  for (auto* v : {&sX, &sY, &sZ, &dX, &dY, &dZ, &gevTot, &gevX, &gevY, &totGeV, &len, &matchedVET, &matchedVER,
                  &matchedET, &matchedXStartT, &matchedYStartT, &matchedZStartT, &matchedPXT, &matchedPYT,
                  &matchedPZT, &matchedAngleDiff, &matchedEff, &matchedPur, &unmatchedVET, &unmatchedET,
                  &unmatchedXStartT, &unmatchedYStartT, &unmatchedZStartT, &unmatchedPXT, &unmatchedPYT,
                  &unmatchedPZT, &danglerVET, &danglerVER, &danglerET, &danglerXStartT, &danglerYStartT,
                  &danglerZStartT, &danglerPXT, &danglerPYT, &danglerPZT, &danglerAngleDiff, &danglerEff,
                  &danglerPur})
    v->clear();
  matchedProngs = unmatchedProngs = danglerProngs = 0;
  eventScore = 0;
  ccnc = mode = -1;
  NuPdg = 0;
  NuE = NuEff = NuPur = NuEVSl = NuEVTot = -1;
  Vx = Vy = Vz = -999;
  rVx = rVy = rVz = -999;
  x = y = q2 = W2 = -1;
}

float FuzzyKValidate::GeVCalc(const rb::Prong& prong, geo::View_t v) const
{
  float gev = 0;
  for (unsigned int i = 0; i < prong.NCell(v); ++i) {
    const rb::RecoHit rh = prong.RecoHit(v, i);
    if (!rh.IsCalibrated()) {
      std::cerr << "Not calibrated?!" << std::endl;
      continue;
    }
    gev += static_cast<float>(prong.Weight(v, i) * rh.GeV());
  }
  return gev;
}

void FuzzyKValidate::AppendProng(const rb::Prong& prong)
{
  view.push_back(static_cast<int>(prong.View()));
  const TVector3 s = prong.Start(), d = prong.Dir();
  sX.push_back(s.X());
  sY.push_back(s.Y());
  sZ.push_back(s.Z());
  dX.push_back(d.X());
  dY.push_back(d.Y());
  dZ.push_back(d.Z());
  ncells.push_back(static_cast<int>(prong.NCell()));
  ncellsX.push_back(static_cast<int>(prong.NXCell()));
  ncellsY.push_back(static_cast<int>(prong.NYCell()));
  const float gev = static_cast<float>(prong.TotalGeV());
  gevTot.push_back(gev);
  totGeV.push_back(gev);
  gevX.push_back(GeVCalc(prong, geo::kX));
  gevY.push_back(GeVCalc(prong, geo::kY));
  len.push_back(static_cast<float>(prong.TotalLength()));
}

void FuzzyKValidate::analyze(const art::Event& evt)
{
  art::Handle<std::vector<rb::Cluster>> slices;
  if (!evt.getByLabel(fSliceLabel, slices)) {
    std::cout << "No slices found, skipping event" << std::endl;
    return;
  }
  art::PtrVector<rb::Cluster> sliceList;
  for (std::size_t i = 0; i < slices->size(); ++i) sliceList.push_back(art::Ptr<rb::Cluster>(slices, i));
  evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
  const art::InputTag tag3D(fTrackLabel, fAssn3DLabel), tag2D(fTrackLabel, fAssn2DLabel);
  const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertexLabel);
  const art::FindManyP<rb::Prong> fmp3D(slices, evt, tag3D);
  const art::FindManyP<rb::Prong> fmp2D(slices, evt, tag2D);

  std::vector<std::vector<cheat::NeutrinoEffPur>> table;
  std::vector<int> fave;
  if (fCompMCNeutrino == 1) {
    art::ServiceHandle<cheat::BackTracker> bt;
    auto all = bt->allMCTruth();
    table = bt->SlicesToMCTruthsTable(sliceList);
    fave = getFaveIdsByEfficiency(all, table);
  }

  for (std::size_t i = 0; i < slices->size(); ++i) {
    ClearVectors();
    const rb::Cluster& slice = (*slices)[i];
    if (slice.IsNoise() || (fCompMCNeutrino == 1 && fave[i] == -1)) continue;

    std::vector<art::Ptr<rb::Prong>> prongs3D, prongs2D;
    if (fmp3D.isValid()) {
      prongs3D = fmp3D.at(i);
      prongs2D = fmp2D.at(i);
    }
    else {
      if (!fmv.isValid() || fmv.at(i).size() != 1) continue;
      const std::vector<art::Ptr<rb::Vertex>> vtx{fmv.at(i)[0]};
      const art::FindManyP<rb::Prong> fv3D(vtx, evt, tag3D);
      if (!fv3D.isValid()) continue;
      const art::FindManyP<rb::Prong> fv2D(vtx, evt, tag2D);
      prongs3D = fv3D.at(0);
      prongs2D = fv2D.at(0);
      rVx = vtx[0]->GetX();
      rVy = vtx[0]->GetY();
      rVz = vtx[0]->GetZ();
    }

    run = static_cast<int>(evt.run());
    subrun = static_cast<int>(evt.subRun());
    event = static_cast<int>(evt.event());
    nt3D = static_cast<int>(prongs3D.size());
    nt2D = static_cast<int>(prongs2D.size());

    for (const art::Ptr<rb::Prong>& p : prongs3D) {
      AppendProng(*p);
      fHistoLen->Fill(len.back());
      fHistoSX->Fill(sX.back());
      fHistoSY->Fill(sY.back());
      fHistoSZ->Fill(sZ.back());
      fHistoDX->Fill(dX.back());
      fHistoDY->Fill(dY.back());
      fHistoDZ->Fill(dZ.back());
      fHistoGeV->Fill(gevTot.back());
      fHistoGeVYvX->Fill(gevX.back(), gevY.back());
      fHistoNCells->Fill(ncells.back());
      fHistoNCellsX->Fill(ncellsX.back());
      fHistoNCellsY->Fill(ncellsY.back());
      fHistoNCellsXY->Fill(ncellsX.back(), ncellsY.back());
    }
    fHistoNt->Fill(nt3D + nt2D);
    fHisto3D->Fill(nt3D);
    fHisto2D->Fill(nt2D);
    fHisto3Dvs2D->Fill(nt2D, nt3D);
    for (const art::Ptr<rb::Prong>& p : prongs2D) {
      AppendProng(*p);
      fHistoLen->Fill(len.back());
      if (p->View() == geo::kX) {
        fHistoSX->Fill(sX.back());
        fHistoDX->Fill(dX.back());
        fHistoNCellsX->Fill(ncellsX.back());
      }
      else if (p->View() == geo::kY) {
        fHistoSY->Fill(sY.back());
        fHistoDY->Fill(dY.back());
        fHistoNCellsY->Fill(ncellsY.back());
      }
      fHistoNCells->Fill(ncells.back());
      fHistoSZ->Fill(sZ.back());
      fHistoDZ->Fill(dZ.back());
      fHistoGeV->Fill(gevTot.back());
    }

    if (fCompMCNeutrino == 1) CompareWithTruth(evt, slice, table[i][fave[i]], prongs3D, i);
    fOutTree->Fill();
  }
}

void FuzzyKValidate::Consider(const cheat::BackTracker& bt, int trackID, const rb::Prong& prong,
                              const art::PtrVector<rb::CellHit>& sliceHits, int index, Match& best) const
{
  const std::set<int> ids{trackID};
  const art::PtrVector<rb::CellHit> hits = prong.AllCells();
  std::map<int, double> effMap, purMap;
  double dE = 0, E = 0;
  const double eff = bt.HitCollectionEfficiency(ids, hits, sliceHits, geo::kXorY, &effMap, true, &dE, &E);
  const double pur = bt.HitCollectionPurity(ids, hits, &purMap, nullptr, true);
  const double metric = pur > 0 ? std::fabs(E - dE / pur) / E : 9999;
  if (eff > best.eff || (eff == best.eff && pur > best.pur)) best = Match{eff, pur, dE, E, metric, index};
}

void FuzzyKValidate::CompareWithTruth(const art::Event&, const rb::Cluster& slice, const cheat::NeutrinoEffPur& entry,
                                      const std::vector<art::Ptr<rb::Prong>>& prongs3D, std::size_t sliceIndex)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  NuEff = entry.efficiency;
  NuPur = entry.purity;
  NuEVSl = entry.energySlice;
  NuEVTot = entry.energyTotal;
  // A chosen interaction leaves energy in its slice; the score divides by it.
  if (!(NuEVSl > 0))
    throw cet::exception("FuzzyKValidate")
        << "slice " << sliceIndex << ": its chosen interaction has no energy in the slice (" << NuEVSl << " GeV)";
  const simb::MCTruth& truth = *entry.neutrinoInt;
  if (truth.NeutrinoSet()) {
    const simb::MCNeutrino& nu = truth.GetNeutrino();
    NuPdg = nu.Nu().PdgCode();
    ccnc = nu.CCNC();
    mode = nu.Mode();
    NuE = nu.Nu().E(0);
    q2 = nu.QSqr();
    x = nu.X();
    y = nu.Y();
    W2 = nu.W() * nu.W();
    Vx = nu.Nu().Vx(0);
    Vy = nu.Nu().Vy(0);
    Vz = nu.Nu().Vz(0);
  }

  const art::PtrVector<rb::CellHit> sliceHits = slice.AllCells();
  std::set<int> ids;
  for (const cheat::TrackIDE& ide : bt->HitsToTrackIDE(sliceHits)) ids.insert(ide.trackID);
  const std::set<int> visibleIds = FindVisibleProngs3D(sliceHits, ids);
  const std::vector<const sim::Particle*> parts = bt->MCTruthToParticles(entry.neutrinoInt);
  std::vector<const sim::Particle*> visible;
  for (int id : visibleIds)
    for (const sim::Particle* p : parts)
      if (p && p->TrackId() == id) {
        visible.push_back(p);
        break;
      }

  double score = 0;
  std::set<int> used;
  for (const sim::Particle* p : visible) {
    Match best;
    for (std::size_t k = 0; k < prongs3D.size(); ++k)
      Consider(*bt, p->TrackId(), *prongs3D[k], sliceHits, static_cast<int>(k), best);
    const int mother = MotherPdg(*bt, p->TrackId());
    if (best.eff > 0) {
      used.insert(best.index);
      const float angle = AngleDeg(*prongs3D[best.index], *p);
      matchedMother.push_back(mother);
      matchedPDG.push_back(p->PdgCode());
      matchedProngIndx.push_back(best.index);
      matchedVET.push_back(best.E);
      matchedVER.push_back(best.dE);
      matchedET.push_back(p->E(0));
      matchedXStartT.push_back(p->Vx(0));
      matchedYStartT.push_back(p->Vy(0));
      matchedZStartT.push_back(p->Vz(0));
      matchedPXT.push_back(p->Px(0));
      matchedPYT.push_back(p->Py(0));
      matchedPZT.push_back(p->Pz(0));
      matchedAngleDiff.push_back(angle);
      matchedEff.push_back(best.eff);
      matchedPur.push_back(best.pur);
      fHistoEff->Fill(best.eff);
      fHistoPur->Fill(best.pur);
      fHistoAngle->Fill(angle);
      if (std::abs(p->PdgCode()) == 13 && mother != 111) {
        fHistoLeptonEff->Fill(best.eff);
        fHistoLeptonPur->Fill(best.pur);
        fHistoLeptonAngle->Fill(angle);
      }
      fHistoMVisE->Fill(best.E);
      fHistoEffvEvis->Fill(best.E, best.eff);
      fHistoPurvEvis->Fill(best.E, best.pur);
      fHistoAnglevEvis->Fill(best.E, angle);
      fHistoEffvPur->Fill(best.pur, best.eff);
      const double share = NuEff * best.E / NuEVSl;
      score += 0.5 * (best.eff * best.eff + best.pur * best.pur) * share * share;
      fHistoMatchMetric->Fill(best.metric);
    }
    else {
      unmatchedMother.push_back(mother);
      unmatchedPDG.push_back(p->PdgCode());
      unmatchedVET.push_back(best.E);
      unmatchedET.push_back(p->E(0));
      unmatchedXStartT.push_back(p->Vx(0));
      unmatchedYStartT.push_back(p->Vy(0));
      unmatchedZStartT.push_back(p->Vz(0));
      unmatchedPXT.push_back(p->Px(0));
      unmatchedPYT.push_back(p->Py(0));
      unmatchedPZT.push_back(p->Pz(0));
      fHistoUnVisE->Fill(best.E);
      fHistoEffvPur->Fill(0., 0.);
    }
  }

  std::set<art::Ptr<rb::CellHit>> danglingHits;
  for (std::size_t j = 0; j < prongs3D.size(); ++j) {
    if (used.count(static_cast<int>(j))) continue;
    const rb::Prong& prong = *prongs3D[j];
    for (const art::Ptr<rb::CellHit>& h : prong.AllCells()) danglingHits.insert(h);
    Match best;
    for (std::size_t k = 0; k < visible.size(); ++k)
      Consider(*bt, visible[k]->TrackId(), prong, sliceHits, static_cast<int>(k), best);
    danglerProngIndx.push_back(static_cast<int>(j));
    if (best.eff > 0) {
      const sim::Particle& p = *visible[best.index];
      danglerMother.push_back(MotherPdg(*bt, p.TrackId()));
      danglerPDG.push_back(p.PdgCode());
      danglerVET.push_back(best.E);
      danglerVER.push_back(best.dE);
      danglerET.push_back(p.E(0));
      danglerXStartT.push_back(p.Vx(0));
      danglerYStartT.push_back(p.Vy(0));
      danglerZStartT.push_back(p.Vz(0));
      danglerPXT.push_back(p.Px(0));
      danglerPYT.push_back(p.Py(0));
      danglerPZT.push_back(p.Pz(0));
      danglerAngleDiff.push_back(AngleDeg(prong, p));
      danglerEff.push_back(best.eff);
      danglerPur.push_back(best.pur);
      fHistoDEffvPur->Fill(best.pur, best.eff);
      fHistoMatchMetric->Fill(best.metric);
    }
    else {
      danglerMother.push_back(-99);
      danglerPDG.push_back(-99);
      for (auto* v : {&danglerVET, &danglerVER, &danglerET}) v->push_back(-1);
      for (auto* v : {&danglerXStartT, &danglerYStartT, &danglerZStartT, &danglerPXT, &danglerPYT, &danglerPZT})
        v->push_back(-999);
      danglerAngleDiff.push_back(-1);
      danglerEff.push_back(0);
      danglerPur.push_back(0);
      fHistoDEffvPur->Fill(0., 0.);
    }
  }

  matchedProngs = static_cast<int>(matchedPDG.size());
  unmatchedProngs = static_cast<int>(unmatchedPDG.size());
  danglerProngs = static_cast<int>(danglerPDG.size());
  fHistoMatched->Fill(matchedProngs);
  fHistoUnMatched->Fill(unmatchedProngs);
  fHistoLeft->Fill(danglerProngs);
  fHistoUvL->Fill(danglerProngs, unmatchedProngs);

  double dEnergy = 0;
  for (const art::Ptr<rb::CellHit>& h : danglingHits)
    for (const sim::FLSHit& f : bt->HitToFLSHit(h)) dEnergy += f.GetEdep();
  eventScore = std::sqrt(score) * (1 - NuEff * dEnergy / NuEVSl);
  fHistoEventScore->Fill(eventScore);
}

}  // namespace fuzz

DEFINE_ART_MODULE(fuzz::FuzzyKValidate)
