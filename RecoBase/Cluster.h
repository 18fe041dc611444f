// The base reconstruction object and the slice type: references to cell hits split by view, an
// optional weight per hit, an identifier and a noise flag, with the summaries every reconstruction
// step asks of a group of hits. Hits are numbered X-view list first, then Y-view list (the global
// index). Weights of 1 are not stored: both weight lists stay empty until another weight arrives.
// The cluster holds references only: the hit product must outlive every use of the cluster.
#pragma once

#include <iosfwd>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "RecoBase/WeightedHit.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace rb {

enum AveragingScheme {
  kByClusterWeightOnly = 0,  ///< the hit's cluster weight
  kByEnergy = 1              ///< the cluster weight times the hit's PE
};

class Cluster {
public:
  /// View kXorY, no hits, ID 0.
  Cluster();
  /// View kXorY; every hit through Add(hit, 1).
  explicit Cluster(const art::PtrVector<rb::CellHit>& cells, int id = 0);
  /// An empty cluster of that view.
  explicit Cluster(geo::View_t view, int id = 0);
  /// A one-view cluster (view kX or kY) of the given hits; any other view stops the job.
  Cluster(geo::View_t view, const art::PtrVector<rb::CellHit>& cells, int id = 0);
  Cluster(geo::View_t view, const std::vector<art::Ptr<rb::CellHit>>& cells, int id = 0);
  Cluster(const Cluster&) = default;
  Cluster& operator=(const Cluster&) = default;
  Cluster(Cluster&&) = default;
  Cluster& operator=(Cluster&&) = default;

  // ---- virtual operations, in slot order ----
  virtual ~Cluster();
  /// Adds a hit to the list of its own view; requires weight in [0, 1] and a view the cluster accepts.
  virtual void Add(const art::Ptr<rb::CellHit>& cell, double weight = 1);
  /// Adds every hit (through the virtual single-hit Add) with its weight, or 1 when `weights` is empty.
  virtual void Add(const art::PtrVector<rb::CellHit>& cells, const std::vector<double>& weights = {});
  /// Position along the hit's cell (cm), used to calibrate it: the energy-weighted mean of the other
  /// view's coordinate; 0 when the other view has no hits.
  virtual double W(const rb::CellHit* hit) const;
  virtual geo::View_t View() const { return fView; }
  /// Empties both hit lists and both weight lists; view, ID and noise flag stay.
  virtual void Clear();

  // ---- simple accessors ----
  int ID() const { return fID; }
  void SetID(int id) { fID = id; }
  bool IsNoise() const { return fNoiseCluster; }
  void SetNoise(bool noise) { fNoiseCluster = noise; }
  bool Is3D() const { return fView == geo::kXorY; }
  bool Is2D() const { return !Is3D(); }
  unsigned int NXCell() const { return static_cast<unsigned int>(fXCell.size()); }
  unsigned int NYCell() const { return static_cast<unsigned int>(fYCell.size()); }
  unsigned int NCell() const { return NXCell() + NYCell(); }
  /// kX: NXCell(), kY: NYCell(), kXorY: NCell(); another value stops the job.
  unsigned int NCell(geo::View_t view) const;
  const art::PtrVector<rb::CellHit>& XCells() const { return fXCell; }
  const art::PtrVector<rb::CellHit>& YCells() const { return fYCell; }
  /// The X-view hits followed by the Y-view hits.
  art::PtrVector<rb::CellHit> AllCells() const;
  /// All hits in global order with their weights.
  std::vector<rb::WeightedHit> WeightedHits() const;

  // ---- indexed access ----
  art::Ptr<rb::CellHit> XCell(unsigned int xIdx) const;
  art::Ptr<rb::CellHit> YCell(unsigned int yIdx) const;
  art::Ptr<rb::CellHit> Cell(unsigned int globalIdx) const;
  /// kX: XCell, kY: YCell, kXorY: Cell(viewIdx) as a global index; another value stops the job.
  art::Ptr<rb::CellHit> Cell(geo::View_t view, unsigned int viewIdx) const;

  // ---- weights ----
  double Weight(unsigned int globalIdx) const;
  double Weight(geo::View_t view, unsigned int viewIdx) const;
  void SetWeight(unsigned int globalIdx, double weight);
  void SetWeight(geo::View_t view, unsigned int viewIdx, double weight);
  /// Sum of all weights (NCell() when none are stored).
  double TotalWeight() const;

  // ---- removing hits ----
  /// Erases the first entry equal to `hit` from the list of the hit's own view (kX or kY only).
  void RemoveHit(art::Ptr<rb::CellHit> hit);
  /// Erases the hit at `globalIdx` and its weight; requires globalIdx < NCell().
  void RemoveHit(unsigned int globalIdx);
  /// A cluster of this view, ID and noise flag with the hits (and weights) not in `excl`.
  rb::Cluster Exclude(const rb::Cluster* excl) const;

  // ---- calibration and energy ----
  /// The calibrator's deposit of the hit at W(hit).
  rb::RecoHit RecoHit(const art::Ptr<rb::CellHit>& chit) const;
  rb::RecoHit RecoHit(geo::View_t view, unsigned int viewIdx) const;
  rb::RecoHit RecoHit(unsigned int globalIdx) const;
  /// Weighted sums of ADC() and PE().
  double TotalADC() const;
  double TotalPE() const;
  /// Weighted sum of the calibrated hits' GeV (uncalibrated hits add nothing).
  double TotalGeV() const;
  /// GetGeVToCalorimetricScale() × TotalGeV().
  double CalorimetricEnergy() const;

  // ---- positions (cell centres) ----
  /// Extremes (ignoring weights) and weighted means of the cell centres; x from X-view planes, y
  /// from Y-view planes, z from all. A coordinate without hits keeps +max, -max and 0. Requires NCell() > 0.
  void MinMaxMeanXYZ(TVector3& lo, TVector3& hi, TVector3& mean, rb::AveragingScheme scheme = kByEnergy) const;
  TVector3 MinXYZ() const;
  TVector3 MaxXYZ() const;
  TVector3 MeanXYZ(rb::AveragingScheme scheme = kByEnergy) const;
  double MinX() const { return MinXYZ().X(); }
  double MinY() const { return MinXYZ().Y(); }
  double MinZ() const { return MinXYZ().Z(); }
  double MaxX() const { return MaxXYZ().X(); }
  double MaxY() const { return MaxXYZ().Y(); }
  double MaxZ() const { return MaxXYZ().Z(); }
  double MeanX(rb::AveragingScheme scheme = kByEnergy) const { return MeanXYZ(scheme).X(); }
  double MeanY(rb::AveragingScheme scheme = kByEnergy) const { return MeanXYZ(scheme).Y(); }
  double MeanZ(rb::AveragingScheme scheme = kByEnergy) const { return MeanXYZ(scheme).Z(); }
  /// x for kX, y for kY; another view stops the job.
  double MinV(geo::View_t view) const;
  double MaxV(geo::View_t view) const;
  double MeanV(geo::View_t view, rb::AveragingScheme scheme = kByEnergy) const;
  /// MaxV(view) − MinV(view) for kX or kY; another view stops the job.
  double ExtentV(geo::View_t view) const;
  TVector3 ExtentXYZ() const { return MaxXYZ() - MinXYZ(); }
  double ExtentX() const { return ExtentXYZ().X(); }
  double ExtentY() const { return ExtentXYZ().Y(); }
  double ExtentZ() const { return ExtentXYZ().Z(); }

  // ---- times (ns) ----
  double MinTNS() const;
  double MaxTNS() const;
  /// Weighted mean time (no guard against a zero weight sum).
  double MeanTNS(rb::AveragingScheme scheme = kByEnergy) const;
  double ExtentTNS() const { return MaxTNS() - MinTNS(); }

  // ---- planes and cells (kXorY: all hits); each requires NCell(view) > 0 ----
  unsigned int MinPlane(geo::View_t view = geo::kXorY) const;
  unsigned int MaxPlane(geo::View_t view = geo::kXorY) const;
  unsigned int MinCell(geo::View_t view) const;
  unsigned int MaxCell(geo::View_t view) const;
  unsigned int ExtentPlane(geo::View_t view = geo::kXorY) const { return MaxPlane(view) - MinPlane(view) + 1; }
  unsigned int ExtentCell(geo::View_t view) const { return MaxCell(view) - MinCell(view) + 1; }
  /// Planes in the longest chain of consecutive planes (step 1 for kXorY, 2 for one view); 0
  /// when no two are consecutive.
  int MostContiguousPlanes(geo::View_t view) const;
  /// Planes missing in the largest gap between successive planes.
  int MostMissingPlanes(geo::View_t view) const;

  /// MeanZ(kByEnergy) of this cluster is smaller than the other's.
  bool operator<(const rb::Cluster& other) const;

protected:
  /// Makes both weight lists as long as their hit lists (new entries 1.0).
  void EnsureWeightAlloc();

  geo::View_t fView;
  art::PtrVector<rb::CellHit> fXCell;
  art::PtrVector<rb::CellHit> fYCell;
  std::vector<double> fXWeights;
  std::vector<double> fYWeights;
  int fID;
  bool fNoiseCluster;

private:
  /// TotalGeV of an exact rb::Cluster with the cluster mean computed once.
  double TotalGeVFastClusterOnly() const;
  /// Distinct plane numbers of the hits of `view`, ascending.
  std::vector<unsigned int> DistinctPlanes(geo::View_t view) const;
};

/// Fixed notation, precision 2 (left set on the stream): "View = " " ID = " " #Cells = " " Is3D = "
/// " TotalADC = ", no line end.
std::ostream& operator<<(std::ostream& o, const rb::Cluster& c);

}  // namespace rb
