// A summary-sized record for the split-tree benchmark: 460 scalars in 20 sub-records, and
// seven collections of records holding a 3-vector, a 4-vector and a vector each: about 600
// branches when split.
#pragma once

#include <vector>

#include "TLorentzVector.h"
#include "TVector3.h"

namespace splitbench {

// 23 scalars of the kinds summary records hold.
#define SPLITBENCH_SCALARS(p)                                                                        \
  float p##f0 = 0, p##f1 = 0, p##f2 = 0, p##f3 = 0, p##f4 = 0, p##f5 = 0, p##f6 = 0, p##f7 = 0;      \
  double p##d0 = 0, p##d1 = 0, p##d2 = 0, p##d3 = 0, p##d4 = 0;                                      \
  int p##i0 = 0, p##i1 = 0, p##i2 = 0, p##i3 = 0;                                                    \
  unsigned int p##u0 = 0, p##u1 = 0;                                                                 \
  short p##s0 = 0;                                                                                   \
  bool p##b0 = false, p##b1 = false;                                                                 \
  long long p##l0 = 0;

struct Sub {
  SPLITBENCH_SCALARS(x)
};

struct Track {
  float len = 0, chi2 = 0, e = 0, dedx0 = 0, dedx1 = 0;
  int nhit = 0, id = 0;
  bool contained = false;
  TVector3 start;
  TLorentzVector p4;
  std::vector<float> hits;
};

struct Record {
  Sub s00, s01, s02, s03, s04, s05, s06, s07, s08, s09, s10, s11, s12, s13, s14, s15, s16, s17, s18, s19;
  std::vector<Track> trk, shw, png, mu, vtx, slc, nu;
  std::vector<float> weights;
  std::vector<int> flags;
};

/// Fills every member of `r` from `seed`, three elements per collection.
void Fill(Record& r, unsigned seed);

}  // namespace splitbench
