// Hits for the slicer tests: each stays at a fixed address for the life of the store, and the
// store hands out pointers into one product id, as an event's hit collection would.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace slicertest {

struct HitData {
  unsigned short plane;
  unsigned short cell;
  geo::View_t view;
  float tns;
  float pe = 50;
};

/// The view of a plane in the test geometries: even planes kY, odd planes kX.
inline geo::View_t ViewOfPlane(unsigned int plane) { return plane % 2 == 0 ? geo::kY : geo::kX; }

inline rb::CellHit MakeHit(const HitData& s, int tdc = 0, int16_t adc = 100)
{
  rb::CellHit h(rawdata::RawDigit(0, 0, {adc}, tdc), 0);
  h.SetPlane(s.plane);
  h.SetCell(s.cell);
  h.SetView(s.view);
  h.SetPE(s.pe);
  h.SetTNS(s.tns, true);
  return h;
}

class HitStore {
public:
  explicit HitStore(unsigned int product = 7) : fProduct(product) {}
  art::Ptr<rb::CellHit> Add(const HitData& s)
  {
    fHits.push_back(MakeHit(s, static_cast<int>(fHits.size())));
    return art::Ptr<rb::CellHit>(art::ProductID(fProduct), &fHits.back(), fHits.size() - 1);
  }
  std::vector<art::Ptr<rb::CellHit>> AddAll(const std::vector<HitData>& hitData)
  {
    std::vector<art::Ptr<rb::CellHit>> out;
    for (const auto& s : hitData) out.push_back(Add(s));
    return out;
  }

private:
  unsigned int fProduct;
  std::deque<rb::CellHit> fHits;
};

}  // namespace slicertest
