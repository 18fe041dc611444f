// The discrete two-view tracker: for every slice, straight one-view tracks found as paths through
// the lattice of each view (seeding, extension, splicing, sparse-end repair, parasite merging),
// one vertex from the two views' tracks, and a one-line-per-view debug file.
#pragma once

#include "DiscreteTracker/Cand.h"
#include "DiscreteTracker/Chain.h"
#include "DiscreteTracker/GoodChannels.h"
#include "DiscreteTracker/View.h"

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDProducer.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TH1F;

namespace dt {

/// One possible splice: `parentIdx` extended by `childIdx`; ordered by gap, then more hit planes.
struct SpliceDesc {
  SpliceDesc(int child, int parent, Chain c, int gap_, int total_)
    : childIdx(child), parentIdx(parent), spliced(std::move(c)), gap(gap_), total(total_)
  {
  }
  bool operator<(const SpliceDesc& o) const { return gap < o.gap || (gap == o.gap && total > o.total); }

  int childIdx, parentIdx;
  Chain spliced;
  int gap, total;
};

/// True when a is shorter than b (total trajectory length).
bool CompareByLength(const rb::Track& a, const rb::Track& b);

class DiscreteTracker : public art::EDProducer {
public:
  explicit DiscreteTracker(const fhicl::ParameterSet& pset);
  /// Closes the debug file when the job ended before endJob, so its lines are kept.
  ~DiscreteTracker() override;

  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  void produce(art::Event& evt) override;
  void endJob() override;

  /// More hits (both views) than 0.15 of the detector's good channels.
  bool HighActivity(const art::Ptr<rb::Cluster>& slice) const;

  // ---- search of one view ----
  std::vector<rb::Track> RecoDiscrete(const art::PtrVector<rb::CellHit>& hits, std::vector<rb::Track>* seeds,
                                      std::vector<rb::Track>* unspliced, std::vector<rb::Track>* chains) const;
  Chain RecoOneTrack(const View& view, const View::ChunkMap& chunkMap, std::vector<rb::Track>* seeds,
                     bool& ok) const;
  Cand BestSeed(const View& view, bool& ok) const;
  void ExtendChain(const View& view, const View::ChunkMap& chunkMap, Chain& chain, Direction dir) const;
  bool TryExtendChainOne(Cand& cand, const Cand& endCand, const View& view, const View::ChunkMap& chunkMap,
                         Direction dir, bool exactHits) const;
  bool TryExtendCand(Cand& cand, const Cand& endCand, const View& view, const View::ChunkMap& chunkMap,
                     Direction dir, bool exactHits) const;
  bool TryExtendCandOne(Cand& cand, const View& view, const View::ChunkMap& chunkMap, Direction dir,
                        const Cand& endCand, bool shw, bool exactHits) const;
  std::vector<Segment> PossibleNextSegs(const View& view, const View::ChunkMap& chunkMap, const Cand& cand,
                                        Direction dir, std::vector<Chunk>& chunks, bool shw, bool exactHits) const;
  /// The chunks of the plane a candidate's next gate in dir would come from; null when there is
  /// none or it has no chunks.
  static const std::vector<Chunk>* NextChunkPlane(const View& view, const View::ChunkMap& chunkMap, const Cand& cand,
                                                  Direction dir, bool exactHits);
  /// The end chunk in dir still lacks one of its gates.
  static bool EndChunkOpen(const Cand& cand, Direction dir);
  static double DotScore(const Cand& c1, const Cand& c2, bool allowFlip);
  static double DotScoreHelper(double m1, double m2);
  /// What DotScore takes of a candidate of more than one gate: its gradient range and, when
  /// flips are allowed and it flips, that of its flipped form.
  struct Slopes {
    double lo = 0, hi = 0;
    bool flipped = false;
    double flippedLo = 0, flippedHi = 0;
  };
  static Slopes SlopesOf(const Cand& c, bool allowFlip);
  static double DotScore(const Slopes& a, const Slopes& b);

  // ---- splicing, repair, parasites, vertex ----
  bool SpliceIsSane(const Chain& a, const Chain& b) const;
  /// The same with the end candidates' slopes from `slopes(chain, last)` (last or first
  /// candidate), which splicing keeps for each chain through a pass.
  bool SpliceIsSane(const Chain& a, const Chain& b,
                    const std::function<const Slopes&(const Chain&, bool)>& slopes) const;
  void SpliceChains(std::vector<Chain>& chains) const;
  std::vector<Chain> CheckAndFixSparseChain(Chain& chain) const;
  void MergeParasiteTracks(std::vector<rb::Track>& tracks) const;
  /// The vertex of a slice with tracks in both views; null when either list is empty.
  std::unique_ptr<rb::Vertex> FindVertex(std::vector<rb::Track> xtracks, std::vector<rb::Track> ytracks) const;

private:
  void closeDebugFile();

  std::string fClusterInput;
  bool fConsiderBadChans = false;
  bool fObeyPreselection = false;
  double fMinDotProduct = 0;
  int fVerticalTrackMinCells = 0;
  bool fOnlyOneTrack = false;
  TH1F* fAngle = nullptr;
  TH1F* fSinglesAngle = nullptr;
  std::FILE* fDebugFile = nullptr;
  mutable GoodChannelCount fGoodChannels;
};

}  // namespace dt
