// The parent of a muon-removed slice: the index of the full-event slice holding the largest
// fraction of its hits (-5 when none qualified), the purity of that match and the fraction of
// the parent's surviving hits it collects. One per non-noise muon-removed slice (FindParent).
#pragma once

namespace murem {

class MRCCParent {
public:
  MRCCParent() = default;
  ~MRCCParent() = default;

  void SetParentIndex(int i) { fParentIdx = i; }
  void SetParentEff(float e) { fParentEff = e; }
  void SetParentPur(float p) { fParentPur = p; }
  int ParentIndex() const { return fParentIdx; }
  float ParentEff() const { return fParentEff; }
  float ParentPur() const { return fParentPur; }

private:
  int fParentIdx = -1;
  float fParentEff = 0;
  float fParentPur = 0;
};

}  // namespace murem
