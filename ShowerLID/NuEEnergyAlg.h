// Energies of the showers of one slice: cell energies with shared hits split between showers,
// deposited and corrected shower energies, the hadronic energy outside the electron shower, the
// electron-neutrino energy and the energy near a shower's start. The shared-hit map is cached
// per event and shower collection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "canvas/Persistency/Provenance/EventID.h"
#include "fhiclcpp/ParameterSet.h"

namespace geo {
class GeometryBase;
}

namespace slid {

class NuEEnergyAlg {
public:
  using ShowerCol = std::vector<const rb::Shower*>;
  /// Calibrated hit at an in-cell position (the calibration service's MakeRecoHit by default).
  using Calibration = std::function<rb::RecoHit(const rb::CellHit&, double)>;

  /// Geometry and calibration from the framework's services.
  explicit NuEEnergyAlg(const fhicl::ParameterSet& pset);
  /// Geometry and calibration given (framework-free callers and tests).
  NuEEnergyAlg(const fhicl::ParameterSet& pset, const geo::GeometryBase& geom, Calibration calibrate);

  void reconfigure(const fhicl::ParameterSet& pset);

  double CellEnergy(const rb::Shower* shower, ShowerCol col, const int& index, const art::EventID& evtId,
                    bool* calibrated = nullptr);
  double ShowerDepEnergy(const rb::Shower* shower, ShowerCol col, const art::EventID& evtId);
  double ECorrMC(double depE) const;
  double ShowerEnergy(const rb::Shower* shower, ShowerCol col, const art::EventID& evtId);
  double HadronicDepEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId);
  double HadronicEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId);
  double NuEEnergy(ShowerCol col, const rb::Cluster* slice, const int& e, const art::EventID& evtId);
  double VertexEnergy(const rb::Shower* shower, ShowerCol col, const rb::Vertex* vertex, const rb::Cluster* slice,
                      const art::EventID& evtId);
  double ShowerSumEnergy(ShowerCol col, const art::EventID& evtId);

  /// ADC counts per GeV at fibre distance d (cm) from the readout.
  static double CellADCToGeV(double d, geo::View_t view);
  /// Data-to-simulation cell factor.
  static double CellEDataMC(double cellE, double w, geo::View_t view);

private:
  double NonStdCellEnergy(const rb::CellHit* hit, const int& detid, const double& readoutD, const double& w,
                          const double& norm, const double& weight) const;
  void GetHitShowerMap(const ShowerCol& col);
  bool MapFilled(const ShowerCol& col);
  void ClearVars(const art::EventID& evtId);
  double ReadoutDistance(const rb::CellHit& hit, double w) const;
  /// rb::Prong::W and the slice's energy-weighted mean x and y, with this object's geometry.
  double InCellW(const rb::Shower& shower, const rb::CellHit& hit) const;
  std::pair<double, double> MeanXY(const rb::Cluster& slice) const;
  /// GeV of a hit at w: calibrated, else (with UseUncalibHits) ADC over the response, else 0.
  double HitGeV(const rb::CellHit& hit, double w, bool* calibrated) const;

  const geo::GeometryBase* fGeom = nullptr;
  Calibration fCalibrate;
  bool fCorDataCell = false, fCorAbsCell = false, fUseStdCellE = false;
  float fPEThreshold = 0;
  bool fUseUncalibHits = false;
  std::map<std::uint32_t, std::map<int, int>> fHitShowerMap;
  ShowerCol fShowerCol;
  bool fMapIsFilled = false;
  art::EventID fEvtId;
};

}  // namespace slid
