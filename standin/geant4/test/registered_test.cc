// Particles transported through their registered processes (a monopole-like particle), process
// orderings, and integration in a magnetic field.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "G4ChordFinder.hh"
#include "G4DynamicParticle.hh"
#include "G4Element.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4ClassicalRK4.hh"
#include "G4FieldManager.hh"
#include "G4FieldTrack.hh"
#include "G4Mag_UsualEqRhs.hh"
#include "G4ParticleDefinition.hh"
#include "G4ProcessManager.hh"
#include "G4PropagatorInField.hh"
#include "G4Step.hh"
#include "G4StepLimiter.hh"
#include "G4Track.hh"
#include "G4Transportation.hh"
#include "G4TransportationManager.hh"
#include "G4UniformMagField.hh"
#include "G4UserSteppingAction.hh"
#include "G4VPhysicalVolume.hh"
#include "G4VProcess.hh"
#include "G4mplIonisation.hh"
#include "G4mplIonisationWithDeltaModel.hh"
#include "G4TestSupport.hh"

namespace {

// A particle with a magnetic charge along the field: dp/ds = g c (E/p) B (no electric charge).
class MagneticChargeEquation : public G4EquationOfMotion {
 public:
  using G4EquationOfMotion::G4EquationOfMotion;
  void SetChargeMomentumMass(G4double magCharge, G4double, G4double mass) override {
    fG = magCharge * c_light;
    fMass2 = mass * mass;
  }
  void EvaluateRhsGivenB(const G4double y[], const G4double B[3], G4double dydx[]) const override {
    const double p = std::sqrt(y[3] * y[3] + y[4] * y[4] + y[5] * y[5]), E = std::sqrt(p * p + fMass2);
    for (int i = 0; i < 3; ++i) {
      dydx[i] = y[3 + i] / p;
      dydx[3 + i] = fG * E / p * B[i];
    }
    dydx[6] = 0;
    dydx[7] = E / (p * c_light);
  }

 private:
  double fG = 0, fMass2 = 0;
};

TEST(Field, RungeKuttaFollowsTheHelixOfAChargeInAUniformField) {
  G4UniformMagField field(G4ThreeVector(0, 0, 1 * tesla));
  G4Mag_UsualEqRhs equation(&field);
  G4ClassicalRK4 stepper(&equation);
  const double p = 1000;  // MeV/c, radius p / (0.29979 B) = 3.3356 m
  equation.SetChargeMomentumMass(1.0, p, 105.66);
  double y[6] = {0, 0, 0, p, 0, 0}, dydx[6], yout[6], yerr[6];
  const double radius = p / (c_light * 1 * tesla);  // mm
  const double quarter = 0.5 * M_PI * radius;
  for (int i = 0; i < 1000; ++i) {
    stepper.RightHandSide(y, dydx);
    stepper.Stepper(y, dydx, quarter / 1000, yout, yerr);
    std::copy(yout, yout + 6, y);
  }
  // A positive charge along +x in B along +z turns towards -y: after a quarter turn it is at
  // (R, -R) moving along -y.
  EXPECT_NEAR(y[0], radius, 1e-3 * radius);
  EXPECT_NEAR(y[1], -radius, 1e-3 * radius);
  EXPECT_NEAR(y[4], -p, 1e-3 * p);
}

struct MonopoleSetup {
  G4ParticleDefinition* mpl;
  G4VProcess *transport, *ioni, *limiter;
};

MonopoleSetup& Monopole() {
  static MonopoleSetup s = [] {
    auto* p = new G4ParticleDefinition("test-mpl", 100 * GeV, 0, 0, 0, 0, 0, 0, 0, 0, "boson", 0, 0, 4201, true, -1.0, nullptr);
    auto* pm = new G4ProcessManager(p);
    p->SetProcessManager(pm);
    auto* t = new G4Transportation(1);
    pm->AddProcess(t, -1, 0, 0);
    const double diracCharge = 0.5 / fine_structure_const;  // positron units, as the definition carries it
    auto* ioni = new G4mplIonisation(diracCharge, "mplIoni");
    auto* model = new G4mplIonisationWithDeltaModel(diracCharge, "PAI");
    ioni->AddEmModel(0, model, model);
    pm->AddProcess(ioni, -1, 1, 1);
    auto* lim = new G4StepLimiter("StepLimiter");
    pm->AddProcess(lim, -1, -1, 2);
    return MonopoleSetup{p, t, ioni, lim};
  }();
  return s;
}

TEST(Registered, OrderingsReadBack) {
  MonopoleSetup& m = Monopole();
  G4ProcessManager* pm = m.mpl->GetProcessManager();
  struct Case {
    G4VProcess* process;
    int atRest, along, post;
  } cases[] = {{m.transport, -1, 0, 0}, {m.ioni, -1, 1, 1}, {m.limiter, -1, -1, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(pm->GetProcessOrdering(c.process, idxAtRest), c.atRest) << c.process->GetProcessName();
    EXPECT_EQ(pm->GetProcessOrdering(c.process, idxAlongStep), c.along) << c.process->GetProcessName();
    EXPECT_EQ(pm->GetProcessOrdering(c.process, idxPostStep), c.post) << c.process->GetProcessName();
  }
  EXPECT_EQ(pm->GetProcessList()->size(), 3);
  EXPECT_EQ(pm->GetPostStepProcessVector()->size(), 3);
  EXPECT_EQ(pm->GetAlongStepProcessVector()->size(), 2);
}

class Log : public G4UserSteppingAction {
 public:
  int steps = 0, boundaries = 0;
  double deposit = 0;
  bool ended = false;
  void UserSteppingAction(const G4Step* s) override {
    if (s->GetTrack()->GetTrackID() != 1) return;
    ++steps;
    deposit += s->GetTotalEnergyDeposit();
    if (s->GetPostStepPoint()->GetStepStatus() == fGeomBoundary) ++boundaries;
    if (s->GetPostStepPoint()->GetStepStatus() == fWorldBoundary) ended = true;
  }
};

TEST(Registered, StraightThroughTheDetectorWithIonisationDeposits) {
  Monopole();
  g4test::Setup setup(g4test::DetectorFile("far-tiny16.gdml"));
  Log log;
  setup.runManager->SetUserAction(&log);
  setup.gun.Set(4201, G4ThreeVector(123 * mm, 234 * mm, -300 * mm), G4ThreeVector(0, 0, 1), 2 * TeV);
  setup.runManager->BeamOn(1);
  EXPECT_TRUE(log.ended);
  EXPECT_GT(log.boundaries, 16 * 2);
  // A Dirac charge loses several GeV per g/cm2 (Ahlen), over some 100 g/cm2 of detector.
  EXPECT_GT(log.deposit, 100 * GeV);
}

// Ahlen's stopping power of one Dirac charge in a CH2 liquid scintillator, worked out in g/cm2
// from the constants alone (2 pi N_A r_e^2 m_e c^2 = 0.1535 MeV cm2/mol, g = 68.5 e), against
// the process. Below beta*gamma = 0.1 the loss falls linearly with beta*gamma from its value
// there. The charge handed to the process is in positron units.
TEST(Registered, MonopoleStoppingPowerFollowsAhlen) {
  static G4Element* carbon = new G4Element("mplC", "C", 6, 12.011 * g / mole);
  static G4Element* hydrogen = new G4Element("mplH", "H", 1, 1.008 * g / mole);
  static G4Material* oil = [] {
    auto* m = new G4Material("mplTestScintillator", 0.86 * g / cm3, 2, kStateLiquid);
    m->AddElement(carbon, 0.857);
    m->AddElement(hydrogen, 0.143);
    return m;
  }();
  const double zOverA = 0.857 * 6 / 12.011 + 0.143 * 1 / 1.008;  // mol/g
  const double gDirac = 0.5 / 0.0072973525693;
  const double mass = Monopole().mpl->GetPDGMass();
  G4mplIonisation ioni(0.5 / fine_structure_const);
  auto stoppingAt = [&](double beta) {
    const double gamma = 1 / std::sqrt(1 - beta * beta);
    G4Track track(new G4DynamicParticle(Monopole().mpl, G4ThreeVector(0, 0, 1), (gamma - 1) * mass), 0, G4ThreeVector());
    track.SetMaterial(oil, nullptr);
    return ioni.StoppingPower(track, track.GetKineticEnergy());
  };
  auto ahlen = [&](double betaGamma) {  // MeV cm2/g
    const double bg = std::max(betaGamma, 0.1);
    const double I = oil->GetIonisation()->GetMeanExcitationEnergy() / MeV;
    const double delta = oil->GetIonisation()->DensityCorrection(std::log10(bg));
    const double bracket = std::log(2 * 0.51099895 * bg * bg / I) + 0.406 / 2 - 0.5 - delta / 2 - 0.248;
    return 0.1535375 * zOverA * gDirac * gDirac * bracket * std::min(1.0, betaGamma / 0.1);
  };
  for (double beta : {0.01, 0.1, 0.9}) {
    const double betaGamma = beta / std::sqrt(1 - beta * beta);
    const double expected = ahlen(betaGamma) * 0.86;  // MeV/cm
    EXPECT_NEAR(stoppingAt(beta) / (MeV / cm), expected, 0.01 * expected) << "beta " << beta;
  }
  // Fast monopoles lose a few GeV per g/cm2 whatever the medium.
  const double fast = stoppingAt(0.9) / (GeV / cm) / 0.86;
  EXPECT_GT(fast, 2.0);
  EXPECT_LT(fast, 6.0);
}

TEST(Registered, PropagatorMovesAMagneticChargeAlongTheField) {
  Monopole();
  g4test::Setup setup(g4test::DetectorFile("far-tiny16.gdml"));
  G4UniformMagField field(G4ThreeVector(0, 0, 1 * tesla));
  MagneticChargeEquation equation(&field);
  G4ClassicalRK4 stepper(&equation, 8);
  G4ChordFinder chord(nullptr, 0.01 * mm, &stepper);
  G4TransportationManager* tm = G4TransportationManager::GetTransportationManager();
  tm->GetFieldManager()->SetDetectorField(&field);
  tm->GetFieldManager()->SetChordFinder(&chord);
  G4PropagatorInField* prop = tm->GetPropagatorInField();
  prop->FindAndSetFieldManager(nullptr);
  const double mass = 100 * GeV, T = 1 * GeV;
  const double g = 0.5 / fine_structure_const;
  prop->SetChargeMomentumMass(g, 0.0, mass);
  G4FieldTrack ft(G4ThreeVector(10 * mm, 0, 112 * mm), G4ThreeVector(1, 0, 0), 0, T, mass, 0);  // inside a cell
  double safety;
  const double done = prop->ComputeStep(ft, 5 * mm, safety);
  EXPECT_NEAR(done, 5 * mm, 1e-9);
  const G4ThreeVector p = ft.GetMomentum();
  const double p0 = std::sqrt(T * (T + 2 * mass));
  EXPECT_NEAR(p.x(), p0, 1e-6 * p0);  // unchanged across the field
  EXPECT_NEAR(p.y(), 0, 1e-9 * p0);
  EXPECT_GT(p.z(), 0);                // gained along the field only
  EXPECT_FALSE(prop->IsParticleLooping());
  prop->SetLoopingAnswerForTest(1);
  EXPECT_TRUE(prop->IsParticleLooping());
  prop->SetLoopingAnswerForTest(-1);
  tm->GetFieldManager()->SetDetectorField(nullptr);
  tm->GetFieldManager()->SetChordFinder(nullptr);
}

}  // namespace
