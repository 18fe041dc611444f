// The beam-flux record of a neutrino: where its parent decayed, the parent's and the target
// hadron's kinematics, the importance weight and the flux-window geometry. Lengths cm, momenta and
// energies GeV. Members not set by a flux driver keep the reset value (-9999, or 0 for counters).
#pragma once

#include <iosfwd>

namespace simb {

enum flux_code_ { kHistPlusFocus = -1, kGenerator = 0, kNtuple = 1, kSimple_Flux = 2, kDk2Nu = 3 };

class MCFlux {
public:
  MCFlux() { Reset(); }
  /// Every member back to its reset value.
  void Reset();

  int frun;
  int fevtno;
  double fndxdznea, fndydznea, fnenergyn, fnwtnear;
  double fndxdzfar, fndydzfar, fnenergyf, fnwtfar;
  int fnorig;
  int fndecay;   ///< decay mode of the parent
  int fntype;    ///< neutrino PDG code
  double fvx, fvy, fvz;        ///< parent decay point
  double fpdpx, fpdpy, fpdpz;  ///< parent momentum at the decay
  double fppdxdz, fppdydz, fpppz, fppenergy;  ///< parent direction, pz and energy at production
  int fppmedium;
  int fptype;                  ///< parent PDG code
  double fppvx, fppvy, fppvz;  ///< parent production point
  double fmuparpx, fmuparpy, fmuparpz, fmupare;
  double fnecm;
  double fnimpwt;  ///< importance weight
  double fxpoint, fypoint, fzpoint;
  double ftvx, ftvy, ftvz;  ///< point where the parent left the target
  double ftpx, ftpy, ftpz;  ///< its momentum there
  int ftptype;              ///< PDG code of the particle that left the target
  int ftgen;
  int ftgptype;
  double ftgppx, ftgppy, ftgppz;
  double ftprivx, ftprivy, ftprivz;
  double fbeamx, fbeamy, fbeamz;
  double fbeampx, fbeampy, fbeampz;
  flux_code_ fFluxType;
  double fgenx, fgeny, fgenz;
  double fdk2gen;   ///< distance from decay to ray origin
  double fgen2vtx;  ///< distance from ray origin to the interaction
};

/// One "name: value" line per member that flux readers use.
std::ostream& operator<<(std::ostream& o, const MCFlux& f);

}  // namespace simb
