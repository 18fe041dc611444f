// mcchk::ShowerAnaCheck: checks the simulated deposits of electromagnetic showers. Electrons,
// positrons and photons that start inside a configured box, deposit a configured fraction of
// their energy themselves and are energetic enough get their code, start, energy, direction,
// deposited energy, shower width and Moliere radius (90 % containment) histogrammed.
#include <cstdlib>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "MCCheckOut/func/ShowerShape.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TH1F.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace mcchk {

class ShowerAnaCheck : public art::EDAnalyzer {
public:
  explicit ShowerAnaCheck(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

  void EMShowerWidth(float& width, int trackId, const sim::Particle& particle, const std::vector<sim::FLSHit>& hits);
  void EMMoliereRadius(float& radius, int trackId, const sim::Particle& particle,
                       const std::vector<sim::FLSHit>& hits);
  float PointLineDistance(float x, float y, float z, float x1, float y1, float z1, float x2, float y2, float z2) const
  {
    return mcchk::PointLineDistance(x, y, z, x1, y1, z1, x2, y2, z2);
  }

private:
  /// World position of the midpoint of a deposit (into XYZWorld).
  void DepositPosition(const sim::FLSHit& hit);
  /// The axis through the particle's start and the energy-weighted centroid of its own deposits;
  /// false without deposited energy. Fills fDistances with each own deposit's distance and energy.
  bool AxisDistances(int trackId, const sim::Particle& particle, const std::vector<sim::FLSHit>& hits);

  std::string fFLSHitListLabel;
  std::vector<float> Half_Width_of_Detector, Half_Height_of_Detector, Begin_of_Detector_in_Z, End_of_Detector_in_Z,
      Energy_Percent, Min_Energy;
  double XYZ[3] = {0, 0, 0}, XYZWorld[3] = {0, 0, 0};
  std::vector<AxisDeposit> fDistances;
  double fTotalEdep = 0;
  int fAxisTrack = 0;        // whose distances fDistances holds (valid with fHaveAxis)
  bool fHaveAxis = false;

  TH1F *fShowerMotherPDG = nullptr, *fVx = nullptr, *fVy = nullptr, *fVz = nullptr, *fTruthEnergy = nullptr,
       *fCosTheta = nullptr, *fNumberPerEvent = nullptr, *fEnergyofShower = nullptr, *fEventWidth = nullptr,
       *fMoliereRadius = nullptr;
};

ShowerAnaCheck::ShowerAnaCheck(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void ShowerAnaCheck::reconfigure(const fhicl::ParameterSet& p)
{
  fFLSHitListLabel = p.get<std::string>("FLSHitListLabel");
  const auto list = [&](const char* key) {
    auto v = p.get<std::vector<float>>(key);
    if (v.empty())
      throw cet::exception("Configuration") << "ShowerAnaCheck: \"" << key << "\" must hold at least one value";
    return v;
  };
  Half_Width_of_Detector = list("sHalf_Width_of_Detector");
  Half_Height_of_Detector = list("sHalf_Height_of_Detector");
  Begin_of_Detector_in_Z = list("sBegin_of_Detector_in_Z");
  End_of_Detector_in_Z = list("sEnd_of_Detector_in_Z");
  Energy_Percent = list("sEnergy_Percent");
  Min_Energy = list("sMin_Energy");
}

void ShowerAnaCheck::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fShowerMotherPDG = tfs->make<TH1F>("fFirstPDG", "Plot of PDG Code of Shower Mother; PDG Code; Entries", 120, 0, 120);
  fVx = tfs->make<TH1F>("fVx", "X Coordinate of Shower Mother Vertex; X (cm); Entries", 30, -150, 150);
  fVy = tfs->make<TH1F>("fVy", "Y Coordinate of Shower Mother Vertex; Y (cm); Entries", 40, -200, 200);
  fVz = tfs->make<TH1F>("fVz", "Z Coordinate of Shower Mother Vertex; Z (cm); Entries", 100, 0, 1000);
  fTruthEnergy = tfs->make<TH1F>("fTruthEnergy", "MC Truth Energy of Shower Mother; Energy (GeV); Entries", 40, 0, 8);
  fCosTheta = tfs->make<TH1F>(
      "fCosTheta", "Cosine of Angle Between the Shower Mother Momentum and Z Axis; radians;Entries", 100, -1, 1);
  fNumberPerEvent = tfs->make<TH1F>("fNumberPerEvent", "Number of Particles in Each Event; Number in Event; Entries",
                                    15, 0, 15);
  fEnergyofShower = tfs->make<TH1F>("fEnergyofShower", "Energy of All FLSHITS; Energy (GeV); Entries", 100, 0, 12);
  fEventWidth = tfs->make<TH1F>("fEventWidth", "Average Distance to FLSHit per Event; Distance (cm); Entries", 50, 0, 15);
  fMoliereRadius = tfs->make<TH1F>(
      "fMoliereRadius", "Plot of the Moliere Radius of Each Event, 10-11 cm for Onyx; R_{Moliere}; Entries", 25, 0, 20);
}

void ShowerAnaCheck::DepositPosition(const sim::FLSHit& hit)
{
  art::ServiceHandle<geo::Geometry> geom;
  XYZ[0] = 0.5 * (hit.GetEntryX() + hit.GetExitX());
  XYZ[1] = 0.5 * (hit.GetEntryY() + hit.GetExitY());
  XYZ[2] = 0.5 * (hit.GetEntryZ() + hit.GetExitZ());
  const geo::CellGeo* cell = geom->Plane(hit.GetPlaneID())->Cell(hit.GetCellID());
  if (!cell)
    throw cet::exception("ShowerAnaCheck") << "deposit in plane " << hit.GetPlaneID() << " names cell "
                                           << hit.GetCellID() << ", which the geometry does not hold";
  cell->LocalToWorld(XYZ, XYZWorld);
}

bool ShowerAnaCheck::AxisDistances(int trackId, const sim::Particle& particle, const std::vector<sim::FLSHit>& hits)
{
  if (fHaveAxis && fAxisTrack == trackId) return fTotalEdep > 0;
  fHaveAxis = true;
  fAxisTrack = trackId;
  fDistances.clear();
  float sum = 0, cx = 0, cy = 0, cz = 0;
  std::vector<float> positions;  // x, y, z per own deposit
  for (const sim::FLSHit& hit : hits) {
    if (hit.GetTrackID() != trackId) continue;
    DepositPosition(hit);
    const float e = hit.GetEdep();
    sum += e;
    cx += e * float(XYZWorld[0]);
    cy += e * float(XYZWorld[1]);
    cz += e * float(XYZWorld[2]);
    positions.insert(positions.end(), {float(XYZWorld[0]), float(XYZWorld[1]), float(XYZWorld[2])});
    fDistances.push_back({0, e});
  }
  fTotalEdep = sum;
  if (sum <= 0) return false;
  cx /= sum;
  cy /= sum;
  cz /= sum;
  const float vx = particle.Vx(0), vy = particle.Vy(0), vz = particle.Vz(0);
  for (std::size_t k = 0; k < fDistances.size(); ++k)
    fDistances[k].distance =
        PointLineDistance(positions[3 * k], positions[3 * k + 1], positions[3 * k + 2], vx, vy, vz, cx, cy, cz);
  return true;
}

void ShowerAnaCheck::EMShowerWidth(float& width, int trackId, const sim::Particle& particle,
                                   const std::vector<sim::FLSHit>& hits)
{
  if (!AxisDistances(trackId, particle, hits)) return;
  double weighted = 0;
  for (const AxisDeposit& d : fDistances) weighted += double(d.distance) * d.edep;
  width += static_cast<float>(weighted / fTotalEdep);
}

void ShowerAnaCheck::EMMoliereRadius(float& radius, int trackId, const sim::Particle& particle,
                                     const std::vector<sim::FLSHit>& hits)
{
  if (!AxisDistances(trackId, particle, hits)) return;
  radius += ContainmentRadius(fDistances, 0.9);
}

void ShowerAnaCheck::analyze(const art::Event& evt)
{
  mf::LogInfo("ShowerAnaCheck") << "Calculating Shower Parameters";
  const auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fFLSHitListLabel);
  if (lists->empty()) {
    std::cerr << "no flshit list for this event" << std::endl;
    return;
  }
  const std::vector<sim::FLSHit>& hits = lists->front().fHits;
  // Each particle's own deposits, grouped once per event.
  std::unordered_map<int, std::vector<sim::FLSHit>> own;
  for (const sim::FLSHit& hit : hits) own[hit.GetTrackID()].push_back(hit);
  static const std::vector<sim::FLSHit> kNone;

  art::ServiceHandle<cheat::BackTracker> bt;
  fHaveAxis = false;
  int selected = 0;
  for (const auto& [id, particle] : bt->ParticleNavigator()) {
    const int trackId = particle->TrackId();
    const auto it = own.find(trackId);
    const std::vector<sim::FLSHit>& mine = it == own.end() ? kNone : it->second;
    float S = 0;
    for (const sim::FLSHit& hit : mine) S += hit.GetEdep();
    const int code = particle->PdgCode();
    const double E = particle->E(0);
    const bool showering = std::abs(code) == 11 || code == 22;
    const bool inBox = std::abs(particle->Vx(0)) < Half_Width_of_Detector[0] &&
                       std::abs(particle->Vy(0)) < Half_Height_of_Detector[0] &&
                       particle->Vz(0) < End_of_Detector_in_Z[0] && particle->Vz(0) > Begin_of_Detector_in_Z[0];
    if (!showering || !inBox || !(S / E > Energy_Percent[0]) || !(E > Min_Energy[0])) continue;
    ++selected;
    fShowerMotherPDG->Fill(code);
    fVx->Fill(particle->Vx(0));
    fVy->Fill(particle->Vy(0));
    fVz->Fill(particle->Vz(0));
    fTruthEnergy->Fill(E);
    fCosTheta->Fill(particle->Pz(0) / particle->P(0));
    fEnergyofShower->Fill(S);
    float width = 0, radius = 0;
    EMShowerWidth(width, trackId, *particle, mine);
    EMMoliereRadius(radius, trackId, *particle, mine);
    fEventWidth->Fill(width);
    fMoliereRadius->Fill(radius);
  }
  if (selected > 0) fNumberPerEvent->Fill(selected);
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::ShowerAnaCheck)
