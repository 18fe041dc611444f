#include "TGeoNode.h"

#include <string>

#include "TGeoVolume.h"

TGeoNode::TGeoNode(TGeoVolume* vol, TGeoVolume* mother, Int_t number, const TGeoMatrix* matrix)
    : TNamed((std::string(vol->GetName()) + "_" + std::to_string(number)).c_str(), ""),
      fVolume(vol),
      fMother(mother),
      fNumber(number),
      fRotated(matrix != nullptr && matrix->IsRotation()) {
  if (matrix) fMatrix = *matrix;
}

TGeoMedium* TGeoNode::GetMedium() const { return fVolume->GetMedium(); }

Int_t TGeoNode::GetNdaughters() const { return fVolume->GetNdaughters(); }

TGeoNode* TGeoNode::GetDaughter(Int_t i) const { return fVolume->GetNode(i); }
