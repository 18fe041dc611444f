// Muon removal: a copy of the event's raw digits without the muon of each slice. The muon is one
// track of the slice (longest, best collection of a true primary muon, or best muon
// identification above a cut) whose hits the track clean-up weights, or in simulation the hits
// lit by true primary muons and their direct daughters, weighted by their share of the light.
// Each digit loses the muon share of its samples: dropped when the muon made it alone or the
// rest falls below the detector's ADC threshold. With the truth method the simulation truth
// without the muons is put too, so the muon-removed event has consistent truth.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "MuonRemove/art/DigitRemoval.h"
#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "MuonRemove/art/TruthRebuild.h"
#include "NumuEnergy/NumuEAlg.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "RawData/RawDigit.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/WeightedHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "TDatabasePDG.h"
#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCParticle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace murem {

bool CompareDigitsByPlaneAndCell(rawdata::RawDigit a, rawdata::RawDigit b)
{
  const art::ServiceHandle<cmap::CMap> cmap;
  const uint16_t pa = cmap->GetPlane(&a), pb = cmap->GetPlane(&b);
  if (pa != pb) return pa < pb;
  return cmap->GetCell(&a) < cmap->GetCell(&b);
}

void SortDigitsByPlaneAndCell(std::list<rawdata::RawDigit>& digits)
{
  // Keyed once per digit rather than through the by-value comparison: list::sort is stable, so
  // digits of one cell keep their input order either way.
  const art::ServiceHandle<cmap::CMap> cmap;
  // The key puts the plane above the cell, so one integer comparison orders both: plane 3, cell 5
  // gives 3 * 65536 + 5 = 196613, below any cell of plane 4.
  std::list<std::pair<uint32_t, rawdata::RawDigit>> keyed;
  for (auto& d : digits) keyed.emplace_back((uint32_t(cmap->GetPlane(&d)) << 16) | cmap->GetCell(&d), std::move(d));
  keyed.sort([](const auto& a, const auto& b) { return a.first < b.first; });
  digits.clear();
  for (auto& [k, d] : keyed) digits.push_back(std::move(d));
}

bool CompareByPlaneAndCell(rb::WeightedHit a, rb::WeightedHit b)
{
  if (a.hit->Plane() != b.hit->Plane()) return a.hit->Plane() < b.hit->Plane();
  return a.hit->Cell() < b.hit->Cell();
}

// Stable, so hits of one cell keep the order in which the slices delivered them; produce relies on
// it when it hands their weights to the index.
void SortByPlaneAndCell(std::vector<rb::WeightedHit>& hits)
{
  std::stable_sort(hits.begin(), hits.end(),
                   [](const rb::WeightedHit& a, const rb::WeightedHit& b) { return CompareByPlaneAndCell(a, b); });
}

// The producer picks a muon per slice, turns it into weighted hits and applies those to the digits
// of the whole event. beginRun has to run before produce, since it creates the two algorithms,
// which are null until then, and chooses the threshold.
class MuonRemove : public art::EDProducer {
public:
  explicit MuonRemove(const fhicl::ParameterSet& pset);
  ~MuonRemove() override = default;
  void produce(art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& pset);
  void beginRun(art::Run& run) override;

  rb::Track LongestTrack(const std::vector<art::Ptr<rb::Track>>& tracks) const;
  rb::Track RemoveByEfficiency(const std::vector<art::Ptr<rb::Track>>& tracks, const rb::Cluster& slice) const;
  std::vector<rb::WeightedHit> RemoveByTruth(const art::Ptr<rb::Cluster>& slice) const;
  rb::Track RemoveByReMId(const std::vector<art::Ptr<rb::Track>>& tracks, const art::Event& evt) const;
  simb::MCParticle MuonInfo(rb::Track track) const;
  void FillTruthInfo(const art::Event& evt, std::unique_ptr<std::vector<sim::FLSHitList>>& flsHits,
                     std::unique_ptr<std::vector<sim::PhotonSignal>>& signals,
                     std::unique_ptr<std::vector<sim::Particle>>& particles,
                     std::unique_ptr<std::vector<simb::MCParticle>>& removed) const;

private:
  /// Track ids of the event's primary muons, each followed by its direct daughters.
  std::vector<int> MuonTrackIds() const;

  std::unique_ptr<TrackCleanUpAlg> fTrkCleanUpAlg;
  fhicl::ParameterSet fTrkCleanUpPSet;
  std::unique_ptr<numue::NumuEAlg> fNumuEAlg;
  fhicl::ParameterSet fNumuEAlgPSet;
  bool fTrackCleanUp = false;
  float fADCThreshold_Far = 0, fADCThreshold_ROZI = 0, fADCThreshold_Near = 0;
  float fADCThreshold = 0;  ///< 0 until a run of a known detector sets it
  std::string fRawDataLabel, fTrackModuleLabel, fClusterModuleLabel, fMuonID, fMCTruthModuleLabel, fNumuPIDLabel;
  double fNumuPIDCut = 0;
  int fDCSDistance = 0;
  art::ServiceHandle<geo::Geometry> fgeom;
  art::ServiceHandle<cmap::CMap> fCMap;
};

// reconfigure comes before the produces calls because fMuonID decides which products are declared.
// produce puts the three truth products under the same condition, and the two must stay in step,
// as art rejects a put of an undeclared product.
MuonRemove::MuonRemove(const fhicl::ParameterSet& pset)
  : fTrkCleanUpPSet(pset.get<fhicl::ParameterSet>("TrkCleanUpPSet")),
    fNumuEAlgPSet(pset.get<fhicl::ParameterSet>("NumuEAlgPSet"))
{
  reconfigure(pset);
  produces<std::vector<rawdata::RawDigit>>();
  produces<std::vector<simb::MCParticle>>();
  if (fMuonID == "removeByTruth") {
    produces<std::vector<sim::FLSHitList>>();
    produces<std::vector<sim::PhotonSignal>>();
    produces<std::vector<sim::Particle>>();
  }
  mf::LogInfo("MuonRemove") << " MuonRemove::MuonRemove()\n";
}

// Thresholds read here take effect at the next beginRun, which copies one of them to
// fADCThreshold. The parameter sets of the two algorithms are read in the constructor only.
void MuonRemove::reconfigure(const fhicl::ParameterSet& pset)
{
  fMCTruthModuleLabel = pset.get<std::string>("MCTruthModuleLabel");
  fClusterModuleLabel = pset.get<std::string>("ClusterModuleLabel");
  fTrackModuleLabel = pset.get<std::string>("TrackModuleLabel");
  fRawDataLabel = pset.get<std::string>("RawDataLabel", "daq");
  fMuonID = pset.get<std::string>("MuonID");
  fNumuPIDLabel = pset.get<std::string>("NumuPIDLabel");
  fTrackCleanUp = pset.get<bool>("TrackCleanUp");
  fADCThreshold_Far = pset.get<float>("ADCThreshold_Far");
  fADCThreshold_ROZI = pset.get<float>("ADCThreshold_ROZI");
  fADCThreshold_Near = pset.get<float>("ADCThreshold_Near");
  fNumuPIDCut = pset.get<double>("NumuPIDCut");
  fDCSDistance = pset.get<int>("DCSDistance");
}

// Both algorithms are built anew for each run, so no state of theirs carries over from an earlier
// one. On an unknown detector the threshold keeps its value: 0 at first, or that of the previous
// run.
void MuonRemove::beginRun(art::Run&)
{
  fTrkCleanUpAlg = std::make_unique<TrackCleanUpAlg>(fTrkCleanUpPSet);
  fNumuEAlg = std::make_unique<numue::NumuEAlg>(fNumuEAlgPSet);
  const auto det = fgeom->DetId();
  if (det == onyxdaq::cnv::kNEARDET) fADCThreshold = fADCThreshold_Near;
  else if (det == onyxdaq::cnv::kFARDET) fADCThreshold = fADCThreshold_Far;
  else if (det == onyxdaq::cnv::kROZI) fADCThreshold = fADCThreshold_ROZI;
  else
    mf::LogWarning("MuonRemove") << "detector " << static_cast<int>(det)
                                 << " is not the near, far or surface-prototype detector: the ADC threshold stays "
                                 << fADCThreshold;
}

// NaN and zero lengths never win, and of equal lengths the first stays: 120, NaN, 300, 300 gives
// the third track. Without a winner the result is a default track, which produce recognises by its
// lack of cells.
rb::Track MuonRemove::LongestTrack(const std::vector<art::Ptr<rb::Track>>& tracks) const
{
  rb::Track best;
  double bestLen = 0;
  for (const auto& t : tracks) {
    const double len = t->TotalLength();
    if (!std::isnan(len) && len > bestLen) {
      bestLen = len;
      best = *t;
    }
  }
  return best;
}

std::vector<int> MuonRemove::MuonTrackIds() const
{
  return MuonFamilyIds(art::ServiceHandle<cheat::BackTracker>()->ParticleNavigator());
}

// Tries the slice's tracks against the primaries and keeps the track with the highest collection
// efficiency, the earlier one on a tie. For a primary muon the id set holds the muon and its
// direct daughters, so hits lit by a daughter count towards the muon's track.
rb::Track MuonRemove::RemoveByEfficiency(const std::vector<art::Ptr<rb::Track>>& tracks, const rb::Cluster& slice) const
{
  const art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const art::PtrVector<rb::CellHit> sliceHits = slice.AllCells();
  rb::Track best;
  double bestEff = -1;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    std::set<int> ids;
    const sim::Particle* prim = nav.Primary(i);
    if (prim && std::abs(prim->PdgCode()) == 13) {
      ids.insert(prim->TrackId());
      for (const auto& [id, p] : nav)
        if (p && p->Mother() == prim->TrackId()) ids.insert(id);
    }
    for (const auto& t : tracks) {
      const double eff = bt->HitCollectionEfficiency(ids, t->AllCells(), sliceHits, geo::kXorY);
      if (!std::isnan(eff) && eff > bestEff) {
        bestEff = eff;
        best = *t;
      }
    }
  }
  return best;
}

// Needs no track: it walks the slice's hits and weights each by the muon family's share of its
// photons. A hit with 30 muon photons out of 40 gets 30 / 40 = 0.75 and one with muon light alone
// gets 1.
std::vector<rb::WeightedHit> MuonRemove::RemoveByTruth(const art::Ptr<rb::Cluster>& slice) const
{
  const art::ServiceHandle<cheat::BackTracker> bt;
  const std::vector<int> ids = MuonTrackIds();
  std::vector<rb::WeightedHit> out;
  for (unsigned int i = 0; i < slice->NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = slice->Cell(i);
    if (bt->IsNoise(hit)) continue;
    long total = 0, muon = 0;
    for (const sim::PhotonSignal& s : bt->HitToPhotonSignal(hit)) {
      total += s.NPhoton();
      for (const int id : ids)
        if (id == s.TrackId()) muon += s.NPhoton();
    }
    // Hits without muon light are not returned. The test also keeps a hit without photons from
    // reaching a division by zero.
    if (muon <= 0) continue;
    out.emplace_back(hit, muon == total ? 1.0 : static_cast<double>(static_cast<float>(muon) / static_cast<float>(total)));
  }
  return out;
}

// Takes the track with the highest identification value, provided it lies strictly above
// fNumuPIDCut. Values 0.4 and 0.8 with a cut of 0.75 give the second track; with a cut of 0.9 the
// result is an empty track, and produce removes nothing for the slice.
rb::Track MuonRemove::RemoveByReMId(const std::vector<art::Ptr<rb::Track>>& tracks, const art::Event& evt) const
{
  const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fNumuPIDLabel);
  if (!fmPID.isValid()) {
    std::cerr << " There are no remid objects in this file." << std::endl;
    std::cerr << " Choose another method of muon removal." << std::endl;
    return rb::Track();
  }
  float bestVal = -1;
  rb::Track best;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const art::Ptr<remid::ReMId>& rec = fmPID.at(i);
    // A track without an associated identification object yields a null pointer.
    if (!rec) continue;
    const float v = static_cast<float>(rec->Value());
    if (!std::isnan(v) && v > bestVal) {
      bestVal = v;
      best = *tracks[i];
    }
  }
  return static_cast<double>(bestVal) > fNumuPIDCut ? best : rb::Track();
}

// Describes the removed track as a simulated particle: a start point with the momentum estimated
// from the track length, laid along the track's direction, and a stop point with zero momentum.
// The track must have a cell, because the last one supplies the stop time.
simb::MCParticle MuonRemove::MuonInfo(rb::Track track) const
{
  static const TParticlePDG* pdgpm = TDatabasePDG::Instance()->GetParticle(13);
  if (!pdgpm) throw cet::exception("MuonRemove") << "pdgpm: the particle table has no muon\n";
  const double m = pdgpm->Mass();
  // The energy is taken as total, mass included, so the momentum below is sqrt(e * e - m * m): e =
  // 5 and m = 4 would give 3.
  const double e = fNumuEAlg->MuonEFromTrackLength(track.TotalLength());
  // Below the muon mass the estimate cannot give a momentum: the particle is at rest.
  const double p = !std::isnan(e) && e > m ? std::sqrt(e * e - m * m) : 0;
  simb::MCParticle mu(-1000, 13, "primary", -1000, m, 1);
  const TVector3 start = track.Start(), stop = track.Stop(), dir = track.Dir();
  mu.AddTrajectoryPoint(TLorentzVector(start.X(), start.Y(), start.Z(), track.MinTNS()),
                        TLorentzVector(dir.X() * p, dir.Y() * p, dir.Z() * p, e));
  // NCell() - 1 is no valid index for a track without cells; produce calls this method only when
  // the track has some.
  mu.AddTrajectoryPoint(TLorentzVector(stop.X(), stop.Y(), stop.Z(), track.Cell(track.NCell() - 1)->TNS()),
                        TLorentzVector(0, 0, 0, 0));
  return mu;
}

// Builds the truth products without the muons and their direct daughters, and records the primary
// muons taken out. Only the muons themselves go to removed; their daughters vanish from hits,
// signals and particles without an entry of their own.
void MuonRemove::FillTruthInfo(const art::Event& evt, std::unique_ptr<std::vector<sim::FLSHitList>>& flsHits,
                               std::unique_ptr<std::vector<sim::PhotonSignal>>& signals,
                               std::unique_ptr<std::vector<sim::Particle>>& particles,
                               std::unique_ptr<std::vector<simb::MCParticle>>& removed) const
{
  auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMCTruthModuleLabel);
  if (truths->empty()) return;
  const art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* prim = nav.Primary(i);
    if (prim && std::abs(prim->PdgCode()) == 13) removed->push_back(*prim);
  }
  const std::vector<int> idList = MuonTrackIds();
  const std::set<int> ids(idList.begin(), idList.end());
  *flsHits = WithoutTracks(ids, *evt.getValidHandle<std::vector<sim::FLSHitList>>("geantgen"));
  *signals = WithoutTracks(ids, *evt.getValidHandle<std::vector<sim::PhotonSignal>>("photrans"));
  for (std::size_t t = 0; t < truths->size(); ++t)
    for (const sim::Particle* p : bt->MCTruthToParticles(art::Ptr<simb::MCTruth>(truths, t)))
      if (!ids.count(p->TrackId())) particles->push_back(*p);
}

// Gathers the muon hits of all slices first and judges the digits afterwards, since a digit is
// matched by plane, cell and TDC and knows nothing of slices. The output is in plane-then-cell
// order, not in input order, even when nothing is removed.
void MuonRemove::produce(art::Event& evt)
{
  auto digitsOut = std::make_unique<std::vector<rawdata::RawDigit>>();
  auto removed = std::make_unique<std::vector<simb::MCParticle>>();
  auto flsHits = std::make_unique<std::vector<sim::FLSHitList>>();
  auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
  auto particles = std::make_unique<std::vector<sim::Particle>>();
  const art::ServiceHandle<calib::Calibrator> cal;

  auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDataLabel);
  const std::size_t nIn = digits->size();
  // The digits in plane-then-cell order (stable), by position: none is copied before it is used.
  std::vector<uint32_t> cellKeys;
  cellKeys.reserve(nIn);
  for (const rawdata::RawDigit& d : *digits) cellKeys.push_back((uint32_t(fCMap->GetPlane(&d)) << 16) | fCMap->GetCell(&d));
  const std::vector<std::size_t> order = StableOrder(cellKeys);

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fClusterModuleLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  // Associations are looked up by position in slicePtrs, so index s below means the same slice in
  // both.
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackModuleLabel);
  const bool byTruth = fMuonID == "removeByTruth";
  const bool haveTruth = art::ServiceHandle<cheat::BackTracker>()->HaveTruthInfo();

  std::vector<rb::WeightedHit> muonHits;
  rb::Track muonTrack;
  for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
    std::vector<rb::WeightedHit> sliceHits;
    // The track methods assign muonTrack anew for each slice, so a slice without a suitable track
    // overwrites the previous slice's muon with an empty one.
    if (fMuonID == "removeByLength") muonTrack = LongestTrack(fmTracks.at(s));
    else if (fMuonID == "removeByEfficiency") muonTrack = RemoveByEfficiency(fmTracks.at(s), *slicePtrs[s]);
    else if (byTruth) {
      if (haveTruth) sliceHits = RemoveByTruth(slicePtrs[s]);
      else {
        std::cerr << " No MC truth info in this file." << std::endl;
        std::cerr << " Choose a different method for muon removal." << std::endl;
      }
    }
    else if (fMuonID == "removeByReMId") muonTrack = RemoveByReMId(fmTracks.at(s), evt);
    // Truth hits already carry their weights, and the true muons are recorded later by
    // FillTruthInfo, so this step is for the track methods. An empty track adds neither a particle
    // nor hits.
    if (!byTruth && muonTrack.NCell() > 0) {
      removed->push_back(MuonInfo(muonTrack));
      sliceHits = fTrkCleanUpAlg->CleanUpTrack(muonTrack, *slicePtrs[s]);
    }
    muonHits.insert(muonHits.end(), sliceHits.begin(), sliceHits.end());
  }
  SortByPlaneAndCell(muonHits);
  std::cout << "NUMBER OF ALLHITS " << muonHits.size() << std::endl;

  // Each digit meets the muon hits of its own (plane, cell, TDC), in muon-hit order.
  MuonHitIndex index;
  for (const rb::WeightedHit& h : muonHits) index.Add(h.hit->Plane(), h.hit->Cell(), h.hit->TDC(), h.weight);
  bool warnedBaseline = false;
  digitsOut->reserve(nIn);
  for (const std::size_t i : order) {
    // The event's product is read-only, so the reduction works on a copy.
    rawdata::RawDigit copy((*digits)[i]);
    // Without muon hits no digit can be touched, and building a cell hit for each one is skipped.
    if (index.size() > 0) {
      const rb::CellHit hit = cal->MakeCellHit(&copy);
      const DigitFate fate = Judge(index.Weights(hit.Plane(), hit.Cell(), hit.TDC()), hit.ADC(), fADCThreshold);
      // A dropped digit leaves no trace in the output; a fate other than drop or reduce passes it
      // on unchanged.
      if (fate.kind == DigitFate::kDrop) continue;
      if (fate.kind == DigitFate::kReduce) {
        bool outside = false;
        ReduceDigit(copy, fate.f, fate.a, fDCSDistance, outside);
        // The flag is local to produce, so the warning comes at most once per event however many
        // digits lack the sample.
        if (outside && !warnedBaseline) {
          mf::LogWarning("MuonRemove") << "digit version " << int(copy.Version()) << " with " << copy.NADC()
                                       << " samples has no baseline sample at pre-trigger samples - \"DCSDistance\" ("
                                       << fDCSDistance << "): baseline 0";
          warnedBaseline = true;
        }
      }
    }
    digitsOut->push_back(std::move(copy));
  }
  std::cout << "raw digits before and after removal: " << nIn << " " << digitsOut->size() << std::endl;

  // These puts mirror the conditional produces calls in the constructor. FillTruthInfo runs first
  // because put takes the vectors away.
  if (byTruth) {
    FillTruthInfo(evt, flsHits, signals, particles, removed);
    evt.put(std::move(particles));
    evt.put(std::move(signals));
    evt.put(std::move(flsHits));
  }
  evt.put(std::move(digitsOut));
  // Put for every method: it holds the reconstructed muons of the track methods or the true
  // primary muons of the truth method.
  evt.put(std::move(removed));
}

}  // namespace murem

DEFINE_ART_MODULE(murem::MuonRemove)
