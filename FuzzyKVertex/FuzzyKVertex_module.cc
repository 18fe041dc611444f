// Prongs about each slice's vertex: fuzzy k-means clusters of hit angles in each view, cut at
// gaps into two-dimensional prongs, then paired across the views into three-dimensional ones.
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "FuzzyKVertex/FuzzyKMeanAlg.h"
#include "FuzzyKVertex/ProngBuild.h"
#include "FuzzyKVertex/ProngTruth.h"
#include "FuzzyKVertex/ViewMatchAlg.h"
#include "Geometry/Geometry.h"
#include "HoughTransform/ScrubHits.h"
#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "Simulation/Simulation.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace fuzz {

class FuzzyKVertex : public art::EDProducer {
public:
  explicit FuzzyKVertex(const fhicl::ParameterSet& pset);
  ~FuzzyKVertex() override = default;

  void produce(art::Event& evt) override;
  void beginJob() override {}
  void reconfigure(const fhicl::ParameterSet& pset);

  void MakeProngs(std::vector<rb::Prong>* prongs, rb::Cluster slice, TVector3 vert);
  void AddProng(rb::Cluster s, FuzzyKMeanAlg* fuzzy, unsigned int cindx, geo::View_t view, TVector3 v,
                std::vector<rb::Prong>* prongs);
  art::PtrVector<rb::CellHit> Scrub(art::PtrVector<rb::CellHit> c);
  std::vector<int> getFaveIdsByEfficiency(std::vector<cheat::NeutrinoWithIndex>& allTruth,
                                          std::vector<std::vector<cheat::NeutrinoEffPur>>& sliceTruthTable)
  {
    return cheat::getFaveIdsByEfficiency(allTruth, sliceTruthTable);
  }
  std::set<int> FindVisibleProngs3D(const art::PtrVector<rb::CellHit>& allhits, std::set<int> ids,
                                    std::vector<int>* cellsX, std::vector<int>* cellsY)
  {
    return fuzz::FindVisibleProngs3D(allhits, std::move(ids), cellsX, cellsY);
  }

private:
  std::unique_ptr<FuzzyKMeanAlg> fFuzzyClustAlg;
  fhicl::ParameterSet fFuzzyKMeanPSet;
  std::unique_ptr<FuzzyKMeanAlg> fFuzzyTestAlg;
  std::unique_ptr<ViewMatchAlg> fViewMatchAlg;
  fhicl::ParameterSet fViewMatchPSet;
  unsigned int fMinHit = 0, fMinHitX = 0, fMinHitY = 0;
  double fScrubDist = 0;
  int fArtificialVert = 0;
  double fSmearX = 0, fSmearY = 0, fSmearZ = 0;
  int fVertPlaneGap = 0;
  double fVertGapSize = 0;
  int fVertIntPGap = 0;
  double fNonVertGapSize = 0;
  int fNonVertIntPGap = 0;
  unsigned int fMinClust = 0, fMaxClust = 0;
  double fMemb = 0;
  std::string fSliceLabel, fVertexLabel;
  std::string fPngInst3D, fPngInst2D, fPngAssn3D, fPngAssn2D;
  bool fObeyPreselection = false;
};

FuzzyKVertex::FuzzyKVertex(const fhicl::ParameterSet& pset)
  : fFuzzyKMeanPSet(pset.get<fhicl::ParameterSet>("FuzzyKMeanPSet")),
    fViewMatchPSet(pset.get<fhicl::ParameterSet>("ViewMatchPSet"))
{
  reconfigure(pset);
  // The clustering keys are checked before the first event, naming the nested key at fault.
  for (const char* key : {"WeightByQ", "Fuzz", "Tol", "Memb", "Beta", "Maxitr", "Par1", "Par2", "Par3", "Bins",
                          "MergeAng", "MergeMemb", "CutOff", "Duplicate", "PrintLevel"})
    if (!fFuzzyKMeanPSet.has_key(key))
      throw cet::exception("Configuration") << "FuzzyKVertex: missing key \"FuzzyKMeanPSet." << key << "\"\n";
  FuzzyKMeanAlg check(fFuzzyKMeanPSet);
  produces<std::vector<rb::Prong>>(fPngInst3D);
  produces<std::vector<rb::Prong>>(fPngInst2D);
  if (fArtificialVert == 0) {
    produces<art::Assns<rb::Prong, rb::Vertex>>(fPngAssn3D);
    produces<art::Assns<rb::Prong, rb::Vertex>>(fPngAssn2D);
  }
  if (fArtificialVert == 1) {
    produces<art::Assns<rb::Vertex, rb::Prong>>(fPngAssn3D);
    produces<art::Assns<rb::Vertex, rb::Prong>>(fPngAssn2D);
  }
  produces<art::Assns<rb::Prong, rb::Cluster>>(fPngAssn3D);
  produces<art::Assns<rb::Prong, rb::Cluster>>(fPngAssn2D);
  if (fArtificialVert == 1) {
    produces<std::vector<rb::Vertex>>("FakeVert");
    produces<art::Assns<rb::Vertex, rb::Cluster>>();
    createEngine(sim::GetRandomNumberSeed());
  }
}

void FuzzyKVertex::reconfigure(const fhicl::ParameterSet& p)
{
  fMinHit = p.get<unsigned int>("MinHit");
  fMinHitX = p.get<unsigned int>("MinHitX");
  fMinHitY = p.get<unsigned int>("MinHitY");
  fMinClust = p.get<unsigned int>("MinClust");
  fMaxClust = p.get<unsigned int>("MaxClust");
  fMemb = p.get<double>("Memb");
  fScrubDist = p.get<double>("ScrubDist");
  fVertPlaneGap = p.get<int>("VertPlaneGap");
  fVertGapSize = p.get<double>("VertGapSize");
  fVertIntPGap = p.get<int>("VertIntPGap");
  fNonVertGapSize = p.get<double>("NonVertGapSize");
  fNonVertIntPGap = p.get<int>("NonVertIntPGap");
  fArtificialVert = p.get<int>("ArtificialVert");
  fSmearX = p.get<double>("SmearX");
  fSmearY = p.get<double>("SmearY");
  fSmearZ = p.get<double>("SmearZ");
  fSliceLabel = p.get<std::string>("SliceLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fPngInst3D = p.get<std::string>("PngInst3D");
  fPngInst2D = p.get<std::string>("PngInst2D");
  fPngAssn3D = p.get<std::string>("PngAssn3D");
  fPngAssn2D = p.get<std::string>("PngAssn2D");
  fObeyPreselection = p.get<bool>("ObeyPreselection");
  if (fMinClust > fMaxClust)
    throw cet::exception("Configuration") << "FuzzyKVertex: \"MinClust\" (" << fMinClust
                                          << ") is larger than \"MaxClust\" (" << fMaxClust << ")\n";
}

art::PtrVector<rb::CellHit> FuzzyKVertex::Scrub(art::PtrVector<rb::CellHit> c)
{
  art::ServiceHandle<chaninfo::BadChanList> bcl;
  return hough::ScrubHits(c, fScrubDist, *art::ServiceHandle<geo::Geometry>(),
                          [&bcl](int plane, int cell) { return bcl->IsBad(plane, cell); });
}

void FuzzyKVertex::MakeProngs(std::vector<rb::Prong>* prongs, rb::Cluster slice, TVector3 vert)
{
  fFuzzyClustAlg->LoadCluster(slice);
  fFuzzyClustAlg->DoClustering(fMinClust, fMaxClust, vert.X(), vert.Z(), geo::kX);
  for (int k = static_cast<int>(fFuzzyClustAlg->fA.size()) - 1; k >= 0; --k)
    AddProng(slice, fFuzzyClustAlg.get(), k, geo::kX, vert, prongs);
  fFuzzyClustAlg->DoClustering(fMinClust, fMaxClust, vert.Y(), vert.Z(), geo::kY);
  for (int k = static_cast<int>(fFuzzyClustAlg->fA.size()) - 1; k >= 0; --k)
    AddProng(slice, fFuzzyClustAlg.get(), k, geo::kY, vert, prongs);
}

void FuzzyKVertex::AddProng(rb::Cluster s, FuzzyKMeanAlg* fuzzy, unsigned int cindx, geo::View_t view, TVector3 v,
                            std::vector<rb::Prong>* prongs)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  double theta = fuzzy->fA[cindx];
  double dCosXY = std::sin(theta), dCosZ = std::cos(theta);
  const double xyStart = view == geo::kX ? v.X() : v.Y();
  const double zStart = v.Z();

  int vertPlane = 999;
  if (std::abs(v.X()) < geom.DetHalfWidth() && std::abs(v.Y()) < geom.DetHalfHeight() && v.Z() > 0 &&
      v.Z() < geom.DetLength()) {
    const geo::CellUniqueId id = geom.CellId(v.X(), v.Y(), v.Z(), 1.5, 1.5, 6.0, 1.0);
    if (id != 0) vertPlane = geom.getPlaneID(id);
  }

  std::vector<DistEntry> dist;
  std::vector<int> planeOf(s.NCell(view));
  for (unsigned int i = 0; i < planeOf.size(); ++i) {
    planeOf[i] = s.Cell(view, i)->Plane();
    if (fuzzy->fU[cindx][i] >= fMemb) dist.emplace_back(static_cast<float>(fuzzy->fDist[i]), i);
  }
  if (dist.empty()) return;
  const GapRule rule{fVertPlaneGap, fVertGapSize, fVertIntPGap, fNonVertGapSize, fNonVertIntPGap};
  const std::vector<std::vector<DistEntry>> segments = SegmentByGaps(dist, planeOf, vertPlane, rule);

  if (segments.size() == 1) {
    rb::Cluster c(view, 0);
    for (const auto& [d, i] : segments[0]) c.Add(s.Cell(view, i), 1.0);
    prongs->emplace_back(c, xyStart, zStart, dCosXY, dCosZ, 0);
    return;
  }
  for (const auto& seg : segments) {
    ReleaseSharedHits(fuzzy->fU, cindx, seg, fMemb);
    rb::Cluster c(view, 0);
    for (const auto& [d, i] : seg)
      if (fuzzy->fU[cindx][i] >= fMemb) c.Add(s.Cell(view, i), 1.0);
    if (c.NCell() == 0) continue;
    fFuzzyTestAlg->LoadCluster(c);
    fFuzzyTestAlg->DoClustering(1, 1, xyStart, zStart, view);
    theta = fFuzzyTestAlg->fA[0];
    dCosXY = std::sin(theta);
    dCosZ = std::cos(theta);
    if (std::isfinite(xyStart) && std::isfinite(zStart) && std::isfinite(dCosXY) && std::isfinite(dCosZ))
      prongs->emplace_back(c, xyStart, zStart, dCosXY, dCosZ, 0);
  }
}

namespace {

bool InRange(const TVector3& v)
{
  for (double c : {v.X(), v.Y(), v.Z()})
    if (!std::isfinite(c) || std::abs(c) > 10000) return false;
  return true;
}

}  // namespace

void FuzzyKVertex::produce(art::Event& evt)
{
  fFuzzyClustAlg = std::make_unique<FuzzyKMeanAlg>(fFuzzyKMeanPSet);
  fFuzzyTestAlg = std::make_unique<FuzzyKMeanAlg>(fFuzzyKMeanPSet);
  fViewMatchAlg = std::make_unique<ViewMatchAlg>(fViewMatchPSet);

  auto prongs3D = std::make_unique<std::vector<rb::Prong>>();
  auto prongs2D = std::make_unique<std::vector<rb::Prong>>();
  auto pvAssn3D = std::make_unique<art::Assns<rb::Prong, rb::Vertex>>();
  auto pvAssn2D = std::make_unique<art::Assns<rb::Prong, rb::Vertex>>();
  auto pcAssn3D = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();
  auto pcAssn2D = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();
  auto fakeVerts = std::make_unique<std::vector<rb::Vertex>>();
  auto vcAssn = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
  auto vpAssn3D = std::make_unique<art::Assns<rb::Vertex, rb::Prong>>();
  auto vpAssn2D = std::make_unique<art::Assns<rb::Vertex, rb::Prong>>();
  // (vertex index, first prong, end prong) per slice with artificial vertex, for each dimension.
  std::vector<std::size_t> vtx3D, first3D, end3D, vtx2D, first2D, end2D;

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  art::PtrVector<rb::Cluster> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.push_back(art::Ptr<rb::Cluster>(slices, i));

  std::vector<cheat::NeutrinoWithIndex> allTruth;
  std::vector<std::vector<cheat::NeutrinoEffPur>> table;
  std::vector<int> fave(slices->size(), -1);
  if (fArtificialVert == 1) {
    art::ServiceHandle<cheat::BackTracker> bt;
    allTruth = bt->allMCTruth();
    table = bt->SlicesToMCTruthsTable(slicePtrs);
    fave = getFaveIdsByEfficiency(allTruth, table);
  }

  const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertexLabel);

  for (std::size_t i = 0; i < slices->size(); ++i) {
    if (fObeyPreselection && rb::IsFiltered(evt, slicePtrs[i])) continue;
    const rb::Cluster& slice = (*slices)[i];
    if (slice.IsNoise()) continue;
    const rb::Cluster scrubbed(Scrub(slice.AllCells()), 0);
    if (scrubbed.NXCell() < fMinHitX || scrubbed.NYCell() < fMinHitY || scrubbed.NCell() < fMinHit) continue;

    TVector3 vert;
    art::Ptr<rb::Vertex> vertPtr;
    std::size_t fakeIndex = 0;
    if (fArtificialVert == 1) {
      if (fave[i] < 0) continue;
      const art::Ptr<simb::MCTruth>& truth = table[i][fave[i]].neutrinoInt;
      CLHEP::RandGaussQ gauss(art::ServiceHandle<art::RandomNumberGenerator>()->getEngine(), 0, 1);
      const double dx = gauss.fire(0, fSmearX);
      const double dy = gauss.fire(0, fSmearY);
      const double dz = gauss.fire(0, fSmearZ);
      const simb::MCParticle& first = truth->NeutrinoSet() ? truth->GetNeutrino().Nu() : truth->GetParticle(0);
      fakeVerts->emplace_back(first.Vx(0) + dx, first.Vy(0) + dy, first.Vz(0) + dz, first.T(0));
      fakeIndex = fakeVerts->size() - 1;
      util::CreateAssn(*this, evt, *fakeVerts, slicePtrs[i], *vcAssn, fakeIndex, "FakeVert");
      vert = fakeVerts->back().GetXYZ();
    }
    else {
      const std::vector<art::Ptr<rb::Vertex>> verts = fmv.at(i);
      if (verts.size() != 1) continue;
      vertPtr = verts[0];
      vert = vertPtr->GetXYZ();
    }
    if (!InRange(vert)) continue;

    std::vector<rb::Prong> prongs;
    MakeProngs(&prongs, scrubbed, vert);
    fViewMatchAlg->LoadProngs(prongs);
    fViewMatchAlg->Matching();

    for (const rb::Prong& m : fViewMatchAlg->fMatchedProngs) {
      rb::Prong p = m;
      p.SetStart(PointAtZ(p.Start(), p.Dir(), FinishedStartZ(p.Start(), p.Dir(), p.MinZ(), p.MaxZ())));
      prongs3D->push_back(std::move(p));
      if (fArtificialVert == 0) util::CreateAssn(*this, evt, *prongs3D, vertPtr, *pvAssn3D, util::detail::kEndIndex, fPngInst3D);
      util::CreateAssn(*this, evt, *prongs3D, slicePtrs[i], *pcAssn3D, util::detail::kEndIndex, fPngInst3D);
    }
    if (fArtificialVert == 1 && !fViewMatchAlg->fMatchedProngs.empty()) {
      vtx3D.push_back(fakeIndex);
      first3D.push_back(prongs3D->size() - fViewMatchAlg->fMatchedProngs.size());
      end3D.push_back(prongs3D->size());
    }
    for (const rb::Prong& u : fViewMatchAlg->fUnmatchedProngs) {
      rb::Prong p = u;
      const bool isX = p.View() == geo::kX;
      const TVector3 d = p.Dir();
      const double dv = isX ? d.X() : d.Y();
      // A direction without z component keeps the start at the vertex.
      if (d.Z() != 0) {
        const TVector3 at = PointAtZ(p.Start(), d, FinishedStartZ(p.Start(), d, p.MinZ(), p.MaxZ()));
        double v = isX ? at.X() : at.Y();
        if (p.MinPlane() == p.MaxPlane()) {
          const geo::View_t view = isX ? geo::kX : geo::kY;
          if (dv > 0) v = p.MinV(view);
          if (dv < 0) v = p.MaxV(view);
        }
        p.SetStart(v, at.Z());
      }
      prongs2D->push_back(std::move(p));
      if (fArtificialVert == 0) util::CreateAssn(*this, evt, *prongs2D, vertPtr, *pvAssn2D, util::detail::kEndIndex, fPngInst2D);
      util::CreateAssn(*this, evt, *prongs2D, slicePtrs[i], *pcAssn2D, util::detail::kEndIndex, fPngInst2D);
    }
    if (fArtificialVert == 1 && !fViewMatchAlg->fUnmatchedProngs.empty()) {
      vtx2D.push_back(fakeIndex);
      first2D.push_back(prongs2D->size() - fViewMatchAlg->fUnmatchedProngs.size());
      end2D.push_back(prongs2D->size());
    }
  }

  if (fArtificialVert == 1) {
    for (std::size_t k = 0; k < vtx3D.size(); ++k)
      util::CreateAssn(*this, evt, *fakeVerts, *prongs3D, *vpAssn3D, first3D[k], end3D[k], vtx3D[k], "FakeVert",
                       fPngInst3D);
    for (std::size_t k = 0; k < vtx2D.size(); ++k)
      util::CreateAssn(*this, evt, *fakeVerts, *prongs2D, *vpAssn2D, first2D[k], end2D[k], vtx2D[k], "FakeVert",
                       fPngInst2D);
  }

  evt.put(std::move(prongs3D), fPngInst3D);
  if (fArtificialVert == 0) {
    evt.put(std::move(pvAssn3D), fPngAssn3D);
    evt.put(std::move(pvAssn2D), fPngAssn2D);
  }
  if (fArtificialVert == 1) {
    evt.put(std::move(vpAssn3D), fPngAssn3D);
    evt.put(std::move(vpAssn2D), fPngAssn2D);
  }
  evt.put(std::move(pcAssn3D), fPngAssn3D);
  evt.put(std::move(pcAssn2D), fPngAssn2D);
  evt.put(std::move(prongs2D), fPngInst2D);
  if (fArtificialVert == 1) {
    evt.put(std::move(fakeVerts), "FakeVert");
    evt.put(std::move(vcAssn));
  }
}

}  // namespace fuzz

DEFINE_ART_MODULE(fuzz::FuzzyKVertex)
