// zev::SRGenParticle: one particle of the generator's particle list.
#pragma once

#include "TLorentzVector.h"
#include "TVector3.h"

namespace zev {

class SRGenParticle {
 public:
  TLorentzVector fP4;  ///< four-momentum, GeV
  TLorentzVector fVtx;  ///< position and time, cm and ns
  TVector3 fPolz;  ///< polarisation
  TLorentzVector fNuclVtx;  ///< position inside the nucleus as the generator gives it
  int fPdgCode = 0;  ///< particle code
  int fStatus = 0;  ///< generator status code
  int fRescatterCode = 0;  ///< rescattering code
  int fFirstDaughter = 0;  ///< index in the particle list of the first daughter; -1 when none
  int fLastDaughter = 0;  ///< index in the particle list of the last daughter; -1 when none
  int fMother = 0;  ///< track id of the mother
};

}  // namespace zev
