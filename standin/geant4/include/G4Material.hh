// G4Material: a material of the engine's geometry (one per GDML material, the same names),
// with elements by mass fraction. Materials live for the whole process in a static table.
// Units: density g/cm3 in CLHEP units, lengths mm, electron density per mm3.
#pragma once

#include <memory>
#include <vector>

#include "G4PhysicalConstants.hh"
#include "G4SystemOfUnits.hh"
#include "globals.hh"

class G4Element;
class G4IonisParamMat;

enum G4State { kStateUndefined = 0, kStateSolid, kStateLiquid, kStateGas };

class G4Material {
 public:
  G4Material(const G4String& name, G4double density, G4int nComponents, G4State state = kStateUndefined,
             G4double temp = 293.15 * CLHEP::kelvin, G4double pressure = CLHEP::STP_Pressure);
  ~G4Material();
  G4Material(const G4Material&) = delete;
  G4Material& operator=(const G4Material&) = delete;

  /// Adds an element by mass fraction; when all nComponents are in, the derived quantities
  /// (electron density, radiation length, ionisation parameters) are computed.
  void AddElement(G4Element* element, G4double fraction);

  const G4String& GetName() const { return fName; }
  G4double GetDensity() const { return fDensity; }
  G4State GetState() const { return fState; }
  G4double GetTemperature() const { return fTemp; }
  G4double GetPressure() const { return fPressure; }
  size_t GetNumberOfElements() const { return fElements.size(); }
  const G4Element* GetElement(G4int i) const { return fElements.at(static_cast<size_t>(i)); }
  const std::vector<G4Element*>* GetElementVector() const { return &fElements; }
  /// Mass fractions, one per element.
  const G4double* GetFractionVector() const { return fFractions.data(); }
  /// Atoms per volume, one per element.
  const G4double* GetVecNbOfAtomsPerVolume() const { return fAtomsPerVolume.data(); }
  G4double GetTotNbOfAtomsPerVolume() const { return fTotAtoms; }
  G4double GetElectronDensity() const { return fElectronDensity; }
  G4double GetTotNbOfElectPerVolume() const { return fElectronDensity; }
  G4double GetRadlen() const { return fRadlen; }
  G4double GetNuclearInterLength() const { return fNuclInterLen; }
  G4IonisParamMat* GetIonisation() const { return fIonisation.get(); }
  /// Mean Z and A (g/mole) weighted by electrons and by mass.
  G4double GetZ() const;
  G4double GetA() const;
  size_t GetIndex() const { return fIndex; }

  static const std::vector<G4Material*>* GetMaterialTable();
  static size_t GetNumberOfMaterials();
  /// The first material named `name`; nullptr (with a warning unless warning is false) if none.
  static G4Material* GetMaterial(const G4String& name, G4bool warning = true);

 private:
  void ComputeDerivedQuantities();

  G4String fName;
  G4double fDensity;
  G4int fNumberOfComponents;
  G4State fState;
  G4double fTemp, fPressure;
  std::vector<G4Element*> fElements;
  std::vector<G4double> fFractions, fAtomsPerVolume;
  G4double fTotAtoms = 0, fElectronDensity = 0, fRadlen = 0, fNuclInterLen = 0;
  std::unique_ptr<G4IonisParamMat> fIonisation;
  size_t fIndex;
};
