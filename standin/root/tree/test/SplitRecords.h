// Small records for the split-branch tests: base classes (polymorphic, two levels), member
// objects, TVector3/TLorentzVector, fixed arrays, counted arrays of numbers and of records,
// and a collection of records holding all of these.
#pragma once

#include <string>
#include <vector>

#include "TLorentzVector.h"
#include "TVector3.h"

namespace splittest {

struct Hit {
  float pe = 0;
  short plane = 0;
};

/// A polymorphic base (its vptr is not stored).
class Base {
 public:
  virtual ~Base() = default;
  int id = 0;
  double weight = 0;
};

/// A class with a base: Part derives from it, so Part has two levels of bases.
class Mid : public Base {
 public:
  float energy = 0;
};

/// An element of a split collection with bases, member objects, arrays and counted arrays.
class Part : public Mid {
 public:
  Part() = default;
  Part(const Part& o) { *this = o; }
  Part& operator=(const Part& o);
  ~Part() override;

  TVector3 start;
  TLorentzVector p4;
  Hit best;
  float xy[2] = {0, 0};
  unsigned char nadc = 0;
  short* adc = nullptr;  //[nadc]
  unsigned short nhits = 0;
  Hit* hits = nullptr;  //[nhits]
  std::vector<float> dedx;
  std::string tag;
};

/// The top-level record: a base, a member object with a base, a vector, a counted array, a
/// fixed array and a split collection.
class Event : public Base {
 public:
  Event() = default;
  Event(const Event& o) { *this = o; }
  Event& operator=(const Event& o);
  ~Event() override;

  Mid mid;
  TVector3 vtx;
  unsigned char n = 0;
  int* counted = nullptr;  //[n]
  double arr[3] = {0, 0, 0};
  std::vector<Part> parts;
};

}  // namespace splittest
