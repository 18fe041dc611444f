// Particle definitions, the particle table (filled from TDatabasePDG) and the ion table.
#include <cmath>
#include <map>

#include "G4DynamicParticle.hh"
#include "G4IonTable.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysicalConstants.hh"
#include "G4ProcessManager.hh"
#include "G4SystemOfUnits.hh"
#include "g4lite/ParticleKind.hh"

#include "TDatabasePDG.h"
#include "TParticlePDG.h"

namespace g4lite {

EmClass EmClassOf(const G4ParticleDefinition* p) { return static_cast<EmClass>(p->EngineKind() & 15); }
HadClass HadClassOf(const G4ParticleDefinition* p) { return static_cast<HadClass>(p->EngineKind() >> 4); }

void AssignKind(G4ParticleDefinition* p) {
  const int code = p->GetPDGEncoding();
  const int a = std::abs(code);
  EmClass em = p->GetPDGCharge() != 0 ? kEmHeavy : kEmNone;
  HadClass had = kHadNone;
  if (code == 22) em = kEmGamma;
  if (code == 11) em = kEmElectron;
  if (code == -11) em = kEmPositron;
  if (a == 2212 || a == 3122 || a == 3222 || a == 3112 || a == 3312 || a == 3322 || a == 3334) had = kHadNucleon;
  if (a == 2112) had = code > 0 ? kHadNeutron : kHadNucleon;
  if (a == 211) had = kHadPion;
  if (a == 321 || a == 130) had = kHadKaon;
  p->SetEngineKind(PackKind(em, had));
}

}  // namespace g4lite

G4ParticleDefinition::G4ParticleDefinition(const G4String& aName, G4double mass, G4double width, G4double charge,
                                           G4int iSpin, G4int iParity, G4int iConjugation, G4int iIsospin,
                                           G4int iIsospinZ, G4int gParity, const G4String& pType, G4int lepton,
                                           G4int baryon, G4int encoding, G4bool stable, G4double lifetime,
                                           G4DecayTable* decaytable, G4bool shortlived, const G4String& subType,
                                           G4int anti_encoding, G4double magneticMoment)
    : fName(aName),
      fMass(mass),
      fWidth(width),
      fCharge(charge),
      fSpin2(iSpin),
      fParity(iParity),
      fConjugation(iConjugation),
      fIsospin2(iIsospin),
      fIsospin3(iIsospinZ),
      fGParity(gParity),
      fType(pType),
      fSubType(subType),
      fLepton(lepton),
      fBaryon(baryon),
      fEncoding(encoding),
      fAntiEncoding(anti_encoding != 0 ? anti_encoding : -encoding),
      fStable(stable),
      fShortLived(shortlived),
      fLifeTime(lifetime),
      fMagneticMoment(magneticMoment),
      fDecayTable(decaytable) {
  g4lite::AssignKind(this);
  G4ParticleTable::GetParticleTable()->Insert(this);
}

G4ParticleDefinition::~G4ParticleDefinition() { delete fProcessManager; }

void G4ParticleDefinition::SetProcessManager(G4ProcessManager* manager) {
  if (manager == fProcessManager) return;
  delete fProcessManager;
  fProcessManager = manager;
}

void G4ParticleDefinition::DumpTable() const {
  G4cout << "--- G4ParticleDefinition ---\n Particle Name : " << fName << "\n PDG particle code : " << fEncoding
         << "\n Mass [GeV/c2] : " << fMass / GeV << "     Width : " << fWidth / GeV
         << "\n Lifetime [nsec] : " << fLifeTime / ns << "\n Charge [e]: " << fCharge / eplus
         << "\n Particle type : " << fType << "\n Stable : " << (fStable ? "stable" : "unstable") << G4endl;
}

namespace {
// The engine's names of the particles of TDatabasePDG.
const std::map<int, const char*>& EngineNames() {
  static const std::map<int, const char*> names = {
      {11, "e-"}, {-11, "e+"}, {12, "nu_e"}, {-12, "anti_nu_e"}, {13, "mu-"}, {-13, "mu+"}, {14, "nu_mu"},
      {-14, "anti_nu_mu"}, {15, "tau-"}, {-15, "tau+"}, {16, "nu_tau"}, {-16, "anti_nu_tau"}, {22, "gamma"},
      {111, "pi0"}, {113, "rho0"}, {211, "pi+"}, {-211, "pi-"}, {213, "rho+"}, {-213, "rho-"}, {221, "eta"},
      {223, "omega"}, {130, "kaon0L"}, {310, "kaon0S"}, {311, "kaon0"}, {-311, "anti_kaon0"}, {321, "kaon+"},
      {-321, "kaon-"}, {2112, "neutron"}, {-2112, "anti_neutron"}, {2212, "proton"}, {-2212, "anti_proton"},
      {3112, "sigma-"}, {-3112, "anti_sigma-"}, {3122, "lambda"}, {-3122, "anti_lambda"}, {3212, "sigma0"},
      {-3212, "anti_sigma0"}, {3222, "sigma+"}, {-3222, "anti_sigma+"}, {3312, "xi-"}, {-3312, "anti_xi-"},
      {3322, "xi0"}, {-3322, "anti_xi0"}, {3334, "omega-"}, {-3334, "anti_omega-"}, {1114, "delta-"},
      {-1114, "anti_delta-"}, {2114, "delta0"}, {-2114, "anti_delta0"}, {2214, "delta+"}, {-2214, "anti_delta+"},
      {2224, "delta++"}, {-2224, "anti_delta++"}, {1000010020, "deuteron"}, {1000010030, "triton"},
      {1000020030, "He3"}, {1000020040, "alpha"},
  };
  return names;
}

// Binding energies (MeV) of the nuclei of common detector and rock materials (atomic mass
// evaluation); other nuclei use the semi-empirical mass formula.
const std::map<int, double>& BindingEnergies() {
  static const std::map<int, double> b = {
      {1002, 2.224566},  {1003, 8.481798},  {2003, 7.718043},  {2004, 28.295673}, {3006, 31.9940},
      {3007, 39.2446},   {4009, 58.1649},   {5011, 76.2051},   {6012, 92.16175},  {6013, 97.1080},
      {7014, 104.6586},  {8016, 127.6193},  {9019, 147.8013},  {11023, 186.5646}, {12024, 198.2569},
      {13027, 224.9519}, {14028, 236.5368}, {15031, 262.9171}, {16032, 271.7808}, {17035, 298.2098},
      {17037, 317.1004}, {18040, 343.8104}, {19039, 333.7241}, {20040, 342.0521}, {22048, 418.6993},
      {24052, 456.3450}, {25055, 482.0701}, {26056, 492.2540}, {28058, 506.4587}, {29063, 551.3846},
  };
  return b;
}
}  // namespace

G4double G4IonTable::GetNucleusMass(G4int Z, G4int A) {
  const int N = A - Z;
  double binding;
  auto it = BindingEnergies().find(Z * 1000 + A);
  if (it != BindingEnergies().end()) {
    binding = it->second;
  } else if (A <= 1) {
    binding = 0;
  } else {
    const double a = A;
    const double pairing = (Z % 2 == 0 && N % 2 == 0) ? 11.18 / std::sqrt(a) : (Z % 2 == 1 && N % 2 == 1) ? -11.18 / std::sqrt(a) : 0;
    binding = 15.75 * a - 17.8 * std::cbrt(a * a) - 0.711 * Z * (Z - 1) / std::cbrt(a) -
              23.7 * (N - Z) * (N - Z) / a + pairing;
  }
  return (Z * proton_mass_c2 + N * neutron_mass_c2 - binding * MeV);
}

G4ParticleDefinition* G4IonTable::GetIon(G4int Z, G4int A, G4double) {
  if (Z < 1 || A < Z) return nullptr;
  if (Z == 1 && A == 1) return fTable->FindParticle(2212);
  const int code = GetNucleusEncoding(Z, A);
  if (G4ParticleDefinition* p = fTable->FindExisting(code)) return p;
  static const char* const kSymbols[] = {"",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg",
                                         "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn",
                                         "Fe", "Co", "Ni", "Cu", "Zn"};
  const std::string name = (Z < 31 ? std::string(kSymbols[Z]) : "Z" + std::to_string(Z)) + std::to_string(A);
  return new G4ParticleDefinition(name, GetNucleusMass(Z, A), 0, Z * eplus, 0, +1, 0, 0, 0, 0, "nucleus", 0, A, code,
                                  true, -1.0, nullptr, false, "generic", 0);
}

G4ParticleTable* G4ParticleTable::GetParticleTable() {
  static G4ParticleTable* const table = [] {
    auto* t = new G4ParticleTable;
    return t;
  }();
  static bool filled = false;
  if (!filled) {
    filled = true;
    table->FillFromDatabase();
  }
  return table;
}

G4ParticleTable::G4ParticleTable() : fIonTable(std::make_unique<G4IonTable>(this)) {}
G4ParticleTable::~G4ParticleTable() = default;

void G4ParticleTable::FillFromDatabase() {
  fFilling = true;
  for (const TParticlePDG* p : TDatabasePDG::Instance()->ParticleList()) {
    const int code = p->PdgCode();
    auto named = EngineNames().find(code);
    const std::string name = named != EngineNames().end() ? named->second : p->GetName();
    const std::string cls = p->ParticleClass();
    const int a = std::abs(code);
    std::string type = cls == "Lepton" ? "lepton" : cls == "Meson" ? "meson" : cls == "Baryon" ? "baryon"
                       : cls == "Ion" ? "nucleus" : code == 22 ? "gamma" : "boson";
    const int lepton = (a >= 11 && a <= 16) ? (code > 0 ? 1 : -1) : 0;
    const int baryon = type == "baryon" ? (code > 0 ? 1 : -1) : type == "nucleus" ? (code / 10) % 1000 : 0;
    const double lifetime = p->Lifetime() * 1e9 * ns;
    const bool stable = p->Stable() != 0 || (p->Width() == 0 && lifetime == 0);
    const bool shortlived = !stable && lifetime < 1e-14 * ns;
    auto* def = new G4ParticleDefinition(name, p->Mass() * GeV, p->Width() * GeV, p->Charge() / 3.0 * eplus, 0, 0, 0,
                                         0, 0, 0, type, lepton, baryon, code, stable, stable ? -1.0 : lifetime,
                                         nullptr, shortlived, "", -code);
    if (type == "nucleus") {
      def->SetAtomicNumber(static_cast<int>(std::lround(p->Charge() / 3.0)));
      def->SetAtomicMass((code / 10) % 1000);
    }
  }
  fFilling = false;
}

void G4ParticleTable::Insert(G4ParticleDefinition* particle) {
  if (fByName.count(particle->GetParticleName()) || fByCode.count(particle->GetPDGEncoding())) {
    G4ExceptionDescription d;
    d << "the particle \"" << particle->GetParticleName() << "\" (PDG " << particle->GetPDGEncoding()
      << ") is already defined";
    G4Exception("G4ParticleTable::Insert", "PART105", FatalException, d);
  }
  fOrder.emplace_back(particle);
  fByName[particle->GetParticleName()] = particle;
  if (particle->GetPDGEncoding() != 0) fByCode[particle->GetPDGEncoding()] = particle;
}

G4ParticleDefinition* G4ParticleTable::FindParticle(G4int pdg) {
  auto it = fByCode.find(pdg);
  if (it != fByCode.end()) return it->second;
  if (pdg > 1000000000 && pdg < 1100000000 && pdg % 10 == 0) {
    const int Z = (pdg / 10000) % 1000, A = (pdg / 10) % 1000;
    return GetIonTable()->GetIon(Z, A);
  }
  return nullptr;
}

G4ParticleDefinition* G4ParticleTable::FindExisting(G4int pdg) const {
  auto it = fByCode.find(pdg);
  return it == fByCode.end() ? nullptr : it->second;
}

G4ParticleDefinition* G4ParticleTable::FindParticle(const G4String& name) {
  auto it = fByName.find(name);
  return it == fByName.end() ? nullptr : it->second;
}

G4ParticleDefinition* G4ParticleTable::FindParticle(const G4ParticleDefinition* p) {
  return p ? FindParticle(p->GetParticleName()) : nullptr;
}

G4ParticleDefinition* G4ParticleTable::FindAntiParticle(G4int pdg) {
  G4ParticleDefinition* p = FindParticle(pdg);
  return p ? FindParticle(p->GetAntiPDGEncoding()) : nullptr;
}

G4ParticleDefinition* G4ParticleTable::GetParticle(G4int index) const {
  return index >= 0 && index < entries() ? fOrder[static_cast<size_t>(index)].get() : nullptr;
}

G4IonTable* G4ParticleTable::GetIonTable() { return fIonTable.get(); }

void G4ParticleTable::DumpTable(const G4String& name) {
  for (const auto& p : fOrder)
    if (name == "ALL" || name == p->GetParticleName()) p->DumpTable();
}

G4DynamicParticle::G4DynamicParticle(const G4ParticleDefinition* def, const G4ThreeVector& direction,
                                     G4double kineticEnergy)
    : fKineticEnergy(kineticEnergy), fDirection(direction) {
  SetDefinition(def);
}

G4DynamicParticle::G4DynamicParticle(const G4ParticleDefinition* def, const G4ThreeVector& momentum) {
  SetDefinition(def);
  const double p = momentum.mag();
  fDirection = p > 0 ? momentum / p : G4ThreeVector(0, 0, 1);
  fKineticEnergy = std::sqrt(p * p + fMass * fMass) - fMass;
}

void G4DynamicParticle::SetDefinition(const G4ParticleDefinition* def) {
  fDefinition = def;
  fMass = def ? def->GetPDGMass() : 0;
  fCharge = def ? def->GetPDGCharge() : 0;
}

G4double G4DynamicParticle::GetBeta() const {
  if (fMass <= 0) return 1.0;
  const double e = fKineticEnergy + fMass;
  return std::sqrt(fKineticEnergy * (fKineticEnergy + 2 * fMass)) / e;
}
