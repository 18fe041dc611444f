// The back-tracking service: truth maps (rebuild, lookups by track id and interaction), hit
// queries, efficiency and purity, track and interaction matching.
#include "MCCheater/BackTracker.h"
#include "MCCheater/HitMembership.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "Geometry/Geometry.h"
#include "Simulation/FLSHitList.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cheat {

namespace {

constexpr const char* kCategory = "BackTracker";

/// Adds `value` to the entry of `id` in a small vector kept sorted by id.
template <class Pairs, class V>
void AddSorted(Pairs& v, int id, V value)
{
  auto it = std::lower_bound(v.begin(), v.end(), id, [](const auto& e, int k) { return e.first < k; });
  if (it != v.end() && it->first == id)
    it->second += value;
  else
    v.insert(it, {id, value});
}

}  // namespace

bool CompareByEnergy(const TrackIDE& a, const TrackIDE& b) { return a.energy < b.energy; }

// ---------------------------------------------------------------------------------------------
// Configuration and rebuild

BackTracker::BackTracker(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg) : BackTracker(pset)
{
  reg.sPreProcessEvent.watch(this, &BackTracker::Rebuild);
}

BackTracker::BackTracker(const fhicl::ParameterSet& pset)
{
  fCells.reserve(10);
  fTrackIDToFLSHit.reserve(10);
  reconfigure(pset);
}

void BackTracker::reconfigure(const fhicl::ParameterSet& pset)
{
  fGeantModuleLabel = pset.get<std::string>("GeantModuleLabel", "geantgen");
  fPhotonModuleLabel = pset.get<std::string>("PhotonModuleLabel", "photrans");
  fDoHitsCheck = pset.get<bool>("DoHitsCheck", true);
  fMinContribFrac = pset.get<double>("MinContribFrac", 0.1);
  fMinPhysicsHits = pset.get<int>("MinPhysicsHits", 4);
  fMinPhysicsFrac = pset.get<double>("MinPhysicsFrac", 0.5);
}

void BackTracker::Clear()
{
  fCells.clear();
  fTrackIDToFLSHit.clear();
  fDeposits.clear();
  fDepositEdep.clear();
  fTrackIDs.clear();
  fParticleByID.clear();
  fParticleNav.clear();
  fMCTruthList.clear();
  fTrackIDToMCTruthIndex.clear();
  fHaveTruthInfo = false;
  fDetID = onyxdaq::cnv::kUNKNOWN_DET;
}

void BackTracker::Rebuild(const art::Event& evt)
{
  Clear();
  if (evt.isRealData()) return;

  fDetID = art::ServiceHandle<geo::Geometry>()->DetId();

  art::Handle<std::vector<sim::FLSHitList>> lists;
  if (!evt.getByLabel(fGeantModuleLabel, "", lists)) return;
  fHaveTruthInfo = true;

  // One owned copy of the deposits; the cell and track maps index into it.
  std::size_t nDeposits = 0;
  for (const sim::FLSHitList& list : *lists) nDeposits += list.fHits.size();
  fDeposits.reserve(nDeposits);
  fDepositEdep.reserve(nDeposits);
  fCells.reserve(nDeposits);
  for (const sim::FLSHitList& list : *lists) {
    for (const sim::FLSHit& fls : list.fHits) {
      const auto index = static_cast<std::uint32_t>(fDeposits.size());
      const float edep = fls.GetEdep();
      fDeposits.push_back(fls);
      fDepositEdep.push_back(edep);
      fCells[geo::OfflineChan(fls.GetPlaneID(), fls.GetCellID())].deposits.push_back({index, fls.GetTrackID(), edep});
      fTrackIDToFLSHit[fls.GetTrackID()].push_back(index);
    }
  }
  for (auto& [chan, cell] : fCells)
    std::stable_sort(cell.deposits.begin(), cell.deposits.end(),
                     [](const DepositRef& a, const DepositRef& b) { return a.edep > b.edep; });
  const auto byEnergy = [this](std::uint32_t a, std::uint32_t b) { return fDepositEdep[a] > fDepositEdep[b]; };
  for (auto& [id, idx] : fTrackIDToFLSHit) std::stable_sort(idx.begin(), idx.end(), byEnergy);

  art::Handle<std::vector<sim::PhotonSignal>> signals;
  if (evt.getByLabel(fPhotonModuleLabel, "", signals)) {
    for (const sim::PhotonSignal& s : *signals) fCells[geo::OfflineChan(s.Plane(), s.Cell())].signals.push_back(s);
    for (auto& [chan, cell] : fCells)
      std::stable_sort(cell.signals.begin(), cell.signals.end(),
                       [](const sim::PhotonSignal& a, const sim::PhotonSignal& b) { return a.NPhoton() > b.NPhoton(); });
  }
  else {
    mf::LogWarning(kCategory) << "unable to find PhotonTransport "
                              << "created in " << fPhotonModuleLabel << " "
                              << "any attempt to get the PhotonTransport objects from "
                              << "the backtracker will fail";
  }

  art::Handle<std::vector<sim::Particle>> particles;
  if (!evt.getByLabel(fGeantModuleLabel, "", particles)) {
    mf::LogWarning(kCategory) << "unable to find sim::Particles "
                              << "created in " << fGeantModuleLabel << " "
                              << "any attempt to get the Particles from "
                              << "the backtracker will fail";
  }
  else {
    fMCTruthList.reserve(particles->size());
    art::FindOneP<simb::MCTruth> fo(particles, evt, fGeantModuleLabel);
    for (std::size_t i = 0; i < particles->size(); ++i) {
      auto copy = std::make_unique<sim::Particle>((*particles)[i]);
      const int trackID = copy->TrackId();
      fParticleNav.Add(copy.get());  // throws for a duplicate id; the copy is then freed here
      copy.release();
      const art::Ptr<simb::MCTruth>& mct = fo.at(i);
      try {
        // A null partner would put a null interaction into the truth list.
        if (mct.isNull())
          throw cet::exception(kCategory) << "no simb::MCTruth is associated with the particle of track id "
                                          << trackID << "\n";
        if (fMCTruthList.empty() || !(mct == fMCTruthList.back())) fMCTruthList.push_back(mct);
        fTrackIDToMCTruthIndex[trackID] = static_cast<int>(fMCTruthList.size()) - 1;
      }
      catch (const cet::exception& e) {
        mf::LogWarning(kCategory) << "unable to find MCTruth from Particle list "
                                  << "created in " << fGeantModuleLabel << " "
                                  << "any attempt to get the MCTruth objects from "
                                  << "the backtracker will fail\n"
                                  << "message from caught exception:\n"
                                  << e.what();
      }
    }
  }

  fParticleByID.reserve(fParticleNav.size());
  for (const auto& [id, p] : fParticleNav) {
    fTrackIDs.insert(fTrackIDs.end(), id);
    fParticleByID.emplace(id, p);
  }

  LOG_DEBUG(kCategory) << fParticleNav;
}

// ---------------------------------------------------------------------------------------------
// Lookups by track id and interaction

const sim::Particle* BackTracker::TrackIDToParticle(const int& id) const
{
  if (id != kNoAncestorTrackID) {
    const auto it = fParticleByID.find(std::abs(id));
    if (it != fParticleByID.end()) return it->second;
  }
  mf::LogWarning(kCategory) << "can't find particle with track id " << id << " in sim::ParticleNavigator"
                            << " returning null pointer";
  return nullptr;
}

const sim::Particle* BackTracker::TrackIDToMotherParticle(const int& id) const
{
  return TrackIDToParticle(fParticleNav.EveId(std::abs(id)));
}

int BackTracker::TruthIndex(int id) const
{
  if (id == kNoAncestorTrackID) return -1;
  const auto it = fTrackIDToMCTruthIndex.find(std::abs(id));
  return it == fTrackIDToMCTruthIndex.end() ? -1 : it->second;
}

const art::Ptr<simb::MCTruth>& BackTracker::TrackIDToMCTruth(const int& id) const
{
  const int index = TruthIndex(id);
  if (index < 0)
    throw cet::exception(kCategory) << "no MCTruth is indexed for track id " << id
                                    << " (no stored particle of this event links it to an interaction)\n";
  if (static_cast<std::size_t>(index) >= fMCTruthList.size())
    throw cet::exception(kCategory) << "attempting to find MCTruth index for "
                                    << "out of range value: " << index << "/" << fMCTruthList.size() << "\n"
                                    << __FILE__ << ":" << __LINE__ << "\n";
  return fMCTruthList[index];
}

const art::Ptr<simb::MCTruth>& BackTracker::ParticleToMCTruth(const sim::Particle* p) const
{
  if (!p) throw cet::exception(kCategory) << "ParticleToMCTruth: no particle given (null pointer)\n";
  return TrackIDToMCTruth(p->TrackId());
}

std::vector<const sim::Particle*> BackTracker::MCTruthToParticles(const art::Ptr<simb::MCTruth>& mct) const
{
  std::vector<const sim::Particle*> out;
  for (int id : fTrackIDs) {
    const int index = TruthIndex(id);
    if (index >= 0 && fMCTruthList[index] == mct) out.push_back(fParticleNav.find(id)->second);
  }
  return out;
}

std::vector<sim::FLSHit> BackTracker::ParticleToFLSHit(const int& id) const
{
  std::vector<sim::FLSHit> out;
  const auto it = fTrackIDToFLSHit.find(id);
  if (it == fTrackIDToFLSHit.end()) {
    LOG_DEBUG(kCategory) << "no collection of sim::FLSHit for "
                         << "Track ID " << id << ". Returning empty vector";
    return out;
  }
  out.reserve(it->second.size());
  for (std::uint32_t i : it->second) out.push_back(fDeposits[i]);
  return out;
}

std::vector<sim::FLSHit> BackTracker::ParticleToFLSHit(int id, int pdg) const
{
  std::vector<sim::FLSHit> all = ParticleToFLSHit(id);
  std::vector<sim::FLSHit> out;
  for (sim::FLSHit& f : all)
    if (f.GetPDG() == pdg) out.push_back(std::move(f));
  return out;
}

std::vector<NeutrinoWithIndex> BackTracker::allMCTruth() const
{
  std::vector<NeutrinoWithIndex> out;
  out.reserve(fMCTruthList.size());
  for (std::size_t i = 0; i < fMCTruthList.size(); ++i)
    out.push_back({fMCTruthList[i], static_cast<unsigned int>(i)});
  return out;
}

std::vector<NeutrinoWithIndex> BackTracker::allNeutrinoInteractions() const
{
  std::vector<NeutrinoWithIndex> out;
  for (std::size_t i = 0; i < fMCTruthList.size(); ++i)
    if (fMCTruthList[i]->NeutrinoSet()) out.push_back({fMCTruthList[i], static_cast<unsigned int>(i)});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Hit queries

bool BackTracker::CloseInTime(const rb::CellHit& hit, const sim::PhotonSignal& sig) const
{
  const double dt = static_cast<double>(hit.TNS()) - sig.TimeMean();
  double window = 1000;  // ns
  double offset = 350;   // ns
  if (hit.GoodTiming()) {
    if (fDetID == onyxdaq::cnv::kNEARDET) {
      window = 200;
      offset = 10;
    }
    else if (fDetID == onyxdaq::cnv::kFARDET) {
      window = 500;
      offset = 10;
    }
  }
  return std::abs(dt + offset) <= window;
}

void BackTracker::AccumulateHitContributions(const art::Ptr<rb::CellHit>& hit, Tally& tally) const
{
  const rb::CellHit& h = *hit;
  const CellTruth* cell = FindCell(h.Plane(), h.Cell());
  if (!cell) return;
  for (const sim::PhotonSignal& s : cell->signals)
    if (CloseInTime(h, s)) AddSorted(tally, s.TrackId(), s.NPhoton());
}

BackTracker::Tally BackTracker::ByCountDescending(const Tally& tally)
{
  Tally pairs;
  for (const auto& [id, count] : tally) pairs.emplace_back(count, id);
  std::sort(pairs.begin(), pairs.end(), std::greater<>());
  return pairs;
}

const BackTracker::CellTruth* BackTracker::FindCell(unsigned int plane, unsigned int cell) const
{
  const auto it = fCells.find(geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell)));
  return it == fCells.end() ? nullptr : &it->second;
}

std::vector<sim::PhotonSignal> BackTracker::CellToPhotonSignal(const unsigned int& plane,
                                                               const unsigned int& cell) const
{
  const CellTruth* truth = FindCell(plane, cell);
  if (!truth || truth->signals.empty()) {
    LOG_DEBUG(kCategory) << "no collection of sim::PhotonSignal for "
                         << " plane = " << plane << " cell = " << cell
                         << " probably this was a noise hit, returning an"
                         << " empty vector";
    return {};
  }
  return truth->signals;
}

std::vector<sim::PhotonSignal> BackTracker::HitToPhotonSignal(const art::Ptr<rb::CellHit>& hit) const
{
  std::vector<sim::PhotonSignal> out;
  const rb::CellHit& h = *hit;
  const CellTruth* cell = FindCell(h.Plane(), h.Cell());
  if (!cell || cell->signals.empty()) {
    LOG_DEBUG(kCategory) << "no collection of sim::PhotonSignal for "
                         << " plane = " << h.Plane() << " cell = " << h.Cell()
                         << " probably this was a noise hit, returning an"
                         << " empty vector";
    return out;
  }
  for (const sim::PhotonSignal& s : cell->signals)
    if (CloseInTime(h, s)) out.push_back(s);
  return out;
}

std::vector<sim::FLSHit> BackTracker::CellToFLSHit(const unsigned int& plane, const unsigned int& cell) const
{
  std::vector<sim::FLSHit> out;
  const CellTruth* truth = FindCell(plane, cell);
  if (!truth || truth->deposits.empty()) {
    LOG_DEBUG(kCategory) << "no collection of sim::FLSHit for "
                         << " plane = " << plane << " cell = " << cell
                         << " probably this was a noise hit, returning an"
                         << " empty vector";
    return out;
  }
  out.reserve(truth->deposits.size());
  for (const DepositRef& d : truth->deposits) out.push_back(fDeposits[d.index]);
  return out;
}

void BackTracker::MatchedDeposits(const art::Ptr<rb::CellHit>& hit, const Tally& tally, Matched& out) const
{
  out.clear();
  if (tally.empty()) {
    LOG_DEBUG(kCategory) << "No matching photons, this is probably a noise hit. Returning empty vector";
    return;
  }
  const CellTruth* cell = FindCell(hit->Plane(), hit->Cell());
  if (!cell || cell->deposits.empty())
    throw cet::exception(kCategory) << "PhotonSignal with no matching FLSHit. That shouldn't be possible\n"
                                    << __FILE__ << ":" << __LINE__ << "\n";
  for (const auto& [count, id] : ByCountDescending(tally))
    for (const DepositRef& d : cell->deposits)
      if (d.trackID == id) out.push_back(d);
}

std::vector<sim::FLSHit> BackTracker::HitToFLSHit(const art::Ptr<rb::CellHit>& hit) const
{
  Tally tally;
  AccumulateHitContributions(hit, tally);
  Matched idx;
  MatchedDeposits(hit, tally, idx);
  std::vector<sim::FLSHit> out;
  out.reserve(idx.size());
  for (const DepositRef& d : idx) out.push_back(fDeposits[d.index]);
  return out;
}

double BackTracker::EnergyFromTrackId(const art::Ptr<rb::CellHit>& hit, int trackID) const
{
  const CellTruth* cell = FindCell(hit->Plane(), hit->Cell());
  if (!cell || cell->deposits.empty()) {
    mf::LogWarning(kCategory) << "No FLSHits in this cell";
    return 0;
  }
  double e = 0;
  for (const DepositRef& d : cell->deposits)
    if (d.trackID == trackID) e += d.edep;
  return e;
}

int BackTracker::BestTrackID(const Tally& tally)
{
  int bestID = -1;
  int bestCount = -1;
  for (const auto& [id, count] : tally) {
    if (id == kNoAncestorTrackID) continue;  // names no particle
    if (count > bestCount) {
      bestID = id;
      bestCount = count;
    }
  }
  return bestID;
}

const sim::Particle* BackTracker::BestParticle(const Tally& tally, bool quiet) const
{
  const int best = BestTrackID(tally);
  if (best != -1) return TrackIDToParticle(best);
  if (!quiet)
    mf::LogWarning(kCategory) << "No photons in this cell are in time with the hit. "
                              << "Returning null pointer";
  return nullptr;
}

const sim::Particle* BackTracker::HitToParticle(const art::Ptr<rb::CellHit>& hit, bool quiet) const
{
  Tally tally;
  AccumulateHitContributions(hit, tally);
  return BestParticle(tally, quiet);
}

bool BackTracker::IsNoise(const art::Ptr<rb::CellHit>& hit) const { return HitToParticle(hit, true) == nullptr; }

bool BackTracker::IsHitsNoise(const std::vector<art::Ptr<rb::CellHit>>& hits) const
{
  if (hits.empty()) return false;
  int noise = 0;
  for (const auto& h : hits)
    if (IsNoise(h)) ++noise;
  const int physics = static_cast<int>(hits.size()) - noise;
  const double frac = static_cast<double>(physics) / static_cast<double>(hits.size());
  return physics < fMinPhysicsHits && frac < fMinPhysicsFrac;
}

std::vector<const sim::Particle*> BackTracker::HitsToParticle(const art::PtrVector<rb::CellHit>& hits) const
{
  Tally tally;
  for (const auto& h : hits) AccumulateHitContributions(h, tally);
  std::vector<const sim::Particle*> out;
  for (const auto& [count, id] : ByCountDescending(tally)) {
    if (id == kNoAncestorTrackID) continue;
    if (const sim::Particle* p = TrackIDToParticle(id)) out.push_back(p);
  }
  return out;
}

void BackTracker::HitTruth(const art::Ptr<rb::CellHit>& hit, bool& noise, std::vector<TrackIDE>& shares) const
{
  Tally tally;
  AccumulateHitContributions(hit, tally);
  noise = BestParticle(tally, true) == nullptr;
  shares.clear();
  if (noise) return;
  Matched idx;
  MatchedDeposits(hit, tally, idx);
  SharesOf(idx.data(), idx.data() + idx.size(), shares);
}

void BackTracker::SharesOf(const DepositRef* begin, const DepositRef* end, std::vector<TrackIDE>& shares)
{
  boost::container::small_vector<std::pair<int, double>, 8> perTrack;
  double total = 0;
  for (const DepositRef* d = begin; d != end; ++d) {
    const double e = d->edep;
    AddSorted(perTrack, d->trackID, e);
    total += e;
  }
  shares.clear();
  shares.reserve(perTrack.size());
  for (const auto& [id, e] : perTrack)
    shares.push_back({id, static_cast<float>(total > 0 ? e / total : 0.0), static_cast<float>(e)});
  std::stable_sort(shares.begin(), shares.end(), [](const TrackIDE& a, const TrackIDE& b) { return a.energy > b.energy; });
}

std::vector<TrackIDE> BackTracker::HitsToTrackIDE(const std::vector<art::Ptr<rb::CellHit>>& hits) const
{
  std::vector<DepositRef> all;
  Matched idx;
  Tally tally;
  for (const auto& h : hits) {
    tally.clear();
    AccumulateHitContributions(h, tally);
    MatchedDeposits(h, tally, idx);
    all.insert(all.end(), idx.begin(), idx.end());
  }
  std::vector<TrackIDE> shares;
  SharesOf(all.data(), all.data() + all.size(), shares);
  return shares;
}

std::vector<TrackIDE> BackTracker::HitsToTrackIDE(const art::PtrVector<rb::CellHit>& hits) const
{
  return HitsToTrackIDE(std::vector<art::Ptr<rb::CellHit>>(hits.begin(), hits.end()));
}

std::vector<TrackIDE> BackTracker::HitToTrackIDE(const art::Ptr<rb::CellHit>& hit) const
{
  Tally tally;
  AccumulateHitContributions(hit, tally);
  Matched idx;
  MatchedDeposits(hit, tally, idx);
  std::vector<TrackIDE> shares;
  SharesOf(idx.data(), idx.data() + idx.size(), shares);
  return shares;
}

TVector3 BackTracker::HitToXYZ(const art::Ptr<rb::CellHit>& hit) const
{
  Tally tally;
  AccumulateHitContributions(hit, tally);
  Matched idx;
  MatchedDeposits(hit, tally, idx);
  double w = 0, x = 0, y = 0, z = 0;
  for (const DepositRef& d : idx) {
    const sim::FLSHit& f = fDeposits[d.index];
    const double e = d.edep;
    w += e;
    x += e * (f.GetEntryX() + f.GetExitX()) / 2;
    y += e * (f.GetEntryY() + f.GetExitY()) / 2;
    z += e * (f.GetEntryZ() + f.GetExitZ()) / 2;
  }
  if (w < 1e-5) return TVector3(-999, -999, -999);
  return TVector3(x / w, y / w, z / w);
}

// ---------------------------------------------------------------------------------------------
// Efficiency, purity, track matching

double BackTracker::HitCollectionPurity(const std::set<int>& trackIDs, const std::vector<rb::WeightedHit>& whits,
                                        std::map<int, double>* purMap, std::map<int, int>* parents,
                                        bool energyPur) const
{
  const double n = static_cast<double>(whits.size());
  double desiredHits = 0, desiredEnergy = 0, totalEnergy = 0;
  if (purMap) purMap->clear();

  bool noise = false;
  std::vector<TrackIDE> shares;
  std::vector<int> tally;
  for (const rb::WeightedHit& wh : whits) {
    const double weight = wh.weight;
    ONYX_ASSERT(weight <= 1);
    HitTruth(wh.hit, noise, shares);
    if (noise) continue;

    tally.clear();
    for (const TrackIDE& s : shares) {
      if (trackIDs.count(s.trackID)) tally.push_back(s.trackID);
      if (parents) {
        const auto p = parents->find(s.trackID);
        if (p != parents->end()) tally.push_back(p->second);
      }
    }
    std::sort(tally.begin(), tally.end());
    tally.erase(std::unique(tally.begin(), tally.end()), tally.end());

    if (energyPur) {
      double hitTotal = 0, hitDesired = 0;
      for (const TrackIDE& s : shares) {
        hitTotal += s.energy * weight;
        if (trackIDs.count(s.trackID)) {
          desiredEnergy += s.energy;
          hitDesired += s.energy;
        }
      }
      totalEnergy += std::max(hitDesired, hitTotal);
    }
    if (purMap)
      for (int id : tally) (*purMap)[id] += 1;
    if (!tally.empty()) desiredHits += 1;
  }

  double purity = 0;
  if (!energyPur && n > 0) purity = desiredHits / n;
  if (energyPur && totalEnergy > 0) purity = desiredEnergy / totalEnergy;
  ONYX_ASSERT(purity >= 0);
  ONYX_ASSERT(purity <= 1);

  if (n > 0 && purMap) {
    for (auto it = purMap->begin(); it != purMap->end(); ++it) {
      it->second /= n;
      ONYX_ASSERT(it->second >= 0);
      ONYX_ASSERT(it->second <= 1);
    }
  }
  return purity;
}

double BackTracker::HitCollectionPurity(const std::set<int>& trackIDs, const art::PtrVector<rb::CellHit>& hits,
                                        std::map<int, double>* purMap, std::map<int, int>* parents,
                                        bool energyPur) const
{
  std::vector<rb::WeightedHit> whits;
  whits.reserve(hits.size());
  for (const auto& h : hits) whits.emplace_back(h, 1);
  return HitCollectionPurity(trackIDs, whits, purMap, parents, energyPur);
}

double BackTracker::HitCollectionEfficiency(std::set<int> trackIDs, const std::vector<rb::WeightedHit>& whits,
                                            const art::PtrVector<rb::CellHit>& allhits, const geo::View_t& view,
                                            std::map<int, double>* effMap, bool energyEff, double* desiredEnergy,
                                            double* totalEnergy, int* desiredHits, int* totalHits) const
{
  ONYX_ASSERT(allhits.size() >= whits.size());

  // Membership in the reference, through one bit set instead of a search per hit. With the check
  // on a missing hit stops the job; with it off the hit is left out (it would push the
  // efficiency above 1).
  const cheat::HitMembership reference(allhits);
  std::vector<char> inReference(whits.size(), 1);
  std::size_t missing = 0;
  for (std::size_t n = 0; n < whits.size(); ++n) {
    if (reference.Contains(whits[n].hit)) continue;
    if (fDoHitsCheck)
      util::detail::AssertFail("std::find(allhits.begin(), allhits.end(), whits[n].hit) != allhits.end()",
                               __FILE__, __LINE__, __PRETTY_FUNCTION__);
    inReference[n] = 0;
    ++missing;
  }
  if (missing > 0)
    LOG_DEBUG(kCategory) << "HitCollectionEfficiency: " << missing
                         << " collection hits are not among the reference hits and are left out";

  std::vector<art::Ptr<rb::CellHit>> hits_copy;
  hits_copy.reserve(whits.size());
  for (const rb::WeightedHit& wh : whits) hits_copy.push_back(wh.hit);
  std::sort(hits_copy.begin(), hits_copy.end());
  for (std::size_t n = 0; n + 1 < hits_copy.size(); ++n) ONYX_ASSERT(hits_copy[n] < hits_copy[n+1]);

  const double m = fMinContribFrac;
  int nDesiredHits = 0, nTotalHits = 0;
  double eDesired = 0, eTotal = 0;
  if (effMap) effMap->clear();
  std::map<int, int> totals;

  bool noise = false;
  std::vector<TrackIDE> shares;
  for (std::size_t n = 0; n < whits.size(); ++n) {
    const double weight = whits[n].weight;
    ONYX_ASSERT(weight <= 1);
    if (!inReference[n]) continue;
    HitTruth(whits[n].hit, noise, shares);
    if (noise) continue;
    const rb::CellHit* hit = whits[n].hit.get();
    ONYX_ASSERT(hit->View() == view || view == geo::kXorY);
    double hitTotal = 0, hitDesired = 0;
    bool counted = false;
    for (const TrackIDE& s : shares) {
      hitTotal += s.energy;
      if (!trackIDs.count(s.trackID)) continue;
      hitDesired += s.energy;
      if (s.energyFrac >= m) {
        if (!counted) ++nDesiredHits;
        counted = true;
        if (effMap) (*effMap)[s.trackID] += 1;
      }
    }
    eDesired += std::min(hitDesired, weight * hitTotal);
  }

  for (const art::Ptr<rb::CellHit>& h : allhits) {
    if (view != geo::kXorY && h->View() != view) continue;
    HitTruth(h, noise, shares);
    if (noise) continue;
    bool counted = false;
    for (const TrackIDE& s : shares) {
      if (!trackIDs.count(s.trackID)) continue;
      eTotal += s.energy;
      if (s.energyFrac >= m) {
        if (!counted) ++nTotalHits;
        counted = true;
        if (effMap) totals[s.trackID] += 1;
      }
    }
  }

  double eff = 0;
  if (!energyEff && nTotalHits > 0) eff = static_cast<double>(nDesiredHits) / nTotalHits;
  if (energyEff && eTotal > 0) eff = eDesired / eTotal;

  if (nTotalHits > 0) {
    if (desiredHits) *desiredHits = nDesiredHits;
    if (totalHits) *totalHits = nTotalHits;
  }
  if (eTotal > 0) {
    if (desiredEnergy) *desiredEnergy = eDesired;
    if (totalEnergy) *totalEnergy = eTotal;
  }

  if (effMap) {
    for (auto it = effMap->begin(); it != effMap->end(); ++it) {
      const auto t = totals.find(it->first);
      if (t != totals.end() && t->second > 0) it->second /= t->second;
      ONYX_ASSERT(it->second >= 0);
      ONYX_ASSERT(it->second <= 1);
    }
  }
  return eff;
}

double BackTracker::HitCollectionEfficiency(std::set<int> trackIDs, const art::PtrVector<rb::CellHit>& hits,
                                            const art::PtrVector<rb::CellHit>& allhits, const geo::View_t& view,
                                            std::map<int, double>* effMap, bool energyEff, double* desiredEnergy,
                                            double* totalEnergy, int* desiredHits, int* totalHits) const
{
  std::vector<rb::WeightedHit> whits;
  whits.reserve(hits.size());
  for (const auto& h : hits) whits.emplace_back(h, 1);
  return HitCollectionEfficiency(std::move(trackIDs), whits, allhits, view, effMap, energyEff, desiredEnergy,
                                 totalEnergy, desiredHits, totalHits);
}

bool BackTracker::PassMuonCuts(int trackID, const art::PtrVector<rb::CellHit>& hits) const
{
  int nx = 0, ny = 0;
  for (const auto& h : hits) {
    const std::vector<TrackIDE> shares = HitToTrackIDE(h);
    const bool seen = std::any_of(shares.begin(), shares.end(), [&](const TrackIDE& s) { return s.trackID == trackID; });
    if (!seen) continue;
    if (h->View() == geo::kX) ++nx;
    else if (h->View() == geo::kY) ++ny;
  }
  return nx >= 3 && ny >= 3;
}

std::vector<ParticleEffPur> BackTracker::TracksToParticles(const std::vector<art::Ptr<rb::Track>>& tracks,
                                                           std::set<int> trackIDs, std::set<int> allowedDaughters,
                                                           const art::PtrVector<rb::CellHit>& allhits) const
{
  std::map<int, int> parents;  // daughter -> candidate
  for (int cand : trackIDs) {
    const sim::Particle* p = TrackIDToParticle(cand);
    if (!p) continue;
    for (int d = 0; d < p->NumberDaughters(); ++d) {
      const int id = p->Daughter(d);
      ONYX_ASSERT(TrackIDToParticle(id));
      if (allowedDaughters.count(TrackIDToParticle(id)->PdgCode())) parents[id] = cand;
    }
  }

  std::vector<ParticleEffPur> out;
  out.reserve(tracks.size());
  for (const art::Ptr<rb::Track>& track : tracks) {
    const art::PtrVector<rb::CellHit> hits = track->AllCells();
    std::map<int, double> purMap;
    HitCollectionPurity(trackIDs, hits, &purMap, &parents, false);
    int best = -1;
    double bestPur = 0;
    for (int cand : trackIDs) {
      const auto it = purMap.find(cand);
      if (it != purMap.end() && it->second > bestPur) {
        best = cand;
        bestPur = it->second;
      }
    }
    ParticleEffPur match;
    if (best != -1) {
      match.trackID = best;
      match.purity = bestPur;
      match.pdg = TrackIDToParticle(best)->PdgCode();
      match.efficiency = HitCollectionEfficiency({best}, hits, allhits, geo::kXorY);
      trackIDs.erase(best);
      for (auto it = parents.begin(); it != parents.end();)
        it = it->second == best ? parents.erase(it) : std::next(it);
    }
    out.push_back(match);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Interaction matching

std::vector<NeutrinoEffPur> BackTracker::MatchInteractions(const art::PtrVector<rb::CellHit>& sliceHits,
                                                           const art::PtrVector<rb::CellHit>& allHits,
                                                           bool sortPur, bool neutrinosOnly) const
{
  std::vector<NeutrinoEffPur> out;
  for (std::size_t t = 0; t < fMCTruthList.size(); ++t) {
    const art::Ptr<simb::MCTruth>& mct = fMCTruthList[t];
    if (neutrinosOnly && !mct->NeutrinoSet()) continue;
    std::set<int> ids;
    for (const sim::Particle* p : MCTruthToParticles(mct)) ids.insert(p->TrackId());
    double desiredEnergy = -1, totalEnergy = -1;
    int desiredHits = 0, totalHits = 0;
    const double eff = HitCollectionEfficiency(ids, sliceHits, allHits, geo::kXorY, nullptr, true, &desiredEnergy,
                                               &totalEnergy, &desiredHits, &totalHits);
    const double pur = HitCollectionPurity(ids, sliceHits, nullptr, nullptr, true);
    if (eff > 0)
      out.push_back({mct, eff, pur, static_cast<unsigned int>(t), desiredEnergy, totalEnergy, desiredHits, totalHits});
  }
  std::stable_sort(out.begin(), out.end(), sortPur ? NeutrinoEffPur::sort_pur : NeutrinoEffPur::sort_eff);
  return out;
}

std::vector<NeutrinoEffPur> BackTracker::SliceToNeutrinoInteractions(const art::PtrVector<rb::CellHit>& sliceHits,
                                                                     const art::PtrVector<rb::CellHit>& allHits,
                                                                     bool sortPur) const
{
  return MatchInteractions(sliceHits, allHits, sortPur, true);
}

std::vector<NeutrinoEffPur> BackTracker::SliceToNeutrinoInteractions(const art::Ptr<rb::Cluster>& slice,
                                                                     const art::PtrVector<rb::CellHit>& allHits,
                                                                     bool sortPur) const
{
  return MatchInteractions(slice->AllCells(), allHits, sortPur, true);
}

std::vector<NeutrinoEffPur> BackTracker::SliceToMCTruth(const art::PtrVector<rb::CellHit>& sliceHits,
                                                        const art::PtrVector<rb::CellHit>& allHits, bool sortPur) const
{
  return MatchInteractions(sliceHits, allHits, sortPur, false);
}

std::vector<NeutrinoEffPur> BackTracker::SliceToMCTruth(const art::Ptr<rb::Cluster>& slice,
                                                        const art::PtrVector<rb::CellHit>& allHits, bool sortPur) const
{
  return MatchInteractions(slice->AllCells(), allHits, sortPur, false);
}

std::vector<std::vector<NeutrinoEffPur>> BackTracker::SlicesToMCTruthsTable(
  const art::PtrVector<rb::Cluster>& slices) const
{
  const std::vector<NeutrinoWithIndex> truths = allMCTruth();
  const std::size_t T = truths.size();
  std::vector<std::vector<NeutrinoEffPur>> table(slices.size());
  for (auto& row : table) {
    row.resize(T);
    for (std::size_t t = 0; t < T; ++t) {
      row[t].neutrinoInt = truths[t].neutrinoInt;
      row[t].truthColIndex = truths[t].truthColIndex;
    }
  }

  bool noise = false;
  std::vector<TrackIDE> shares;
  std::vector<double> sliceEnergy(T), hitEnergy(T);
  std::vector<int> sliceHits(T);
  for (std::size_t s = 0; s < slices.size(); ++s) {
    std::fill(sliceEnergy.begin(), sliceEnergy.end(), 0.0);
    std::fill(sliceHits.begin(), sliceHits.end(), 0);
    const rb::Cluster& slice = *slices[s];
    for (unsigned int i = 0; i < slice.NCell(); ++i) {
      HitTruth(slice.Cell(i), noise, shares);
      if (noise) continue;
      std::fill(hitEnergy.begin(), hitEnergy.end(), 0.0);
      for (const TrackIDE& share : shares) {
        const int t = TruthIndex(share.trackID);
        if (t >= 0) hitEnergy[t] += share.energy;  // a share without an interaction counts for none
      }
      for (std::size_t t = 0; t < T; ++t) {
        if (hitEnergy[t] > 0) {
          sliceEnergy[t] += hitEnergy[t];
          sliceHits[t] += 1;
        }
      }
    }
    double sliceTotal = 0;
    for (double e : sliceEnergy) sliceTotal += e;
    for (std::size_t t = 0; t < T; ++t) {
      const double purity = sliceTotal > 0 ? sliceEnergy[t] / sliceTotal : 0;
      if (purity < 0 || purity > 1)
        throw cet::exception("BackTrackerIllegalPurity") << "The purity value " << purity << " is not allowed. \n";
      table[s][t].purity = purity;
      table[s][t].energySlice = sliceEnergy[t];
      table[s][t].nSliceHits = sliceHits[t];
    }
  }

  for (std::size_t t = 0; t < T; ++t) {
    double energyTotal = 0;
    int hitTotal = 0;
    for (const auto& row : table) {
      energyTotal += row[t].energySlice;
      hitTotal += row[t].nSliceHits;
    }
    for (auto& row : table) {
      const double eff = energyTotal > 0 ? row[t].energySlice / energyTotal : 0;
      if (eff < 0 || eff > 1)
        throw cet::exception("BackTrackerIllegalEfficiency") << "The efficiency value " << eff << " is not allowed. \n";
      row[t].efficiency = eff;
      row[t].energyTotal = energyTotal;
      row[t].nTotalHits = hitTotal;
    }
  }
  return table;
}

std::vector<rb::Cluster> BackTracker::ClusterByTruth(const std::vector<art::Ptr<rb::CellHit>>& hits)
{
  std::vector<rb::Cluster> clusters(fMCTruthList.size() + 1);
  for (const art::Ptr<rb::CellHit>& h : hits) {
    const sim::Particle* p = HitToParticle(h, true);
    const int t = p ? TruthIndex(p->TrackId()) : -1;
    clusters[t >= 0 ? static_cast<std::size_t>(t) : fMCTruthList.size()].Add(h, 1);
  }
  clusters.back().SetNoise(true);
  return clusters;
}

rb::Cluster BackTracker::MCTruthToCluster(const art::Ptr<simb::MCTruth>& mct,
                                          const std::vector<art::Ptr<rb::CellHit>>& hits)
{
  const auto pos = static_cast<int>(std::find(fMCTruthList.begin(), fMCTruthList.end(), mct) - fMCTruthList.begin());
  rb::Cluster cluster;
  if (pos == static_cast<int>(fMCTruthList.size())) return cluster;
  for (const art::Ptr<rb::CellHit>& h : hits) {
    const sim::Particle* p = HitToParticle(h, true);
    if (p && TruthIndex(p->TrackId()) == pos) cluster.Add(h, 1);
  }
  return cluster;
}

}  // namespace cheat
