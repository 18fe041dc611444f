// zir::SuperZIREva: on simulated events, which time, remove-noise and space slice of the online
// trigger holds each trigger hit, whether a true deposit lies in the hit's cell within 69 ticks
// (and whether a monopole made it), which deposits some hit found, and the start, end, energy and
// path of every particle that left deposits. Four trees and two histograms.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "Eval/TriggerStart.h"
#include "TH1I.h"
#include "TTree.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace zir {

/// One trigger hit of the event and the slices that hold it (1-based; 0 when none).
struct Chit {
  // The order of the slice arguments is space, time, noise, and they share one integer type, so a
  // swapped pair would compile unnoticed. analyze() passes 0, g + 1, 0, 0: only the time slice is
  // known when a record is made.
  Chit(uint16_t p, uint16_t c, uint32_t t, int16_t a, int32_t ss, int32_t ts, int32_t rn, int32_t tr)
    : plane(p), cell(c), tdc(t), adc(a), ssliceid(ss), tsliceid(ts), rnsliceid(rn), trackid(tr)
  {}
  uint16_t plane, cell;
  // Holds the low 32 bits of the hit's absolute TDC. At 15.625 ns per tick this wraps about every
  // 67 s, so code that compares it has to work in the same 32 bits.
  uint32_t tdc;
  int16_t adc;
  int32_t ssliceid, tsliceid, rnsliceid, trackid;
};

/// One true deposit of one particle.
struct trueHit {
  // FillTruth() creates these with found false; the hit loop in analyze() sets it and nothing
  // clears it again.
  trueHit(uint16_t p, uint16_t c, double t, bool f, double e, int32_t pdg)
    : plane(p), cell(c), texit(t), found(f), energy(e), P_D_G(pdg)
  {}
  uint16_t plane, cell;
  // Exit time in ns, while trigger hits count in ticks; analyze() divides by kTickNS before
  // comparing the two.
  double texit;
  bool found;
  double energy;
  int32_t P_D_G;
};

// The constructor reads the labels, beginJob() books the output, and analyze() fills it. The trees
// read their values from the data members below, so a method has to set the members of a tree
// before each Fill().
class SuperZIREva : public art::EDAnalyzer {
public:
  explicit SuperZIREva(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  // Length of one TDC tick in ns, so 64 ticks make a microsecond.
  static constexpr double kTickNS = 15.625;
  // Largest accepted distance between hit and deposit, itself included: 69 ticks are 1078.125 ns.
  static constexpr uint32_t kMatchTicks = 69;
  static constexpr int kMonopolePDG = 42;

  // Appends one trueHit per deposit and fills the "MCTruth" tree itself; analyze() later uses the
  // list for matching.
  void FillTruth(std::vector<trueHit>& trueHits);

  std::string fTimeSliceLabel, fTimeSliceInstance, fRNSliceLabel, fRNSliceInstance;
  std::string fSpaceSliceLabel, fSpaceSliceInstance, fTrackerLabel, fTrackerInstance, fFLSHitListLabel;
  TriggerStart fTriggerStart{"daq", "SuperZIREva"};

  // These objects are created through TFileService and belong to its output file, so the module
  // does not delete them.
  TH1I* fNRNSlice = nullptr;
  TH1I* fNSpaceSlice = nullptr;
  TTree* fMCTruth = nullptr;
  TTree* fHitList = nullptr;
  TTree* fTrackTree = nullptr;
  TTree* fTrueHits = nullptr;

  int fEventID = 0;  // shared by the four trees
  // "MCTruth"
  int fNHits = 0;
  double fPx = 0, fPy = 0, fPz = 0, fEnergyDump = 0, fPathLength = 0;
  double fX0 = 0, fY0 = 0, fZ0 = 0, fT0 = 0, fX1 = 0, fY1 = 0, fZ1 = 0, fT1 = 0;
  // "HitList"
  int fPlane = 0, fCell = 0, fADC = 0, fTrackID = 0, fTimeSliceID = 0, fRNSliceID = 0, fSSliceID = 0;
  uint32_t fTDC = 0;
  bool fIsNoise = false, fIsMM = false;
  // "Track_Tree": booked, never filled
  int fView = 0;
  double fV0 = 0, fTZ0 = 0, fTT0 = 0, fV1 = 0, fTZ1 = 0, fTT1 = 0;
  // "TrueHits_Tree"
  int fTruePlane = 0, fTrueCell = 0;
  double fTrueEnergy = 0, fTrueTime = 0;
  bool fFound = false;
};

SuperZIREva::SuperZIREva(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void SuperZIREva::reconfigure(const fhicl::ParameterSet& p)
{
  // The keys read without a default are required: ParameterSet::get throws when one is missing, so
  // the job stops at construction.
  fTimeSliceLabel = p.get<std::string>("TimeSlice_ModuleLabel");
  fTimeSliceInstance = p.get<std::string>("TimeSlice_InstanceLabel");
  fRNSliceLabel = p.get<std::string>("RNSlice_ModuleLabel");
  fRNSliceInstance = p.get<std::string>("RNSlice_InstanceLabel");
  fSpaceSliceLabel = p.get<std::string>("SpaceSlice_ModuleLabel");
  fSpaceSliceInstance = p.get<std::string>("SpaceSlice_InstanceLabel");
  fTrackerLabel = p.get<std::string>("OnlineTracker_ModuleLabel");
  fTrackerInstance = p.get<std::string>("OnlineTracker_InstanceLabel");
  fFLSHitListLabel = p.get<std::string>("FLSHitListLabel");
  // Assigning a new object also resets its warning flag, so another call of reconfigure() allows
  // the missing-trigger warning once more.
  fTriggerStart = TriggerStart(p.get<std::string>("RawTriggerLabel", "daq"), "SuperZIREva");
}

void SuperZIREva::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  // The half-integer edges centre each bin on a whole number: 0 slices fall in bin 1 and 999 in
  // bin 1000, while 1000 or more go to the overflow bin.
  fNRNSlice = tfs->make<TH1I>("n_RNSlice", "number of remove noise slice", 1000, -0.5, 999.5);
  fNSpaceSlice = tfs->make<TH1I>("n_SpaceSlice", "number of space slice", 100, -0.5, 99.5);
  constexpr int kBuf = 32000;

  fMCTruth = tfs->make<TTree>("MCTruth", "MC_info");
  fMCTruth->Branch("nhits", &fNHits, "nhits/I", kBuf);
  fMCTruth->Branch("Px", &fPx, "Px/D", kBuf);
  fMCTruth->Branch("Py", &fPy, "Py/D", kBuf);
  fMCTruth->Branch("Pz", &fPz, "Pz/D", kBuf);
  fMCTruth->Branch("EnergyDump", &fEnergyDump, "energydump/D", kBuf);
  fMCTruth->Branch("PathLength", &fPathLength, "pathlength/D", kBuf);
  fMCTruth->Branch("x0", &fX0, "x0/D", kBuf);
  fMCTruth->Branch("y0", &fY0, "y0/D", kBuf);
  fMCTruth->Branch("z0", &fZ0, "z0/D", kBuf);
  fMCTruth->Branch("t0", &fT0, "t0/D", kBuf);
  fMCTruth->Branch("x1", &fX1, "x1/D", kBuf);
  fMCTruth->Branch("y1", &fY1, "y1/D", kBuf);
  fMCTruth->Branch("z1", &fZ1, "z1/D", kBuf);
  fMCTruth->Branch("t1", &fT1, "t1/D", kBuf);
  fMCTruth->Branch("evtID", &fEventID, "evtID/I", kBuf);

  fHitList = tfs->make<TTree>("HitList", "HitList_info");
  fHitList->Branch("Plane", &fPlane, "Plane/I", kBuf);
  fHitList->Branch("Cell", &fCell, "Cell/I", kBuf);
  // The lower-case i means unsigned 32 bits; with I, values from 2147483648 up would read back as
  // negative.
  fHitList->Branch("TDC", &fTDC, "TDC/i", kBuf);
  fHitList->Branch("ADC", &fADC, "ADC/I", kBuf);
  fHitList->Branch("trackID", &fTrackID, "trackID/I", kBuf);
  fHitList->Branch("TimesliceID", &fTimeSliceID, "TimesliceID/I", kBuf);
  fHitList->Branch("RNsliceID", &fRNSliceID, "RNsliceID/I", kBuf);
  fHitList->Branch("SsliceID", &fSSliceID, "SsliceID/I", kBuf);
  fHitList->Branch("eventID", &fEventID, "eventID/I", kBuf);
  fHitList->Branch("IsNoise", &fIsNoise, "IsNoise/O", kBuf);
  fHitList->Branch("IsMM", &fIsMM, "IsMM/O", kBuf);

  fTrackTree = tfs->make<TTree>("Track_Tree", "Track_info");
  fTrackTree->Branch("View", &fView, "View/I", kBuf);
  fTrackTree->Branch("v0", &fV0, "v0/D", kBuf);
  fTrackTree->Branch("z0", &fTZ0, "z0/D", kBuf);
  fTrackTree->Branch("t0", &fTT0, "t0/D", kBuf);
  fTrackTree->Branch("v1", &fV1, "v1/D", kBuf);
  fTrackTree->Branch("z1", &fTZ1, "z1/D", kBuf);
  fTrackTree->Branch("t1", &fTT1, "t1/D", kBuf);
  fTrackTree->Branch("eventID", &fEventID, "eventID/I", kBuf);

  fTrueHits = tfs->make<TTree>("TrueHits_Tree", "TrueHits_info");
  fTrueHits->Branch("Plane", &fTruePlane, "Plane/I", kBuf);
  fTrueHits->Branch("Cell", &fTrueCell, "Cell/I", kBuf);
  fTrueHits->Branch("Energy", &fTrueEnergy, "Energy/D", kBuf);
  fTrueHits->Branch("Time", &fTrueTime, "Time/D", kBuf);
  fTrueHits->Branch("Found", &fFound, "Found/O", kBuf);
  fTrueHits->Branch("eventID", &fEventID, "eventID/I", kBuf);
}

void SuperZIREva::FillTruth(std::vector<trueHit>& trueHits)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  for (const auto& [id, particle] : bt->ParticleNavigator()) {
    const int pdg = particle->PdgCode();
    // Index 0 is the first trajectory point, so this is the particle's initial momentum.
    fPx = particle->Px(0);
    fPy = particle->Py(0);
    fPz = particle->Pz(0);
    const std::vector<sim::FLSHit> deposits = bt->ParticleToFLSHit(particle->TrackId());
    // A particle without deposits gets no row, and the front() below needs a non-empty list.
    if (deposits.empty()) continue;
    const sim::FLSHit& first = deposits.front();
    // The first deposit seeds the sums and end points, which is why the loop below starts at 1.
    // This also clears what the previous particle left in the members.
    fPathLength = first.GetTotalPathLength();
    fEnergyDump = first.GetTotalEnergyLoss();
    fX0 = first.GetEntryX(), fY0 = first.GetEntryY(), fZ0 = first.GetEntryZ(), fT0 = first.GetEntryT();
    fX1 = first.GetExitX(), fY1 = first.GetExitY(), fZ1 = first.GetExitZ(), fT1 = first.GetExitT();
    trueHits.emplace_back(first.GetPlaneID(), first.GetCellID(), first.GetExitT(), false, first.GetTotalEnergyLoss(), pdg);
    for (std::size_t k = 1; k < deposits.size(); ++k) {
      const sim::FLSHit& d = deposits[k];
      trueHits.emplace_back(d.GetPlaneID(), d.GetCellID(), d.GetExitT(), false, d.GetTotalEnergyLoss(), pdg);
      fPathLength += d.GetTotalPathLength();
      fEnergyDump += d.GetTotalEnergyLoss();
      if (d.GetEntryT() < fT0)
        fX0 = d.GetEntryX(), fY0 = d.GetEntryY(), fZ0 = d.GetEntryZ(), fT0 = d.GetEntryT();
      else if (d.GetExitT() > fT1)
        fX1 = d.GetExitX(), fY1 = d.GetExitY(), fZ1 = d.GetExitZ(), fT1 = d.GetExitT();
    }
    fNHits = static_cast<int>(deposits.size());
    // One row per particle with deposits, filled inside the loop because the next particle
    // overwrites the same members.
    fMCTruth->Fill();
  }
}

namespace {
// Plane and cell each fit in 16 bits, so distinct pairs give distinct keys. Plane 3, cell 20 gives
// 3 * 65536 + 20 = 196628.
uint64_t CellKey(uint32_t plane, uint32_t cell) { return (uint64_t(plane) << 16) | cell; }
// The cell key takes the upper 32 bits and the time the lower 32, which fills the 64 bits exactly.
// A wider time argument would spill into the cell part.
uint64_t HitKey(uint32_t plane, uint32_t cell, uint32_t tdc) { return (CellKey(plane, cell) << 32) | tdc; }

/// The hit records by (plane, cell, low 32 TDC bits), in list order, with a cursor per slice kind:
/// the first record of a key still without an index is always the cursor's.
class RecordIndex {
public:
  explicit RecordIndex(const std::vector<Chit>& hits)
  {
    // Stores positions in the list, not pointers, so the list must keep its order while the index
    // is in use. Records with equal keys queue up in the order of their time slices.
    for (uint32_t i = 0; i < hits.size(); ++i) fByKey[HitKey(hits[i].plane, hits[i].cell, hits[i].tdc)].records.push_back(i);
  }
  /// The next record of that hit without an index of this kind, or -1.
  int64_t Next(const onyxddt::DAQHit& h, bool space)
  {
    // The time is cut to 32 bits just as in the records; otherwise a hit with higher bits set
    // would never find its record.
    const auto it = fByKey.find(HitKey(h.Plane().val, h.Cell().val, static_cast<uint32_t>(h.TDC().val)));
    // A slice hit that is in no time slice has no record and is skipped by the caller.
    if (it == fByKey.end()) return -1;
    Entry& e = it->second;
    // Separate cursors let one record receive both a noise and a space slice index.
    std::size_t& cursor = space ? e.spaceCursor : e.noiseCursor;
    // Each successful call uses up one record. With two equal records, the first call returns the
    // earlier, the second the later, and a third returns -1.
    return cursor < e.records.size() ? int64_t(e.records[cursor++]) : -1;
  }

private:
  struct Entry {
    std::vector<uint32_t> records;
    std::size_t noiseCursor = 0, spaceCursor = 0;
  };
  std::unordered_map<uint64_t, Entry> fByKey;
};
}  // namespace

void SuperZIREva::analyze(const art::Event& evt)
{
  // Set before FillTruth(), which already fills a tree that has this number as a branch.
  fEventID = static_cast<int>(evt.event());
  std::vector<Chit> hits;
  std::vector<trueHit> trueHits;
  // Runs ahead of the time slice check, so the particle rows are written even for an event without
  // time slices.
  FillTruth(trueHits);

  const auto timeSlices = evt.getValidHandle<onyxddt::GroupedHitList<onyxddt::TDC>>(
      art::InputTag(fTimeSliceLabel, fTimeSliceInstance));
  if (timeSlices->n_groups() == 0) return;
  for (uint32_t g = 0; g < timeSlices->n_groups(); ++g)
    for (const onyxddt::DAQHit& h : timeSlices->get(g))
      hits.emplace_back(h.Plane().val, h.Cell().val, static_cast<uint32_t>(h.TDC().val),
                        static_cast<int16_t>(h.ADC().val), 0, int32_t(g + 1), 0, 0);

  // Slice indices go to the first record of equal plane, cell and TDC still without one. The
  // comparison uses the low 32 bits of both times, which is all a record keeps.
  RecordIndex index(hits);
  const auto rnSlices = evt.getValidHandle<onyxddt::GroupedHitList<onyxddt::TDC>>(
      art::InputTag(fRNSliceLabel, fRNSliceInstance));
  // Counts every group, also those whose hits match no record.
  fNRNSlice->Fill(rnSlices->n_groups());
  for (uint32_t g = 0; g < rnSlices->n_groups(); ++g)
    for (const onyxddt::DAQHit& h : rnSlices->get(g))
      if (const int64_t r = index.Next(h, false); r >= 0) hits[r].rnsliceid = int32_t(g + 1);
  const auto spaceSlices = evt.getValidHandle<std::vector<onyxddt::HitList>>(
      art::InputTag(fSpaceSliceLabel, fSpaceSliceInstance));
  // Space slices come as a plain vector of hit lists, so the stored index is the position in that
  // vector plus 1.
  fNSpaceSlice->Fill(spaceSlices->size());
  for (std::size_t k = 0; k < spaceSlices->size(); ++k)
    for (const onyxddt::DAQHit& h : (*spaceSlices)[k])
      if (const int64_t r = index.Next(h, true); r >= 0) hits[r].ssliceid = int32_t(k + 1);

  // The deposits of each cell in list order: the same marks as a scan of the whole list.
  std::unordered_map<uint64_t, std::vector<uint32_t>> depositsByCell;
  // Grouping by cell means a hit is compared only with deposits of its own cell instead of with
  // the whole list.
  for (uint32_t k = 0; k < trueHits.size(); ++k) depositsByCell[CellKey(trueHits[k].plane, trueHits[k].cell)].push_back(k);
  // The records keep the low 32 bits of the absolute TDC: subtract the start in the same bits.
  const uint32_t start = static_cast<uint32_t>(fTriggerStart(evt));
  for (const Chit& c : hits) {
    fPlane = c.plane;
    fCell = c.cell;
    fTDC = c.tdc;
    fADC = c.adc;
    fTrackID = c.trackid;
    fTimeSliceID = c.tsliceid;
    fRNSliceID = c.rnsliceid;
    fSSliceID = c.ssliceid;
    fIsNoise = true;
    fIsMM = false;
    // Unsigned subtraction stays right when the 32-bit counter wraps between start and hit: start
    // 4294967290 and TDC 10 give 16.
    const uint32_t hitTDC = c.tdc - start;
    if (const auto it = depositsByCell.find(CellKey(c.plane, c.cell)); it != depositsByCell.end())
      for (const uint32_t k : it->second) {
        trueHit& d = trueHits[k];
        // The time is truncated to whole ticks: 1250 ns gives 80. Going through int64_t keeps a
        // negative time defined, as converting a negative double straight to an unsigned type is
        // not.
        const uint32_t depositTDC = static_cast<uint32_t>(static_cast<int64_t>(d.texit / kTickNS));
        // Taking the smaller from the larger avoids unsigned underflow. For a deposit at tick 80,
        // hits at ticks 11 to 149 match and 150 does not.
        if (std::max(depositTDC, hitTDC) - std::min(depositTDC, hitTDC) > kMatchTicks) continue;
        fIsNoise = false;
        d.found = true;
        // The scan ends at the first monopole match, so deposits later in the cell's list get no
        // found mark from this hit.
        if (d.P_D_G == kMonopolePDG) {
          fIsMM = true;
          break;
        }
      }
    fHitList->Fill();
  }

  // Has to follow the hit loop, since found is final only after the last hit. Deposits that no hit
  // matched are written too, with Found false.
  for (const trueHit& d : trueHits) {
    fTruePlane = d.plane;
    fTrueCell = d.cell;
    fTrueEnergy = d.energy;
    fFound = d.found;
    fTrueTime = d.texit;
    fTrueHits->Fill();
  }
}

}  // namespace zir

// Registers the class with art so that a configuration can name it as module_type SuperZIREva.
DEFINE_ART_MODULE(zir::SuperZIREva)
