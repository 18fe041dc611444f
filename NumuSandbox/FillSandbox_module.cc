// The muon-neutrino sandbox: one NumuSandObj per non-noise slice, associated with the slice:
// missing truth energy, the slice's hit box (second places) and bright-hit box, and from the
// slice's 3-D tracks the containment of the best muon track and, in simulation, a muon from a
// decay among the two leading particles behind a track.
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "NumuSandbox/NumuSandFxs.h"
#include "NumuSandbox/NumuSandObj.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/Particle.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace numusand {

namespace {

// The smallest and second-smallest, largest and second-largest of the values seen.
struct Extremes {
  // The starting values double as "nothing seen": with a single value the second places stay at
  // 9999 and -9999, and FillHitBoxes stores them like that.
  double min = 9999, min2 = 9999, max = -9999, max2 = -9999;
  void Add(double v)
  {
    // The old minimum moves to second place before it is overwritten. Equal values fill both
    // places: 5, 3, 3 gives min2 9999, then 5, then 3, with min ending at 3.
    if (v < min) min2 = min, min = v;
    else if (v < min2) min2 = v;
    if (v > max) max2 = max, max = v;
    else if (v > max2) max2 = v;
  }
};

struct Range {
  double min = 9999, max = -9999;
  void Add(double v)
  {
    if (v < min) min = v;
    if (v > max) max = v;
  }
};

// Makes one pass over the hits, using cell centres as positions. A hit gives a transverse
// coordinate only in its own view, x or y, while z is collected from both views.
void FillHitBoxes(const rb::Cluster& slice, NumuSandObj& rec)
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  Extremes x, y, z;
  Range bx, by, bz;
  int brightX = 0, brightY = 0;
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const rb::CellHit& hit = *slice.Cell(i);
    TVector3 c;
    geom.Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(c);
    const bool xview = hit.View() == geo::kX;
    (xview ? x : y).Add(xview ? c.X() : c.Y());
    z.Add(c.Z());
    if (hit.PE() > 100) {
      // Counted per view because the bright box needs hits of both views, and bz alone cannot tell
      // which view its hits came from.
      ++(xview ? brightX : brightY);
      (xview ? bx : by).Add(xview ? c.X() : c.Y());
      bz.Add(c.Z());
    }
  }
  rec.SetXMin2(static_cast<float>(x.min2));
  rec.SetYMin2(static_cast<float>(y.min2));
  rec.SetZMin2(static_cast<float>(z.min2));
  rec.SetXMax2(static_cast<float>(x.max2));
  rec.SetYMax2(static_cast<float>(y.max2));
  rec.SetZMax2(static_cast<float>(z.max2));
  // Bright hits in one view only blank all six limits, z included, so the box is either complete
  // or entirely -999.
  const bool bright = brightX > 0 && brightY > 0;
  rec.SetXMint(bright ? static_cast<float>(bx.min) : -999.0f);
  rec.SetYMint(bright ? static_cast<float>(by.min) : -999.0f);
  rec.SetZMint(bright ? static_cast<float>(bz.min) : -999.0f);
  rec.SetXMaxt(bright ? static_cast<float>(bx.max) : -999.0f);
  rec.SetYMaxt(bright ? static_cast<float>(by.max) : -999.0f);
  rec.SetZMaxt(bright ? static_cast<float>(bz.max) : -999.0f);
}

// Accepts muons of either charge and tolerates a null particle. The parent's species is not
// checked, only the creating process.
bool IsDecayMuon(const sim::Particle* p) { return p && std::abs(p->PdgCode()) == 13 && p->Process() == "Decay"; }

}  // namespace

class FillSandbox : public art::EDProducer {
public:
  explicit FillSandbox(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPIDLabel(pset.get<std::string>("PIDLabel"))
  {
    produces<std::vector<NumuSandObj>>();
    produces<art::Assns<NumuSandObj, rb::Cluster>>();
  }

  // produce calls through this pointer, so it relies on beginRun having run first. Each run gets a
  // fresh helper object.
  void beginRun(art::Run&) override { fNumuSandFxs = std::make_unique<NumuSandFxs>(); }
  void produce(art::Event& evt) override;

private:
  void FillTrackFields(const std::vector<art::Ptr<rb::Track>>& tracks, const art::FindOneP<remid::ReMId>& fmPID,
                       NumuSandObj& rec) const;

  std::unique_ptr<NumuSandFxs> fNumuSandFxs;
  std::string fSlicerLabel, fTrackLabel, fPIDLabel;
};

// One loop makes three independent selections: the track with the highest identification value,
// the longest one and the one with the most decay-muon energy. Entry j of fmPID has to belong to
// tracks[j], which holds because produce builds the query from this same vector.
void FillSandbox::FillTrackFields(const std::vector<art::Ptr<rb::Track>>& tracks,
                                  const art::FindOneP<remid::ReMId>& fmPID, NumuSandObj& rec) const
{
  const art::ServiceHandle<cheat::BackTracker> bt;
  const bool truth = bt->HaveTruthInfo();
  // The -5 in pimuIdx means "not determined"; after the loop it survives only without truth.
  int bestIdx = -1, longIdx = -1, pimuIdx = -5;
  double bestval = -999, longest = -999, bestpimuE = -999;
  for (std::size_t j = 0; j < tracks.size(); ++j) {
    const rb::Track& trk = *tracks[j];
    // Tracks that are not 3-D are passed over but still use up an index, so the stored indices
    // refer to the slice's full track list.
    if (!trk.Is3D()) continue;
    // A track without an identification record under a valid query is not a muon candidate.
    const art::Ptr<remid::ReMId>& pid = fmPID.at(j);
    if (pid && !std::isnan(pid->Value()) && pid->Value() > bestval) {
      bestval = pid->Value();
      bestIdx = static_cast<int>(j);
    }
    const double len = trk.TotalLength();
    if (!std::isnan(len) && len > longest) {
      longest = len;
      longIdx = static_cast<int>(j);
    }
    if (!truth) continue;
    const art::PtrVector<rb::CellHit> hits = trk.AllCells();
    const std::vector<const sim::Particle*> parts = bt->HitsToParticle(hits);
    const std::vector<cheat::TrackIDE> ides = bt->HitsToTrackIDE(hits);
    // Both lists are read in step, so entry k of each has to describe the same particle. Checking
    // both sizes covers tracks with fewer than two contributors.
    for (std::size_t k = 0; k < 2 && k < parts.size() && k < ides.size(); ++k) {
      if (!IsDecayMuon(parts[k])) continue;
      // The muon's share of the track energy: a fraction of 0.25 on a 2 GeV track gives 0.5 GeV.
      // On a tie the earlier candidate stays, as the comparison is strict.
      const double decayE = ides[k].energyFrac * trk.TotalGeV();
      if (decayE > bestpimuE) {
        bestpimuE = decayE;
        // Shifted by one so that 0 is free to mean "no decay muon"; track index 2 is stored as 3.
        pimuIdx = static_cast<int>(j) + 1;
      }
    }
  }
  if (truth && pimuIdx == -5) pimuIdx = 0;
  rec.SetPiMuDecay(pimuIdx);
  // The longest track serves only as a condition here; the distances are those of the best
  // identified track. Otherwise VtxDst and MuDst keep their -5.
  if (bestIdx >= 0 && longIdx >= 0) {
    float vtx = 0, mu = 0;
    fNumuSandFxs->getContainment(tracks[static_cast<std::size_t>(bestIdx)], vtx, mu);
    rec.SetVtxDst(vtx);
    rec.SetMuDst(mu);
  }
}

void FillSandbox::produce(art::Event& evt)
{
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  if (slices->empty()) {
    mf::LogWarning("No Slices") << "No Slices in the input file";
    return;
  }
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);
  auto records = std::make_unique<std::vector<NumuSandObj>>();
  auto assns = std::make_unique<art::Assns<NumuSandObj, rb::Cluster>>();

  for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
    const art::Ptr<rb::Cluster>& slice = slicePtrs[s];
    // Noise slices get no record, so a record's position can differ from its slice's. Readers have
    // to go through the association, while fmTracks is still indexed by the slice position s.
    if (slice->IsNoise()) continue;
    NumuSandObj rec;
    float missE1 = -5, missE2 = -5;
    // The return value is not needed: on failure the outputs are untouched and the -5 set above
    // goes into the record. missE2 keeps its -5 in either case.
    fNumuSandFxs->getMissingE(slice, missE1, missE2);
    rec.SetMissingE(missE1);
    rec.SetMissingE2(missE2);
    FillHitBoxes(*slice, rec);

    // Without a valid track query the record is still stored, with its energy and boxes filled and
    // its track fields at -5.
    if (!fmTracks.isValid())
      std::cout << "NumuSandbox: No Kalman Tracks!" << std::endl;
    else {
      const std::vector<art::Ptr<rb::Track>> tracks = fmTracks.at(s);
      const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
      if (fmPID.isValid()) FillTrackFields(tracks, fmPID, rec);
    }
    // The record has to be in the vector before CreateAssn, which gets the vector and no index and
    // links its last element.
    records->push_back(rec);
    util::CreateAssn(*this, evt, *records, slice, *assns);
  }
  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace numusand

DEFINE_ART_MODULE(numusand::FillSandbox)
