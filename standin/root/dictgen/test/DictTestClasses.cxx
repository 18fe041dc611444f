#include "DictTestClasses.h"

namespace dictest {

Record& Record::operator=(const Record& o) {
  if (this == &o) return *this;
  Base::operator=(o);
  fE = o.fE;
  fView = o.fView;
  fLabel = o.fLabel;
  fHits = o.fHits;
  fGrid = o.fGrid;
  fMap = o.fMap;
  fSet = o.fSet;
  fPos = o.fPos;
  fN = o.fN;
  delete[] fCounted;
  fCounted = o.fCounted ? new int[fN] : nullptr;
  for (int i = 0; fCounted && i < fN; ++i) fCounted[i] = o.fCounted[i];
  fScratch = o.fScratch;
  for (int i = 0; i < 3; ++i) fArr[i] = o.fArr[i];
  fBig = o.fBig;
  return *this;
}

void Record::Fill(int seed) {
  fId = seed;
  fE = 0.5 * seed;
  fView = seed % 2 ? kY : kX;
  fLabel = std::string(size_t(seed % 300), 'a' + char(seed % 26));
  fHits.assign(size_t(seed % 4), Hit{float(seed), seed, seed % 2 == 0});
  fGrid.assign(size_t(seed % 3), std::vector<float>(size_t(seed % 5), float(seed)));
  fMap = {{seed, 1.5f}, {-seed, 2.5f}};
  fSet = {seed, seed + 1};
  fPos.SetXYZ(seed, -seed, 2.0 * seed);
  fN = static_cast<unsigned short>(seed % 6);
  delete[] fCounted;
  fCounted = new int[fN];
  for (int i = 0; i < fN; ++i) fCounted[i] = seed * 10 + i;
  fScratch = 99;
  for (int i = 0; i < 3; ++i) fArr[i] = short(seed + i);
  fBig = 0xFFFFFFFFFFull * unsigned(seed);
}

bool Record::operator==(const Record& o) const {
  if (fId != o.fId || fE != o.fE || fView != o.fView || fLabel != o.fLabel || fGrid != o.fGrid || fMap != o.fMap ||
      fSet != o.fSet || fPos != o.fPos || fN != o.fN || fBig != o.fBig || fHits.size() != o.fHits.size()) {
    return false;
  }
  for (size_t i = 0; i < fHits.size(); ++i) {
    if (fHits[i].fX != o.fHits[i].fX || fHits[i].fPlane != o.fHits[i].fPlane || fHits[i].fGood != o.fHits[i].fGood) return false;
  }
  for (int i = 0; i < fN; ++i) {
    if (fCounted[i] != o.fCounted[i]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (fArr[i] != o.fArr[i]) return false;
  }
  return true;
}

}  // namespace dictest
