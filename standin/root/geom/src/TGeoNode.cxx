#include "TGeoNode.h"

#include <algorithm>
#include <string>

#include "TGeoBBox.h"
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

std::array<Double_t, 6> TGeoNode::GetBoundsInMother() const {
  const TGeoBBox* box = fVolume->Box();
  const Double_t h[3] = {box->GetDX(), box->GetDY(), box->GetDZ()};
  std::array<Double_t, 6> b{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
  for (int c = 0; c < 8; ++c) {
    const Double_t local[3] = {box->GetOrigin()[0] + ((c & 1) ? h[0] : -h[0]),
                               box->GetOrigin()[1] + ((c & 2) ? h[1] : -h[1]),
                               box->GetOrigin()[2] + ((c & 4) ? h[2] : -h[2])};
    Double_t master[3];
    LocalToMaster(local, master);
    for (int k = 0; k < 3; ++k) {
      b[k] = std::min(b[k], master[k]);
      b[k + 3] = std::max(b[k + 3], master[k]);
    }
  }
  return b;
}
