// One particle of a generator event record: code, status, mother and daughter slots (-1 for none),
// four-momentum (GeV) and position (fm inside the nucleus, ns), rescattering code, polarization.
#pragma once

#include "GHEP/GHepStatus.h"
#include "TLorentzVector.h"
#include "TVector3.h"

namespace genie {

class GHepParticle {
public:
  GHepParticle() = default;
  GHepParticle(int pdg, GHepStatus_t status, int mom1, int mom2, int dau1, int dau2, const TLorentzVector& p4,
               const TLorentzVector& x4)
      : fPdgCode(pdg), fStatus(status), fFirstMother(mom1), fLastMother(mom2), fFirstDaughter(dau1),
        fLastDaughter(dau2), fP4(p4), fX4(x4) {}

  int Pdg() const { return fPdgCode; }
  GHepStatus_t Status() const { return fStatus; }
  int FirstMother() const { return fFirstMother; }
  int LastMother() const { return fLastMother; }
  int FirstDaughter() const { return fFirstDaughter; }
  int LastDaughter() const { return fLastDaughter; }
  const TLorentzVector* P4() const { return &fP4; }
  const TLorentzVector* X4() const { return &fX4; }
  double Px() const { return fP4.Px(); }
  double Py() const { return fP4.Py(); }
  double Pz() const { return fP4.Pz(); }
  double E() const { return fP4.E(); }
  double Vx() const { return fX4.X(); }
  double Vy() const { return fX4.Y(); }
  double Vz() const { return fX4.Z(); }
  double Vt() const { return fX4.T(); }
  int RescatterCode() const { return fRescatterCode; }
  bool PolzIsSet() const { return fPolzSet; }
  const TVector3& Polarization() const { return fPolz; }

  void SetPdgCode(int pdg) { fPdgCode = pdg; }
  void SetStatus(GHepStatus_t s) { fStatus = s; }
  void SetFirstMother(int m) { fFirstMother = m; }
  void SetLastMother(int m) { fLastMother = m; }
  void SetFirstDaughter(int d) { fFirstDaughter = d; }
  void SetLastDaughter(int d) { fLastDaughter = d; }
  void SetMomentum(const TLorentzVector& p4) { fP4 = p4; }
  void SetPosition(const TLorentzVector& x4) { fX4 = x4; }
  void SetRescatterCode(int code) { fRescatterCode = code; }
  void SetPolarization(const TVector3& polz) {
    fPolz = polz;
    fPolzSet = true;
  }

private:
  int fPdgCode = 0;
  GHepStatus_t fStatus = kIStUndefined;
  int fRescatterCode = -1;
  int fFirstMother = -1;
  int fLastMother = -1;
  int fFirstDaughter = -1;
  int fLastDaughter = -1;
  TLorentzVector fP4;
  TLorentzVector fX4;
  TVector3 fPolz;
  bool fPolzSet = false;
};

}  // namespace genie
