/*
 * Grows, shortens and converts straight-line track candidates y = m*z + c in one view. A candidate
 * holds a row of chunks and a row of gates (segments), and keeps the ranges of slope and intercept
 * left open by the pairs of gates. Adding a gate narrows the ranges or is refused; removing one
 * widens them again, by recomputation or from a CutBack table. GateMemo stores pair bounds for a
 * gate tried against many candidates. Chunks and gates are added separately, so callers must keep
 * the two rows in step. The hits on the line are cached behind a dirty flag.
 */
#include "DiscreteTracker/Cand.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TVector3.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

#include <algorithm>

namespace dt {

namespace {
// Stands for "no bound yet": ranges start at -kBig to kBig, and the closest-hit search returns
// -kBig when it finds nothing.
constexpr double kBig = 1e10;
// A pair whose bound comes this close to the overall one counts as setting it, so rounding leads
// to a needless recomputation rather than a stale range.
constexpr double kBindingTolerance = 1e-6;
constexpr unsigned int kNoPlane = 999000;

double CellZ(const geo::GeometryBase& geom, unsigned int plane)
{
  double xyz[3];
  geom.Plane(plane)->Cell(0)->GetCenter(xyz);
  return xyz[2];
}
}  // namespace

void Cand::AddChunk(const Chunk& chunk, Direction dir)
{
  // A candidate and its chunks share one up/down direction; MaybeFlip() therefore turns a chunk
  // before adding it.
  ONYX_ASSERT(chunk.Up() == fUp);
  if (chunk.HasHits())
    ++fNChunks;
  else
    ++fNDeadChunks;
  if (dir == kDownstream)
    fChunks.push_back(chunk);
  else
    fChunks.push_front(chunk);
  fAllHitsDirty = true;
}

void Cand::PopFirstChunk()
{
  (fChunks.front().HasHits() ? fNChunks : fNDeadChunks) -= 1;
  fChunks.pop_front();
  fAllHitsDirty = true;
}

void Cand::PopLastChunk()
{
  (fChunks.back().HasHits() ? fNChunks : fNDeadChunks) -= 1;
  fChunks.pop_back();
  fAllHitsDirty = true;
}

namespace {
// The bodies of Cand::MinMaxLines with internal linkage, so that the extension's loop over held
// gates inlines them (calls to the library's exported functions are not inlined).
void WindowLines(const SubSeg& i, const SubSeg& j, double& mmax, double& mmin, double& cmax, double& cmin)
{
  const double dz = j.z - i.z;
  ONYX_ASSERT(dz > 0);
  mmax = std::min(mmax, (j.y1 - i.y0) / dz);
  mmin = std::max(mmin, (j.y0 - i.y1) / dz);
  cmax = std::min(cmax, i.y1 - (j.y0 - i.y1) * i.z / dz);
  cmin = std::max(cmin, i.y0 - (j.y1 - i.y0) * i.z / dz);
}

void SegmentLines(const Segment& si, const Segment& sj, double& mmax, double& mmin, double& cmax, double& cmin)
{
  // WindowLines() needs j downstream of i, so the pair is put in z order here and callers may pass
  // the gates either way round.
  const bool swap = sj.zL < si.zL;
  const Segment& i = swap ? sj : si;
  const Segment& j = swap ? si : sj;
  // Unlike WindowLines(), this overwrites the caller's values: the result covers this one pair,
  // through its four combinations of edges.
  mmax = kBig;
  mmin = -kBig;
  cmax = kBig;
  cmin = -kBig;
  WindowLines(i.GetSubSeg(kUpstream), j.GetSubSeg(kUpstream), mmax, mmin, cmax, cmin);
  WindowLines(i.GetSubSeg(kUpstream), j.GetSubSeg(kDownstream), mmax, mmin, cmax, cmin);
  WindowLines(i.GetSubSeg(kDownstream), j.GetSubSeg(kUpstream), mmax, mmin, cmax, cmin);
  WindowLines(i.GetSubSeg(kDownstream), j.GetSubSeg(kDownstream), mmax, mmin, cmax, cmin);
}

/// The bounds of the lines through `held` and `gate`, from `gate`'s memo when there is one.
Cand::Bounds PairBounds(const Segment& held, const Segment& gate, GateMemo* memo)
{
  Cand::Bounds b;
  if (memo)
    memo->Bounds(held, b.mmax, b.mmin, b.cmax, b.cmin);
  else
    SegmentLines(held, gate, b.mmax, b.mmin, b.cmax, b.cmin);
  return b;
}

/// `all` narrowed to the lines that `pair` allows too.
void Narrow(Cand::Bounds& all, const Cand::Bounds& pair)
{
  all.mmax = std::min(pair.mmax, all.mmax);
  all.mmin = std::max(pair.mmin, all.mmin);
  all.cmax = std::min(pair.cmax, all.cmax);
  all.cmin = std::max(pair.cmin, all.cmin);
}

// Ranges that shrink to a single value count as closed too.
bool NoLine(const Cand::Bounds& b) { return b.mmax <= b.mmin || b.cmin >= b.cmax; }
}  // namespace

void Cand::MinMaxLines(const SubSeg& i, const SubSeg& j, double& mmax, double& mmin, double& cmax, double& cmin)
{
  WindowLines(i, j, mmax, mmin, cmax, cmin);
}

void Cand::MinMaxLines(const Segment& si, const Segment& sj, double& mmax, double& mmin, double& cmax, double& cmin)
{
  SegmentLines(si, sj, mmax, mmin, cmax, cmin);
}

// Raising the stamp makes all entries stale at once without touching them. The table only grows,
// so later gates reuse its storage.
void GateMemo::Reset(const Segment& seg, std::size_t ngates)
{
  fSeg = seg;
  if (fEntries.size() < ngates) fEntries.resize(ngates);
  // After a wrap, old stamps could match new ones. Entries are set to 0 and counting restarts at
  // 1, so 0 never marks a current entry.
  if (++fStamp == 0) {  // wrapped: every entry is stale
    for (Entry& e : fEntries) e.stamp = 0;
    fStamp = 1;
  }
}

void GateMemo::Fill(const Segment& held, Entry& e)
{
  SegmentLines(held, fSeg, e.mmax, e.mmin, e.cmax, e.cmin);
  e.stamp = fStamp;
}

void GateMemo::Unnumbered(const Segment& held, double& mmax, double& mmin, double& cmax, double& cmin)
{
  SegmentLines(held, fSeg, mmax, mmin, cmax, cmin);
}

bool Cand::TryAddSeg(const Segment& seg, Direction dir, bool check) { return TryAddSeg(seg, dir, check, nullptr); }

// Works on a copy of the ranges and stores it only at the end, so a refused gate leaves the
// candidate as it was. With `check`, the new gate must be of the other side (left or right) than
// the present end gate.
bool Cand::TryAddSeg(const Segment& seg, Direction dir, bool check, GateMemo* memo)
{
  if (check) ONYX_ASSERT(fSegs.empty() || seg.left != ExtremalSeg(dir).left);
  Bounds all{fAllMMax, fAllMMin, fAllCMax, fAllCMin};
  for (const Segment& held : fSegs) {
    Narrow(all, PairBounds(held, seg, memo));
    if (NoLine(all)) return false;
  }
  // An upward candidate needs some slope of zero or more left, a downward one some slope of zero
  // or less.
  if (fUp && all.mmax < 0) return false;
  if (!fUp && all.mmin > 0) return false;
  if (dir == kDownstream)
    fSegs.push_back(seg);
  else
    fSegs.push_front(seg);
  fAllHitsDirty = true;
  fAllMMax = all.mmax;
  fAllMMin = all.mmin;
  fAllCMax = all.cmax;
  fAllCMin = all.cmin;
  return true;
}

// Adds the entry gate at the downstream end and, in the same pass, collects the bounds between the
// exit gate and the gates held before. Those are not tested here but handed to AddExit(). When the
// entry is refused, neither the candidate nor exitHeld changes.
bool Cand::TryAddEntry(const Segment& entry, GateMemo* entryMemo, const Segment& exit, GateMemo* exitMemo,
                       Bounds& exitHeld)
{
  ONYX_ASSERT(fSegs.empty() || entry.left != LastSeg().left);
  // The bounds over a set of pairs do not depend on their order: each held gate is read once for
  // both new gates (the loop is bound by reading the held gates).
  Bounds all{fAllMMax, fAllMMin, fAllCMax, fAllCMin};
  // Starts unbounded instead of from the candidate's ranges, because AddExit() combines it with
  // those itself.
  Bounds x{kBig, -kBig, kBig, -kBig};
  for (const Segment& held : fSegs) {
    Narrow(all, PairBounds(held, entry, entryMemo));
    if (NoLine(all)) return false;
    Narrow(x, PairBounds(held, exit, exitMemo));
  }
  if (fUp && all.mmax < 0) return false;
  if (!fUp && all.mmin > 0) return false;
  fSegs.push_back(entry);
  fAllHitsDirty = true;
  fAllMMax = all.mmax;
  fAllMMin = all.mmin;
  fAllCMax = all.cmax;
  fAllCMin = all.cmin;
  exitHeld = x;
  return true;
}

// Must follow a successful TryAddEntry() with no change in between: it takes the last gate for
// that entry and relies on exitHeld covering the others. If the exit is refused, the entry stays
// in the candidate.
bool Cand::AddExit(const Segment& exit, GateMemo* exitMemo, const Bounds& exitHeld)
{
  ONYX_ASSERT(!fSegs.empty() && exit.left != LastSeg().left);
  // The pair with the entry just added, then the held gates' bounds kept by TryAddEntry.
  const Bounds pair = PairBounds(fSegs.back(), exit, exitMemo);
  const double newMMax = std::min({pair.mmax, exitHeld.mmax, fAllMMax});
  const double newMMin = std::max({pair.mmin, exitHeld.mmin, fAllMMin});
  const double newCMax = std::min({pair.cmax, exitHeld.cmax, fAllCMax});
  const double newCMin = std::max({pair.cmin, exitHeld.cmin, fAllCMin});
  if (newMMax <= newMMin || newCMin >= newCMax) return false;
  if (fUp && newMMax < 0) return false;
  if (!fUp && newMMin > 0) return false;
  fSegs.push_back(exit);
  fAllHitsDirty = true;
  fAllMMax = newMMax;
  fAllMMin = newMMin;
  fAllCMax = newCMax;
  fAllCMin = newCMin;
  return true;
}

bool Cand::TryAddSegOutOfOrder(const Segment& seg)
{
  // The side check is off because the gate may belong in the middle. Sorting afterwards leaves the
  // ranges valid, as pair bounds do not depend on the order of the gates.
  if (!TryAddSeg(seg, kDownstream, false)) return false;
  std::stable_sort(fSegs.begin(), fSegs.end());
  return true;
}

// Undoes the addition of one gate, and of one chunk if `chunk` is set, at end `dir`. The ranges
// come back from the mark, so no pair is recomputed.
void Cand::TakeBack(Direction dir, bool chunk, const Mark& m)
{
  if (chunk) (dir == kDownstream ? PopLastChunk() : PopFirstChunk());
  if (dir == kDownstream)
    fSegs.pop_back();
  else
    fSegs.pop_front();
  fAllMMax = m.mmax;
  fAllMMin = m.mmin;
  fAllCMax = m.cmax;
  fAllCMin = m.cmin;
  // Restored last, since popping a chunk sets the flag. A mark taken with a clean cache holds only
  // if AllHits() has not rebuilt the cache since.
  fAllHitsDirty = m.hitsDirty;
  fExact = m.exact;
}

void Cand::PopFirstSeg()
{
  ONYX_ASSERT(fSegs.size() > 1);
  // Copied because the pop destroys the gate, while popSegHelper() still needs its windows.
  const Segment removed = fSegs.front();
  fSegs.pop_front();
  popSegHelper(removed, kUpstream);
}

void Cand::PopLastSeg()
{
  ONYX_ASSERT(fSegs.size() > 1);
  const Segment removed = fSegs.back();
  fSegs.pop_back();
  popSegHelper(removed, kDownstream);
}

void Cand::resetRanges()
{
  fAllMMax = kBig;
  fAllMMin = -kBig;
  fAllCMax = kBig;
  fAllCMin = -kBig;
}

// Called after the gate has left the row. The ranges stay unless the removed gate set one of them,
// and are otherwise rebuilt from the remaining gates.
void Cand::popSegHelper(const Segment& removed, Direction end)
{
  fAllHitsDirty = true;
  // A single gate has no partner, so it bounds neither slope nor intercept.
  if (fSegs.size() == 1) {
    resetRanges();
    fExact = true;
    return;
  }
  bool binding = false;
  for (const Segment& s : fSegs) {
    double mmax, mmin, cmax, cmin;
    if (end == kUpstream)
      MinMaxLines(removed, s, mmax, mmin, cmax, cmin);
    else
      MinMaxLines(s, removed, mmax, mmin, cmax, cmin);
    // With an overall mmax of 0.3, a pair whose mmax is 0.5 does not bind, while one at 0.3 does,
    // because 0.3 > 0.3 - 1e-6.
    if (fAllMMax > mmax - kBindingTolerance || mmin + kBindingTolerance > fAllMMin ||
        fAllCMax > cmax - kBindingTolerance || cmin + kBindingTolerance > fAllCMin) {
      binding = true;
      break;
    }
  }
  if (!binding) return;
  // TryAddSeg() appends to fSegs, so the loop has to run over a copy.
  const std::deque<Segment> segs = fSegs;
  fSegs.clear();
  resetRanges();
  for (const Segment& s : segs) {
    // Cannot be refused for lack of a line: the remaining pairs are a subset of those that already
    // allowed one.
    const bool ok = TryAddSeg(s, kDownstream, true);
    ONYX_ASSERT(ok);
  }
  fExact = true;
}

int Cand::NHitPlanes() const
{
  return static_cast<int>(std::count_if(fChunks.begin(), fChunks.end(), [](const Chunk& c) { return c.HasHits(); }));
}

bool Cand::IsExtremalChunkComplete(Direction dir) const
{
  // Gates run left, right, left, right along z, so the end chunk is fully crossed when the
  // outermost gate is a right one downstream or a left one upstream.
  return dir == kDownstream ? !LastSeg().left : FirstSeg().left;
}

// Projects each hit onto the central line and returns the z of the outermost projection, or -kBig
// for either end when there are no hits.
double Cand::closestToEndCell(bool left) const
{
  art::ServiceHandle<geo::Geometry> geom;
  const TVector3 origin(0, CAvg(), 0), dir(0, MAvg(), 1);
  double best = left ? kBig : -kBig;
  double bestZ = -kBig;
  for (const auto& hit : AllHits()) {
    double xyz[3];
    geom->Plane(hit->Plane())->Cell(hit->Cell())->GetCenter(xyz);
    const double y = fView == geo::kX ? xyz[0] : xyz[1];
    TVector3 closest;
    geo::ClosestApproach(TVector3(0, y, xyz[2]), origin, dir, closest);
    // dir is not normalised, but its length is the same for every hit and its z part is 1, so
    // comparing L orders the projections by z.
    const double L = (closest - origin).Dot(dir);
    if (left ? L < best : L > best) {
      best = L;
      bestZ = closest.Z();
    }
  }
  return bestZ;
}

void Cand::EstimateStraightLine(double& z1, double& y1, double& z2, double& y2) const
{
  ONYX_ASSERT(fSegs.size() > 1);
  art::ServiceHandle<geo::Geometry> geom;

  const unsigned int firstPlane = static_cast<unsigned int>(fChunks.front().Plane());
  // With a left gate first, the line starts halfway to the previous plane of the view: planes at z
  // = 10 and 22 give 16. Otherwise both planes are the same and the midpoint is the first plane's
  // own z.
  const unsigned int prevPlane = FirstSeg().left ? geom->NextPlaneInView(firstPlane, -1) : firstPlane;
  // Where the view has no further plane, the outer edge of the gate is taken instead.
  z1 = prevPlane == kNoPlane ? FirstSeg().zL : (CellZ(*geom, prevPlane) + CellZ(*geom, firstPlane)) / 2;

  const unsigned int lastPlane = static_cast<unsigned int>(fChunks.back().Plane());
  const unsigned int nextPlane = LastSeg().left ? lastPlane : geom->NextPlaneInView(lastPlane, +1);
  z2 = nextPlane == kNoPlane ? LastSeg().zR : (CellZ(*geom, lastPlane) + CellZ(*geom, nextPlane)) / 2;

  // An end chunk crossed only in part: the line ends at the outermost hit along it.
  // Without a hit on the line (t = -1e10) the upstream end stays where the gates put it, as
  // the downstream end does; taking t would start the line at -1e10.
  if (!FirstSeg().left) {
    const double t = closestToEndCell(true);
    // The hit moves the end only when it lies upstream of the outermost gate; the downstream end
    // below mirrors this.
    if (t > -kBig && FirstSeg().zL > t) z1 = t;
  }
  if (LastSeg().left) {
    const double t = closestToEndCell(false);
    if (t > LastSeg().zR) z2 = t;
  }
  y1 = MAvg() * z1 + CAvg();
  y2 = MAvg() * z2 + CAvg();
  ONYX_ASSERT(z2 >= z1);
}

// Turns the end chunk into a shower chunk and swaps its gates for the ones it then reports. A gate
// must remain after the pops, so a complete end chunk needs at least three gates.
void Cand::MarkExtremalChunkShower(Direction dir)
{
  // Read before the pops, which change the end gate it depends on.
  const bool complete = IsExtremalChunkComplete(dir);
  Chunk& chunk = dir == kDownstream ? fChunks.back() : fChunks.front();
  chunk.SetShowerChunk();
  fAllHitsDirty = true;
  const int pops = complete ? 2 : 1;
  for (int i = 0; i < pops; ++i) {
    if (dir == kUpstream)
      PopFirstSeg();
    else
      PopLastSeg();
  }
  const auto segs = chunk.GetSegs();
  // The gate nearer the middle goes in first, so that left and right keep alternating: upstream
  // that is the right gate.
  const Segment& first = dir == kUpstream ? segs.second : segs.first;
  const Segment& second = dir == kUpstream ? segs.first : segs.second;
  bool ok = TryAddSeg(first, dir, true);
  ONYX_ASSERT(ok);
  if (complete) {
    ok = TryAddSeg(second, dir, true);
    ONYX_ASSERT(ok);
  }
}

bool Cand::IsAllShower() const
{
  return std::all_of(fChunks.begin(), fChunks.end(), [](const Chunk& c) { return c.IsShowerChunk(); });
}

art::PtrVector<rb::CellHit> Cand::AllHits() const
{
  // Whatever changes the gates, ranges or chunks must set the flag, since the selection below
  // depends on the central line as well as on the chunks.
  if (!fAllHitsDirty) return fAllHits;
  fAllHitsDirty = false;
  fAllHits.clear();
  if (fSegs.size() <= 1 || fNChunks == 0) return fAllHits;
  const bool firstIncomplete = !FirstSeg().left;
  const bool lastIncomplete = LastSeg().left;
  const int lastPlane = fChunks.back().Plane();
  for (std::size_t k = 0; k < fChunks.size(); ++k) {
    const Chunk& chunk = fChunks[k];
    // Shower chunks and partly crossed end chunks give only their hits on the line; other chunks
    // give all their hits.
    const bool cut = chunk.IsShowerChunk() || (k == 0 && firstIncomplete) || (chunk.Plane() == lastPlane && lastIncomplete);
    if (cut)
      for (const auto& h : chunk.HitsOnLine(MAvg(), CAvg())) fAllHits.push_back(h);
    else
      for (const auto& h : chunk.AllHits()) fAllHits.push_back(h);
  }
  return fAllHits;
}

rb::Track Cand::ToTrack() const
{
  double z1, y1, z2, y2;
  EstimateStraightLine(z1, y1, z2, y2);
  rb::Track trk(art::PtrVector<rb::CellHit>(), fView, y1, z1, y2 - y1, z2 - z1, 0);
  trk.AppendTrajectoryPoint(y2, z2);
  // Takes all hits of each chunk, including those that AllHits() leaves out of cut chunks.
  for (const Chunk& chunk : fChunks) trk.Add(chunk.AllHits(), std::vector<double>());
  return trk;
}

// Drops hitless chunks from the front together with their gates. The ranges are not widened, so
// they may be tighter than the remaining gates require; fExact = false records that. The assert
// guarantees a chunk with hits at which the loop stops.
void Cand::TrimFront()
{
  fAllHitsDirty = true;
  ONYX_ASSERT(fNChunks > 0);
  while (!fChunks.front().HasHits()) {
    const int plane = fChunks.front().Plane();
    PopFirstChunk();
    while (!fSegs.empty() && fSegs.front().plane == plane) {
      fSegs.pop_front();
      fExact = false;
    }
  }
}

void Cand::TrimBack()
{
  fAllHitsDirty = true;
  ONYX_ASSERT(fNChunks > 0);
  while (!fChunks.back().HasHits()) {
    const int plane = fChunks.back().Plane();
    PopLastChunk();
    while (!fSegs.empty() && fSegs.back().plane == plane) {
      fSegs.pop_back();
      fExact = false;
    }
  }
}

// Removes one gate at the end opposite `dir`. A right gate at the front is the last one its chunk
// has left, so the chunk goes too; removing a left gate leaves the chunk partly crossed. A
// complete chunk thus takes two calls.
void Cand::ShortenOne(Direction dir)
{
  if (dir == kDownstream) {
    if (!FirstSeg().left) PopFirstChunk();
    PopFirstSeg();
  }
  else {
    if (LastSeg().left) PopLastChunk();
    PopLastSeg();
  }
}

namespace {
bool SameGate(const Segment& a, const Segment& b)
{
  return a == b && a.zL == b.zL && a.yL0 == b.yL0 && a.yL1 == b.yL1 && a.zR == b.zR && a.yR0 == b.yR0 &&
         a.yR1 == b.yR1;
}
}  // namespace

// Tells whether the table still serves this candidate, comparing only its two end gates. With 6
// gates in the table, cuts upstream and 4 gates left, first is 2 and entries 2 and 5 are compared.
bool CutBack::Fits(const Cand& cand, Direction far) const
{
  const std::deque<Segment>& segs = cand.Segs();
  const std::size_t n = segs.size();
  if (far != fFar || n == 0 || n > fSegs.size()) return false;
  // A cut of the candidate the table was made for keeps its gates at the kept end.
  const std::size_t first = far == kUpstream ? fSegs.size() - n : 0;
  return SameGate(segs.front(), fSegs[first]) && SameGate(segs.back(), fSegs[first + n - 1]);
}

void CutBack::Make(const Cand& cand, Direction far)
{
  const std::deque<Segment>& segs = cand.Segs();
  const std::size_t n = segs.size();
  fFar = far;
  fSegs.assign(segs.begin(), segs.end());
  // Gates taken from the kept end: ranges over the first k of them, k = 1 .. n; the pairs and
  // their order within each pair as the ranges' recomputation from all gates takes them.
  fRanges.assign(n + 1, Ranges{kBig, -kBig, kBig, -kBig});
  // Each step adds the pairs of one more gate to the previous ranges, n(n-1)/2 pairs in all. For n
  // = 4 and cuts upstream, k = 3 adds gate 1 against gates 3 and 2. Entries 0 and 1 stay
  // unbounded.
  for (std::size_t k = 2; k <= n; ++k) {
    Ranges r = fRanges[k - 1];
    const std::size_t added = far == kUpstream ? n - k : k - 1;  // deque index of the k-th gate
    for (std::size_t i = 0; i + 1 < k; ++i) {
      const std::size_t other = far == kUpstream ? n - 1 - i : i;
      double mmax, mmin, cmax, cmin;
      if (far == kUpstream)
        SegmentLines(segs[added], segs[other], mmax, mmin, cmax, cmin);
      else
        SegmentLines(segs[other], segs[added], mmax, mmin, cmax, cmin);
      r.mmax = std::min(mmax, r.mmax);
      r.mmin = std::max(mmin, r.mmin);
      r.cmax = std::min(cmax, r.cmax);
      r.cmin = std::max(cmin, r.cmin);
    }
    fRanges[k] = r;
  }
}

// The test of popSegHelper(), made while the end gate is still held.
bool Cand::bindsAtEnd(Direction end) const
{
  const Segment& removed = end == kUpstream ? fSegs.front() : fSegs.back();
  const std::size_t skip = end == kUpstream ? 0 : fSegs.size() - 1;
  for (std::size_t k = 0; k < fSegs.size(); ++k) {
    // Paired with itself the gate would have dz = 0 and fail the assert in WindowLines().
    if (k == skip) continue;
    const Segment& s = fSegs[k];
    double mmax, mmin, cmax, cmin;
    if (end == kUpstream)
      MinMaxLines(removed, s, mmax, mmin, cmax, cmin);
    else
      MinMaxLines(s, removed, mmax, mmin, cmax, cmin);
    if (fAllMMax > mmax - kBindingTolerance || mmin + kBindingTolerance > fAllMMin ||
        fAllCMax > cmax - kBindingTolerance || cmin + kBindingTolerance > fAllCMin)
      return true;
  }
  return false;
}

void Cand::ShortenOne(Direction dir, CutBack& table)
{
  // A cut leaving one gate resets the ranges; a candidate after a trim keeps them when the
  // removed gate binds nothing: both as ShortenOne.
  if (!fExact || fSegs.size() <= 2) {
    ShortenOne(dir);
    return;
  }
  // Shortening at the end opposite dir. An exact candidate's ranges after popSegHelper are the
  // bounds over the gates left: unchanged when the removed gate binds nothing, recomputed from
  // every pair otherwise, which the table does once for all later cuts.
  const Direction far = OtherDir(dir);
  bool fromTable = table.Fits(*this, far);
  if (!fromTable && bindsAtEnd(far)) {
    // Made before the pop, from all present gates; later cuts at the same end then find their
    // ranges in it.
    table.Make(*this, far);
    fromTable = true;
  }
  if (dir == kDownstream) {
    if (!FirstSeg().left) PopFirstChunk();
    fSegs.pop_front();
  }
  else {
    if (LastSeg().left) PopLastChunk();
    fSegs.pop_back();
  }
  fAllHitsDirty = true;
  if (!fromTable) return;
  // The number of gates left is the index into the table.
  const CutBack::Ranges& r = table.After(fSegs.size());
  fAllMMax = r.mmax;
  fAllMMin = r.mmin;
  fAllCMax = r.cmax;
  fAllCMin = r.cmin;
}

// Rebuilds the candidate with the opposite direction, asking each turned chunk for its gates. When
// a gate is refused, ok is false and the result is incomplete.
Cand Cand::MaybeFlip(bool& ok) const
{
  Cand ret(fView, !fUp);
  ok = true;
  for (std::size_t k = 0; k < fChunks.size(); ++k) {
    Chunk chunk = fChunks[k];
    chunk.SetUp(!fUp);
    ret.AddChunk(chunk, kDownstream);
    const auto segs = chunk.GetSegs();
    // Leaves out the left gate of a partly crossed first chunk. The count below does the same at
    // the far end: three chunks with 4 gates, starting on a right one, take 1, 2 and 1.
    if (!(k == 0 && !fSegs.empty() && !FirstSeg().left)) {
      ok = ret.TryAddSeg(segs.first, kDownstream, true);
      if (!ok) return ret;
    }
    if (ret.NSegs() < NSegs()) {
      ok = ret.TryAddSeg(segs.second, kDownstream, true);
      if (!ok) return ret;
    }
  }
  return ret;
}

// Leaves `chunk` untouched when no chunk lies in the plane.
bool Cand::FindChunk(int plane, Chunk& chunk) const
{
  for (const Chunk& c : fChunks) {
    if (c.Plane() == plane) {
      chunk = c;
      return true;
    }
  }
  return false;
}

// The greater candidate has more planes with hits, then more gates, fewer dead chunks, more hits,
// and last a higher first plane. AllHits() is reached only on a tie in the first three, as it may
// have to rebuild the cache.
bool Cand::operator<(const Cand& c) const
{
  if (NHitPlanes() != c.NHitPlanes()) return NHitPlanes() < c.NHitPlanes();
  if (NSegs() != c.NSegs()) return NSegs() < c.NSegs();
  if (fNDeadChunks != c.fNDeadChunks) return fNDeadChunks > c.fNDeadChunks;
  const auto na = AllHits().size(), nb = c.AllHits().size();
  if (na != nb) return na < nb;
  return FirstChunk().Plane() < c.FirstChunk().Plane();
}

}  // namespace dt
