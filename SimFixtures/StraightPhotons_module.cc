// Simulated-event fixture, photon-transport stage: one photon signal per deposit with
// PE = edep x "PEPerGeV" (rounded) at the time the particle enters the cell. The default scale is
// the flat calibrator's, so a fixture hit's calibrated energy equals its deposit.
// "FibreTimingModel" (false) adds the light's travel to the readout as the timing calibration
// models it: d / CalcFiberVelocity(d) - ReadoutDistCorrection(d), d the readout distance at the
// deposit's mean point, so that the calibration's corrections cancel it exactly.
// "Attenuation" ({ LambdaX: cm LambdaY: cm }, absent: off) scales the PE by the attenuation
// curve's shape a(w) = (e^{w/l} + e^{-(1.5L+w)/l}) / (1 + e^{-1.5L/l}) at the curve coordinate w
// (calib::CurveW, the hit calibration's) of the deposit's mean point, l per view, L the cell's
// length, so that an attenuation fit can recover l. "PoissonPE" (false) draws the photo-electron
// count from a Poisson distribution of that mean ("PoissonSeed", 5) instead of rounding it.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/func/AttenCurve.h"
#include "CalibrationDataProducts/TCTrack.h"
#include "CalibrationUtil/GetXYZD.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "TRandom3.h"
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
      fFibreTimingModel(p.get<bool>("FibreTimingModel", false)),
      fPoissonPE(p.get<bool>("PoissonPE", false)),
      fRandom(p.get<unsigned>("PoissonSeed", 5))
  {
    if (!(fPEPerGeV > 0)) throw cet::exception("Configuration") << "StraightPhotons: \"PEPerGeV\" must be positive\n";
    fhicl::ParameterSet atten;
    if (p.get_if_present("Attenuation", atten)) {
      fLambda[0] = atten.get<double>("LambdaX");
      fLambda[1] = atten.get<double>("LambdaY");
      if (!(fLambda[0] > 0) || !(fLambda[1] > 0))
        throw cet::exception("Configuration") << "StraightPhotons: \"Attenuation\" lengths must be positive\n";
    }
    produces<std::vector<sim::PhotonSignal>>();
  }

  void produce(art::Event& evt) override
  {
    auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fDepositLabel);
    auto signals = std::make_unique<std::vector<sim::PhotonSignal>>();
    const bool attenuate = fLambda[0] > 0;
    const geo::GeometryBase* geom =
        fFibreTimingModel || attenuate ? &*art::ServiceHandle<geo::Geometry>() : nullptr;
    for (const sim::FLSHitList& list : *lists)
      for (const sim::FLSHit& f : list.fHits) {
        const double t = f.GetEntryT() + (fFibreTimingModel ? FibreDelay(*geom, f) : 0);
        const double mean = f.GetEdep() * fPEPerGeV * (attenuate ? Attenuation(*geom, f) : 1);
        const int npe = fPoissonPE ? int(fRandom.Poisson(mean)) : static_cast<int>(std::lround(mean));
        sim::PhotonSignal s(t, npe);
        if (fPoissonPE) s.SetPoissonLambda(mean);
        s.SetPlaneCell(f.GetPlaneID(), f.GetCellID());
        s.SetTrackId(f.GetTrackID());
        signals->push_back(s);
      }
    evt.put(std::move(signals));
  }

  /// a(w) of the deposit's mean point (1 at the cell's centre).
  double Attenuation(const geo::GeometryBase& geom, const sim::FLSHit& f) const
  {
    const geo::PlaneGeo& p = *geom.Plane(unsigned(f.GetPlaneID()));
    const geo::CellGeo& cell = *p.Cell(f.GetCellID());
    const double local[3] = {f.GetXAverage(), f.GetYAverage(), f.GetZAverage()};
    double world[3];
    cell.LocalToWorld(local, world);
    const bool xView = p.View() == geo::kX;
    const double w = calib::CurveW(cell, world[xView ? 1 : 0]);
    const double lambda = fLambda[xView ? 0 : 1], L = 2 * cell.HalfL();
    return (std::exp(w / lambda) + std::exp(-(1.5 * L + w) / lambda)) / (1 + std::exp(-1.5 * L / lambda));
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
  bool fPoissonPE;
  double fLambda[2] = {0, 0};  ///< cm, views X and Y; 0: no attenuation
  TRandom3 fRandom;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightPhotons)
