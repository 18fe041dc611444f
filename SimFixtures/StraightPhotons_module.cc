// Simulated-event fixture, photon-transport stage: one photon signal per deposit with
// PE = edep x "PEPerGeV" (rounded) at the time the particle enters the cell. The default scale is
// the flat calibrator's, so a fixture hit's calibrated energy equals its deposit.
// "FibreTimingModel" (false) adds the light's travel to the readout as the timing calibration
// models it: d / CalcFiberVelocity(d) - ReadoutDistCorrection(d), d the readout distance at the
// deposit's mean point, so that the calibration's corrections cancel it exactly.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/TCTrack.h"
#include "CalibrationUtil/GetXYZD.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class StraightPhotons : public art::EDProducer {
public:
  explicit StraightPhotons(const fhicl::ParameterSet& p)
    : fDepositLabel(p.get<std::string>("DepositLabel", "geantgen")),
      fPEPerGeV(p.get<double>("PEPerGeV", 2000)),
      fFibreTimingModel(p.get<bool>("FibreTimingModel", false))
  {
    if (!(fPEPerGeV > 0)) throw cet::exception("Configuration") << "StraightPhotons: \"PEPerGeV\" must be positive\n";
    produces<std::vector<sim::PhotonSignal>>();
  }

  void produce(art::Event& evt) override
  {
    auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fDepositLabel);
    auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
    const geo::GeometryBase* geom = fFibreTimingModel ? &*art::ServiceHandle<geo::Geometry>() : nullptr;
    for (const sim::FLSHitList& list : *lists)
      for (const sim::FLSHit& f : list.fHits) {
        const double t = f.GetEntryT() + (geom ? FibreDelay(*geom, f) : 0);
        sim::PhotonSignal s(t, static_cast<int>(std::lround(f.GetEdep() * fPEPerGeV)));
        s.SetPlaneCell(f.GetPlaneID(), f.GetCellID());
        s.SetTrackId(f.GetTrackID());
        signals->push_back(s);
      }
    evt.put(std::move(signals));
  }

private:
  // The model's delay (ns) of light from the deposit's mean point to the cell's readout.
  static double FibreDelay(const geo::GeometryBase& geom, const sim::FLSHit& f)
  {
    const unsigned plane = unsigned(f.GetPlaneID()), cell = unsigned(f.GetCellID());
    const geo::PlaneGeo& p = *geom.Plane(plane);
    const double local[3] = {f.GetXAverage(), f.GetYAverage(), f.GetZAverage()};
    double world[3], xyzd[4];
    p.Cell(int(cell))->LocalToWorld(local, world);
    calib::GetXYZD(geom, {plane, cell}, world[p.View() == geo::kX ? 1 : 0], xyzd);
    const auto det = static_cast<onyxdaq::cnv::DetId>(geom.DetId());
    const caldp::TCTrack model;
    const float d = float(xyzd[3]);
    return model.FiberTravelTime(d, det) - model.ReadoutDistCorrection(d, det);
  }

  std::string fDepositLabel;
  double fPEPerGeV;
  bool fFibreTimingModel;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightPhotons)
