// Subrun summary: the detector id (an onyxdaq::cnv::DetId value).
#pragma once

namespace sumdata {

class SubRunData {
public:
  SubRunData() = default;
  explicit SubRunData(int detid) : fDetId(detid) {}

  int DetId() const { return fDetId; }

private:
  int fDetId = 3;
};

}  // namespace sumdata
