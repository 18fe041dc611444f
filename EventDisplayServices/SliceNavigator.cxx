/*
 * Keeps the list of non-noise slices of the latest event, the current position in it and the
 * identities of that slice's hits, and uses them to choose which products to show. Calls that take
 * an event go through Refresh first, which rebuilds this state when the event or the slice product
 * changes. Moving to another slice refills the hit set and requests a reload. Product selection
 * then depends on the type: hits match by identity, channels by plane and cell, and other products
 * by their associations to the current slice.
 */
#include "EventDisplayServices/SliceNavigator.h"

#include <algorithm>
#include <limits>

#include "EventDisplayServices/OptionKeys.h"
#include "Geometry/Geometry.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/NavState.h"

namespace evd {

SliceNavigator::SliceNavigator(const fhicl::ParameterSet& pset, art::ActivityRegistry&) { reconfigure(pset); }
SliceNavigator::SliceNavigator(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void SliceNavigator::reconfigure(const fhicl::ParameterSet& p)
{
  const char* s = "SliceNavigator";
  fSliceLabel = optionkeys::Get(p, s, "SliceLabel", std::string("slicer"));
  fFullEventMode = optionkeys::Get(p, s, "FullEventMode", true);
  fDimHits = optionkeys::Get(p, s, "DimHits", false);
  fDimOthers = optionkeys::Get(p, s, "DimOthers", false);
}

void SliceNavigator::SetFullEventMode(bool full)
{
  fFullEventMode = full;
  evdb::NavState::Set(evdb::kRELOAD_EVENT);
}

void SliceNavigator::SetCurrentSlice(int i)
{
  // The empty case is handled apart because std::clamp needs its lower bound not above its upper
  // one, and MaxSlice() is -1 here. With three slices, 5 becomes 2 and -2 becomes 0.
  fCurrentSlice = fSlices.empty() ? -1 : std::clamp(i, 0, MaxSlice());
  fCurrentHits.clear();
  if (const rb::Cluster* slice = Current())
    for (unsigned int c = 0; c < slice->NCell(); ++c) {
      const art::Ptr<rb::CellHit> hit = slice->Cell(c);
      // Product id and key together identify a hit across collections; the key alone would confuse
      // hit 7 of one product with hit 7 of another.
      fCurrentHits.emplace(hit.id(), hit.key());
    }
  // Requested even when clamping leaves the position unchanged, as with Next() on the last slice.
  evdb::NavState::Set(evdb::kRELOAD_EVENT);
}

const rb::Cluster* SliceNavigator::Current() const
{
  // Null means no current slice; callers test for it instead of checking the index themselves.
  return fCurrentSlice >= 0 && fCurrentSlice < static_cast<int>(fSlices.size()) ? fSlices[fCurrentSlice] : nullptr;
}

// Brings the cached slices in line with evt. The cached pointers refer into the event's own
// product, so they are usable only while that product lives.
void SliceNavigator::Refresh(const art::Event& evt)
{
  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSliceLabel, slices);
  // Null stands for an absent product, so an event without slices can be cached too.
  const void* product = slices.isValid() ? static_cast<const void*>(slices.product()) : nullptr;
  // Once per event: the same event and the same product (a reloaded event has a new one).
  if (evt.id() == fEventID && product == fSliceProduct && (product || fSlices.empty())) return;
  fEventID = evt.id();
  fSliceProduct = product;
  fSlices.clear();
  fSlicePtrs.clear();
  if (slices.isValid())
    for (size_t i = 0; i < slices->size(); ++i)
      if (!(*slices)[i].IsNoise()) {
        // Both lists are filled in step, so one position serves both. Noise slices are skipped, so
        // position and product key can differ: if entry 0 is noise, position 0 has key 1.
        fSlices.push_back(&(*slices)[i]);
        fSlicePtrs.emplace_back(slices, i);
      }
  // A new event starts at its first slice, without asking for a redraw.
  fCurrentSlice = fSlices.empty() ? -1 : 0;
  // Fills the set directly because SetCurrentSlice would also request a reload.
  fCurrentHits.clear();
  if (const rb::Cluster* slice = Current())
    for (unsigned int c = 0; c < slice->NCell(); ++c) {
      const art::Ptr<rb::CellHit> hit = slice->Cell(c);
      fCurrentHits.emplace(hit.id(), hit.key());
    }
}

std::vector<const rb::Cluster*> SliceNavigator::SlicesToNavigate(const art::Event& evt)
{
  Refresh(evt);
  return fSlices;
}

bool SliceNavigator::InCurrentSlice(const art::Ptr<rb::CellHit>& hit) const
{
  return fCurrentHits.count({hit.id(), hit.key()}) != 0;
}

void SliceNavigator::GetBounds(const art::Event& evt, double& xmin, double& xmax, double& ymin, double& ymax,
                               double& zmin, double& zmax)
{
  Refresh(evt);
  constexpr double big = std::numeric_limits<double>::max();
  // Starts with each minimum above its maximum, so an axis that no hit touches can be recognised
  // afterwards. A single cell at x = 10 gives xmin = xmax = 10 and counts as filled.
  xmin = ymin = zmin = big;
  xmax = ymax = zmax = -big;
  art::ServiceHandle<geo::Geometry> geom;
  auto widen = [&](const rb::Cluster& slice) {
    for (unsigned int c = 0; c < slice.NCell(); ++c) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(c);
      double pos[3];
      geo::View_t view;
      geom->CellInfo(hit->Plane(), hit->Cell(), &view, pos);
      // An X-view cell widens only x and a cell of the other view only y; both widen z.
      if (view == geo::kX) xmin = std::min(xmin, pos[0]), xmax = std::max(xmax, pos[0]);
      else ymin = std::min(ymin, pos[1]), ymax = std::max(ymax, pos[1]);
      zmin = std::min(zmin, pos[2]), zmax = std::max(zmax, pos[2]);
    }
  };
  if (fFullEventMode) {
    for (const rb::Cluster* s : fSlices) widen(*s);
  }
  else if (const rb::Cluster* s = Current()) {
    widen(*s);
  }
  // A view without hits (or no slice at all) spans the detector.
  if (xmin > xmax) xmin = -geom->DetHalfWidth(), xmax = geom->DetHalfWidth();
  // Each axis falls back by itself: a slice with hits only in the X view keeps its x and z extents
  // while y spans the detector height.
  if (ymin > ymax) ymin = -geom->DetHalfHeight(), ymax = geom->DetHalfHeight();
  if (zmin > zmax) zmin = 0, zmax = geom->DetLength();
}

// Returns one flag per object in the handle. The associations are looked up under the given label,
// which GetProducts passes as the products' own label.
template <class T>
std::vector<bool> SliceNavigator::AssociatedWithCurrent(const art::Event& evt, const art::Handle<std::vector<T>>& handle,
                                                        const std::string& label, bool& valid) const
{
  std::vector<bool> out(handle->size(), false);
  art::FindManyP<rb::Cluster> slices(handle, evt, label);
  valid = slices.isValid();
  // With no current slice valid can still be true, so the caller shows nothing rather than
  // everything. The test also guards the index below.
  if (!valid || fCurrentSlice < 0) return out;
  const art::Ptr<rb::Cluster>& current = fSlicePtrs[fCurrentSlice];
  for (size_t i = 0; i < handle->size(); ++i)
    for (const art::Ptr<rb::Cluster>& s : slices.at(i))
      if (s == current) out[i] = true;
  return out;
}

template <class T>
int SliceNavigator::GetProducts(const art::Event& evt, const std::string& label, const std::string& instance,
                                std::vector<const T*>& out)
{
  // Cleared before anything can return, so results of an earlier call never remain. Pointers put
  // in out refer into the event's product.
  out.clear();
  Refresh(evt);
  art::Handle<std::vector<T>> handle;
  if (!evt.getByLabel(label, instance, handle) || !handle.isValid()) return 0;
  const std::vector<T>& products = *handle;
  auto all = [&] {
    for (const T& p : products) out.push_back(&p);
  };
  if (fFullEventMode) {
    all();
  }
  else if constexpr (std::is_same_v<T, rb::CellHit>) {
    // Position i in the product is the hit's key, so the pair matches what the hit set stores.
    for (size_t i = 0; i < products.size(); ++i)
      if (fCurrentHits.count({handle.id(), i})) out.push_back(&products[i]);
  }
  else if constexpr (std::is_same_v<T, geo::OfflineChan>) {
    // Channels are compared by value, since they hold no link to a hit; each is built from the
    // plane and cell of a hit in the slice.
    std::set<geo::OfflineChan> channels;
    if (const rb::Cluster* s = Current())
      for (unsigned int c = 0; c < s->NCell(); ++c) channels.emplace(s->Cell(c)->Plane(), s->Cell(c)->Cell());
    for (const T& p : products)
      if (channels.count(p)) out.push_back(&p);
  }
  else {
    if constexpr (std::is_same_v<T, rb::Cluster>) {
      // The slices themselves: the current one.
      if (label == fSliceLabel) {
        // The id test rejects a product with the same label but another instance, whose entries
        // would otherwise be picked by a foreign key. The key, not the position among offered
        // slices, indexes the product.
        if (fCurrentSlice >= 0 && handle.id() == fSlicePtrs[fCurrentSlice].id())
          out.push_back(&products[fSlicePtrs[fCurrentSlice].key()]);
        return static_cast<int>(out.size());
      }
    }
    bool valid = false;
    const std::vector<bool> keep = AssociatedWithCurrent(evt, handle, label, valid);
    if (!valid) all();  // nothing ties this label to slices
    else
      for (size_t i = 0; i < products.size(); ++i)
        if (keep[i]) out.push_back(&products[i]);
  }
  return static_cast<int>(out.size());
}

// Starts with the ordinary track selection and appends further tracks, so out need not be in
// product order. The Michel label comes before the instance; both are strings, so swapping them
// still compiles.
int SliceNavigator::GetProducts(const art::Event& evt, const std::string& label, const std::string& michelLabel,
                                const std::string& instance, std::vector<const rb::Track*>& out)
{
  GetProducts<rb::Track>(evt, label, instance, out);
  // Full-event mode already has all tracks, an empty Michel label turns the extra search off, and
  // a negative position must not reach fSlicePtrs.
  if (fFullEventMode || michelLabel.empty() || fCurrentSlice < 0) return static_cast<int>(out.size());
  art::Handle<std::vector<rb::Track>> tracks;
  if (!evt.getByLabel(label, instance, tracks) || !tracks.isValid()) return static_cast<int>(out.size());
  // Michel clusters of each track, and the slices of each Michel cluster product.
  art::FindManyP<rb::Cluster> michels(tracks, evt, michelLabel);
  if (!michels.isValid()) return static_cast<int>(out.size());
  std::vector<art::Handle<std::vector<rb::Cluster>>> clusterProducts;
  evt.getManyByType(clusterProducts);
  const art::Ptr<rb::Cluster>& current = fSlicePtrs[fCurrentSlice];
  for (size_t t = 0; t < tracks->size(); ++t) {
    const rb::Track* track = &(*tracks)[t];
    // Keeps a track already selected from being listed twice.
    if (std::find(out.begin(), out.end(), track) != out.end()) continue;
    bool inSlice = false;
    for (const art::Ptr<rb::Cluster>& m : michels.at(t)) {
      for (const auto& h : clusterProducts) {
        // m.key() is an index into m's own product, so the slice lookup must be built on the
        // handle with the same id.
        if (!h.isValid() || h.id() != m.id()) continue;
        art::FindManyP<rb::Cluster> slices(h, evt, michelLabel);
        if (!slices.isValid()) continue;
        for (const art::Ptr<rb::Cluster>& s : slices.at(m.key()))
          if (s == current) inSlice = true;
      }
    }
    if (inSlice) out.push_back(track);
  }
  return static_cast<int>(out.size());
}

// The template bodies live in this source file, so other files can link only to the types
// instantiated here. A new product type needs its own line.
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::CellHit*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::Cluster*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const geo::OfflineChan*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::HoughResult*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::Vertex*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::Prong*>&);
template int SliceNavigator::GetProducts(const art::Event&, const std::string&, const std::string&,
                                         std::vector<const rb::Track*>&);

}  // namespace evd
