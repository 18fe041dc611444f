// zev::SRMRCCParent: virtual destructor and virtual setDefault().
#pragma once


namespace zev {

class SRMRCCParent {
 public:
  virtual ~SRMRCCParent() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    slcidx = -5;
    eff = -5;
    pur = -5;
  }

  int slcidx = 0;  ///< index of the parent slice in the event from which the muon was removed
  float eff = 0;  ///< efficiency of the match between this slice and its parent slice
  float pur = 0;  ///< purity of that match
};

}  // namespace zev
