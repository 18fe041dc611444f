// G4UniformMagField: the same magnetic field everywhere (CLHEP units: tesla = 0.001).
#pragma once

#include "G4MagneticField.hh"
#include "G4ThreeVector.hh"

class G4UniformMagField : public G4MagneticField {
 public:
  explicit G4UniformMagField(const G4ThreeVector& fieldVector) : fField(fieldVector) {}
  void GetFieldValue(const G4double[4], G4double* B) const override {
    B[0] = fField.x();
    B[1] = fField.y();
    B[2] = fField.z();
  }
  void SetFieldValue(const G4ThreeVector& v) { fField = v; }
  G4ThreeVector GetConstantFieldValue() const { return fField; }

 private:
  G4ThreeVector fField;
};
