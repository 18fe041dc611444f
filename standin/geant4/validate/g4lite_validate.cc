// g4lite_validate: runs the transport engine through its physics checks on slab fixtures and
// on the generated far detector and prints one line per comparison:
//   case  quantity  value ± error  reference  tolerance  PASS|FAIL
// Histograms go to g4lite_validate.root; the exit status is 1 when any comparison fails.
// Usage: g4lite_validate [--reduced | --smoke] [--out DIR] [--only V1,V5,...]
// --smoke (sanitizer builds) runs tiny samples and fails only on exceptions.
//
// References (constants below): Review of Particle Physics (Passage of particles through
// matter; Atomic and Nuclear Properties), NIST PSTAR (protons) and XCOM (photons).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLHEP/Random/Random.h>

#include "G4Element.hh"
#include "G4EmSaturation.hh"
#include "G4EnergyLossForExtrapolator.hh"
#include "G4Event.hh"
#include "G4GDMLParser.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysListFactory.hh"
#include "G4PhysicalConstants.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4RunManager.hh"
#include "G4Step.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4UserEventAction.hh"
#include "G4UserSteppingAction.hh"
#include "G4UserTrackingAction.hh"
#include "G4VModularPhysicsList.hh"
#include "G4VPhysicalVolume.hh"
#include "G4VProcess.hh"
#include "G4VUserDetectorConstruction.hh"
#include "G4VUserPrimaryGeneratorAction.hh"
#include "g4lite/Config.hh"
#include "g4lite/EmTables.hh"
#include "g4lite/Engine.hh"
#include "g4lite/Physics.hh"

#include "TFile.h"
#include "TH1D.h"

namespace {

// ---------------------------------------------------------------- reporting
int gFailures = 0, gChecks = 0, gExceptions = 0;
bool gReduced = false;
std::set<std::string> gOnly;
std::vector<std::unique_ptr<TH1D>> gHistograms;

bool Wanted(const std::string& c) { return gOnly.empty() || gOnly.count(c) > 0; }

/// Relative tolerance when `relative`, else absolute.
void Report(const std::string& c, const std::string& quantity, double value, double error, double reference,
            double tolerance, bool relative = true) {
  const double diff = std::abs(value - reference);
  const bool pass = std::isfinite(value) && diff <= (relative ? tolerance * std::abs(reference) : tolerance);
  ++gChecks;
  if (!pass) ++gFailures;
  char tol[32];
  if (relative) std::snprintf(tol, sizeof tol, "%g%%", 100 * tolerance);
  else std::snprintf(tol, sizeof tol, "%g", tolerance);
  std::printf("%-4s %-58s %12.5g ± %-10.3g ref %-12.5g tol %-8s %s\n", c.c_str(), quantity.c_str(), value, error,
              reference, tol, pass ? "PASS" : "FAIL");
  std::fflush(stdout);
}
/// A condition that must hold.
void Require(const std::string& c, const std::string& what, bool ok, const std::string& detail = "") {
  ++gChecks;
  if (!ok) ++gFailures;
  std::printf("%-4s %-58s %-40s %s\n", c.c_str(), what.c_str(), detail.c_str(), ok ? "PASS" : "FAIL");
  std::fflush(stdout);
}
void Print(const std::string& c, const std::string& what, double value, const std::string& unit) {
  std::printf("%-4s %-58s %12.5g %s (printed)\n", c.c_str(), what.c_str(), value, unit.c_str());
}
TH1D* Histogram(const std::string& name, const std::string& title, int n, double lo, double hi) {
  gHistograms.push_back(std::make_unique<TH1D>(name.c_str(), title.c_str(), n, lo, hi));
  return gHistograms.back().get();
}

struct Stats {
  double n = 0, s = 0, s2 = 0;
  void Add(double x) { n += 1; s += x; s2 += x * x; }
  double Mean() const { return n > 0 ? s / n : 0; }
  double Rms() const { return n > 1 ? std::sqrt(std::max(0.0, s2 / n - Mean() * Mean())) : 0; }
  double Error() const { return n > 1 ? Rms() / std::sqrt(n) : 0; }
};

// Kolmogorov-Smirnov p-value of a sample against a CDF.
double KolmogorovP(std::vector<double> x, const std::function<double(double)>& cdf) {
  if (x.empty()) return 0;
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  double d = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = cdf(x[i]);
    d = std::max({d, std::abs(f - i / n), std::abs((i + 1) / n - f)});
  }
  const double t = (std::sqrt(n) + 0.12 + 0.11 / std::sqrt(n)) * d;
  double p = 0;
  for (int k = 1; k < 100; ++k) p += 2 * ((k % 2) ? 1 : -1) * std::exp(-2.0 * k * k * t * t);
  return std::clamp(p, 0.0, 1.0);
}

// ---------------------------------------------------------------- fixtures
std::string gOutDir = ".";

const char* kMaterials = R"(
  <element name="H" formula="H" Z="1"><atom unit="g/mole" value="1.00794"/></element>
  <element name="C" formula="C" Z="6"><atom unit="g/mole" value="12.0107"/></element>
  <element name="O" formula="O" Z="8"><atom unit="g/mole" value="15.9994"/></element>
  <element name="Fe" formula="Fe" Z="26"><atom unit="g/mole" value="55.845"/></element>
  <element name="Pb" formula="Pb" Z="82"><atom unit="g/mole" value="207.2"/></element>
  <element name="StandardRockElement" formula="Rk" Z="11"><atom unit="g/mole" value="22.0"/></element>
  <material name="Galactic"><D unit="g/cm3" value="1e-20"/><composite n="1" ref="H"/></material>
  <material name="Polyethylene"><MEE unit="eV" value="57.4"/><D unit="g/cm3" value="0.94"/><composite n="1" ref="C"/><composite n="2" ref="H"/></material>
  <material name="Water"><MEE unit="eV" value="75.0"/><D unit="g/cm3" value="1.0"/><composite n="2" ref="H"/><composite n="1" ref="O"/></material>
  <material name="Iron"><MEE unit="eV" value="286.0"/><D unit="g/cm3" value="7.874"/><fraction n="1" ref="Fe"/></material>
  <material name="Lead"><MEE unit="eV" value="823.0"/><D unit="g/cm3" value="11.35"/><fraction n="1" ref="Pb"/></material>
  <material name="StandardRock"><MEE unit="eV" value="136.4"/><D unit="g/cm3" value="2.65"/><fraction n="1" ref="StandardRockElement"/></material>
  <material name="Scintillator"><MEE unit="eV" value="59.5"/><D unit="g/cm3" value="0.86"/><composite n="1" ref="C"/><composite n="2" ref="H"/></material>
)";

/// A slab of `material`, `thickness` cm along z from z = 0, 10 m wide, in a Galactic world
/// (or, with block, a world made of the material itself).
std::string SlabFile(const std::string& material, double thickness, bool block = false) {
  std::ostringstream name;
  name << gOutDir << "/slab-" << material << "-" << thickness << (block ? "-block" : "") << ".gdml";
  std::ofstream f(name.str());
  const double half = std::max(thickness, 1.0);
  f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gdml>\n <materials>" << kMaterials << " </materials>\n <solids>\n"
    << "  <box name=\"sWorld\" x=\"" << 4 * half + 4000 << "\" y=\"" << 4 * half + 4000 << "\" z=\"" << 4 * half + 4000 << "\" lunit=\"cm\"/>\n"
    << "  <box name=\"sSlab\" x=\"1000\" y=\"1000\" z=\"" << thickness << "\" lunit=\"cm\"/>\n </solids>\n <structure>\n"
    << "  <volume name=\"vSlab\"><materialref ref=\"" << material << "\"/><solidref ref=\"sSlab\"/></volume>\n"
    << "  <volume name=\"vWorld\"><materialref ref=\"" << (block ? material : "Galactic") << "\"/><solidref ref=\"sWorld\"/>\n";
  if (!block) f << "   <physvol copynumber=\"1\"><volumeref ref=\"vSlab\"/><position name=\"p\" x=\"0\" y=\"0\" z=\"" << thickness / 2 << "\" unit=\"cm\"/></physvol>\n";
  f << "  </volume>\n </structure>\n <setup name=\"Default\" version=\"1.0\"><world ref=\"vWorld\"/></setup>\n</gdml>\n";
  return name.str();
}

std::string DetectorFile(const std::string& name) {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/" + name;
}

class Detector : public G4VUserDetectorConstruction {
 public:
  explicit Detector(const std::string& file) { fParser.Read(file); }
  G4VPhysicalVolume* Construct() override { return fParser.GetWorldVolume(); }
 private:
  G4GDMLParser fParser;
};

struct Actions : G4UserSteppingAction, G4UserTrackingAction, G4UserEventAction, G4VUserPrimaryGeneratorAction {
  std::function<void(G4Event*)> generate;
  std::function<void(const G4Step*)> step;
  std::function<void(const G4Track*)> pre, post;
  std::function<void(const G4Event*)> begin, end;
  void GeneratePrimaries(G4Event* e) override { generate(e); }
  void UserSteppingAction(const G4Step* s) override { if (step) step(s); }
  void PreUserTrackingAction(const G4Track* t) override { if (pre) pre(t); }
  void PostUserTrackingAction(const G4Track* t) override { if (post) post(t); }
  void BeginOfEventAction(const G4Event* e) override { if (begin) begin(e); }
  void EndOfEventAction(const G4Event* e) override { if (end) end(e); }
};

/// A run manager on one file with the actions installed.
struct Job {
  std::unique_ptr<G4RunManager> rm = std::make_unique<G4RunManager>();
  Actions a;
  explicit Job(const std::string& file) {
    rm->SetUserInitialization(new Detector(file));
    rm->SetUserInitialization(G4PhysListFactory().GetReferencePhysList("QGSP_BERT"));
    rm->SetUserAction(static_cast<G4VUserPrimaryGeneratorAction*>(&a));
    rm->SetUserAction(static_cast<G4UserSteppingAction*>(&a));
    rm->SetUserAction(static_cast<G4UserTrackingAction*>(&a));
    rm->SetUserAction(static_cast<G4UserEventAction*>(&a));
    rm->Initialize();
  }
  /// One particle per event: PDG code, position (mm), direction, kinetic energy.
  void Gun(int pdg, std::function<G4ThreeVector()> position, G4ThreeVector dir, double T) {
    a.generate = [=](G4Event* e) {
      const G4ParticleDefinition* d = G4ParticleTable::GetParticleTable()->FindParticle(pdg);
      const double p = std::sqrt(T * (T + 2 * d->GetPDGMass()));
      auto* v = new G4PrimaryVertex(position(), 0);
      v->SetPrimary(new G4PrimaryParticle(pdg, p * dir.x(), p * dir.y(), p * dir.z()));
      e->AddPrimaryVertex(v);
    };
  }
};

G4Material* Mat(const char* name) { return G4Material::GetMaterial(name); }
double Flat() { return CLHEP::HepRandom::getTheEngine()->flat(); }
bool gSmoke = false;  // sanitizer builds: tiny samples, only crashes and exceptions count
int N(int full) { return gSmoke ? std::max(20, full / 100) : gReduced ? std::max(50, full / 10) : full; }
/// A sample size kept in the reduced run (its tolerance needs it), cut only in smoke runs.
int Fixed(int n) { return gSmoke ? std::max(20, n / 100) : n; }
const G4ParticleDefinition* Def(int pdg) { return G4ParticleTable::GetParticleTable()->FindParticle(pdg); }
double KineticFromMomentum(double p, double m) { return std::sqrt(p * p + m * m) - m; }
const char* kSlabMaterials[] = {"Polyethylene", "Water", "Iron", "StandardRock"};

// Make sure every fixture material exists (tables are built per material).
void LoadMaterials() {
  for (const char* name : {"Polyethylene", "Water", "Iron", "StandardRock", "Scintillator"})
    if (!G4Material::GetMaterial(name, false)) Job job(SlabFile(name, 1.0));
}

// ---------------------------------------------------------------- V1, V2: tables and ranges
double MassStopping(const G4Material* m, g4lite::Species s, double T) {
  return g4lite::TablesFor(m).IonisationDEDX(s, T) / (m->GetDensity() / (g / cm3)) * 10.0;  // MeV cm2/g
}
double MassRange(const G4Material* m, g4lite::Species s, double T) {
  return g4lite::TablesFor(m).CSDARange(s, T) / 10.0 * (m->GetDensity() / (g / cm3));  // g/cm2
}

void V1() {
  LoadMaterials();
  // Minimum ionisation of muons (Review of Particle Physics, Atomic and Nuclear Properties).
  const std::map<std::string, double> minimum = {
      {"Polyethylene", 2.079}, {"Water", 1.992}, {"Iron", 1.451}, {"StandardRock", 1.688}};
  const double mmu = 105.6583755;
  for (const char* name : kSlabMaterials) {
    double best = 1e9;
    for (int i = 0; i <= 400; ++i) {
      const double bg = 1.5 + 6.0 * i / 400;
      best = std::min(best, MassStopping(Mat(name), g4lite::kSpMuon, mmu * (std::sqrt(1 + bg * bg) - 1)));
    }
    Report("V1", std::string("mu minimum ionisation, ") + name + " (MeV cm2/g)", best, 0, minimum.at(name), 0.01);
  }
  // Protons in water (NIST PSTAR, electronic stopping power).
  Report("V1", "p dE/dx water 10 MeV (MeV cm2/g)", MassStopping(Mat("Water"), g4lite::kSpProton, 10), 0, 45.67, 0.02);
  Report("V1", "p dE/dx water 100 MeV (MeV cm2/g)", MassStopping(Mat("Water"), g4lite::kSpProton, 100), 0, 7.289, 0.02);
  for (double bg : {1.0, 3.0, 30.0, 300.0})
    for (const char* name : {"Water", "Iron"}) {
      char q[96];
      std::snprintf(q, sizeof q, "mu dE/dx %s at betagamma %g (MeV cm2/g)", name, bg);
      Print("V1", q, MassStopping(Mat(name), g4lite::kSpMuon, mmu * (std::sqrt(1 + bg * bg) - 1)), "");
    }
}

void V2() {
  LoadMaterials();
  // CSDA ranges of protons in water (NIST PSTAR).
  Report("V2", "p CSDA range water 10 MeV (g/cm2)", MassRange(Mat("Water"), g4lite::kSpProton, 10), 0, 0.1230, 0.02);
  Report("V2", "p CSDA range water 100 MeV (g/cm2)", MassRange(Mat("Water"), g4lite::kSpProton, 100), 0, 7.718, 0.02);
  // Transported tracks against the engine's own table.
  Job job(SlabFile("Water", 1.0, true));
  struct Case {
    int pdg;
    double T;
  } cases[] = {{2212, 100}, {13, 10}, {13, 100}, {13, 1000}};
  for (const Case& c : cases) {
    Stats path;
    double length = 0;
    bool interacted = false;
    job.Gun(c.pdg, [] { return G4ThreeVector(); }, G4ThreeVector(0, 0, 1), c.T);
    job.a.step = [&](const G4Step* s) {
      if (s->GetTrack()->GetTrackID() != 1) return;
      length += s->GetStepLength();
      const G4VProcess* p = s->GetPostStepPoint()->GetProcessDefinedStep();
      if (p && p->GetProcessName().find("Inelastic") != std::string::npos) interacted = true;
      if (p && p->GetProcessName() == "Decay" && s->GetStepLength() > 0) interacted = true;  // decayed in flight
    };
    job.a.begin = [&](const G4Event*) { length = 0; interacted = false; };
    job.a.end = [&](const G4Event*) { if (!interacted) path.Add(length / 10.0); };
    job.rm->BeamOn(N(1000));
    const G4Material* w = Mat("Water");
    const double table = g4lite::TablesFor(w).CSDARange(g4lite::SpeciesOf(c.pdg), c.T) / 10.0;
    char q[96];
    std::snprintf(q, sizeof q, "%s %g MeV mean path / CSDA table (water)", Def(c.pdg)->GetParticleName().c_str(), c.T);
    Report("V2", q, path.Mean() / table, path.Error() / table, 1.0, 0.02);
  }
}

// ---------------------------------------------------------------- V3: muon range in the detector
void V3() {
  Job job(DetectorFile("fardet-2013.gdml"));
  G4EnergyLossForExtrapolator extrapolator(0);
  const G4ParticleDefinition* mu = Def(-13);
  for (double T0 : {200.0, 500.0, 1000.0, 2000.0}) {
    std::vector<std::pair<const G4Material*, double>> steps;
    bool decayed = false;
    double zStart = 0, zEnd = 0;
    Stats measured, predicted, ratio, projected;
    job.Gun(-13, [] { return G4ThreeVector((Flat() - 0.5) * 14000, (Flat() - 0.5) * 14000, 5.0); }, G4ThreeVector(0, 0, 1), T0);
    job.a.begin = [&](const G4Event*) { steps.clear(); decayed = false; };
    job.a.step = [&](const G4Step* s) {
      if (s->GetTrack()->GetTrackID() != 1 || s->GetStepLength() <= 0) return;
      if (steps.empty()) zStart = s->GetPreStepPoint()->GetPosition().z();
      zEnd = s->GetPostStepPoint()->GetPosition().z();
      steps.emplace_back(s->GetPreStepPoint()->GetMaterial(), s->GetStepLength());
      if (s->GetPostStepPoint()->GetKineticEnergy() > 0 && s->GetTrack()->GetTrackStatus() != fAlive) decayed = true;
    };
    job.a.end = [&](const G4Event*) {
      if (decayed || steps.empty()) return;
      double path = 0, expect = -1, T = T0, before = 0;
      for (const auto& [m, L] : steps) {
        const double rho = m->GetDensity() / (g / cm3);
        path += L / 10 * rho;
        if (expect < 0) {
          const double after = extrapolator.EnergyAfterStep(T, L, m, mu);
          if (after <= 0) expect = before + extrapolator.ComputeRange(T, mu, m) / 10 * rho;
          before += L / 10 * rho;
          T = after;
        }
      }
      if (expect < 0) return;  // left the detector
      measured.Add(path);
      predicted.Add(expect);
      ratio.Add(path / expect);
      double length = 0;
      for (const auto& st : steps) length += st.second;
      projected.Add((zEnd - zStart) / length);
    };
    job.rm->BeamOn(N(1000));
    char q[96];
    std::snprintf(q, sizeof q, "mu+ %g MeV mean path / CSDA along its own path", T0);
    Report("V3", q, measured.Mean() / predicted.Mean(), measured.Error() / predicted.Mean(), 1.0, 0.03);
    std::snprintf(q, sizeof q, "mu+ %g MeV range straggling rms/mean", T0);
    Print("V3", q, ratio.Rms(), "");
    std::snprintf(q, sizeof q, "mu+ %g MeV projected/path", T0);
    Print("V3", q, projected.Mean(), "");
  }
}

// ---------------------------------------------------------------- V4: energy loss in one cell
void V4() {
  const double thickness = 5.9;  // cm of Scintillator: 5.07 g/cm2
  Job job(SlabFile("Scintillator", thickness));
  const double m = 105.6583755, p = 1000;
  job.Gun(13, [] { return G4ThreeVector(0, 0, -1); }, G4ThreeVector(0, 0, 1), KineticFromMomentum(p, m));
  TH1D* h = Histogram("V4_cell_deposit", "1 GeV/c muon, 5.9 cm Scintillator;deposit (MeV);events", 600, 0, 30);
  double edep = 0;
  job.a.begin = [&](const G4Event*) { edep = 0; };
  job.a.step = [&](const G4Step* s) {
    if (s->GetPreStepPoint()->GetMaterial()->GetName() == "Scintillator") edep += s->GetTotalEnergyDeposit();
  };
  job.a.end = [&](const G4Event*) { h->Fill(edep); };
  job.rm->BeamOn(Fixed(20000));
  // Most probable value and FWHM from the histogram smoothed over 5 bins.
  std::vector<double> y(600);
  for (int i = 0; i < 600; ++i) {
    double sum = 0;
    int n = 0;
    for (int k = -2; k <= 2; ++k)
      if (i + k >= 0 && i + k < 600) { sum += h->GetBinContent(i + k + 1); ++n; }
    y[static_cast<size_t>(i)] = sum / n;
  }
  const size_t peak = static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
  const double w = 30.0 / 600;
  double mp = (peak + 0.5) * w;
  if (peak > 0 && peak + 1 < y.size()) {
    const double a = y[peak - 1], b = y[peak], c = y[peak + 1];
    mp += 0.5 * w * (a - c) / (a - 2 * b + c);
  }
  auto cross = [&](int dir) {
    size_t i = peak;
    while (i > 0 && i + 1 < y.size() && y[i] > 0.5 * y[peak]) i = dir > 0 ? i + 1 : i - 1;
    const size_t j = dir > 0 ? i - 1 : i + 1;
    const double f = (0.5 * y[peak] - y[j]) / (y[i] - y[j]);
    return ((j + 0.5) + f * (static_cast<double>(i) - static_cast<double>(j))) * w;
  };
  const double fwhm = cross(+1) - cross(-1);
  const G4Material* sc = Mat("Scintillator");
  const double E = std::sqrt(p * p + m * m), beta2 = p * p / (E * E), bg = p / m;
  const double x = thickness * cm;
  const double xi = twopi_mc2_rcl2 * sc->GetElectronDensity() * x / beta2;
  const double I = sc->GetIonisation()->GetMeanExcitationEnergy();
  const double delta = sc->GetIonisation()->DensityCorrection(std::log10(bg));
  const double bichsel = xi * (std::log(2 * electron_mass_c2 * bg * bg / I) + std::log(xi / I) + 0.200 - beta2 - delta);
  Report("V4", "most probable cell deposit / Landau-Vavilov-Bichsel", mp / bichsel, w / bichsel, 1.0, 0.03);
  Report("V4", "FWHM / xi", fwhm / xi, 2 * w / xi, 4.0, 0.15);
  Print("V4", "Bichsel most probable loss (MeV)", bichsel, "MeV");
}

// ---------------------------------------------------------------- V5: multiple scattering
double Highland(double p, double beta, double t) {
  return 13.6 * MeV / (beta * p) * std::sqrt(t) * (1 + 0.038 * std::log(t / (beta * beta)));
}

struct ScatterResult {
  double theta0, theta0Error, lateral;
  int used;
};

ScatterResult Scatter(int pdg, double p, const char* material, double xOverX0, double maxStep, int n) {
  const G4Material* mat = Mat(material);
  const double x = xOverX0 * mat->GetRadlen();
  g4lite::Config::Instance().maxStep[material] = maxStep;
  Job job(SlabFile(material, x / cm));
  const double m = Def(pdg)->GetPDGMass();
  job.Gun(pdg, [] { return G4ThreeVector(0, 0, -1); }, G4ThreeVector(0, 0, 1), KineticFromMomentum(p, m));
  std::vector<double> angles;
  Stats lateral;
  bool exited = false;
  G4ThreeVector dir, pos;
  job.a.begin = [&](const G4Event*) { exited = false; };
  job.a.step = [&](const G4Step* s) {
    G4Track* t = s->GetTrack();
    if (t->GetTrackID() != 1) {
      t->SetTrackStatus(fStopAndKill);
      return;
    }
    if (!exited && s->GetPreStepPoint()->GetMaterial() == mat && s->GetPostStepPoint()->GetStepStatus() == fGeomBoundary) {
      exited = true;
      dir = s->GetPostStepPoint()->GetMomentumDirection();
      pos = s->GetPostStepPoint()->GetPosition();
      t->SetTrackStatus(fStopAndKill);
    }
  };
  job.a.end = [&](const G4Event*) {
    if (!exited || pos.z() < x - 1e-3) return;  // interacted or left through a side
    angles.push_back(std::atan2(dir.x(), dir.z()));
    angles.push_back(std::atan2(dir.y(), dir.z()));
    lateral.Add(pos.x());
    lateral.Add(pos.y());
  };
  job.rm->BeamOn(n);
  g4lite::Config::Instance().maxStep.erase(material);
  if (material == std::string("Scintillator")) g4lite::Config::Instance().maxStep["Scintillator"] = 10.0;
  std::sort(angles.begin(), angles.end());
  const size_t cut = angles.size() / 100;
  Stats central;
  for (size_t i = cut; i + cut < angles.size(); ++i) central.Add(angles[i]);
  // rms of the central 98 % of a Gaussian is 0.9346 sigma
  return {central.Rms() / 0.9346, central.Rms() / 0.9346 / std::sqrt(2.0 * central.n), lateral.Rms(),
          static_cast<int>(angles.size() / 2)};
}

void V5() {
  LoadMaterials();
  G4EnergyLossForExtrapolator extrapolator(0);
  for (int pdg : {13, 2212})
    for (double p : {200.0, 1000.0, 10000.0})
      for (const char* material : {"Polyethylene", "Iron"})
        for (double t : {0.01, 0.1, 1.0}) {
          const G4Material* mat = Mat(material);
          const double m = Def(pdg)->GetPDGMass(), T = KineticFromMomentum(p, m);
          const double Tafter = extrapolator.EnergyAfterStep(T, t * mat->GetRadlen(), mat, Def(pdg));
          const double pafter = std::sqrt(Tafter * (Tafter + 2 * m));
          if ((p - pafter) / p > 0.05) continue;
          const ScatterResult r = Scatter(pdg, p, material, t, 1.0, Fixed(gReduced ? 5000 : 40000));
          // Highland's width with 1/(p beta)^2 averaged over the slab, as the momentum falls.
          const double beta = p / std::sqrt(p * p + m * m);
          double mean = 0;
          for (int k = 0; k < 20; ++k) {
            const double Tk = extrapolator.EnergyAfterStep(T, (k + 0.5) / 20 * t * mat->GetRadlen(), mat, Def(pdg));
            const double pk = std::sqrt(Tk * (Tk + 2 * m)), bk = pk / (Tk + m);
            mean += sqr(p * beta / (pk * bk)) / 20;
          }
          const double h = Highland(p, beta, t) * std::sqrt(mean);
          char q[120];
          std::snprintf(q, sizeof q, "%s %g MeV/c %s x/X0=%g theta0 / Highland", Def(pdg)->GetParticleName().c_str(), p, material, t);
          Report("V5", q, r.theta0 / h, r.theta0Error / h, 1.0, 0.05);
          std::snprintf(q, sizeof q, "%s %g MeV/c %s x/X0=%g lateral rms / (x theta0/sqrt3)", Def(pdg)->GetParticleName().c_str(), p, material, t);
          const double ref = t * mat->GetRadlen() * h / std::sqrt(3.0);
          Report("V5", q, r.lateral / ref, r.lateral / ref / std::sqrt(2.0 * r.used), 1.0, 0.10);
        }
  // The width does not depend on the step size.
  const int n = Fixed(gReduced ? 5000 : 40000);
  const ScatterResult base = Scatter(13, 1000, "Polyethylene", 0.1, 1.0, n);
  for (double step : {0.1, 10.0}) {
    const ScatterResult r = Scatter(13, 1000, "Polyethylene", 0.1, step, n);
    char q[96];
    std::snprintf(q, sizeof q, "mu- 1 GeV/c theta0(max step %g mm) / theta0(1 mm)", step);
    Report("V5", q, r.theta0 / base.theta0, r.theta0Error / base.theta0, 1.0, 0.03);
  }
}

// ---------------------------------------------------------------- V6, V7: decays at rest
struct DecayRecord {
  std::vector<double> x, times;
  double emax = 0;
  bool creatorsOk = true;
  std::vector<double> muonEnergies;
  int decaysOfMuons = 0;
};

DecayRecord StoppedDecays(int pdg, int n) {
  Job job(SlabFile("Scintillator", 1.0, true));
  job.Gun(pdg, [] { return G4ThreeVector(); }, G4ThreeVector(0, 0, 1), 0.0);
  DecayRecord r;
  std::map<int, int> codeOf;
  const double me = electron_mass_c2, mmu = Def(13)->GetPDGMass();
  const double emaxTheory = (mmu * mmu + me * me) / (2 * mmu);
  job.a.begin = [&](const G4Event*) { codeOf.clear(); };
  job.a.pre = [&](const G4Track* t) {
    codeOf[t->GetTrackID()] = t->GetDefinition()->GetPDGEncoding();
    if (t->GetParentID() == 0) return;
    const int mother = codeOf[t->GetParentID()];
    const std::string creator = t->GetCreatorProcess()->GetProcessName();
    if (std::abs(t->GetDefinition()->GetPDGEncoding()) == 11 && std::abs(mother) == 13 && creator == "Decay") {
      const double E = t->GetKineticEnergy() + me;
      r.emax = std::max(r.emax, E);
      r.x.push_back(E / emaxTheory);
      r.times.push_back(t->GetGlobalTime());  // the muon started at rest at t = 0
      ++r.decaysOfMuons;
    }
    if (std::abs(t->GetDefinition()->GetPDGEncoding()) == 13 && std::abs(mother) == 211) {
      r.muonEnergies.push_back(t->GetKineticEnergy());
      if (creator != "Decay") r.creatorsOk = false;
    }
  };
  job.rm->BeamOn(n);
  return r;
}

void V6() {
  const int n = Fixed(10000);
  DecayRecord r = StoppedDecays(-13, n);
  TH1D* hx = Histogram("V6_michel_x", "Michel positrons;x = E/E_{max};decays", 50, 0, 1);
  TH1D* ht = Histogram("V6_decay_time", "mu+ decay time;t (ns);decays", 100, 0, 20000);
  for (double x : r.x) hx->Fill(x);
  for (double t : r.times) ht->Fill(t);
  Require("V6", "every stopped mu+ decays to an e+ made by \"Decay\"", static_cast<int>(r.x.size()) == n,
          std::to_string(r.x.size()) + " of " + std::to_string(n));
  const double mmu = Def(13)->GetPDGMass(), emax = (mmu * mmu + sqr(electron_mass_c2)) / (2 * mmu);
  Require("V6", "largest e+ total energy <= (m_mu^2 + m_e^2)/2m_mu = 52.83 MeV", r.emax <= emax * (1 + 1e-12) && r.emax > 52.0,
          std::to_string(r.emax) + " MeV");
  Stats x;
  for (double v : r.x) x.Add(v);
  Report("V6", "mean x = E/Emax", x.Mean(), x.Error(), 0.700, 0.007, false);
  const double p = KolmogorovP(r.x, [](double v) { return v <= 0 ? 0.0 : v >= 1 ? 1.0 : 2 * v * v * v - v * v * v * v; });
  Require("V6", "x follows 2x^2(3-2x) (KS p > 0.01)", p > 0.01, "p = " + std::to_string(p));
  Stats t;
  for (double v : r.times) t.Add(v);
  Report("V6", "mean decay time (ns)", t.Mean(), t.Error(), 2196.98, 0.03);
  // A lifetime changed after initialisation acts on the next decays.
  G4ParticleDefinition* mu = G4ParticleTable::GetParticleTable()->FindParticle(-13);
  const double saved = mu->GetPDGLifeTime();
  mu->SetPDGLifeTime(1000 * ns);
  DecayRecord changed = StoppedDecays(-13, Fixed(10000));
  mu->SetPDGLifeTime(saved);
  Stats t2;
  for (double v : changed.times) t2.Add(v);
  Report("V6", "mean decay time after SetPDGLifeTime(1000 ns)", t2.Mean(), t2.Error(), 1000.0, 0.03);
}

void V7() {
  const int n = N(2000);
  DecayRecord r = StoppedDecays(211, n);
  Require("V7", "every stopped pi+ gives a mu+ made by \"Decay\"", static_cast<int>(r.muonEnergies.size()) == n && r.creatorsOk,
          std::to_string(r.muonEnergies.size()) + " of " + std::to_string(n));
  double worst = 0;
  for (double T : r.muonEnergies) worst = std::max(worst, std::abs(T - 4.12));
  Report("V7", "mu+ kinetic energy from pi+ at rest (MeV), worst event", 4.12 + worst, 0, 4.12, 0.001, false);
  Require("V7", "each such mu+ decays to an e+", r.decaysOfMuons == n, std::to_string(r.decaysOfMuons));
}

// ---------------------------------------------------------------- V8, V9: showers
struct DetectorMix {
  double rhoOverX0;  // 1/mm, radiation lengths per mm along z
  double x0;         // mm of the mix
  double zEff;
  double criticalEnergy;
  std::map<const G4Material*, double> length;  // path per material along lines near the axis
};

/// Rossi's critical energy (ionisation loss per radiation length equals the energy) of a
/// material mix given by path lengths, from the engine's e- ionisation table.
double RossiCriticalEnergy(const std::map<const G4Material*, double>& length, double x0) {
  double L = 0;
  for (auto [m, l] : length) L += l;
  auto lossPerX0 = [&](double E) {
    double loss = 0;
    for (auto [m, l] : length) loss += l / L * g4lite::TablesFor(m).IonisationDEDX(g4lite::kSpElectron, E);
    return loss * x0;
  };
  double lo = 1, hi = 1000;
  for (int i = 0; i < 60; ++i) {
    const double mid = std::sqrt(lo * hi);
    (lossPerX0(mid) > mid ? lo : hi) = mid;
  }
  return std::sqrt(lo * hi);
}

DetectorMix MeasureMix(Job& job, double x0pos, double y0pos, double z0) {
  // Neutrinos walk lines within 30 cm of the shower axis and see the materials.
  std::map<const G4Material*, double> length;
  job.Gun(14, [=] { return G4ThreeVector(x0pos + 600 * (Flat() - 0.5), y0pos + 600 * (Flat() - 0.5), z0); },
          G4ThreeVector(0, 0, 1), 1000);
  job.a.step = [&](const G4Step* s) {
    if (s->GetPreStepPoint()->GetPosition().z() < z0 + 3000 && s->GetPreStepPoint()->GetMaterial()->GetName() != "Air")
      length[s->GetPreStepPoint()->GetMaterial()] += s->GetStepLength();
  };
  job.rm->BeamOn(200);
  job.a.step = nullptr;
  double L = 0, t = 0, mass = 0, zmass = 0;
  for (auto [m, l] : length) {
    L += l;
    t += l / m->GetRadlen();
    mass += l * m->GetDensity();
    zmass += l * m->GetDensity() * m->GetZ();
  }
  DetectorMix mix{t / L, L / t, zmass / mass, 0, length};
  mix.criticalEnergy = RossiCriticalEnergy(length, mix.x0);
  return mix;
}

/// Smallest photon attenuation (per radiation length) of the engine between 1 MeV and 1 GeV in
/// the mix: deep in a shower the most penetrating photons set how fast the deposit falls.
double MinimumAttenuationPerX0(const std::map<const G4Material*, double>& length, double x0) {
  double L = 0;
  for (auto [m, l] : length) L += l;
  double best = 1e30;
  for (double k = 1; k <= 1000; k *= 1.02) {
    double mu = 0;
    for (auto [m, l] : length) {
      const g4lite::MaterialTables& t = g4lite::TablesFor(m);
      mu += l / L * (t.ComptonRate(k) + t.PairRate(k) + t.PhotoRate(k));
    }
    best = std::min(best, mu * x0);
  }
  return best;
}

struct ShowerShape {
  double tmax, b, t95, t95Gamma, inside1, inside35, tailSlope;
};

/// Depth (X0) at which the gamma profile t^(a-1) e^(-b t) holds the fraction f of its integral
/// (the integral by the trapezoid rule in steps of 0.001 X0 up to 50 mean depths).
double GammaQuantile(double a, double b, double f) {
  const double dt = 0.001, end = 50 * a / b;
  double sum = 0, prev = 0;
  std::vector<double> cumulative;
  for (double t = dt; t <= end; t += dt) {
    const double v = std::exp((a - 1) * std::log(t) - b * t);
    sum += 0.5 * (v + prev) * dt;
    prev = v;
    cumulative.push_back(sum);
  }
  for (std::size_t i = 0; i < cumulative.size(); ++i)
    if (cumulative[i] >= f * sum) return (double(i) + 1) * dt;
  return end;
}

/// Profile in radiation lengths (t = (z - z0) * perX0) and lateral containment in Moliere radii
/// rm of n showers of energy E0 started at `start` along +z.
ShowerShape MeasureShower(Job& job, int pdg, double E0, G4ThreeVector start, double perX0, double rm, int n,
                          const std::string& histogram) {
  const int nbins = 60;
  std::vector<double> profile(nbins, 0.0);
  double inside1 = 0, inside35 = 0, total = 0;
  job.Gun(pdg, [=] { return start; }, G4ThreeVector(0, 0, 1), E0);
  job.a.step = [&](const G4Step* s) {
    const double e = s->GetTotalEnergyDeposit();
    if (e <= 0) return;
    const G4ThreeVector mid = 0.5 * (s->GetPreStepPoint()->GetPosition() + s->GetPostStepPoint()->GetPosition());
    const double t = (mid.z() - start.z()) * perX0;
    const int bin = static_cast<int>(t / 0.5);
    if (bin >= 0 && bin < nbins) profile[static_cast<size_t>(bin)] += e;
    const double r = std::hypot(mid.x() - start.x(), mid.y() - start.y());
    total += e;
    if (r < rm) inside1 += e;
    if (r < 3.5 * rm) inside35 += e;
  };
  job.rm->BeamOn(n);
  job.a.step = nullptr;
  TH1D* h = histogram.empty() ? nullptr : Histogram(histogram, histogram + ";t (X_{0});deposit per event (MeV)", nbins, 0, 0.5 * nbins);
  double sum = 0, st = 0, st2 = 0, tail = 0, tailT = 0;
  const double tailStart = 10.0;
  for (int i = 0; i < nbins; ++i) {
    const double t = (i + 0.5) * 0.5, e = profile[static_cast<size_t>(i)] / n;
    if (h) h->SetBinContent(i + 1, e);
    sum += e;
    st += e * t;
    st2 += e * t * t;
    if (t > tailStart) {
      tail += e;
      tailT += e * (t - tailStart);
    }
  }
  // Gamma distribution from the moments of the profile: mean a/b, variance a/b^2.
  const double mean = st / sum, var = st2 / sum - mean * mean;
  ShowerShape r{};
  r.b = mean / var;
  r.tmax = (mean * r.b - 1) / r.b;
  r.t95Gamma = GammaQuantile(mean * r.b, r.b, 0.95);
  // The depth holding 95 %, interpolated linearly within its bin.
  double acc = 0;
  for (int i = 0; i < nbins; ++i) {
    const double e = profile[static_cast<size_t>(i)] / n;
    if (acc + e >= 0.95 * sum) {
      r.t95 = (i + (0.95 * sum - acc) / e) * 0.5;
      break;
    }
    acc += e;
  }
  r.inside1 = inside1 / total;
  r.inside35 = inside35 / total;
  // An exponential tail e^(-s t) beyond tailStart has mean depth 1/s past it (bin centres,
  // exact for a tail well inside the profile's 30 X0).
  r.tailSlope = tailT > 0 ? tail / tailT : 0;
  return r;
}

/// Fractions of the energy within one and within 3.5 Moliere radii of the parametrisation of
/// full shower simulations in homogeneous media by Grindhammer and Peters ("The parameterized
/// simulation of electromagnetic showers in homogeneous and sampling calorimeters",
/// hep-ex/0001020): a two-component radial profile 2 r R^2 / (r^2 + R^2)^2 (core and tail, r
/// in Moliere radii) whose radii and core probability depend on the depth over the depth of the
/// maximum, weighted along the mean longitudinal profile of the same paper (e-).
std::pair<double, double> ParametrisedContainment(double E0, double ec, double Z) {
  const double E = E0 / GeV, lny = std::log(E0 / ec);
  const double T = lny - 0.858, alpha = 0.81 + (0.458 + 2.26 / Z) * lny, beta = (alpha - 1) / T;
  const double z1 = 0.0251 + 0.00319 * std::log(E), z2 = 0.1162 - 0.000381 * Z;
  const double k1 = 0.659 - 0.00309 * Z, k2 = 0.645, k3 = -2.59, k4 = 0.3585 + 0.0421 * std::log(E);
  const double p1 = 2.632 - 0.00094 * Z, p2 = 0.401 + 0.00187 * Z, p3 = 1.313 - 0.0686 * std::log(E);
  double w = 0, in1 = 0, in35 = 0;
  for (int i = 1; i < 6000; ++i) {
    const double t = 0.01 * i, weight = std::pow(t, alpha - 1) * std::exp(-beta * t), tau = t / T;
    const double rc = z1 + z2 * tau, rt = k1 * (std::exp(k3 * (tau - k2)) + std::exp(k4 * (tau - k2)));
    const double u = (p2 - tau) / p3, p = std::clamp(p1 * std::exp(u - std::exp(u)), 0.0, 1.0);
    auto within = [&](double r) { return p * r * r / (r * r + rc * rc) + (1 - p) * r * r / (r * r + rt * rt); };
    w += weight;
    in1 += weight * within(1.0);
    in35 += weight * within(3.5);
  }
  return {in1 / w, in35 / w};
}

/// The shower shape's references: t_max and b by the rules of thumb; the 95 % depth against
/// that of the gamma profile with the same showers' t_max and b (a deposit deeper than the
/// gamma shape would need a tail the photon physics does not give, docs/transport-engine.md);
/// the lateral containment against Grindhammer and Peters' parametrisation of full shower
/// simulations (ParametrisedContainment) for this low-Z medium, not the 90 % / 98 % of the
/// high-Z rule of thumb. The rule of thumb's 95 % depth is printed beside.
void ReportShowerShape(const std::string& what, int pdg, const ShowerShape& r, double E0, double ec, double z,
                       std::pair<double, double> parametrised, bool judged) {
  const std::string name = what + (pdg == 11 ? " e-" : " gamma");
  const double expected = std::log(E0 / ec) + (pdg == 11 ? -0.5 : 0.5);
  Print("V8", name + " 95% depth, rule t_max + 0.08 Z + 9.6 (X0)", r.tmax + 0.08 * z + 9.6, "");
  if (!judged) {
    Print("V8", name + " t_max (X0), rule " + std::to_string(expected).substr(0, 5), r.tmax, "");
    Print("V8", name + " b", r.b, "");
    Print("V8", name + " 95% depth (X0), gamma profile " + std::to_string(r.t95Gamma).substr(0, 5), r.t95, "");
    Print("V8", name + " fraction within one Moliere radius", r.inside1, "");
    Print("V8", name + " fraction within 3.5 Moliere radii", r.inside35, "");
    return;
  }
  Report("V8", name + " t_max (X0)", r.tmax, 0, expected, 0.7, false);
  Require("V8", name + " b in 0.4 ... 0.65", r.b >= 0.4 && r.b <= 0.65, "b = " + std::to_string(r.b));
  Report("V8", name + " 95% depth (X0) against the gamma profile", r.t95, 0.5, r.t95Gamma, 0.10);
  Report("V8", name + " within one Moliere radius / parametrised", r.inside1, 0, parametrised.first, 0.05);
  Report("V8", name + " within 3.5 Moliere radii / parametrised", r.inside35, 0, parametrised.second, 0.02);
}

// The engine's tables against the reference tables in water: photon attenuation (NIST,
// Hubbell and Seltzer, NISTIR 5632, mu/rho with coherent scattering, which is below 0.1 % here)
// and the electron collision and radiative stopping powers (NIST ESTAR).
void ShowerTables() {
  LoadMaterials();
  const G4Material* w = Mat("Water");
  const g4lite::MaterialTables& t = g4lite::TablesFor(w);
  const double perGram = 10.0 / (w->GetDensity() / (g / cm3));  // per mm -> cm2/g
  const std::pair<double, double> attenuation[] = {{1, 7.072e-2}, {2, 4.942e-2}, {5, 3.031e-2}, {10, 2.219e-2}, {20, 1.813e-2}};
  for (auto [k, ref] : attenuation) {
    char q[96];
    std::snprintf(q, sizeof q, "water photon attenuation %g MeV (cm2/g)", k);
    Report("V8t", q, (t.ComptonRate(k) + t.PairRate(k) + t.PhotoRate(k)) * perGram, 0, ref, 0.02);
  }
  struct Estar {
    double T, collision, radiative;
  };
  const Estar estar[] = {{1, 1.849, 1.280e-2}, {10, 1.968, 0.1814}, {100, 2.202, 2.434}, {1000, 2.400, 26.79}};
  for (const Estar& e : estar) {
    const double total = t.TotalDEDX(g4lite::kSpElectron, e.T) * perGram, ion = t.IonisationDEDX(g4lite::kSpElectron, e.T) * perGram;
    char q[96];
    std::snprintf(q, sizeof q, "water e- collision stopping power %g MeV (MeV cm2/g)", e.T);
    Report("V8t", q, ion, 0, e.collision, 0.02);
    std::snprintf(q, sizeof q, "water e- radiative stopping power %g MeV (MeV cm2/g)", e.T);
    Report("V8t", q, total - ion, 0, e.radiative, e.T < 5 ? 0.12 : 0.05);
  }
  // The sampled bremsstrahlung photons against the tables they are drawn from: in each e- step
  // that ends in "eBrem" the photon takes k = T - T_after of the energy T left after the
  // continuous loss, and the mean of k must be the tables' (loss above the threshold) / rate.
  {
    Job block(SlabFile("Water", 1.0, true));
    const g4lite::MaterialConstants& c = g4lite::TablesFor(w).Constants();
    const double kc = g4lite::TablesFor(w).Cut(0);
    Stats ratio;
    double sampled = 0, expected = 0;
    block.Gun(11, [] { return G4ThreeVector(); }, G4ThreeVector(0, 0, 1), 1000);
    block.a.step = [&](const G4Step* s) {
      const G4VProcess* p = s->GetPostStepPoint()->GetProcessDefinedStep();
      if (s->GetTrack()->GetTrackID() != 1 || !p || p->GetProcessName() != "eBrem") return;
      const double T = s->GetPreStepPoint()->GetKineticEnergy() - s->GetTotalEnergyDeposit();
      if (T < 20) return;
      sampled += T - s->GetPostStepPoint()->GetKineticEnergy();
      expected += (g4lite::BremDEDX(c, T, T) - g4lite::BremDEDX(c, T, kc)) / g4lite::BremRate(c, T, kc);
      ratio.Add(T - s->GetPostStepPoint()->GetKineticEnergy());
    };
    block.rm->BeamOn(Fixed(1000));
    block.a.step = nullptr;
    // The photon energies spread about as much as their mean (1/k spectrum): error ~ mean/sqrt(n).
    const double r = expected > 0 ? sampled / expected : 0;
    Report("V8t", "sampled bremsstrahlung photon energy / tables' mean (water, e- 20 MeV-1 GeV)", r,
           r * ratio.Rms() / std::max(1e-9, ratio.Mean()) / std::sqrt(std::max(1.0, ratio.n)), 1.0, 0.05);
  }
  // Polyethylene, printed: the photon attenuation near its minimum, and the radiative stopping
  // power over the complete-screening value T/X0 (below 1 at low energy, as in water).
  const G4Material* pe = Mat("Polyethylene");
  const g4lite::MaterialTables& tp = g4lite::TablesFor(pe);
  const double perGramPe = 10.0 / (pe->GetDensity() / (g / cm3));
  for (double k : {10.0, 50.0, 200.0}) {
    char q[96];
    std::snprintf(q, sizeof q, "polyethylene photon attenuation %g MeV (cm2/g)", k);
    Print("V8t", q, (tp.ComptonRate(k) + tp.PairRate(k) + tp.PhotoRate(k)) * perGramPe, "");
  }
  for (double T : {10.0, 100.0, 1000.0}) {
    char q[96];
    std::snprintf(q, sizeof q, "polyethylene e- radiative stopping power / (T/X0) at %g MeV", T);
    Print("V8t", q, (tp.TotalDEDX(g4lite::kSpElectron, T) - tp.IonisationDEDX(g4lite::kSpElectron, T)) / (T / pe->GetRadlen()), "");
  }
}

void DetectorShowers() {
  Job job(DetectorFile("fardet-2013.gdml"));
  const double x0 = 123.4, y0 = -234.5, z0 = 10.0;  // mm, just before the first plane
  const DetectorMix mix = MeasureMix(job, x0, y0, z0);
  Print("V8", "radiation length of the detector mix (cm)", mix.x0 / cm, "cm");
  Print("V8", "critical energy (Rossi) from the engine's e- dE/dx", mix.criticalEnergy, "MeV");
  Print("V8", "610 MeV / (Z_eff + 1.24)", 610.0 / (mix.zEff + 1.24), "MeV");
  const double muMin = MinimumAttenuationPerX0(mix.length, mix.x0);
  Print("V8", "smallest photon attenuation per X0 of the mix", muMin, "");
  const double rm = mix.x0 * 21.2 / mix.criticalEnergy;
  const auto parametrised = ParametrisedContainment(2000, mix.criticalEnergy, mix.zEff);
  Print("V8", "2 GeV mix parametrised full simulation: within one Moliere radius", parametrised.first, "");
  Print("V8", "2 GeV mix parametrised full simulation: within 3.5 Moliere radii", parametrised.second, "");
  for (int pdg : {11, 22}) {
    const std::string name = pdg == 11 ? "e-" : "gamma";
    const ShowerShape r = MeasureShower(job, pdg, 2000, G4ThreeVector(x0, y0, z0), mix.rhoOverX0, rm, N(1000),
                                        "V8_profile_" + name);
    ReportShowerShape("2 GeV", pdg, r, 2000, mix.criticalEnergy, mix.zEff, parametrised, true);
    Print("V8", "2 GeV " + name + " tail slope beyond 10 X0 (per X0)", r.tailSlope, "");
  }
}

void V8() {
  DetectorShowers();
  // The same showers in homogeneous media.
  for (const char* material : {"Water", "Polyethylene", "Iron", "Lead"}) {
    Job block(SlabFile(material, 1.0, true));
    const G4Material* m = Mat(material);
    const std::map<const G4Material*, double> only = {{m, 1.0}};
    const double X0 = m->GetRadlen(), ec = RossiCriticalEnergy(only, X0);
    const std::string what = std::string("2 GeV ") + material;
    Print("V8", what + " critical energy (MeV)", ec, "MeV");
    Print("V8", what + " smallest photon attenuation per X0", MinimumAttenuationPerX0(only, X0), "");
    const auto parametrised = ParametrisedContainment(2000, ec, m->GetZ());
    for (int pdg : {11, 22}) {
      const ShowerShape r = MeasureShower(block, pdg, 2000, G4ThreeVector(), 1 / X0, X0 * 21.2 / ec, N(500), "");
      ReportShowerShape(what, pdg, r, 2000, ec, m->GetZ(), parametrised, false);
      Print("V8", what + (pdg == 11 ? " e-" : " gamma") + " tail slope beyond 10 X0 (per X0)", r.tailSlope, "");
    }
    Print("V8", what + " parametrised full simulation: within one Moliere radius", parametrised.first, "");
    Print("V8", what + " parametrised full simulation: within 3.5 Moliere radii", parametrised.second, "");
  }
}

void V9() {
  Job job(DetectorFile("fardet-2013.gdml"));
  const double x0 = 123.4, y0 = -234.5, z0 = 10.0;
  std::vector<double> fractions;
  for (double E0 : {500.0, 1000.0, 2000.0, 4000.0}) {
    double deposit = 0, scint = 0, escaping = 0;
    job.Gun(11, [=] { return G4ThreeVector(x0, y0, z0); }, G4ThreeVector(0, 0, 1), E0);
    job.a.step = [&](const G4Step* s) {
      deposit += s->GetTotalEnergyDeposit();
      if (s->GetPreStepPoint()->GetMaterial()->GetName() == "Scintillator") scint += s->GetTotalEnergyDeposit();
      if (s->GetPostStepPoint()->GetStepStatus() == fWorldBoundary) {
        const G4Track* t = s->GetTrack();
        escaping += t->GetKineticEnergy() + (t->GetDefinition()->GetPDGEncoding() == -11 ? 2 * electron_mass_c2 : 0.0);
      }
    };
    const int n = N(200);
    job.rm->BeamOn(n);
    job.a.step = nullptr;
    char q[96];
    std::snprintf(q, sizeof q, "e- %g MeV (deposit + escaping) / E0", E0);
    Report("V9", q, (deposit + escaping) / (n * E0), 0, 1.0, 0.005);
    fractions.push_back(scint / deposit);
  }
  double mean = 0;
  for (double f : fractions) mean += f / fractions.size();
  for (size_t i = 0; i < fractions.size(); ++i) {
    char q[96];
    std::snprintf(q, sizeof q, "Scintillator fraction at %g MeV / mean fraction", 500.0 * (1 << i));
    Report("V9", q, fractions[i] / mean, 0, 1.0, 0.02);
  }
}

// ---------------------------------------------------------------- V10: photons
double TotalPhotonRate(const G4Material* m, double k) {
  const g4lite::MaterialTables& t = g4lite::TablesFor(m);
  return t.ComptonRate(k) + t.PairRate(k) + t.PhotoRate(k);
}

void V10() {
  LoadMaterials();
  // 10 GeV photons: depth of the first interaction in iron.
  {
    const G4Material* fe = Mat("Iron");
    Job job(SlabFile("Iron", 50 * fe->GetRadlen() / cm));
    Stats depth;
    bool first = true;
    job.Gun(22, [] { return G4ThreeVector(0, 0, -1); }, G4ThreeVector(0, 0, 1), 10 * GeV);
    job.a.begin = [&](const G4Event*) { first = true; };
    job.a.step = [&](const G4Step* s) {
      if (s->GetTrack()->GetTrackID() != 1) { s->GetTrack()->SetTrackStatus(fStopAndKill); return; }
      if (first && s->GetPostStepPoint()->GetStepStatus() == fPostStepDoItProc) {
        depth.Add(s->GetPostStepPoint()->GetPosition().z() / fe->GetRadlen());
        first = false;
      }
    };
    job.rm->BeamOn(Fixed(4000));
    Report("V10", "10 GeV gamma mean first-interaction depth in iron (X0)", depth.Mean(), depth.Error(), 9.0 / 7.0, 0.05);
  }
  // 1 MeV photons in water: attenuation from the tables and from unscattered transmission.
  {
    const G4Material* w = Mat("Water");
    Report("V10", "1 MeV gamma attenuation in water, tables (cm2/g)", TotalPhotonRate(w, 1.0) * 10 / (w->GetDensity() / (g / cm3)),
           0, 0.0707, 0.03);
    const double thickness = 10;  // cm
    Job job(SlabFile("Water", thickness));
    int unscattered = 0;
    std::vector<double> recoil;
    job.Gun(22, [] { return G4ThreeVector(0, 0, -1); }, G4ThreeVector(0, 0, 1), 1.0);
    job.a.step = [&](const G4Step* s) {
      const G4Track* t = s->GetTrack();
      if (t->GetTrackID() == 1 && s->GetPreStepPoint()->GetMaterial() == w && s->GetPostStepPoint()->GetStepStatus() == fGeomBoundary &&
          s->GetPostStepPoint()->GetKineticEnergy() == 1.0)
        ++unscattered;
      if (t->GetTrackID() == 1 && s->GetPostStepPoint()->GetStepStatus() == fPostStepDoItProc) s->GetTrack()->SetTrackStatus(fStopAndKill);
      for (const G4Track* sec : *s->GetSecondaryInCurrentStep())
        if (t->GetTrackID() == 1 && sec->GetCreatorProcess()->GetProcessName() == "compt") recoil.push_back(sec->GetKineticEnergy());
    };
    const int n = Fixed(20000);
    job.rm->BeamOn(n);
    const double f = static_cast<double>(unscattered) / n;
    const double mu = -std::log(f) / thickness / (w->GetDensity() / (g / cm3));
    Report("V10", "1 MeV gamma attenuation in water, transmission (cm2/g)", mu, std::sqrt((1 - f) / (f * n)) / thickness, 0.0707, 0.03);
    // Compton electrons against Klein-Nishina: dsigma/dT for k = 1 MeV.
    const double k = 1.0, me = electron_mass_c2;
    auto dsdT = [&](double T) {
      const double eps = (k - T) / k, c = 1 - (1 / eps - 1) * me / k;
      return eps + 1 / eps - (1 - c * c);
    };
    const double tmax = k * 2 * k / me / (1 + 2 * k / me);
    std::vector<double> grid(2001), cdf(2001);
    for (int i = 0; i <= 2000; ++i) grid[static_cast<size_t>(i)] = tmax * i / 2000;
    cdf[0] = 0;
    for (int i = 1; i <= 2000; ++i)
      cdf[static_cast<size_t>(i)] = cdf[static_cast<size_t>(i - 1)] + 0.5 * (dsdT(grid[static_cast<size_t>(i - 1)]) + dsdT(grid[static_cast<size_t>(i)])) * (tmax / 2000);
    for (double& c : cdf) c /= cdf.back();
    const double p = KolmogorovP(recoil, [&](double T) {
      const double x = std::clamp(T / tmax * 2000, 0.0, 1999.999);
      const size_t i = static_cast<size_t>(x);
      return cdf[i] + (x - i) * (cdf[i + 1] - cdf[i]);
    });
    Require("V10", "1 MeV Compton electrons follow Klein-Nishina (KS p > 0.01)", p > 0.01,
            "p = " + std::to_string(p) + ", " + std::to_string(recoil.size()) + " electrons");
  }
  // pi0 photons: free paths in units of the engine's mean free path are exponential.
  {
    const G4Material* pe = Mat("Polyethylene");
    Job job(SlabFile("Polyethylene", 1.0, true));
    std::vector<double> u;
    std::map<int, std::pair<G4ThreeVector, double>> start;
    job.Gun(111, [] { return G4ThreeVector(); }, G4ThreeVector(0, 0, 1), 1000);
    job.a.begin = [&](const G4Event*) { start.clear(); };
    job.a.pre = [&](const G4Track* t) {
      if (t->GetParentID() == 1 && t->GetDefinition()->GetPDGEncoding() == 22) start[t->GetTrackID()] = {t->GetPosition(), t->GetKineticEnergy()};
    };
    job.a.step = [&](const G4Step* s) {
      G4Track* t = s->GetTrack();
      auto it = start.find(t->GetTrackID());
      if (it == start.end()) {
        if (t->GetTrackID() != 1) t->SetTrackStatus(fStopAndKill);
        return;
      }
      if (s->GetPostStepPoint()->GetStepStatus() == fPostStepDoItProc) {
        const double d = (s->GetPostStepPoint()->GetPosition() - it->second.first).mag();
        u.push_back(d * TotalPhotonRate(pe, it->second.second));
        t->SetTrackStatus(fStopAndKill);
        start.erase(it);
      }
    };
    job.rm->BeamOn(N(2000));
    const double p = KolmogorovP(u, [](double x) { return x <= 0 ? 0.0 : 1 - std::exp(-x); });
    Require("V10", "1 GeV pi0: conversion distances exponential (KS p > 0.01)", p > 0.01,
            "p = " + std::to_string(p) + ", " + std::to_string(u.size()) + " photons");
  }
}

// ---------------------------------------------------------------- V11: hadrons
void V11() {
  LoadMaterials();
  // Nuclear interaction lengths of the Review of Particle Physics (g/cm2).
  const std::map<std::string, double> lambdaI = {{"Iron", 132.1}, {"Polyethylene", 78.8}};
  for (const char* material : {"Iron", "Polyethylene"}) {
    const G4Material* m = Mat(material);
    for (int pdg : {2212, 211}) {
      const g4lite::HadClass had = pdg == 2212 ? g4lite::kHadNucleon : g4lite::kHadPion;
      const double lambda = 1.0 / g4lite::InelasticRate(m, had, 5 * GeV);  // mm
      const double lambdaMass = lambda / 10 * (m->GetDensity() / (g / cm3));
      char q[96];
      std::snprintf(q, sizeof q, "%s interaction length in %s (g/cm2)", Def(pdg)->GetParticleName().c_str(), material);
      if (pdg == 2212) Report("V11", q, lambdaMass, 0, lambdaI.at(material), 0.10);
      else Print("V11", q, lambdaMass, "g/cm2");
      Job job(SlabFile(material, lambda / cm));
      int survived = 0, balanced = 0, interactions = 0;
      double worst = 0;
      bool out = false;
      job.Gun(pdg, [] { return G4ThreeVector(0, 0, -1); }, G4ThreeVector(0, 0, 1), 5 * GeV);
      job.a.begin = [&](const G4Event*) { out = false; };
      job.a.step = [&](const G4Step* s) {
        G4Track* t = s->GetTrack();
        if (t->GetTrackID() != 1) { t->SetTrackStatus(fStopAndKill); return; }
        const G4VProcess* p = s->GetPostStepPoint()->GetProcessDefinedStep();
        if (p && p->GetProcessName().find("Inelastic") != std::string::npos) {
          const auto& b = job.rm->GetEngine()->LastInelasticBalance();
          const double diff = std::abs(b.available - b.secondaries - b.binding - b.deposit);
          worst = std::max(worst, diff);
          ++interactions;
          if (diff < 1 * keV) ++balanced;
        }
        if (s->GetPreStepPoint()->GetMaterial() == m && s->GetPostStepPoint()->GetStepStatus() == fGeomBoundary &&
            s->GetPostStepPoint()->GetPosition().z() > lambda - 1e-3) {
          out = true;
          t->SetTrackStatus(fStopAndKill);
        }
      };
      job.a.end = [&](const G4Event*) { if (out) ++survived; };
      const int n = Fixed(gReduced ? 60000 : 200000);
      job.rm->BeamOn(n);
      const double f = static_cast<double>(survived) / n;
      std::snprintf(q, sizeof q, "5 GeV %s survival through one lambda of %s / exp(-1)", Def(pdg)->GetParticleName().c_str(), material);
      Report("V11", q, f / std::exp(-1.0), std::sqrt(f * (1 - f) / n) / std::exp(-1.0), 1.0, 0.03);
      std::snprintf(q, sizeof q, "%s in %s: energy balanced to 1 keV in every inelastic", Def(pdg)->GetParticleName().c_str(), material);
      Require("V11", q, balanced == interactions && interactions > 0,
              std::to_string(balanced) + " of " + std::to_string(interactions) + ", worst " + std::to_string(worst) + " MeV");
    }
  }
}

// ---------------------------------------------------------------- V12: neutrons
void V12() {
  Job job(SlabFile("Scintillator", 1.0, true));
  int recoils = 0, captures = 0, captureOnH = 0, badCaptures = 0;
  Stats captureTime;
  job.Gun(2112, [] { return G4ThreeVector(); }, G4ThreeVector(0, 0, 1), 2.0);
  job.a.step = [&](const G4Step* s) {
    int gammas = 0;
    for (const G4Track* sec : *s->GetSecondaryInCurrentStep()) {
      const std::string c = sec->GetCreatorProcess()->GetProcessName();
      if (c == "hadElastic" && sec->GetDefinition()->GetPDGEncoding() == 2212) ++recoils;
      if (c == "nCapture") {
        ++gammas;
        if (std::abs(sec->GetKineticEnergy() - 2.2246) < 1e-3) {
          ++captureOnH;
          captureTime.Add(sec->GetGlobalTime());
        }
      }
    }
    if (gammas > 0) {
      ++captures;
      if (gammas != 1) ++badCaptures;
    }
    if (s->GetTrack()->GetTrackID() != 1) s->GetTrack()->SetTrackStatus(fStopAndKill);
  };
  const int n = Fixed(gReduced ? 1000 : 5000);
  job.rm->BeamOn(n);
  Require("V12", "recoil protons from elastic scattering on H", recoils > n, std::to_string(recoils));
  Require("V12", "captures make one gamma, on H of 2.2246 MeV", badCaptures == 0 && captureOnH > 0.9 * captures,
          std::to_string(captureOnH) + " on H of " + std::to_string(captures));
  const G4Material* sc = Mat("Scintillator");
  double nH = 0;
  for (size_t i = 0; i < sc->GetNumberOfElements(); ++i)
    if (sc->GetElement(static_cast<int>(i))->GetZ() == 1) nH = sc->GetVecNbOfAtomsPerVolume()[i];
  const double expected = 1.0 / (nH * 0.332 * barn * 2200 * m / s);
  Report("V12", "mean capture time (us)", captureTime.Mean() / microsecond, captureTime.Error() / microsecond,
         expected / microsecond, 0.10);
}

// ---------------------------------------------------------------- V13: Birks, extrapolator
void V13() {
  LoadMaterials();
  struct Case {
    double e, length, kB, range;
    bool charged;
    double expected;
  } cases[] = {
      {2.0, 10.0, 0.1, 0, true, 2.0 / (1 + 0.1 * 2.0 / 10.0)},
      {2.0, 10.0, 0.0, 0, true, 2.0},
      {2.0, 0.0, 0.1, 8.0, true, 2.0 / (1 + 0.1 * 2.0 / 8.0)},
      {2.0, 5.0, 0.1, 8.0, false, 2.0 / (1 + 0.1 * 2.0 / 8.0)},
      {0.0, 5.0, 0.1, 8.0, true, 0.0},
  };
  bool exact = true;
  for (const Case& c : cases) {
    const double v = G4EmSaturation::Visible(c.e, c.length, c.charged, c.kB, c.range);
    exact = exact && v == c.expected && v <= c.e;
  }
  Require("V13", "Birks' law: the formulas exactly", exact);
  G4EnergyLossForExtrapolator ex(0);
  double worst = 0;
  for (const char* name : {"Water", "Iron", "Scintillator"})
    for (int pdg : {13, 2212, 211})
      for (double T : {50.0, 300.0, 1000.0, 5000.0}) {
        const G4Material* m = Mat(name);
        const double R = ex.ComputeRange(T, Def(pdg), m), s = 0.3 * R;
        const double after = ex.EnergyAfterStep(T, s, m, Def(pdg));
        // Independent: integrate dE/ds = -S(E) over the step in small pieces.
        double E = T;
        const int nsteps = 20000;
        const auto& t = g4lite::TablesFor(m);
        for (int i = 0; i < nsteps; ++i) E -= t.TotalDEDX(g4lite::SpeciesOf(pdg), E) * s / nsteps;
        worst = std::max(worst, std::abs(after - E) / T);
        if (ex.EnergyAfterStep(T, R * 1.0001, m, Def(pdg)) != 0.0) worst = 1;
      }
  Report("V13", "EnergyAfterStep vs integrated stopping power, worst |dE|/T", worst, 0, 0.0, 0.005, false);
}

// ---------------------------------------------------------------- V14: reproducibility
std::vector<double> StepList(long seed) {
  CLHEP::HepRandom::setTheSeed(seed);
  Job job(DetectorFile("far-tiny16.gdml"));
  std::vector<double> list;
  job.Gun(-13, [] { return G4ThreeVector(123, 234, -300); }, G4ThreeVector(0, 0, 1), 1 * GeV);
  job.a.step = [&](const G4Step* s) {
    const G4ThreeVector& p = s->GetPostStepPoint()->GetPosition();
    list.insert(list.end(), {p.x(), p.y(), p.z(), s->GetPostStepPoint()->GetKineticEnergy(), s->GetTotalEnergyDeposit()});
  };
  job.rm->BeamOn(3);
  return list;
}

void V14() {
  const auto a = StepList(12345), b = StepList(12345), c = StepList(54321);
  Require("V14", "one seed, two runs: identical step lists", a == b, std::to_string(a.size() / 5) + " steps");
  Require("V14", "another seed: different step lists", a != c);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--reduced") gReduced = true;
    else if (arg == "--smoke") gSmoke = gReduced = true;
    else if (arg == "--out" && i + 1 < argc) gOutDir = argv[++i];
    else if (arg == "--only" && i + 1 < argc) {
      std::stringstream ss(argv[++i]);
      for (std::string c; std::getline(ss, c, ',');) gOnly.insert(c);
    } else {
      std::fprintf(stderr, "usage: g4lite_validate [--reduced | --smoke] [--out DIR] [--only V1,V2,...]\n");
      return 2;
    }
  }
  std::filesystem::create_directories(gOutDir);
  CLHEP::HepRandom::setTheSeed(20261227);
  std::printf("g4lite_validate: %s statistics\n", gSmoke ? "smoke (comparisons not judged)" : gReduced ? "reduced" : "full");
  const std::vector<std::pair<std::string, void (*)()>> cases = {
      {"V1", V1}, {"V2", V2}, {"V3", V3}, {"V4", V4}, {"V5", V5}, {"V6", V6}, {"V7", V7},
      {"V8t", ShowerTables}, {"V8", V8}, {"V9", V9}, {"V10", V10}, {"V11", V11}, {"V12", V12}, {"V13", V13}, {"V14", V14}};
  for (const auto& [name, run] : cases) {
    if (!Wanted(name)) continue;
    try {
      run();
    } catch (const std::exception& e) {
      ++gExceptions;
      Require(name, "ran without an exception", false, e.what());
    }
  }
  {
    TFile file((gOutDir + "/g4lite_validate.root").c_str(), "RECREATE");
    for (auto& h : gHistograms) h->Write();
    file.Close();
  }
  std::printf("g4lite_validate: %d of %d comparisons passed\n", gChecks - gFailures, gChecks);
  if (gSmoke) return gExceptions == 0 ? 0 : 1;
  return gFailures == 0 ? 0 : 1;
}
