// The per-slice work of the cosmic rejection, shared by the producer (CosRej) and the training
// tree writer (CosRejTrainingTree) so that the classifier inputs of training and use are
// computed by the same code. The 23 classifier inputs belong to the object and persist across
// slices (inputs 2 and 5 change only on slices with exactly one cosmic track; they start at 0).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CosRej/CosRejFxs.h"
#include "CosRej/CosRejObj.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Principal/Event.h"

namespace TMVA {
class Reader;
}

namespace cosrej {

class CosRejAlg {
public:
  /// What became of a slice.
  enum Outcome { kRecord, kNoRecord, kStopEvent };

  static constexpr int kNInputs = 23;
  /// Reader input names in binding order: 13 variables, then 10 spectators.
  static const char* const kInputNames[kNInputs];

  CosRejAlg(const std::string& pidLabel, bool useLongestTrack);
  ~CosRejAlg();

  /// Releases the previous run's readers; on the far detector books "CC_BDTA.weights.xml" and
  /// "UC_BDTA.weights.xml" under `dir` (expanded, ending with "/"). A file that cannot be booked
  /// throws cet::exception "CosRej" naming it.
  void BeginRun(const std::string& dir);

  /// Fills `rec` for one non-noise slice from its cosmic tracks and its reconstructed tracks
  /// (fmKal.at(sliceIdx), when fmKal is valid). `chosen` gets the chosen track's index (-1: none).
  Outcome ProcessSlice(const art::Event& evt, const rb::Cluster& slice,
                       const std::vector<art::Ptr<rb::Track>>& cosmicTracks, const art::FindManyP<rb::Track>& fmKal,
                       std::size_t sliceIdx, CosRejObj& rec, int& chosen);

  const float* Inputs() const { return fInputs; }

private:
  std::string fPIDLabel;
  bool fUseLongestTrack;
  CosRejFxs fCosRejFxs;
  std::unique_ptr<TMVA::Reader> fReader, fReaderuc;
  float fInputs[kNInputs] = {};
};

}  // namespace cosrej
