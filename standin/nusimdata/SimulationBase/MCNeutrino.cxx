#include "nusimdata/SimulationBase/MCNeutrino.h"

#include <ostream>

namespace simb {

MCNeutrino::MCNeutrino(const MCParticle& nu, const MCParticle& lep, int CCNC, int mode, int interactionType,
                       int target, int nucleon, int quark, double w, double x, double y, double qsqr)
  : fNu(nu), fLepton(lep), fMode(mode), fInteractionType(interactionType), fCCNC(CCNC), fTarget(target),
    fHitNuc(nucleon), fHitQuark(quark), fW(w), fX(x), fY(y), fQSqr(qsqr)
{
}

double MCNeutrino::Pt() const
{
  if (fNu.NumberTrajectoryPoints() == 0 || fLepton.NumberTrajectoryPoints() == 0) return 0;
  const TVector3 nu = fNu.Momentum().Vect();
  if (nu.Mag() == 0) return 0;
  return fLepton.Momentum().Vect().Cross(nu.Unit()).Mag();
}

double MCNeutrino::Theta() const
{
  if (fNu.NumberTrajectoryPoints() == 0 || fLepton.NumberTrajectoryPoints() == 0) return 0;
  return fNu.Momentum().Vect().Angle(fLepton.Momentum().Vect());
}

std::ostream& operator<<(std::ostream& o, const MCNeutrino& n)
{
  o << "neutrino:\n" << n.Nu() << "\nlepton:\n" << n.Lepton() << "\nCCNC=" << n.CCNC() << " mode=" << n.Mode()
    << " interactionType=" << n.InteractionType() << " target=" << n.Target() << " hitNuc=" << n.HitNuc()
    << " hitQuark=" << n.HitQuark() << " W=" << n.W() << " X=" << n.X() << " Y=" << n.Y()
    << " QSqr=" << n.QSqr() << "\n";
  return o;
}

}  // namespace simb
