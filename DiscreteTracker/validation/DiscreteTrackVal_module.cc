// Validation of the discrete tracker and the view merger against the simulated truth. Each track
// (one-view tracks of "TrackLabel2D", three-dimensional ones of "TrackLabel3D", reached from the
// slices) is matched to the particle that leaves most energy in it, when that particle's
// energy-weighted completeness (within the slice, in the track's view) and purity are both at
// least "MinCompleteness"/"MinPurity"; other tracks are fakes. Over the true primary muons that
// cross at least "MinPlanes" planes it prints, at end of job between banners: one-view and 3-D
// track efficiency, fake tracks per slice, the 68 % quantile of the angle between the 3-D track
// and the true initial direction, the start-point and slice-vertex resolutions (68 % quantiles of
// the distance to the true start, cm), and for muons stopping "StopMargin" cm inside the
// detector the mean and RMS of reconstructed over true path length. The same figures fill
// histograms. A last line compares two figures with gross-failure bounds ("MinEfficiency3D",
// "MaxAngle68Deg").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace dt {

namespace {
/// The q quantile of the values (0 for none).
double Quantile(std::vector<double> v, double q)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double rank = std::ceil(q * static_cast<double>(v.size()));
  return v[std::min(v.size() - 1, static_cast<std::size_t>(std::max(rank, 1.0)) - 1)];
}
}  // namespace

class DiscreteTrackVal : public art::EDAnalyzer {
public:
  explicit DiscreteTrackVal(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fHitLabel(p.get<std::string>("CellHitLabel", "calhit")),
      fTrack2D(p.get<std::string>("TrackLabel2D", "discretetrack")),
      fTrack3D(p.get<std::string>("TrackLabel3D", "viewmerger")),
      fMinPlanes(p.get<unsigned int>("MinPlanes", 20)),
      fMinCompleteness(p.get<double>("MinCompleteness", 0.5)),
      fMinPurity(p.get<double>("MinPurity", 0.5)),
      fStopMargin(p.get<double>("StopMargin", 50)),
      fMinEff3D(p.get<double>("MinEfficiency3D", 0.8)),
      fMaxAngle68(p.get<double>("MaxAngle68Deg", 5))
  {
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fHAngle = tfs->make<TH1F>("angle_deg", ";angle to the true direction (deg);muons", 100, 0, 20);
    fHStart = tfs->make<TH1F>("start_dr", ";start-point distance to the truth (cm);muons", 100, 0, 50);
    fHVertex = tfs->make<TH1F>("vertex_dr", ";slice-vertex distance to the true start (cm);slices", 100, 0, 50);
    fHLength = tfs->make<TH1F>("length_ratio", ";reconstructed / true path length;stopping muons", 100, 0, 2);
    fHFakes = tfs->make<TH1F>("fakes_per_slice", ";fake 3-D tracks;slices", 10, 0, 10);
    fHEff = tfs->make<TH1F>("efficiency", ";;fraction of muons (x, y, 3-D)", 3, 0, 3);
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindManyP<rb::Track> tracks2D(slices, evt, fTrack2D);
    const art::FindManyP<rb::Track> tracks3D(slices, evt, fTrack3D);
    auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>(fTrack3D);

    // The planes each particle leaves energy in, over all hits of the event.
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    std::map<int, std::set<unsigned int>> planes;
    for (std::size_t i = 0; i < hits->size(); ++i) {
      const art::Ptr<rb::CellHit> hit(hits, i);
      for (const cheat::TrackIDE& ide : bt->HitToTrackIDE(hit))
        if (ide.energy > 0) planes[ide.trackID].insert(hit->Plane());
    }
    std::map<int, const sim::Particle*> muons;  // primary muons crossing enough planes
    for (const auto& [id, particle] : bt->ParticleNavigator()) {
      if (particle->Mother() != 0 || std::abs(particle->PdgCode()) != 13) continue;
      if (planes[id].size() < fMinPlanes) continue;
      muons[id] = particle;
    }
    fMuons += muons.size();
    std::set<int> foundX, foundY, found3D;

    std::size_t vertexIdx = 0;
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const rb::Cluster& slice = (*slices)[s];
      if (slice.IsNoise()) continue;
      ++fSlices;
      const art::PtrVector<rb::CellHit> sliceHits = slice.AllCells();
      const auto matchOf = [&](const rb::Track& t) {
        const auto ides = bt->HitsToTrackIDE(t.AllCells());
        if (ides.empty()) return -1;
        const std::set<int> id = {ides.front().trackID};
        const geo::View_t view = t.Is3D() ? geo::kXorY : t.View();
        const double eff =
          bt->HitCollectionEfficiency(id, t.AllCells(), sliceHits, view, nullptr, true);
        const double pur = bt->HitCollectionPurity(id, t.AllCells(), nullptr, nullptr, true);
        return eff >= fMinCompleteness && pur >= fMinPurity ? ides.front().trackID : -1;
      };
      for (const art::Ptr<rb::Track>& t : tracks2D.at(s)) {
        const int id = matchOf(*t);
        if (id < 0) ++fFakes2D;
        if (muons.count(id)) (t->View() == geo::kX ? foundX : foundY).insert(id);
      }
      int fakes = 0;
      std::set<int> sliceMuons;
      for (const art::Ptr<rb::Track>& t : tracks3D.at(s)) {
        const int id = matchOf(*t);
        if (id < 0) {
          ++fakes;
          continue;
        }
        if (!muons.count(id) || !found3D.insert(id).second) continue;
        sliceMuons.insert(id);
        const sim::Particle* mu = muons[id];
        const TVector3 trueStart = mu->Position(0).Vect();
        const TVector3 trueDir = mu->Momentum(0).Vect().Unit();
        const double angle = std::acos(std::clamp(t->Dir().Dot(trueDir), -1.0, 1.0)) * 180 / M_PI;
        fAngles.push_back(angle);
        fHAngle->Fill(angle);
        const double dr = (t->Start() - trueStart).Mag();
        fStarts.push_back(dr);
        fHStart->Fill(dr);
        if (Stops(*mu)) {
          const double ratio = t->TotalLength() / PathLength(*mu);
          fRatios.push_back(ratio);
          fHLength->Fill(ratio);
        }
      }
      fFakes3D += fakes;
      fHFakes->Fill(fakes);
      // The merger puts at most one vertex per processed slice, in slice order: slices with 3-D
      // tracks have one.
      if (!tracks3D.at(s).empty() && vertexIdx < vertices->size()) {
        const rb::Vertex& v = (*vertices)[vertexIdx++];
        if (!sliceMuons.empty()) {
          const double dr = (v.GetXYZ() - muons[*sliceMuons.begin()]->Position(0).Vect()).Mag();
          fVertices.push_back(dr);
          fHVertex->Fill(dr);
        }
      }
    }
    fFoundX += foundX.size();
    fFoundY += foundY.size();
    fFound3D += found3D.size();
  }

  void endJob() override
  {
    const auto frac = [](double n, double d) { return d > 0 ? n / d : 0.0; };
    const double effX = frac(fFoundX, fMuons), effY = frac(fFoundY, fMuons), eff3D = frac(fFound3D, fMuons);
    fHEff->SetBinContent(1, effX);
    fHEff->SetBinContent(2, effY);
    fHEff->SetBinContent(3, eff3D);
    double mean = 0, rms = 0;
    for (double r : fRatios) mean += r;
    if (!fRatios.empty()) mean /= fRatios.size();
    for (double r : fRatios) rms += (r - mean) * (r - mean);
    if (!fRatios.empty()) rms = std::sqrt(rms / fRatios.size());
    const double angle68 = Quantile(fAngles, 0.68);

    std::printf("==== discrete tracks: validation ====\n");
    std::printf("true muons crossing >= %u planes: %zu in %zu slices\n", fMinPlanes, fMuons, fSlices);
    std::printf("one-view track efficiency: x %.3f  y %.3f\n", effX, effY);
    std::printf("3-D track efficiency: %.3f\n", eff3D);
    std::printf("fake tracks per slice: 3-D %.3f  one-view %.3f\n", frac(fFakes3D, fSlices), frac(fFakes2D, fSlices));
    std::printf("angle to the true initial direction, 68 %% quantile: %.2f deg\n", angle68);
    std::printf("start-point resolution (68 %%): %.2f cm\n", Quantile(fStarts, 0.68));
    std::printf("vertex resolution (68 %%): %.2f cm (%zu slices)\n", Quantile(fVertices, 0.68), fVertices.size());
    std::printf("stopping muons: reconstructed / true path length mean %.3f RMS %.3f (%zu muons)\n", mean, rms,
                fRatios.size());
    const bool ok = fMuons > 0 && eff3D >= fMinEff3D && angle68 <= fMaxAngle68;
    std::printf("discrete track check (3-D efficiency >= %.2f, 68 %% angle <= %.1f deg): %s\n", fMinEff3D, fMaxAngle68,
                ok ? "OK" : "FAILED");
    std::printf("==== end of discrete tracks ====\n");
    std::fflush(stdout);
  }

private:
  /// The particle ends at least "StopMargin" cm inside the detector box.
  bool Stops(const sim::Particle& p) const
  {
    art::ServiceHandle<geo::Geometry> geom;
    const TVector3 e = p.EndPosition().Vect();
    return std::abs(e.X()) < geom->DetHalfWidth() - fStopMargin && std::abs(e.Y()) < geom->DetHalfHeight() - fStopMargin &&
           e.Z() > fStopMargin && e.Z() < geom->DetLength() - fStopMargin;
  }
  static double PathLength(const sim::Particle& p)
  {
    double len = 0;
    for (unsigned int i = 1; i < p.NumberTrajectoryPoints(); ++i)
      len += (p.Position(i).Vect() - p.Position(i - 1).Vect()).Mag();
    return len;
  }

  std::string fSliceLabel, fHitLabel, fTrack2D, fTrack3D;
  unsigned int fMinPlanes;
  double fMinCompleteness, fMinPurity, fStopMargin, fMinEff3D, fMaxAngle68;
  TH1F *fHAngle = nullptr, *fHStart = nullptr, *fHVertex = nullptr, *fHLength = nullptr, *fHFakes = nullptr,
       *fHEff = nullptr;
  std::size_t fMuons = 0, fSlices = 0, fFoundX = 0, fFoundY = 0, fFound3D = 0, fFakes2D = 0, fFakes3D = 0;
  std::vector<double> fAngles, fStarts, fVertices, fRatios;
};

}  // namespace dt

DEFINE_ART_MODULE(dt::DiscreteTrackVal)
