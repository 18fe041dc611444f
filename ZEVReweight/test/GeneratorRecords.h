// Generator records of two beam interactions as the summary producer stores them (test only): a
// charged-current quasi-elastic muon-neutrino interaction on carbon and a charged-current Delta
// resonance with a charged pion. Particle slots: probe, nucleus, struck nucleon, then the final
// state, the lepton first.
#pragma once

#include "StandardRecord/SRGenerator.h"

namespace zevtest {

inline zev::SRGenParticle Particle(int pdg, int status, int mother, int first, int last, double px, double py,
                                   double pz, double e) {
  zev::SRGenParticle p;
  p.fPdgCode = pdg;
  p.fStatus = status;
  p.fMother = mother;
  p.fFirstDaughter = first;
  p.fLastDaughter = last;
  p.fRescatterCode = -1;
  p.fP4.SetXYZT(px, py, pz, e);
  p.fNuclVtx.SetXYZT(0.5, -0.25, 1.0, 0);
  return p;
}

/// Common part: a 2 GeV (or `enu`) muon neutrino on carbon-12 striking a neutron.
inline zev::SRGenerator Interaction(double enu, int scatter, double q2, double w, double x, double y) {
  zev::SRGenerator g;
  g.fGint = 2;  // weak charged current
  g.fGscatter = scatter;
  g.fweight = 1;
  g.fprobability = 2.5e-14;
  g.fXsec = 7.1e-39;
  g.fDiffXsec = 1.3e-39;
  g.fgQ2 = q2;
  g.fgq2 = -q2;
  g.fgW = w;
  g.fgT = 0;
  g.fgX = x;
  g.fgY = y;
  g.ftgtZ = 6;
  g.ftgtA = 12;
  g.ftgtPDG = 1000060120;
  g.fProbePDG = 14;
  g.fHitNucleon = 2112;
  g.fHitQuark = 0;
  g.fVertex.SetXYZT(120.5, -33.25, 4100.0, 218000.0);
  g.fProbeIndx = 0;
  g.fParticleList.push_back(Particle(14, 0, -1, 3, 3, 0, 0, enu, enu));
  g.fParticleList.push_back(Particle(1000060120, 0, -1, 2, 2, 0, 0, 0, 11.175));
  g.fParticleList.push_back(Particle(2112, 11, 1, 3, 3, 0.1, -0.05, 0.12, 0.9477));
  return g;
}

inline zev::SRGenerator QuasiElastic(double enu = 2.0) {
  zev::SRGenerator g = Interaction(enu, 1, 0.45, 0.938, 0.9, 0.25);
  g.fNumProton = 1;
  g.fFSLeptonIndx = 3;
  g.fParticleList.push_back(Particle(13, 1, 0, -1, -1, 0.3, 0.1, 1.45, 1.49));
  g.fParticleList.push_back(Particle(2212, 1, 2, -1, -1, -0.2, -0.15, 0.67, 1.2));
  g.fFShadSystP4.SetXYZT(-0.2, -0.15, 0.67, 1.2);
  return g;
}

inline zev::SRGenerator DeltaResonance(double enu = 3.0) {
  zev::SRGenerator g = Interaction(enu, 4, 0.8, 1.232, 0.3, 0.45);
  g.fResNum = 0;  // P33(1232)
  g.fNumPiPlus = 1;
  g.fNumProton = 1;
  g.fFSLeptonIndx = 3;
  g.fParticleList.push_back(Particle(13, 1, 0, -1, -1, 0.4, -0.2, 1.5, 1.62));
  g.fParticleList.push_back(Particle(2212, 1, 2, -1, -1, -0.3, 0.1, 0.8, 1.3));
  g.fParticleList.push_back(Particle(211, 1, 2, -1, -1, -0.1, 0.1, 0.5, 0.54));
  g.fFShadSystP4.SetXYZT(-0.4, 0.2, 1.3, 1.84);
  return g;
}

}  // namespace zevtest
