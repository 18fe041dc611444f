#include "SplitRecords.h"

#include <algorithm>

namespace splittest {

namespace {
template <class T>
T* CopyOf(const T* p, size_t n) {
  if (!p || n == 0) return nullptr;
  T* q = new T[n];
  std::copy(p, p + n, q);
  return q;
}
}  // namespace

Part& Part::operator=(const Part& o) {
  if (this == &o) return *this;
  Mid::operator=(o);
  start = o.start;
  p4 = o.p4;
  best = o.best;
  std::copy(o.xy, o.xy + 2, xy);
  nadc = o.nadc;
  delete[] adc;
  adc = CopyOf(o.adc, nadc);
  nhits = o.nhits;
  delete[] hits;
  hits = CopyOf(o.hits, nhits);
  dedx = o.dedx;
  tag = o.tag;
  return *this;
}

Part::~Part() {
  delete[] adc;
  delete[] hits;
}

Event& Event::operator=(const Event& o) {
  if (this == &o) return *this;
  Base::operator=(o);
  mid = o.mid;
  vtx = o.vtx;
  n = o.n;
  delete[] counted;
  counted = CopyOf(o.counted, n);
  std::copy(o.arr, o.arr + 3, arr);
  parts = o.parts;
  return *this;
}

Event::~Event() { delete[] counted; }

}  // namespace splittest
