// What the discrete tracker does with a view's accepted chains: splicing across gaps of planes,
// cutting off sparsely hit ends, absorbing tracks that run alongside a longer one; and the
// slice's vertex from the two views' tracks.
#include "DiscreteTracker/DiscreteTracker.h"

#include "GeometryObjects/Geo.h"
#include "RecoBase/HitList.h"
#include "Utilities/func/Assert.h"
#include "Utilities/func/MathUtil.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

namespace dt {

bool CompareByLength(const rb::Track& a, const rb::Track& b) { return a.TotalLength() < b.TotalLength(); }

bool DiscreteTracker::SpliceIsSane(const Chain& a, const Chain& b) const
{
  Slopes held;
  return SpliceIsSane(a, b, [&held](const Chain& c, bool last) -> const Slopes& {
    return held = SlopesOf(last ? c.LastCand() : c.FirstCand(), true);
  });
}

bool DiscreteTracker::SpliceIsSane(const Chain& a, const Chain& b,
                                   const std::function<const Slopes&(const Chain&, bool)>& slopes) const
{
  // a upstream of b, with a gap of at least one plane number. Both tests must hold; the cheap gap
  // rule goes first (the direction score flips both end candidates).
  const auto sane = [&](const Chain& up, const Chain& down) {
    if (!(2 * (static_cast<long>(down.FirstPlane()) - static_cast<long>(up.LastPlane())) <
          static_cast<long>(down.LastPlane()) - static_cast<long>(up.FirstPlane())))
      return false;
    if (up.LastCand().NSegs() <= 1 || down.FirstCand().NSegs() <= 1) return !(-1 < fMinDotProduct);
    const Slopes upSlopes = slopes(up, true);
    return !(DotScore(upSlopes, slopes(down, false)) < fMinDotProduct);
  };
  if (a.LastPlane() < b.FirstPlane()) return sane(a, b);
  if (b.LastPlane() < a.FirstPlane()) return sane(b, a);
  return false;
}

void DiscreteTracker::SpliceChains(std::vector<Chain>& chains) const
{
  // The grid and chunk map of a chain and its end candidates' slopes (each flip copies the
  // candidate) depend on that chain only: made when first needed and kept from pass to pass
  // until the chain changes.
  struct Lattice {
    View view;
    View::ChunkMap chunkMap;
  };
  std::vector<std::unique_ptr<Lattice>> lattices(chains.size());
  std::vector<std::optional<Slopes>> firstSlopes(chains.size()), lastSlopes(chains.size());
  for (;;) {
    std::multiset<SpliceDesc> splices;  // equal elements keep their order of insertion
    const auto slopes = [&](const Chain& chain, bool last) -> const Slopes& {
      std::optional<Slopes>& s = (last ? lastSlopes : firstSlopes)[static_cast<std::size_t>(&chain - chains.data())];
      if (!s) s = SlopesOf(last ? chain.LastCand() : chain.FirstCand(), true);
      return *s;
    };
    const auto lattice = [&](std::size_t i) -> const Lattice& {
      if (!lattices[i]) {
        auto l = std::make_unique<Lattice>(Lattice{View(chains[i].AllHits(), fConsiderBadChans), {}});
        l->chunkMap = chains[i].AsChunkMap();
        lattices[i] = std::move(l);
      }
      return *lattices[i];
    };
    for (std::size_t p = 0; p < chains.size(); ++p) {
      const Chain& parent = chains[p];
      for (const Direction dir : {kDownstream, kUpstream}) {
        for (std::size_t c = 0; c < chains.size(); ++c) {
          if (c == p) continue;
          const Chain& child = chains[c];
          const int gap = dir == kDownstream ? static_cast<int>(child.FirstPlane()) - static_cast<int>(parent.LastPlane())
                                             : static_cast<int>(parent.FirstPlane()) - static_cast<int>(child.LastPlane());
          if (gap < 0) continue;
          if (!splices.empty() && splices.begin()->gap < gap) continue;
          if (!SpliceIsSane(parent, child, slopes)) continue;

          const Lattice& childLattice = lattice(c);
          Cand joined = parent.ExtremalCand(dir);
          if (!TryExtendChainOne(joined, parent.ExtremalCand(dir), childLattice.view, childLattice.chunkMap, dir, true))
            continue;

          // The child must reach the parent too; only the test counts.
          const Direction back = OtherDir(dir);
          const Lattice& parentLattice = lattice(p);
          Cand reverse = child.ExtremalCand(back);
          if (!TryExtendChainOne(reverse, child.ExtremalCand(back), parentLattice.view, parentLattice.chunkMap, back,
                                 true))
            continue;

          Chain spliced = parent;
          spliced.Add(joined, dir);
          if (joined.ExtremalPlane(dir) != child.ExtremalPlane(dir)) spliced.Add(child, dir);
          splices.insert(SpliceDesc(static_cast<int>(c), static_cast<int>(p), std::move(spliced), gap,
                                    parent.NHitPlanes() + child.NHitPlanes()));
        }
      }
    }
    if (splices.empty()) return;
    SpliceDesc best = std::move(splices.extract(splices.begin()).value());
    const auto parentIdx = static_cast<std::size_t>(best.parentIdx);
    const auto childIdx = static_cast<std::ptrdiff_t>(best.childIdx);
    chains[parentIdx] = std::move(best.spliced);
    lattices[parentIdx].reset();
    firstSlopes[parentIdx].reset();
    lastSlopes[parentIdx].reset();
    chains.erase(chains.begin() + childIdx);
    lattices.erase(lattices.begin() + childIdx);
    firstSlopes.erase(firstSlopes.begin() + childIdx);
    lastSlopes.erase(lastSlopes.begin() + childIdx);
  }
}

std::vector<Chain> DiscreteTracker::CheckAndFixSparseChain(Chain& chain) const
{
  const std::vector<Chunk> chunks = chain.AllChunks();
  ONYX_ASSERT(!chunks.empty());
  std::set<int> planes;
  for (const Chunk& c : chunks) planes.insert(c.Plane());

  std::vector<Chain> pieces;
  for (bool cut = true; cut;) {
    cut = false;
    for (const Direction end : {kUpstream, kDownstream}) {
      if (chain.Empty() || chain.AllHits().empty()) break;
      const View view(chain.AllHits(), fConsiderBadChans);
      const Direction walk = OtherDir(end);
      int walked = 0, missed = 0;
      for (int plane = static_cast<int>(chain.ExtremalPlane(end)); plane != -1;
           plane = view.AdjacentPlane(static_cast<unsigned int>(plane), walk)) {
        ++walked;
        if (!planes.count(plane)) {
          ++missed;
          continue;
        }
        if (missed >= 2 && 2 * missed >= walked - 1) {
          Chain piece = chain;
          if (walk == kDownstream)
            piece.Truncate(static_cast<unsigned int>(plane - 1), kDownstream);
          else
            piece.Truncate(static_cast<unsigned int>(plane + 1), kUpstream);
          pieces.push_back(std::move(piece));
          chain.Truncate(static_cast<unsigned int>(plane), end);
          cut = true;
          break;
        }
      }
    }
  }
  return pieces;
}

void DiscreteTracker::MergeParasiteTracks(std::vector<rb::Track>& tracks) const
{
  for (;;) {
    if (tracks.size() < 2) return;
    std::stable_sort(tracks.begin(), tracks.end(), [](const rb::Track& a, const rb::Track& b) {
      return a.ExtentPlane(geo::kXorY) > b.ExtentPlane(geo::kXorY);
    });
    bool merged = false;
    for (std::size_t h = 0; h + 1 < tracks.size() && !merged; ++h) {
      rb::Track& host = tracks[h];
      const rb::HitMap hostMap(host.AllCells());
      for (std::size_t p = h + 1; p < tracks.size(); ++p) {
        const rb::Track& para = tracks[p];
        bool parasite = true;
        for (unsigned int i = 0; i < para.NCell() && parasite; ++i) {
          const art::Ptr<rb::CellHit> hit = para.Cell(i);
          const unsigned int plane = hit->Plane(), cell = hit->Cell();
          parasite = (cell > 0 && hostMap.CellExists(plane, cell - 1)) || hostMap.CellExists(plane, cell + 1);
        }
        if (!parasite) continue;
        for (unsigned int i = 0; i < para.NCell(); ++i) {
          const art::Ptr<rb::CellHit> hit = para.Cell(i);
          if (!hostMap.CellExists(hit->Plane(), hit->Cell())) host.Add(hit, 1);
        }
        tracks.erase(tracks.begin() + static_cast<long>(p));
        merged = true;
        break;
      }
    }
    if (!merged) return;
  }
}

std::unique_ptr<rb::Vertex> DiscreteTracker::FindVertex(std::vector<rb::Track> xtracks,
                                                        std::vector<rb::Track> ytracks) const
{
  if (xtracks.empty() || ytracks.empty()) return nullptr;
  const auto longestFirst = [](const rb::Track& a, const rb::Track& b) { return CompareByLength(b, a); };
  std::stable_sort(xtracks.begin(), xtracks.end(), longestFirst);
  std::stable_sort(ytracks.begin(), ytracks.end(), longestFirst);

  double vx = 0, vy = 0, vz1 = 0, vz2 = 0;
  for (const geo::View_t view : {geo::kX, geo::kY}) {
    const std::vector<rb::Track>& trks = view == geo::kX ? xtracks : ytracks;
    const auto coord = [view](const TVector3& p) { return view == geo::kX ? p.X() : p.Y(); };
    // An end point and its neighbouring trajectory point.
    const auto end = [](const rb::Track& t, int e, TVector3& pt, TVector3& nb) {
      pt = e == 0 ? t.Start() : t.Stop();
      nb = t.TrajectoryPoint(e == 0 ? 1 : t.NTrajectoryPoints() - 2);
    };
    double best = 1e10, bestV = 0, bestZ = 0;
    for (std::size_t i = 0; i + 1 < trks.size(); ++i) {
      if (trks[i].ExtentPlane(geo::kXorY) <= 2) continue;
      for (int ei = 0; ei < 2; ++ei) {
        TVector3 pi, ni;
        end(trks[i], ei, pi, ni);
        for (std::size_t j = i + 1; j < trks.size(); ++j) {
          if (trks[j].ExtentPlane(geo::kXorY) <= 2) continue;
          for (int ej = 0; ej < 2; ++ej) {
            TVector3 pj, nj;
            end(trks[j], ej, pj, nj);
            double v = 0, z = 0;
            if (!geo::LineIntersection(coord(pi), pi.Z(), coord(ni), ni.Z(), coord(pj), pj.Z(), coord(nj), nj.Z(), v, z))
              continue;
            const double score = util::pythag(coord(pi) - v, pi.Z() - z) / trks[i].TotalLength() +
                                 util::pythag(coord(pj) - v, pj.Z() - z) / trks[j].TotalLength();
            if (score < best) {
              best = score;
              bestV = v;
              bestZ = z;
            }
          }
        }
      }
    }
    if (best > 6) {
      bestV = coord(trks[0].Start());
      bestZ = trks[0].Start().Z();
    }
    (view == geo::kX ? vx : vy) = bestV;
    (view == geo::kX ? vz1 : vz2) = bestZ;
  }
  return std::make_unique<rb::Vertex>(vx, vy, (vz1 + vz2) / 2, xtracks[0].MinTNS());
}

}  // namespace dt
