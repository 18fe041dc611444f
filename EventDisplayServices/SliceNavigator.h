// evd::SliceNavigator: which slices the display offers and which one it shows. The offered
// slices are the non-noise slices under "SliceLabel"; in full-event mode everything is shown,
// otherwise the current slice and what belongs to it (GetProducts). Every change of slice or
// mode asks the display to redraw (evdb::NavState kRELOAD_EVENT).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}
namespace rb {
class CellHit;
class Track;
}  // namespace rb

namespace evd {

class SliceNavigator {
public:
  SliceNavigator(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit SliceNavigator(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  bool FullEventMode() const { return fFullEventMode; }
  void SetFullEventMode(bool full);
  /// The current slice's position among the offered slices (as shown), -1 when none.
  int CurrentSlice() const { return fCurrentSlice; }
  int CurrentSliceIndex() const { return fCurrentSlice; }
  /// The last position of the offered slices of the event seen last (-1 with none).
  int MaxSlice() const { return static_cast<int>(fSlices.size()) - 1; }
  /// Moves to slice i, clamped to the offered slices.
  void SetCurrentSlice(int i);
  void Previous() { SetCurrentSlice(fCurrentSlice - 1); }
  void Next() { SetCurrentSlice(fCurrentSlice + 1); }

  /// The non-noise slices under "SliceLabel", worked out once per event.
  std::vector<const rb::Cluster*> SlicesToNavigate(const art::Event& evt);
  bool DimHits() const { return fDimHits; }
  bool DimOthers() const { return fDimOthers; }

  /// Cell-centre extents (cm) of the current slice; in full-event mode of all offered
  /// slices; with no slice hits, the detector box.
  void GetBounds(const art::Event& evt, double& xmin, double& xmax, double& ymin, double& ymax, double& zmin,
                 double& zmax);

  /// The products of (label, instance) that the navigator shows; returns their number.
  template <class T>
  int GetProducts(const art::Event& evt, const std::string& label, const std::string& instance,
                  std::vector<const T*>& out);
  /// Tracks: as above, plus in slice mode the tracks whose Michel cluster under `michelLabel`
  /// belongs to the current slice.
  int GetProducts(const art::Event& evt, const std::string& label, const std::string& michelLabel,
                  const std::string& instance, std::vector<const rb::Track*>& out);

  bool fDimHits;
  bool fDimOthers;

private:
  void Refresh(const art::Event& evt);
  const rb::Cluster* Current() const;
  bool InCurrentSlice(const art::Ptr<rb::CellHit>& hit) const;
  // Whether object `key` of `handle` is associated with the current slice; `valid` false when
  // the label holds no association to slices.
  template <class T>
  std::vector<bool> AssociatedWithCurrent(const art::Event& evt, const art::Handle<std::vector<T>>& handle,
                                          const std::string& label, bool& valid) const;

  std::string fSliceLabel;
  bool fFullEventMode;
  int fCurrentSlice = -1;
  art::EventID fEventID;
  const void* fSliceProduct = nullptr;
  std::vector<const rb::Cluster*> fSlices;
  std::vector<art::Ptr<rb::Cluster>> fSlicePtrs;
  std::set<std::pair<art::ProductID, std::size_t>> fCurrentHits;  // (product, key) of its hits
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::SliceNavigator, LEGACY)
