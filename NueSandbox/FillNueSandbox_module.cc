// Electron-neutrino sandbox variables: per slice that is neither noise nor empty, one
// nuesand::NueSandObj (containment, MIP-like hits and their box, hit-pattern fractions, live cells
// between the slice's tracks and the edge, pion truth) and one straight regression track through
// the calibrated hits of both views, each associated with the slice.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "MCCheater/BackTracker.h"
#include "NueSandbox/NueSandObj.h"
#include "NueSandbox/func/SandboxVars.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace nuesand {

// Works slice by slice in produce: calibrate the hits, fit a line in each view, measure distances
// to the edge, compute the hit-pattern numbers, then add truth. The members slicemip and
// mincellwall are scratch space overwritten along the way, so their values are meaningful only
// right after the step that set them.
class FillNueSandbox : public art::EDProducer {
public:
  explicit FillNueSandbox(const fhicl::ParameterSet& p);
  void beginRun(art::Run&) override {}
  void produce(art::Event& evt) override;

  // Not const, because it also stores the wall that belongs to the returned distance.
  double GetMincell(const rb::Track& track);
  // Refers to the latest GetMincell call, so read it before measuring another track.
  int GetMincellWall() const { return mincellwall; }
  double GetTrackAngle(art::Ptr<rb::Track> track) const;
  void FillTruthVars(NueSandObj& record, const art::PtrVector<rb::CellHit>& allhits, art::Ptr<rb::Cluster> slice);

private:
  std::string fSlicerLabel, fCosmicLabel, fKalmanLabel;
  // Both limits are exclusive and apply to the corrected photoelectrons of a calibrated hit.
  float fMIPlow, fMIPhigh;
  // Suppresses only the photon variables; pion counts and energies are filled regardless.
  bool fSkipPionTruth;
  rb::Cluster slicemip;
  int mincellwall = 0;
  bool fWarnedMissingDaughter = false;
};

FillNueSandbox::FillNueSandbox(const fhicl::ParameterSet& p)
  : fSlicerLabel(p.get<std::string>("SlicerLabel")), fCosmicLabel(p.get<std::string>("CosmicLabel")),
    fKalmanLabel(p.get<std::string>("KalmanLabel")), fMIPlow(p.get<float>("MIPlow")),
    fMIPhigh(p.get<float>("MIPhigh")), fSkipPionTruth(p.get<bool>("SkipPionTruth"))
{
  // Each type declared here is put into the event at the end of produce, where the two must stay
  // in step.
  produces<std::vector<NueSandObj>>();
  produces<art::Assns<NueSandObj, rb::Cluster>>();
  produces<std::vector<rb::Track>>();
  produces<art::Assns<rb::Track, rb::Cluster>>();
}

// Extends the track outward from both ends and returns the smaller number of live cells to the
// edge. With 12 cells beyond the stop and 30 beyond the start it returns 12 and stores the wall
// ahead of the stop; on a tie the wall behind the start is stored.
double FillNueSandbox::GetMincell(const rb::Track& track)
{
  art::ServiceHandle<geo::LiveGeometry> live;
  const TVector3 start = track.Start(), end = track.Stop();
  const TVector3 forward = (end - start).Unit(), backward = (start - end).Unit();
  const double fwd = live->ProjectedLiveCellsToEdge(end, forward);
  const double bak = live->ProjectedLiveCellsToEdge(start, backward);
  mincellwall = fwd < bak ? live->ProjectedWall(end, forward) : live->ProjectedWall(start, backward);
  return std::min(fwd, bak);
}

// Returns the dot product of the two directions, not an angle: for unit vectors it is a cosine
// between -1 and 1.
double FillNueSandbox::GetTrackAngle(art::Ptr<rb::Track> track) const
{
  return static_cast<float>(track->Dir().Dot(art::ServiceHandle<geo::Geometry>()->TarnBeamDirection()));
}

// Every early return leaves the remaining truth fields as they were, which for a fresh record
// means 0. Zero therefore also stands for "no truth available".
void FillNueSandbox::FillTruthVars(NueSandObj& rec, const art::PtrVector<rb::CellHit>& allhits,
                                   art::Ptr<rb::Cluster> slice)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return;
  const std::vector<cheat::NeutrinoEffPur> ints = bt->SliceToNeutrinoInteractions(slice, allhits, false);
  if (ints.empty()) return;
  const sim::Particle* pi0 = nullptr;
  // Only the first interaction in the list is used, even if others contributed to the slice.
  for (const sim::Particle* p : bt->MCTruthToParticles(ints.front().neutrinoInt)) {
    // Keeps primary particles only, so pions produced later by decays or secondary interactions
    // are not counted.
    if (p->Mother() != 0) continue;
    const float e = p->E(0);
    switch (p->PdgCode()) {
    case 111:
      ++rec.fNPi0;
      // The count covers all primaries of the kind, the energy only the most energetic. Neutral
      // pions of 0.3 and 0.8 give a count of 2 and an energy of 0.8, and the photon truth below
      // follows the second.
      if (e > rec.fPi0Energy) {
        rec.fPi0Energy = e;
        pi0 = p;
      }
      break;
    case 211:
      ++rec.fNPiPlus;
      if (e > rec.fPiPlusEnergy) rec.fPiPlusEnergy = e;
      break;
    case -211:
      ++rec.fNPiMinus;
      if (e > rec.fPiMinusEnergy) rec.fPiMinusEnergy = e;
      break;
    default: break;
    }
  }
  // Two daughters select the decay into two photons; a decay with an electron pair has three and
  // stops here.
  if (!pi0 || fSkipPionTruth || pi0->NumberDaughters() != 2) return;

  // Truth slimming may drop the photons: leave the photon truth at 0 rather than end the job.
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const auto it0 = nav.find(pi0->Daughter(0));
  const auto it1 = nav.find(pi0->Daughter(1));
  if (it0 == nav.end() || it1 == nav.end() || !it0->second || !it1->second) {
    if (!fWarnedMissingDaughter)
      mf::LogWarning("NueSandbox") << "a neutral-pion daughter is missing from the particle list; "
                                   << "photon truth left at 0 (reported once per job)";
    fWarnedMissingDaughter = true;
    return;
  }
  const sim::Particle* ph0 = it0->second;
  if (ph0->PdgCode() != 22) return;
  const sim::Particle* ph1 = it1->second;
  if (ph1->PdgCode() != 22) return;

  art::ServiceHandle<geo::Geometry> geom;
  // Distance from where the photon was created to where it ended, or -1 if it ended outside the
  // enlarged detector box. The -1 keeps an escaped photon apart from a short conversion.
  auto convLength = [&](const sim::Particle* ph) -> float {
    const TLorentzVector& end = ph->EndPosition();
    if (!geom->isInsideDetectorBigBox(end.X(), end.Y(), end.Z())) return -1;
    return (end.Vect() - ph->Position(0).Vect()).Mag();
  };
  rec.fPhot0E = ph0->E(0);
  rec.fPhot1E = ph1->E(0);
  rec.fOpenCos = ph0->Momentum(0).Vect().Unit().Dot(ph1->Momentum(0).Vect().Unit());
  rec.fConvL0 = convLength(ph0);
  rec.fConvL1 = convLength(ph1);
  // Puts the more energetic photon first and moves the lengths along with the energies: 0.2 and
  // 0.5 with lengths -1 and 40 become 0.5 and 0.2 with 40 and -1. The opening cosine is symmetric
  // and needs no change.
  if (rec.fPhot1E > rec.fPhot0E) {
    std::swap(rec.fPhot0E, rec.fPhot1E);
    std::swap(rec.fConvL0, rec.fConvL1);
  }
}

void FillNueSandbox::produce(art::Event& evt)
{
  auto records = std::make_unique<std::vector<NueSandObj>>();
  auto recAssns = std::make_unique<art::Assns<NueSandObj, rb::Cluster>>();
  auto tracks = std::make_unique<std::vector<rb::Track>>();
  auto trkAssns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSlicerLabel, slices);
  // Dereferencing an invalid handle throws, so an event without the slicer product stops here.
  const std::vector<rb::Cluster>& slcs = *slices;
  // Looked up by slice index below, hence the use of i from the full slice list even though some
  // slices are skipped.
  const art::FindManyP<rb::Track> fmCosmic(slices, evt, fCosmicLabel);
  const art::FindManyP<rb::Track> fmKalman(slices, evt, fKalmanLabel);
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<calib::Calibrator> cal;

  // Gathers the hits of all slices, noise included, as the set of hits that the truth matching is
  // given alongside each slice.
  art::PtrVector<rb::CellHit> allhits;
  for (const rb::Cluster& s : slcs)
    for (unsigned int k = 0; k < s.NCell(); ++k) allhits.push_back(s.Cell(k));

  std::vector<PlaneCell> pattern;
  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    // A slice without hits has no mean, extent or lowest point: skipped like the noise slice.
    if (slice.IsNoise() || slice.NCell() == 0) continue;
    // Without this reset, MIP-like hits of the previous slice would enlarge this slice's box.
    slicemip = rb::Cluster();
    std::map<unsigned int, std::vector<unsigned int>> planeCells;

    const TVector3 mean = slice.MeanXYZ(rb::kByEnergy);
    const bool inFid = geom->isInsideFiducialVolume(mean.X(), mean.Y(), mean.Z());
    // One W per view, taken at the view's first hit, serves all its hits. The check matters
    // because a view without hits has no first cell to ask.
    const double wx = slice.NXCell() ? slice.W(slice.XCell(0).get()) : 0;
    const double wy = slice.NYCell() ? slice.W(slice.YCell(0).get()) : 0;

    // Plane extents per view over all hits; a view without hits has extent 0 (not the wrapped 2).
    uint32_t extent[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
      const geo::View_t view = v == 0 ? geo::kX : geo::kY;
      if (slice.NCell(view) == 0) continue;
      uint32_t hi = 0, lo = 4294967295u;
      for (unsigned int k = 0; k < slice.NCell(view); ++k) {
        const uint32_t p = slice.Cell(view, k)->Plane();
        hi = std::max(hi, p);
        lo = std::min(lo, p);
      }
      // Counts both end planes: hits on planes 10, 14 and 12 give 5.
      extent[v] = hi - lo + 1;
    }

    // One calibration per hit, shared by both passes.
    std::vector<rb::RecoHit> reco;
    reco.reserve(slice.NCell());
    pattern.clear();
    int countX = 0, countY = 0;
    float sums[2][5] = {};  // per view: W, Sz, Szz, Sr, Szr
    float nMip = 0;
    for (unsigned int k = 0; k < slice.NCell(); ++k) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(k);
      const bool isX = hit->View() == geo::kX;
      // Filled before the calibration test, so the hit-pattern fractions see all hits, whereas the
      // fit sums and planeCells below take calibrated hits only.
      pattern.push_back({hit->Plane(), hit->Cell(), isX});
      // Also stored for uncalibrated hits, because the second pass relies on reco[k] belonging to
      // slice.Cell(k).
      reco.push_back(cal->MakeRecoHit(*hit, isX ? wx : wy));
      const rb::RecoHit& rh = reco.back();
      if (!rh.IsCalibrated()) {
        LOG_DEBUG("NueSandbox") << "Not calibrated?! " << hit->Plane() << " " << hit->Cell();
        continue;
      }
      const float q = rh.PECorr(), z = rh.Z(), r = isX ? rh.X() : rh.Y();
      float* s = sums[isX ? 0 : 1];
      ++(isX ? countX : countY);
      s[0] += q;
      s[1] += z * q;
      s[2] += z * z * q;
      s[3] += r * q;
      s[4] += z * r * q;
      if (q > fMIPlow && q < fMIPhigh) {
        nMip += 1;
        slicemip.Add(hit, 1);
      }
      std::vector<unsigned int>& cells = planeCells[hit->Plane()];
      // A cell hit twice is listed once. Duplicates would inflate the cell count and break a row:
      // 4, 5, 5, 6 would give a run of 2 instead of 3.
      if (std::find(cells.begin(), cells.end(), hit->Cell()) == cells.end()) cells.push_back(hit->Cell());
    }
    float slope[2], inter[2];
    for (int v = 0; v < 2; ++v)
      GetRegression(sums[v][1], sums[v][2], sums[v][3], sums[v][4], sums[v][0], slope[v], inter[v]);

    // Stays at 10000 when no regression track is made, which marks the distance as not measured.
    float mincellAvg = 10000;
    // A line needs at least two calibrated hits in each view; with fewer, the slice gets a record
    // but no track.
    if (countX > 1 && countY > 1) {
      double largest[2] = {0, 0}, smallest[2] = {1000000, 1000000}, startV[2] = {0, 0}, stopV[2] = {0, 0};
      for (unsigned int k = 0; k < slice.NCell(); ++k) {
        const rb::RecoHit& rh = reco[k];
        const art::Ptr<rb::CellHit> hit = slice.Cell(k);
        if (!rh.IsCalibrated()) {
          LOG_DEBUG("NueSandbox") << "Not calibrated?! " << hit->Plane() << " " << hit->Cell();
          continue;
        }
        const int v = hit->View() == geo::kX ? 0 : 1;
        const float d = TrackD(rh.Z(), v == 0 ? rh.X() : rh.Y(), slope[v], inter[v]);
        const double norm = std::sqrt(slope[v] * slope[v] + 1);
        if (d > largest[v]) {
          largest[v] = d;
          // Turns the distance along the line back into z. With slope 0.75 the norm is 1.25, so a
          // distance of 500 corresponds to z = 400.
          stopV[v] = d / norm;
        }
        if (d < smallest[v]) {
          smallest[v] = d;
          startV[v] = d / norm;
        }
      }
      // Takes the earliest start and the latest stop of the two views, so both lines are evaluated
      // over one common z range: starts of 480 and 510 with stops of 900 and 870 give 480 to 900.
      const double zStart = std::min(startV[0], startV[1]), zStop = std::max(stopV[0], stopV[1]);
      const TVector3 start(slope[0] * zStart + inter[0], slope[1] * zStart + inter[1], zStart);
      const TVector3 stop(slope[0] * zStop + inter[0], slope[1] * zStop + inter[1], zStop);
      rb::Track track(slice, start, TVector3(slope[0], slope[1], 1), 0);
      // The stop point has to be appended before GetMincell, which reads both ends of the track.
      track.AppendTrajectoryPoint(stop);
      mincellAvg = static_cast<float>(GetMincell(track));
      tracks->push_back(track);
      // The association is made with the last element of the collection, so it must directly
      // follow the push_back.
      util::CreateAssn(*this, evt, *tracks, art::Ptr<rb::Cluster>(slices, i), *trkAssns);
    }

    // Starting with the minimum above the maximum leaves an inverted box when the slice has no
    // MIP-like hit.
    TVector3 mipMin(1000, 1000, 1000), mipMax(-1000, -1000, -1000);
    if (slicemip.NCell() > 0) {
      mipMin = slicemip.MinXYZ();
      mipMax = slicemip.MaxXYZ();
    }

    int maxCells = 0;
    std::vector<std::vector<unsigned int>> sortedCells;
    for (auto& [plane, cells] : planeCells) {
      maxCells = std::max(maxCells, int(cells.size()));
      // MaxRowOfCells compares neighbouring entries and therefore needs each plane's cells in
      // ascending order.
      std::sort(cells.begin(), cells.end());
      sortedCells.push_back(cells);
    }

    float minCosmic = 10000, minKalman = 10000;
    int wall = 0;
    // Lies outside the range of a cosine, so a slice without a usable cosmic track can be told
    // apart.
    float angle = -5;
    if (fmCosmic.isValid()) {
      art::Ptr<rb::Track> longestTrack;
      double longest = 0;
      for (const art::Ptr<rb::Track>& t : fmCosmic.at(i)) {
        const float m = GetMincell(*t);
        if (m < minCosmic) {
          minCosmic = m;
          wall = GetMincellWall();  // mincellwall belongs to the call that just found the minimum
        }
        if (t->TotalLength() > longest) {
          longest = t->TotalLength();
          longestTrack = t;
        }
      }
      // Null when the slice has no cosmic track or none with a positive length.
      if (longestTrack.isNonnull()) angle = GetTrackAngle(longestTrack);
    }
    // These calls overwrite mincellwall as well; the cosmic wall is unaffected because it was
    // copied above.
    if (fmKalman.isValid())
      for (const art::Ptr<rb::Track>& t : fmKalman.at(i)) minKalman = std::min(minKalman, float(GetMincell(*t)));

    NueSandObj rec(inFid, mean);
    // The cast drops the fraction, so 12.7 cells become 12, while the 10000 for "no track"
    // survives unchanged.
    rec.fMincellCosmic = static_cast<int>(minCosmic);
    rec.fMincellKalman = static_cast<int>(minKalman);
    rec.fMincellAvg = static_cast<int>(mincellAvg);
    rec.fMincellWallCosmic = wall;
    rec.fAngleCosmic = angle;
    rec.fNMIPHits = nMip;
    rec.fMIPMin = mipMin;
    rec.fMIPMax = mipMax;
    rec.fFilledPlanes = static_cast<int>(planeCells.size());
    rec.fMaxCellsInPlane = maxCells;
    rec.fMaxRowOfCells = MaxRowOfCells(sortedCells);
    rec.fExtentXPlanes = extent[0];
    rec.fExtentYPlanes = extent[1];
    rec.fFracAngChanges = FracAngChanges(pattern, false);
    rec.fFracAngChangesLoose = FracAngChanges(pattern, true);
    rec.fFracModalHits = FracModalHits(pattern);
    rec.fFracNonContig = FracNonContiguous(pattern, false);
    rec.fFracNonContigLoose = FracNonContiguous(pattern, true);
    rec.fMaxGap = MaxGap(pattern);
    FillTruthVars(rec, allhits, art::Ptr<rb::Cluster>(slices, i));

    records->push_back(rec);
    util::CreateAssn(*this, evt, *records, art::Ptr<rb::Cluster>(slices, i), *recAssns);
  }

  // Put after the loop and without condition, so an event with no usable slice still carries four
  // empty products.
  evt.put(std::move(records));
  evt.put(std::move(recAssns));
  evt.put(std::move(tracks));
  evt.put(std::move(trkAssns));
}

}  // namespace nuesand

DEFINE_ART_MODULE(nuesand::FillNueSandbox)
