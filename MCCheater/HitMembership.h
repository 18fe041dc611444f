// cheat::HitMembership: which hit pointers a reference list holds, as one flag per element key
// for each product the list names (a hit list is one or a few products), so building it and
// asking it cost no allocation per hit.
#pragma once

#include <utility>
#include <vector>

#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace cheat {

class HitMembership {
public:
  explicit HitMembership(const art::PtrVector<rb::CellHit>& refs)
  {
    // Sized once per product from its largest key, then filled.
    for (const art::Ptr<rb::CellHit>& p : refs) {
      std::vector<unsigned char>& flags = Flags(p.id());
      if (flags.size() <= p.key()) flags.resize(p.key() + 1, 0);
    }
    for (const art::Ptr<rb::CellHit>& p : refs) Flags(p.id())[p.key()] = 1;
  }
  bool Contains(const art::Ptr<rb::CellHit>& p) const
  {
    for (const auto& [id, flags] : fProducts)
      if (id == p.id()) return p.key() < flags.size() && flags[p.key()] != 0;
    return false;
  }

private:
  std::vector<unsigned char>& Flags(art::ProductID id)
  {
    if (!fProducts.empty() && fProducts.back().first == id) return fProducts.back().second;
    for (auto& [pid, flags] : fProducts)
      if (pid == id) return flags;
    return fProducts.emplace_back(id, std::vector<unsigned char>()).second;
  }
  std::vector<std::pair<art::ProductID, std::vector<unsigned char>>> fProducts;
};

}  // namespace cheat
