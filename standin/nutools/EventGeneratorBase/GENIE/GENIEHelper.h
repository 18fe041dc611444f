// The interface between the generator module and the neutrino generator: builds the flux, the
// target composition of "TopVolume" and the cross-section tables from the module's parameter
// set, and samples one interaction per call into the truth, flux and generator records, spill by
// spill (POT mode or events-per-spill mode). Keys, formats and spill rules: docs/generator.md.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

class TGeoManager;

namespace evgb {

class GENIEHelper {
public:
  /// Reads the keys from the module's whole parameter set; `detectorMass` (kg) is the mass of
  /// "TopVolume". Throws cet::exception "GENIEHelper" naming the key, file or histogram for bad
  /// input, and when the total interaction rate is zero.
  GENIEHelper(fhicl::ParameterSet const& pset, TGeoManager* geoManager, std::string const& rootFile,
              double const& detectorMass);
  ~GENIEHelper();
  GENIEHelper(const GENIEHelper&) = delete;
  GENIEHelper& operator=(const GENIEHelper&) = delete;

  /// Ready to sample (every begin-run; idempotent).
  void Initialize();
  /// True once the current spill is complete; the call after a true answer starts a new spill.
  bool Stop();
  /// One draw: adds its exposure to the spill and fills the records of one interaction (true),
  /// or gives nothing to keep (false: the draw's exposure crossed "POTPerSpill", a scripted
  /// empty draw, or the channel drawn is closed at the energy drawn, see ClosedDraws).
  bool Sample(simb::MCTruth& truth, simb::MCFlux& flux, simb::GTruth& gtruth);
  /// POT so far in the current spill, including the latest draw.
  double SpillExposure() const;

  // Figures the validation and the jobs report.
  /// Draws per POT of the configuration: interactions per POT by the cross-section tables (the
  /// closed draws among them, 1 in 3e4 with the far detector's default beam, make none).
  double InteractionsPerPOT() const;
  /// Mass (kg) per element of "TopVolume", by nucleus code 100ZZZAAA0, as the composition walk found it.
  std::vector<std::pair<int, double>> ElementMasses() const;
  /// Navigator calls made by vertex placement so far, and vertices placed.
  long NavigatorCalls() const;
  long VerticesPlaced() const;
  /// Draws whose channel was closed at their energy (kinematics on the bound nucleon impossible
  /// there, though the free nucleon's table gives a cross section): no interaction made.
  long ClosedDraws() const;
  /// The seed of the helper's random engine.
  long Seed() const;

private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace evgb
