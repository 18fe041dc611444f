#include "Calibrator/Calibrator.h"

#include <string>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace calib {

namespace {
double PositiveKey(const fhicl::ParameterSet& pset, const std::string& key, double def)
{
  const double v = pset.get<double>(key, def);
  if (!(v > 0))
    throw cet::exception("Configuration") << "Calibrator: key \"" << key << "\" must be > 0, it is " << v;
  return v;
}
}  // namespace

Calibrator::Calibrator(const fhicl::ParameterSet& pset)
  : fPECorrPerPE(PositiveKey(pset, "PECorrPerPE", 1.0)), fPEPerMIP(PositiveKey(pset, "PEPerMIP", 40.0)),
    fGeVPerPECorr(PositiveKey(pset, "GeVPerPECorr", 0.0005)),
    fGeVToCalorimetricScale(PositiveKey(pset, "GeVToCalorimetricScale", 1.0))
{
}

Calibrator::Calibrator(const fhicl::ParameterSet& pset, art::ActivityRegistry&) : Calibrator(pset) {}

rb::RecoHit Calibrator::MakeRecoHit(const rb::CellHit& hit, double w) const
{
  rb::RecoHit reco;
  if (!(hit.PE() > 0)) return reco;

  art::ServiceHandle<geo::Geometry> geom;
  const geo::PlaneGeo* plane = geom->Plane(hit.Plane());
  const geo::CellGeo* cell = plane->Cell(hit.Cell());
  if (!cell)
    throw cet::exception("Calibrator") << "MakeRecoHit: plane " << hit.Plane() << " has no cell " << hit.Cell();
  double xyz[3];
  cell->GetCenter(xyz);
  if (plane->View() == geo::kX)
    xyz[1] = w;
  else
    xyz[0] = w;

  const double peCorr = hit.PE() * fPECorrPerPE;
  reco.SetPECorr(peCorr);
  reco.SetMIP(peCorr / fPEPerMIP);
  reco.SetGeV(peCorr * fGeVPerPECorr);
  reco.SetX(xyz[0]);
  reco.SetY(xyz[1]);
  reco.SetZ(xyz[2]);
  reco.SetT(hit.TNS());
  return reco;
}

}  // namespace calib

DEFINE_ART_SERVICE(calib::Calibrator)
