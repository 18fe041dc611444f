#include "g4onyx/RockCutterAction.h"

#include <cmath>
#include <iostream>

#include "G4Track.hh"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/G4Base/UserActionFactory.h"

USERACTIONREG3(g4ox, RockCutterAction, g4oxRockCutterAction)

namespace g4ox {

void RockCutterAction::Config(fhicl::ParameterSet const& pset) {
  fVerbose = pset.get<int>("Verbose", 0);
  fX0 = pset.get<double>("X0", 0);
  fY0 = pset.get<double>("Y0", 0);
  fZ0 = pset.get<double>("Z0", 728.0);
  fX_max = pset.get<double>("X_max", 304.8);
  fY_max = pset.get<double>("Y_max", 407.9);
  fZ_max = pset.get<double>("Z_max", 1800.0);
  fX_min = pset.get<double>("X_min", -1620.0);
  fY_min = pset.get<double>("Y_min", -178.9);
  fZ_min = pset.get<double>("Z_min", -840.0);
  if (fVerbose > 0) PrintConfig("");
}

void RockCutterAction::PrintConfig(std::string const&) {
  mf::LogInfo("RockCutterAction") << "RockCutterAction::PrintConfig \n"
                                  << "    Verbose              " << fVerbose << "\n"
                                  << "   fX0: " << fX0 << "   fY0: " << fY0 << "   fZ0:" << fZ0 << "\n"
                                  << "   fX_min: " << fX_min << "   fX_max: " << fX_max << "\n"
                                  << "   fY_min: " << fY_min << "   fY_max: " << fY_max << "\n"
                                  << "   fZ_min: " << fZ_min << "   fZ_max: " << fZ_max << "\n";
}

G4ClassificationOfNewTrack RockCutterAction::StackClassifyNewTrack(const G4Track* track) {
  if (fVerbose > 10) std::cout << " in RockCutter Action " << std::endl;
  const double x = track->GetPosition().x() / 10, y = track->GetPosition().y() / 10, z = track->GetPosition().z() / 10;
  if (std::abs(track->GetDefinition()->GetPDGCharge()) >= 0.1) return fUrgent;
  const bool outside = x > fX_max || x < fX_min || y > fY_max || y < fY_min || z > fZ_max || z < fZ_min;
  if (!outside) return fUrgent;
  const double e = track->GetTotalEnergy() / 1000;
  const G4ThreeVector& d = track->GetMomentumDirection();
  auto* t = const_cast<G4Track*>(track);
  if (x * d.x() + y * d.y() + z * d.z() > 0)
    t->SetTrackStatus(fStopAndKill);
  else if (kLossPerCm * Distance_Wall(x, y, z) > e)
    t->SetTrackStatus(fStopAndKill);
  return fUrgent;
}

double RockCutterAction::Distance_Wall(double x, double y, double z) const {
  const double dx = std::min(std::abs(x - fX_max), std::abs(x - fX_min));
  const double dy = std::min(std::abs(y - fY_max), std::abs(y - fY_min));
  const double dz = std::min(std::abs(z - fZ_max), std::abs(z - fZ_min));
  const bool inX = fX_min < x && x < fX_max, inY = fY_min < y && y < fY_max, inZ = fZ_min < z && z < fZ_max;
  if (inX && inY) return dz;
  if (inY && inZ) return dx;
  if (inZ && inX) return dy;
  if (inX) return std::sqrt(dy * dy + dz * dz);
  if (inY) return std::sqrt(dx * dx + dz * dz);
  if (inZ) return std::sqrt(dx * dx + dy * dy);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace g4ox
