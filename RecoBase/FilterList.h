// The elements (slices) a filter rejected, put into the event as one object per module and
// instance; IsFiltered asks whether any filter list in the event names an element.
#pragma once

#include <set>
#include <vector>

#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace rb {

template <class T>
class FilterList {
public:
  FilterList() = default;
  FilterList(FilterList&&) = default;
  FilterList(const FilterList&) = default;
  FilterList& operator=(FilterList&&) = default;
  FilterList& operator=(const FilterList&) = default;

  void Add(art::Ptr<T> x) { fFiltered.push_back(x); }
  /// The element at index idx of the collection behind h.
  void Add(art::Handle<std::vector<T>> h, int idx) { fFiltered.push_back(art::Ptr<T>(h, idx)); }

  art::PtrVector<T> fFiltered;  ///< rejected elements in order of addition (may repeat)
};

/// True when any rb::FilterList<T> of the event, whatever its label, instance or process, holds a
/// pointer equal to x (same product and index). Gathers the lists anew at each call.
template <class T>
bool IsFiltered(const art::Event& evt, art::Ptr<T> x)
{
  std::vector<art::Handle<rb::FilterList<T>>> lists;
  evt.getManyByType(lists);
  std::set<art::Ptr<T>> filtered;
  for (const art::Handle<rb::FilterList<T>>& h : lists) filtered.insert(h->fFiltered.begin(), h->fFiltered.end());
  return filtered.count(x) != 0;
}

/// IsFiltered for the element at index idx of the collection behind h.
template <class T>
bool IsFiltered(const art::Event& evt, art::Handle<std::vector<T>> h, int idx)
{
  return IsFiltered(evt, art::Ptr<T>(h, idx));
}

}  // namespace rb
