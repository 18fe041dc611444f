// Draws one neutrino interaction on a nucleus (or free proton) with the simplified model: the
// channel by its cross section, the struck nucleon from the Fermi gas, kinematics by
// accept-reject on the differential cross section, hadrons (Delta decay, or multiplicity from
// ln W2 and n-body phase space), the nuclear remnant. The probe travels along +z; the caller
// rotates the particles into its direction.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Lite/Model.h"
#include "TLorentzVector.h"

namespace CLHEP {
class HepRandomEngine;
}

namespace genie {
namespace lite {

/// Which currents are drawn.
enum class ProcessSelection { kAll, kCC, kNC };

struct GeneratedParticle {
  int pdg = 0;
  int status = 0;  ///< GHepStatus_t values
  int mother = -1;
  double mass = 0;  ///< GeV
  TLorentzVector p4;
};

/// One interaction with the values the truth records store. Kinematic values are recomputed
/// from the stored four-vectors (Q2 = -q2, x = Q2/2p.q, y = p.q/p.k, W2 = (p+q)2).
struct GeneratedInteraction {
  std::vector<GeneratedParticle> particles;
  Channel channel = Channel::kQE;
  bool cc = true;
  int probe = 0;
  int targetPdg = 0, Z = 0, A = 0;
  int hitNucleon = 0;  ///< 0 for coherent scattering
  int hitQuark = 0;
  bool resonant = false;
  int nuanceType = 0;  ///< simb int_type_ code
  int mode = 0;        ///< simb kQE, kRes, kDIS, kCoh
  int leptonIndex = -1;
  int hitNucleonIndex = -1;
  double Q2 = 0, q2 = 0, W = 0, x = 0, y = 0, t = 0;
  TLorentzVector probeP4, hitNucP4, hadSystP4;
  double xsec = 0;      ///< cross section of the channel on this target at this energy (1e-38 cm2)
  double diffXsec = 0;  ///< differential cross section at the drawn point
  int nPiPlus = 0, nPi0 = 0, nPiMinus = 0, nProton = 0, nNeutron = 0;
};

/// "CC quasi-elastic on neutrons" and the like (nucleon 0: none named), for messages.
std::string ChannelName(Channel ch, bool cc, int nucleon);

class InteractionGenerator {
public:
  /// Tables for the probes and targets (Z, A) given, energies up to eMax (GeV). An entry that is
  /// negative or not finite (model parameters out of range) is a cet::exception naming it.
  InteractionGenerator(const ModelParameters& params, std::vector<int> probes,
                       std::vector<std::array<int, 2>> targets, double eMax,
                       ProcessSelection selection = ProcessSelection::kAll);
  ~InteractionGenerator();
  InteractionGenerator(const InteractionGenerator&) = delete;
  InteractionGenerator& operator=(const InteractionGenerator&) = delete;

  const ModelParameters& Parameters() const { return fParams; }
  const std::vector<std::array<int, 2>>& Targets() const { return fTargets; }

  /// Cross section per nucleus (1e-38 cm2) of target `t` (index into Targets()) at energy E for
  /// the selected currents: total, or of one channel and current.
  double TotalXSec(int probe, int t, double E) const;
  double ChannelXSec(int probe, int t, double E, Channel ch, bool cc) const;

  /// Draws an interaction of `probe` with energy E on target t into `out`. The channel, current
  /// and nucleon are drawn by the tables' cross sections; false when that channel cannot be made
  /// at E on this nucleus (the bound nucleon's kinematics are closed there: `out` then holds the
  /// channel drawn and no particles). A damaged table, an energy that is not positive and finite,
  /// or one where no channel has a cross section is a cet::exception "InteractionGenerator".
  bool Generate(CLHEP::HepRandomEngine& rng, int probe, double E, int t, GeneratedInteraction& out) const;

private:
  struct Table;
  const Table& TableOf(int probe) const;
  double Interp(const std::vector<double>& v, double E) const;
  double PerNucleon(int probe, int t, double E, Channel ch, bool cc, int nucleon) const;

  ModelParameters fParams;
  std::vector<int> fProbes;
  std::vector<std::array<int, 2>> fTargets;
  ProcessSelection fSelection;
  double fLogEMin = 0, fLogEStep = 0;
  int fNE = 0;
  std::vector<Table> fTables;  // per probe
};

}  // namespace lite
}  // namespace genie

namespace genie {
namespace lite {
/// Rotates every four-vector of `gi` so that the probe travels along `dir` (a unit vector).
void RotateInteraction(GeneratedInteraction& gi, const TVector3& dir);
}  // namespace lite
}  // namespace genie
