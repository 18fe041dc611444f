// Event images of library event matching: one image hit (LiteHit), one event with its truth
// (EventSummary), an event ready for matching (MatchableEvent) and a library's counts
// (LibrarySummary).
//
// MatchableEvent is also the 152-byte event record of the library file (docs/template-matching.md):
// a record mapped from a file is used in place, so the layout of these classes is fixed (no
// virtual functions, members in file order) and checked below and in the tests.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "TString.h"

class TH2;
class TTree;

namespace lem {

constexpr int kNumPlanes = 256;   ///< image planes
constexpr int kNumCells = 256;    ///< image cells per plane
constexpr int kVertexPlane = 64;  ///< image plane of the slice's first plane
constexpr int kVertexCell = 128;  ///< image cell of each view's mean cell

/// One hit of an image: charge and packed position (plane * 256 + cell).
class LiteHit {
 public:
  LiteHit() = default;
  /// Hit at image (p, c) with charge pe (stored as float) and particle index i. The float
  /// charge must be > 0: the job stops quoting "pecorr > 0" otherwise.
  LiteHit(unsigned p, unsigned c, double pe, unsigned char i);

  int Plane() const { return cellIdx >> 8; }
  int Cell() const { return cellIdx & 0xFF; }
  void SetPlaneCell(int p, int c) { cellIdx = uint16_t(p * 256 + c); }
  void SetPlane(int p) { SetPlaneCell(p, Cell()); }
  void SetCell(int c) { SetPlaneCell(Plane(), c); }
  bool operator<(const LiteHit& h) const { return cellIdx < h.cellIdx; }

  float pecorr = 0;        ///< charge (after the charge weighting), > 0
  uint16_t cellIdx = 0;    ///< image plane * 256 + image cell
  uint8_t partIdx = 255;   ///< index into the event's particle list; 255: none
};

bool compareByCell(const LiteHit& a, const LiteHit& b);
bool compareByPlane(const LiteHit& a, const LiteHit& b);
std::ostream& operator<<(std::ostream& os, const LiteHit& h);

/// One event image with the truth of a simulated event. Owns its two arrays (deep copies).
class EventSummary {
 public:
  EventSummary();
  /// The image of hits `hs` (weighted by fgChargePower and fgDecayRate, then sorted), with
  /// identifier i and particle codes pdgs. At most 65535 hits and 255 codes.
  EventSummary(const std::vector<LiteHit>& hs, int i, std::vector<int> pdgs);
  EventSummary(const EventSummary& o);
  EventSummary(EventSummary&& o) noexcept;
  EventSummary& operator=(const EventSummary& o);
  EventSummary& operator=(EventSummary&& o) noexcept;
  ~EventSummary();

  /// Charged-current electron neutrino produced as a muon neutrino.
  bool IsSig() const;
  /// Extent in image planes (last hit's plane - first hit's plane); 0 below 2 hits.
  int Length() const;
  /// totalPE = sum of the charges (double); hits sorted by cellIdx.
  void Finalize();
  /// One line for plots: "CC #nu_{#mu}#rightarrow#nu_{e}, y=0.25, 1234PE".
  TString Description() const;
  /// Even image planes to h1, odd ones to h2 (x = plane, y = cell, 255 - cell when that view is
  /// flipped), weight partIdx (idxs) or pecorr; both get the larger maximum.
  void FillHists(TH2* h1, TH2* h2, bool flipEven, bool flipOdd, bool idxs) const;
  /// The two views side by side, written to fname (SVG).
  void SaveImage(TString fname, TString title) const;

  // The library event tree (one process-wide set of transfer buffers).
  static void InitToTree(TTree* tr);
  void ToTree(TTree* tr) const;
  static void InitFromTree(TTree* tr);
  /// Entry evtIdx as a summary (weighted by the current settings). Refuses, with a
  /// cet::exception "LEM" naming file and entry, an entry with more than 65535 hits or 255
  /// particle codes (checked before the arrays are read) or a charge that is not > 0.
  static EventSummary FromTree(TTree* tr, int evtIdx, bool enrich);

  /// Hit-charge weighting, read whenever a summary is built from hits.
  static double fgChargePower;  ///< charge -> charge^power (1: unchanged)
  static double fgDecayRate;    ///< charge *= exp(-rate * distance from (64, 128)) (0: none)

  // Members in the order of the library file's event record.
  uint16_t nhits = 0;
  LiteHit* hits = nullptr;  //[nhits]
  double totalPE = 0;
  double trueEVis = 0;
  double y = 0;
  int id = -1;
  int run = 0, subrun = 0, event = 0;
  int ccnc = 0;
  int pdg = 0;
  int origPdg = 0;
  int mode = 0;
  int trueVtxPlane = 0, trueVtxCell = 0, trueVtxCellOther = 0;
  uint8_t nParts = 0;
  int* partPdgs = nullptr;  //[nParts]
  double photL0 = 0, photL1 = 0;
  double photE0 = 0, photE1 = 0;
  bool enrich = false;

 protected:
  void CopyArrays(const EventSummary& o);
  void FreeArrays();
  /// Replaces the hits by a copy of hs (nhits = hs.size()).
  void SetHits(const std::vector<LiteHit>& hs);
};

/// An event ready for matching: a summary with its library weight and self energy.
class MatchableEvent : public EventSummary {
 public:
  MatchableEvent() = default;
  /// Copies evt, weight 1, self energy under the kernel of DistanceMap.
  explicit MatchableEvent(const EventSummary& evt);

  /// Coarse copy: planes of one view merged 2^f at a time, cells 2^f at a time, equal cells
  /// summed (truth, totalPE, weight, selfEnergy unchanged).
  MatchableEvent Downsampled(int factor) const;
  /// Mirror copy: cell c -> 256 - c in the flipped views. A hit of cell 0 in a flipped view
  /// would land on cell 256, outside the image: it leaves the copy (it meets no charge).
  MatchableEvent Flipped(bool flipEven, bool flipOdd) const;

  double weight = 1;      ///< library weight; 0: never matched
  float selfEnergy = 0;   ///< self energy under the kernel
};

static_assert(sizeof(LiteHit) == 8, "library file hit layout");
static_assert(sizeof(MatchableEvent) == 152, "library file record layout");

/// Counts and weights of a library; the first 40 bytes of the library file.
struct LibrarySummary {
  int N = 0;
  int nTrueNC = 0;
  int nSwapNC = 0;
  double totBkg = 0;
  double totSig = 0;
  double totEnrich = 0;

  LibrarySummary& operator+=(const LibrarySummary& o);
};
static_assert(sizeof(LibrarySummary) == 40, "library file header layout");

std::ostream& operator<<(std::ostream& os, const LibrarySummary& s);

/// Self energy of hits under the kernel: 1/2 sum over same-view pairs q_i q_j K(i, j).
float SelfEnergy(const LiteHit* hits, unsigned n);

}  // namespace lem
