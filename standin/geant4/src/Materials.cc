// Elements, materials, ionisation parameters and production cuts.
#include <cfloat>
#include <cmath>

#include "G4Element.hh"
#include "G4IonisParamMat.hh"
#include "G4Material.hh"
#include "G4PhysicalConstants.hh"
#include "G4ProductionCuts.hh"
#include "G4SystemOfUnits.hh"
#include "g4lite/Hadronic.hh"

namespace {
// Elements and materials live for the whole process (as in Geant4); the tables are never
// destroyed, so they stay reachable to the end.
std::vector<G4Element*>& ElementTable() {
  static auto* table = new std::vector<G4Element*>;
  return *table;
}
std::vector<G4Material*>& MaterialTable() {
  static auto* table = new std::vector<G4Material*>;
  return *table;
}

// Mean excitation energies (eV) of the elements Z = 1 ... 30 (Review of Particle Physics,
// Atomic and Nuclear Properties); beyond, 9.76 Z + 58.8 Z^-0.19.
double ElementMeanExcitation(int z) {
  static const double kI[] = {0,     19.2,  41.8,  40.0,  63.7,  76.0,  78.0,  82.0,  95.0,  115.0, 137.0,
                              149.0, 156.0, 166.0, 173.0, 173.0, 180.0, 174.0, 188.0, 190.0, 191.0,
                              216.0, 233.0, 245.0, 257.0, 272.0, 286.0, 297.0, 311.0, 322.0, 330.0};
  if (z >= 1 && z <= 30) return kI[z] * eV;
  return (9.76 * z + 58.8 * std::pow(z, -0.19)) * eV;
}

// Tsai's radiation logarithms and Coulomb correction (Review of Particle Physics).
double InverseRadiationLengthPerAtom(double Z) {
  double lrad, lprad;
  const int iz = static_cast<int>(std::lround(Z));
  if (iz <= 4) {
    static const double kL[] = {0, 5.31, 4.79, 4.74, 4.71}, kLp[] = {0, 6.144, 5.621, 5.805, 5.924};
    lrad = kL[std::max(iz, 1)];
    lprad = kLp[std::max(iz, 1)];
  } else {
    lrad = std::log(184.15 / std::cbrt(Z));
    lprad = std::log(1194.0 / std::cbrt(Z * Z));
  }
  const double a2 = sqr(fine_structure_const * Z);
  const double fc = a2 * (1.0 / (1.0 + a2) + 0.20206 - 0.0369 * a2 + 0.0083 * a2 * a2 - 0.002 * a2 * a2 * a2);
  return 4.0 * fine_structure_const * classic_electr_radius * classic_electr_radius *
         (Z * Z * (lrad - fc) + Z * lprad);
}
}  // namespace

G4Element::G4Element(const G4String& name, const G4String& symbol, G4double zeff, G4double aeff)
    : fName(name), fSymbol(symbol), fZ(zeff), fA(aeff), fIndex(ElementTable().size()) {
  ElementTable().push_back(this);
}

G4double G4Element::GetN() const { return std::round(fA / (g / mole)); }

const std::vector<G4Element*>& G4Element::GetElementTable() { return ElementTable(); }

G4Element* G4Element::GetElement(const G4String& name, G4bool warning) {
  for (G4Element* e : ElementTable())
    if (e->GetName() == name) return e;
  if (warning) G4cerr << "G4Element::GetElement() WARNING: The element " << name << " does not exist" << G4endl;
  return nullptr;
}

G4Material::G4Material(const G4String& name, G4double density, G4int nComponents, G4State state, G4double temp,
                       G4double pressure)
    : fName(name),
      fDensity(density),
      fNumberOfComponents(nComponents),
      fState(state),
      fTemp(temp),
      fPressure(pressure),
      fIndex(MaterialTable().size()) {
  if (!(density > 0) || nComponents < 1) {
    G4ExceptionDescription d;
    d << "material \"" << name << "\": density " << density / (g / cm3) << " g/cm3 and " << nComponents
      << " components";
    G4Exception("G4Material::G4Material", "mat001", FatalErrorInArgument, d);
  }
  if (fState == kStateUndefined) fState = density < 0.01 * g / cm3 ? kStateGas : kStateSolid;
  MaterialTable().push_back(this);
}

G4Material::~G4Material() {
  auto& t = MaterialTable();
  for (auto& m : t)
    if (m == this) m = nullptr;
}

void G4Material::AddElement(G4Element* element, G4double fraction) {
  if (static_cast<G4int>(fElements.size()) >= fNumberOfComponents) {
    G4ExceptionDescription d;
    d << "material \"" << fName << "\": more elements than the " << fNumberOfComponents << " declared";
    G4Exception("G4Material::AddElement", "mat031", FatalErrorInArgument, d);
  }
  fElements.push_back(element);
  fFractions.push_back(fraction);
  if (static_cast<G4int>(fElements.size()) == fNumberOfComponents) ComputeDerivedQuantities();
}

void G4Material::ComputeDerivedQuantities() {
  double sum = 0;
  for (double f : fFractions) sum += f;
  for (double& f : fFractions) f /= sum;
  fAtomsPerVolume.clear();
  fTotAtoms = fElectronDensity = 0;
  double invX0 = 0, invLambda = 0;
  for (size_t i = 0; i < fElements.size(); ++i) {
    const double n = Avogadro * fDensity * fFractions[i] / fElements[i]->GetA();
    fAtomsPerVolume.push_back(n);
    fTotAtoms += n;
    fElectronDensity += n * fElements[i]->GetZ();
    invX0 += n * InverseRadiationLengthPerAtom(fElements[i]->GetZ());
    invLambda += n * g4lite::InelasticCrossSection(g4lite::kHadNucleon, fElements[i]->GetZ(), fElements[i]->GetN());
  }
  fRadlen = invX0 > 0 ? 1.0 / invX0 : DBL_MAX;
  fNuclInterLen = invLambda > 0 ? 1.0 / invLambda : DBL_MAX;
  fIonisation = std::make_unique<G4IonisParamMat>(this);
}

G4double G4Material::GetZ() const {
  double z = 0;
  for (size_t i = 0; i < fElements.size(); ++i) z += fFractions[i] * fElements[i]->GetZ();
  return z;
}

G4double G4Material::GetA() const {
  double a = 0;
  for (size_t i = 0; i < fElements.size(); ++i) a += fFractions[i] * fElements[i]->GetA();
  return a;
}

const std::vector<G4Material*>* G4Material::GetMaterialTable() { return &MaterialTable(); }
size_t G4Material::GetNumberOfMaterials() { return MaterialTable().size(); }

G4Material* G4Material::GetMaterial(const G4String& name, G4bool warning) {
  for (G4Material* m : MaterialTable())
    if (m && m->GetName() == name) return m;
  if (warning) G4cerr << "G4Material::GetMaterial() WARNING: The material: " << name << " does not exist in the table." << G4endl;
  return nullptr;
}

G4IonisParamMat::G4IonisParamMat(const G4Material* material) : fMaterial(material) {
  // Bragg additivity of ln I weighted by electrons.
  double lnI = 0, ne = 0;
  const double* n = material->GetVecNbOfAtomsPerVolume();
  for (size_t i = 0; i < material->GetNumberOfElements(); ++i) {
    const double z = material->GetElement(static_cast<G4int>(i))->GetZ();
    lnI += n[i] * z * std::log(ElementMeanExcitation(static_cast<int>(std::lround(z))));
    ne += n[i] * z;
  }
  fMeanExcitation = ne > 0 ? std::exp(lnI / ne) : 10 * eV;
  ComputeDensityEffect();
}

void G4IonisParamMat::SetMeanExcitationEnergy(G4double value) {
  if (value > 0) fMeanExcitation = value;
  ComputeDensityEffect();
}

namespace {
// Sternheimer, Berger and Seltzer's density-effect parameters (1984) of a few metals:
// Z, I (eV), Cbar, x0, x1, a, m, delta0. Used for single-element materials with that I.
struct DensityEffectEntry {
  int z;
  double I, cbar, x0, x1, a, m, delta0;
};
const DensityEffectEntry kDensityEffect[] = {
    {13, 166.0, 4.2395, 0.1708, 3.0127, 0.08024, 3.6345, 0.12},
    {26, 286.0, 4.2911, -0.0012, 3.1531, 0.14680, 2.9632, 0.12},
    {29, 322.0, 4.4190, -0.0254, 3.2792, 0.14339, 2.9044, 0.08},
    {82, 823.0, 6.2018, 0.3776, 3.8073, 0.09359, 3.1608, 0.14},
};
}  // namespace

void G4IonisParamMat::ComputeDensityEffect() {
  fDelta0 = 0;
  if (fMaterial->GetNumberOfElements() == 1) {
    const int z = fMaterial->GetElement(0)->GetZasInt();
    for (const auto& e : kDensityEffect) {
      if (e.z == z && std::abs(fMeanExcitation / eV - e.I) < 0.05 * e.I) {
        fCbar = e.cbar;
        fX0 = e.x0;
        fX1 = e.x1;
        fA = e.a;
        fM = e.m;
        fDelta0 = e.delta0;
        fPlasma = 28.816 * eV * std::sqrt(fMaterial->GetElectronDensity() * cm3 / 6.02214076e23);
        return;
      }
    }
  }
  // Sternheimer and Peierls' general rules from the plasma energy and I.
  const double molesOfElectronsPerCm3 = fMaterial->GetElectronDensity() * cm3 / 6.02214076e23;
  fPlasma = 28.816 * eV * std::sqrt(molesOfElectronsPerCm3);
  fCbar = 2.0 * std::log(fMeanExcitation / fPlasma) + 1.0;
  const double ieV = fMeanExcitation / eV;
  if (fMaterial->GetState() == kStateGas) {
    fX1 = 4.0;
    if (fCbar < 10.0) fX0 = 1.6;
    else if (fCbar < 10.5) fX0 = 1.7;
    else if (fCbar < 11.0) fX0 = 1.8;
    else if (fCbar < 11.5) fX0 = 1.9;
    else if (fCbar < 12.25) fX0 = 2.0;
    else if (fCbar < 13.804) { fX0 = 2.0; fX1 = 5.0; }
    else { fX0 = 0.326 * fCbar - 2.5; fX1 = 5.0; }
  } else if (ieV < 100.0) {
    fX1 = 2.0;
    fX0 = fCbar < 3.681 ? 0.2 : 0.326 * fCbar - 1.0;
  } else {
    fX1 = 3.0;
    fX0 = fCbar < 5.215 ? 0.2 : 0.326 * fCbar - 1.5;
  }
  fM = 3.0;
  fA = (fCbar - 4.6052 * fX0) / std::pow(fX1 - fX0, fM);
}

G4double G4IonisParamMat::DensityCorrection(G4double x) const {
  const double twoln10 = 4.605170186;
  if (x >= fX1) return twoln10 * x - fCbar;
  if (x >= fX0) return twoln10 * x - fCbar + fA * std::pow(fX1 - x, fM);
  return fDelta0 > 0 ? fDelta0 * std::pow(10.0, 2 * (x - fX0)) : 0.0;
}

namespace {
int CutIndex(const G4String& particle) {
  if (particle == "gamma") return idxG4GammaCut;
  if (particle == "e-") return idxG4ElectronCut;
  if (particle == "e+") return idxG4PositronCut;
  if (particle == "proton") return idxG4ProtonCut;
  return -1;
}
}  // namespace

void G4ProductionCuts::SetProductionCut(G4double cut, const G4String& particle) {
  const int i = CutIndex(particle);
  if (i >= 0) fCuts[i] = cut;
}

G4double G4ProductionCuts::GetProductionCut(const G4String& particle) const {
  const int i = CutIndex(particle);
  return i >= 0 ? fCuts[i] : 0.0;
}
