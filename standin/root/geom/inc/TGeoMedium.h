// TGeoMedium: the tracking medium of a volume; here just a named reference to its material.
#pragma once

#include "TNamed.h"

class TGeoMaterial;

class TGeoMedium : public TNamed {
 public:
  TGeoMedium() = default;
  /// Medium number numed of material mat (not owned).
  TGeoMedium(const char* name, Int_t numed, TGeoMaterial* mat) : TNamed(name, ""), fId(numed), fMaterial(mat) {}
  ~TGeoMedium() override = default;

  Int_t GetId() const { return fId; }
  TGeoMaterial* GetMaterial() const { return fMaterial; }

 private:
  Int_t fId = 0;
  TGeoMaterial* fMaterial = nullptr;

  ClassDefOverride(TGeoMedium, 1)
};
