// What the histogram-file test job's analyzer fills, shared with the test that reads it back.
#pragma once

#include <string>
#include <vector>

#include "AnaRecord.h"
#include "Rtypes.h"
#include "TVector3.h"

namespace histfile {

inline constexpr int kEvents = 3;
inline constexpr int kColumns = 28;
inline constexpr int kRowsPerEvent = 60;  // enough rows for several baskets of every branch
inline constexpr int kBufferSize = 1600;
inline constexpr int kMaxHits = 8;

/// "c0:c1:...:c27".
inline std::string NtupleColumns() {
  std::string s;
  for (int c = 0; c < kColumns; ++c) s += (c ? ":c" : "c") + std::to_string(c);
  return s;
}

inline Float_t NtupleValue(double scale, int event, int column) {
  return Float_t(scale * 100 + event * kColumns + column) + 0.25f;
}

/// A packed leaf-list struct: "run/I:eff/F:len/D:ok/O" (no padding before len, none inside).
struct Header {
  Int_t run;
  Float_t eff;
  Double_t len;
  Bool_t ok;
};

/// One entry of the "styles" tree.
struct Row {
  Header hdr{};
  Double_t planeDedx[2] = {0, 0};
  Int_t nhits = 0;
  UShort_t cellIdx[kMaxHits] = {};
  UChar_t partIdx[kMaxHits] = {};
  Bool_t good = false;
  UChar_t offset = 0;
  std::vector<float> vf;
  TVector3 start;
  TVector3 end;
  anatest::SRHeader record;
};

/// Entry `i` of the tree of the analyzer whose values are multiplied by `scale`.
inline void FillRow(Row& r, double scale, int i) {
  r.hdr = Header{i, Float_t(0.5 * i), scale * i + 0.125, i % 3 == 0};
  r.planeDedx[0] = scale + i;
  r.planeDedx[1] = -0.5 * i;
  r.nhits = i % (kMaxHits + 1);
  for (int k = 0; k < r.nhits; ++k) {
    r.cellIdx[k] = UShort_t(60000 + i + k);
    r.partIdx[k] = UChar_t(200 + k);
  }
  r.good = i % 2 == 1;
  r.offset = UChar_t(i * 7);
  r.vf.assign(size_t(i % 4), Float_t(scale * 0.5 * i));
  r.start.SetXYZ(i, scale, -i);
  r.end.SetXYZ(0.5 * i, 0, scale * i);
  r.record.run = unsigned(100 + i);
  r.record.subrun = unsigned(i % 5);
  r.record.evt = unsigned(i);
  r.record.subevt = UShort_t(i);
  r.record.ismc = i % 2 == 0;
  r.record.det = anatest::kNEARDET;
  r.record.dibfirst = Short_t(-i);
  r.record.deltat = -(1LL << 40) - 1 - i;  // low word >= 2^31: see check_analysis_file.mjs on JSROOT
  r.record.nslc = (size_t(1) << 35) + size_t(i);
  r.record.unixtime = Float_t(scale * i);
}

}  // namespace histfile
