// A small family of flat summary records (test only) with every shape the analysis file's
// record tree must store: a header of mixed integer widths and enums, collections of records
// holding 3- and 4-vectors and inner collections, a vertex block whose records nest two more
// collections, polymorphic records alone and in a collection. Floating fields start as
// signalling NaNs, like the production records.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "TLorentzVector.h"
#include "TVector3.h"

namespace anatest {

enum _det { kUNKNOWN = 0, kNEARDET = 1, kFARDET = 2, kROZI = 3 };
typedef _det Det_t;
enum _view { kX = 0, kY = 1, kXorY = 2 };
typedef _view View_t;

inline constexpr float kFloatStart = std::numeric_limits<float>::signaling_NaN();
inline constexpr double kDoubleStart = std::numeric_limits<double>::signaling_NaN();

struct SRHeader {
  unsigned int run = 0;
  unsigned int subrun = 0;
  unsigned int evt = 0;
  unsigned short subevt = 0;
  bool ismc = false;
  Det_t det = kUNKNOWN;
  short dibfirst = 0;
  long long deltat = 0;
  size_t nslc = 0;
  float unixtime = kFloatStart;
};

struct SRSlice {
  unsigned int nhit = 0;
  float calE = kFloatStart;
  TVector3 meanpos;
};

struct SRHit {
  unsigned short plane = 0;
  View_t view = kX;
  float pe = kFloatStart;
};

struct SRTrack {
  TVector3 start;
  TLorentzVector p4;
  float len = kFloatStart;
  double chi2 = kDoubleStart;
  std::vector<SRHit> hits;
};

struct SRTrackBranch {
  size_t nkalman = 0;
  std::vector<SRTrack> kalman;
};

struct SRProng {
  float calE = kFloatStart;
  View_t view = kXorY;
};

/// Polymorphic, like the production elastic-arms vertex.
class SRElastic {
 public:
  SRElastic() = default;
  SRElastic(const SRElastic&) = default;
  SRElastic& operator=(const SRElastic&) = default;
  virtual ~SRElastic() = default;
  virtual void setDefault();

  TVector3 vtx;
  size_t npng3D = 0;
  std::vector<SRProng> png3D;
  std::vector<SRProng> png2D;
};

struct SRVertexBranch {
  size_t nelastic = 0;
  std::vector<SRElastic> elastic;
};

/// Polymorphic sub-record held by value.
class SRParent {
 public:
  SRParent() = default;
  SRParent(const SRParent&) = default;
  SRParent& operator=(const SRParent&) = default;
  virtual ~SRParent() = default;
  virtual void setDefault();

  int slcidx = 0;
  float eff = 0;
  double pur = kDoubleStart;
};

/// Polymorphic record of a collection.
class SREnergy {
 public:
  SREnergy() = default;
  SREnergy(const SREnergy&) = default;
  SREnergy& operator=(const SREnergy&) = default;
  virtual ~SREnergy() = default;
  virtual void setDefault();

  float E = kFloatStart;
  double err = kDoubleStart;
};

struct SREnergyBranch {
  std::vector<SREnergy> mutrkE;
};

struct StandardRecord {
  SRHeader hdr;
  SRSlice slc;
  SRTrackBranch trk;
  SRVertexBranch vtx;
  SRParent parent;
  SREnergyBranch energy;
};

/// Fills every field of `rec` from `seed` (different seeds give different records; seed 0 keeps
/// some signalling-NaN start values in place so they reach the file).
void FillRecord(StandardRecord& rec, unsigned seed);

/// True when both records hold the same bits in every field (NaNs included).
bool SameBits(const StandardRecord& a, const StandardRecord& b);

}  // namespace anatest
