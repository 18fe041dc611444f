// The discrete tracker's search of one view: the best straight seed among the unused hits, grown
// plane by plane in both directions into a chain, accepted, its hits marked found, and again.
#include "DiscreteTracker/DiscreteTracker.h"

#include "TH1F.h"
#include "Utilities/func/Assert.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace dt {

std::vector<rb::Track> DiscreteTracker::RecoDiscrete(const art::PtrVector<rb::CellHit>& hits,
                                                     std::vector<rb::Track>* seeds,
                                                     std::vector<rb::Track>* unspliced,
                                                     std::vector<rb::Track>* chainTracks) const
{
  std::vector<rb::Track> ret;
  if (hits.empty()) return ret;
  View view(hits, fConsiderBadChans);

  std::vector<Chain> chains;
  for (;;) {
    const View::ChunkMap chunkMap = view.MakeChunks();
    bool ok = false;
    Chain chain = RecoOneTrack(view, chunkMap, seeds, ok);
    if (!ok) break;
    chain.TrimEnds();
    // An end candidate of one gate gives no line: the search of this view ends here.
    if (chain.FirstCand().NSegs() <= 1 || chain.LastCand().NSegs() <= 1) break;
    unspliced->push_back(chain.ToTrack());
    for (const auto& hit : chain.AllHits()) view.Channel(hit->Plane(), hit->Cell()).MarkHitFound();
    chains.push_back(std::move(chain));
    if (fOnlyOneTrack) break;
  }

  SpliceChains(chains);
  const std::size_t nChecked = chains.size();
  for (std::size_t i = 0; i < nChecked; ++i) {
    std::vector<Chain> pieces = CheckAndFixSparseChain(chains[i]);
    chains.insert(chains.end(), pieces.begin(), pieces.end());
  }

  for (const Chain& chain : chains) {
    if (chain.Empty() || chain.AllHits().empty()) {
      mf::LogWarning("DiscreteTracker") << "Track with no hits. Skipping.";
      continue;
    }
    if (chain.FirstSeg().zL > chain.LastSeg().zL) {
      mf::LogWarning("DiscreteTracker") << "Reversed track. Skipping.";
      continue;
    }
    ret.push_back(chain.ToTrack());
    const std::vector<rb::Track> debug = chain.ToDebugTracks();
    chainTracks->insert(chainTracks->end(), debug.begin(), debug.end());
  }
  MergeParasiteTracks(ret);
  return ret;
}

Chain DiscreteTracker::RecoOneTrack(const View& view, const View::ChunkMap& chunkMap,
                                    std::vector<rb::Track>* seeds, bool& ok) const
{
  const Cand seed = BestSeed(view, ok);
  if (!ok) return Chain();
  seeds->push_back(seed.ToTrack());
  Chain chain(seed);
  ExtendChain(view, chunkMap, chain, kUpstream);
  ExtendChain(view, chunkMap, chain, kDownstream);
  ok = true;
  return chain;
}

Cand DiscreteTracker::BestSeed(const View& view, bool& ok) const
{
  ok = true;
  const View::ChunkMap chunkMap = view.MakeChunks();
  Cand best(view.GeoView(), true);
  if (chunkMap.empty()) {
    ok = false;
    return best;
  }
  // Strictly more segments: among equally long candidates the first considered wins.
  const auto consider = [&best](const Cand& c) {
    if (c.NSegs() > best.NSegs()) best = c;
  };

  // Every gate of the map gets a number, entry then exit of each chunk: a new gate meets the same
  // held gates in many live candidates, and a memo per new gate computes each pair once.
  std::size_t ngates = 0, maxChunks = 0;
  for (const auto& [plane, chunks] : chunkMap) {
    ngates += 2 * chunks.size();
    maxChunks = std::max(maxChunks, chunks.size());
  }
  const bool useMemo = 2 * maxChunks * ngates <= (std::size_t(1) << 21);  // at most about 80 MB
  std::vector<GateMemo> memos(useMemo ? 2 * maxChunks : 0);
  std::size_t firstGate = 0;

  // Deques: a growing vector would copy every candidate (their moves may throw, so it copies).
  std::deque<Cand> live;
  for (const auto& [plane, chunks] : chunkMap) {
    std::deque<Cand> next;
    std::vector<std::size_t> usable;  // chunks of P with hits, either sense
    std::vector<std::pair<Segment, Segment>> gates(chunks.size());
    for (std::size_t k = 0; k < chunks.size(); ++k) {
      if (chunks[k].HasHits()) usable.push_back(k);
      gates[k] = chunks[k].GetSegs();
      gates[k].first.id = static_cast<int>(firstGate + 2 * k);
      gates[k].second.id = static_cast<int>(firstGate + 2 * k + 1);
      if (useMemo) {
        memos[2 * k].Reset(gates[k].first, ngates);
        memos[2 * k + 1].Reset(gates[k].second, ngates);
      }
    }
    firstGate += 2 * chunks.size();
    const auto memo = [&](std::size_t i) { return useMemo ? &memos[i] : nullptr; };
    for (Cand& cand : live) {
      if (view.NextPlane(static_cast<unsigned int>(cand.LastChunk().Plane())) != plane) {
        consider(cand);
        continue;
      }
      // The candidate is copied for every chunk it may take but the last, which gets the
      // candidate itself: a refused gate leaves a candidate unchanged, so it is still intact then.
      std::size_t last = chunks.size();
      for (const std::size_t k : usable)
        if (chunks[k].Up() == cand.Up()) last = k;
      bool taken = false;
      for (const std::size_t k : usable) {
        const Chunk& chunk = chunks[k];
        if (chunk.Up() != cand.Up()) continue;
        // A refused gate leaves the candidate unchanged: copy it only once the gate is taken.
        const Cand::Mark before = cand.GetMark();
        Cand::Bounds exitHeld;
        if (!cand.TryAddEntry(gates[k].first, memo(2 * k), gates[k].second, memo(2 * k + 1), exitHeld)) continue;
        // Made in place in the next list (a candidate's move allocates: its deques') and taken
        // out again when its exit gate is refused.
        next.push_back(k == last ? std::move(cand) : cand);
        if (k != last) cand.TakeBack(kDownstream, false, before);
        taken = true;
        Cand& w = next.back();
        w.AddChunk(chunk, kDownstream);
        if (!w.AddExit(gates[k].second, memo(2 * k + 1), exitHeld)) {
          consider(w);
          next.pop_back();
        }
      }
      if (!taken) consider(cand);
    }
    live = std::move(next);

    for (std::size_t k = 0; k < chunks.size(); ++k) {
      const Chunk& chunk = chunks[k];
      const auto& segs = gates[k];
      Cand& whole = live.emplace_back(view.GeoView(), chunk.Up());
      whole.AddChunk(chunk, kDownstream);
      bool startok = whole.TryAddSeg(segs.first, kDownstream, true) && whole.TryAddSeg(segs.second, kDownstream, true);
      ONYX_ASSERT(startok);
      Cand& half = live.emplace_back(view.GeoView(), chunk.Up());
      half.AddChunk(chunk, kDownstream);
      startok = half.TryAddSeg(segs.second, kDownstream, true);
      ONYX_ASSERT(startok);
    }
  }
  for (const Cand& cand : live) consider(cand);

  if (best.NSegs() == 0 || best.AllHits().empty()) ok = false;
  return best;
}

void DiscreteTracker::ExtendChain(const View& view, const View::ChunkMap& chunkMap, Chain& chain, Direction dir) const
{
  Cand w = chain.ExtremalCand(dir);
  while (TryExtendChainOne(w, chain.ExtremalCand(dir), view, chunkMap, dir, false)) chain.Add(w, dir);
}

bool DiscreteTracker::TryExtendChainOne(Cand& cand, const Cand& endCand, const View& view,
                                        const View::ChunkMap& chunkMap, Direction dir, bool exactHits) const
{
  // Shortening the far end changes neither the end plane in dir nor the kind of the end gate, so
  // when no plane ahead has chunks every shortened candidate fails as well: the answer is known
  // without shortening gate by gate (each shortening may recompute every range).
  if (cand.NSegs() > 1 && !EndChunkOpen(cand, dir) && !NextChunkPlane(view, chunkMap, cand, dir, exactHits))
    return false;
  // A failed extension leaves cand as it was, so the cuts are of one candidate: their ranges
  // come from one table.
  CutBack cuts;
  for (;;) {
    if (cand.NSegs() <= 1) return false;
    if (TryExtendCand(cand, endCand, view, chunkMap, dir, exactHits)) return true;
    cand.ShortenOne(dir, cuts);
    if (cand.IsAllShower() || cand.NChunks() == 0 || cand.AllHits().empty()) return false;
  }
}

bool DiscreteTracker::TryExtendCand(Cand& cand, const Cand& endCand, const View& view,
                                    const View::ChunkMap& chunkMap, Direction dir, bool exactHits) const
{
  // The four attempts try two candidates, cand and cand with its end chunk made a shower chunk,
  // and their flipped forms. A refused extension leaves a candidate unchanged, so each of the
  // four is made once: the shower form beside cand (cand stays as it is unless it extends) and
  // each flip at its first attempt.
  std::optional<Cand> shower;
  std::optional<Cand> flips[2];
  bool flipped[2] = {false, false}, flipOk[2] = {false, false};
  for (int attempt = 0; attempt < 4; ++attempt) {
    const bool shwNext = attempt >= 2;
    const bool shwLast = attempt % 2 == 1;
    if (shwNext && !cand.IsExtremalChunkComplete(dir)) continue;
    if (shwLast) {
      const Chunk& end = cand.ExtremalChunk(dir);
      if (end.IsShowerChunk() || !end.IsWorthShowering() || cand.NSegs() <= 2) continue;
      if (!shower) {
        shower = cand;
        shower->MarkExtremalChunkShower(dir);
      }
    }
    Cand& tried = shwLast ? *shower : cand;
    bool extended = false;
    while (TryExtendCandOne(tried, view, chunkMap, dir, endCand, shwNext, exactHits)) extended = true;
    if (extended) {
      if (shwLast) cand = std::move(tried);
      return true;
    }

    const int f = shwLast ? 1 : 0;
    if (!flipped[f]) {
      flips[f] = tried.MaybeFlip(flipOk[f]);
      flipped[f] = true;
    }
    if (flipOk[f]) {
      while (TryExtendCandOne(*flips[f], view, chunkMap, dir, endCand, shwNext, exactHits)) extended = true;
      if (extended) {
        cand = std::move(*flips[f]);
        return true;
      }
    }
  }
  return false;
}

bool DiscreteTracker::TryExtendCandOne(Cand& cand, const View& view, const View::ChunkMap& chunkMap, Direction dir,
                                       const Cand& endCand, bool shw, bool exactHits) const
{
  std::vector<Chunk> chunks;
  const std::vector<Segment> segs = PossibleNextSegs(view, chunkMap, cand, dir, chunks, shw, exactHits);
  if (segs.empty()) return false;

  // Each trial is taken back in place rather than the candidate copied back, and the first
  // accepted gate is added again at the end instead of the candidate copied when accepted.
  const Cand::Mark before = cand.GetMark();
  const bool smallOverlap = cand.NSegs() <= 2;
  const auto opensChunk = [dir](const Segment& seg) {
    return (dir == kUpstream && !seg.left) || (dir == kDownstream && seg.left);
  };
  std::size_t accepted = segs.size();
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& seg = segs[i];
    if (!cand.TryAddSeg(seg, dir, true)) continue;  // refused: cand is unchanged
    const bool opens = opensChunk(seg);
    if (opens) cand.AddChunk(chunks[i], dir);
    const double d = DotScore(endCand, cand, false);
    // Rounding can lift a perfect agreement a hair above 1; the cut below keeps the raw score.
    const double angle = std::acos(std::clamp(d, -1.0, 1.0));
    if (fAngle) fAngle->Fill(angle);
    if (smallOverlap && fSinglesAngle) fSinglesAngle->Fill(angle);
    if (!(smallOverlap && d < fMinDotProduct) && accepted == segs.size()) {
      accepted = i;
      // The later trials only fill the histograms.
      if (!fAngle && !(smallOverlap && fSinglesAngle)) return true;
    }
    cand.TakeBack(dir, opens, before);
  }
  if (accepted == segs.size()) return false;
  const bool ok = cand.TryAddSeg(segs[accepted], dir, true);
  ONYX_ASSERT(ok);
  if (opensChunk(segs[accepted])) cand.AddChunk(chunks[accepted], dir);
  return true;
}

std::vector<Segment> DiscreteTracker::PossibleNextSegs(const View& view, const View::ChunkMap& chunkMap,
                                                       const Cand& cand, Direction dir, std::vector<Chunk>& chunks,
                                                       bool shw, bool exactHits) const
{
  // An end chunk entered but not yet left (or left but not entered) is completed first.
  if (dir == kUpstream && !cand.FirstSeg().left) return {cand.FirstChunk().GetSegs().first};
  if (dir == kDownstream && cand.LastSeg().left) return {cand.LastChunk().GetSegs().second};

  const std::vector<Chunk>* next = NextChunkPlane(view, chunkMap, cand, dir, exactHits);
  if (!next) return {};
  std::vector<Segment> ret;
  for (const Chunk& original : *next) {
    Chunk chunk = original;
    if (exactHits) chunk.SetUp(cand.Up());
    if (chunk.Up() != cand.Up()) continue;
    if (shw) {
      if (!chunk.IsWorthShowering()) continue;
      chunk.SetShowerChunk();
    }
    const auto segs = chunk.GetSegs();
    ret.push_back(dir == kUpstream ? segs.second : segs.first);
    chunks.push_back(std::move(chunk));
  }
  return ret;
}

bool DiscreteTracker::EndChunkOpen(const Cand& cand, Direction dir)
{
  return dir == kUpstream ? !cand.FirstSeg().left : cand.LastSeg().left;
}

const std::vector<Chunk>* DiscreteTracker::NextChunkPlane(const View& view, const View::ChunkMap& chunkMap,
                                                          const Cand& cand, Direction dir, bool exactHits)
{
  int next = view.AdjacentPlane(cand.ExtremalPlane(dir), dir);
  if (next == -1) {
    if (!exactHits || chunkMap.empty()) return nullptr;
    if (dir == kDownstream) {
      next = chunkMap.begin()->first;
      if (!(static_cast<int>(cand.LastPlane()) < next)) return nullptr;
    }
    else {
      next = chunkMap.rbegin()->first;
      if (!(static_cast<int>(cand.FirstPlane()) > next)) return nullptr;
    }
  }
  auto it = chunkMap.find(next);
  if (exactHits) {
    while (it == chunkMap.end()) {
      next = view.AdjacentPlane(static_cast<unsigned int>(next), dir);
      if (next == -1) return nullptr;
      it = chunkMap.find(next);
    }
  }
  else if (it == chunkMap.end())
    return nullptr;
  return it->second.empty() ? nullptr : &it->second;
}

double DiscreteTracker::DotScoreHelper(double m1, double m2)
{
  return std::abs(m1 * m2 + 1) / std::sqrt((1 + m1 * m1) * (1 + m2 * m2));
}

DiscreteTracker::Slopes DiscreteTracker::SlopesOf(const Cand& c, bool allowFlip)
{
  Slopes s;
  s.lo = c.MinGradient();
  s.hi = c.MaxGradient();
  if (allowFlip) {
    bool ok = false;
    const Cand flipped = c.MaybeFlip(ok);
    if (ok) {
      s.flipped = true;
      s.flippedLo = flipped.MinGradient();
      s.flippedHi = flipped.MaxGradient();
    }
  }
  return s;
}

double DiscreteTracker::DotScore(const Cand& c1, const Cand& c2, bool allowFlip)
{
  if (c1.NSegs() <= 1 || c2.NSegs() <= 1) return -1;
  return DotScore(SlopesOf(c1, allowFlip), SlopesOf(c2, allowFlip));
}

double DiscreteTracker::DotScore(const Slopes& a, const Slopes& b)
{
  // The candidates as they are first, then their flipped forms.
  const double alo[2] = {a.lo, a.flippedLo}, ahi[2] = {a.hi, a.flippedHi};
  const double blo[2] = {b.lo, b.flippedLo}, bhi[2] = {b.hi, b.flippedHi};
  double score = -2;
  for (int i = 0; i < (a.flipped ? 2 : 1); ++i) {
    for (int j = 0; j < (b.flipped ? 2 : 1); ++j) {
      const double m1lo = alo[i], m1hi = ahi[i];
      const double m2lo = blo[j], m2hi = bhi[j];
      ONYX_ASSERT(m1lo <= m1hi);
      ONYX_ASSERT(m2lo <= m2hi);
      if (m1hi > m2lo && m2hi > m1lo) return 1;
      score = std::max({score, DotScoreHelper(m1hi, m2lo), DotScoreHelper(m1lo, m2hi)});
    }
  }
  return score;
}

}  // namespace dt
