#include "TVector3.h"

#include <cstdio>

#include "TError.h"
#include "TLorentzVector.h"

ClassImp(TVector3)
ClassImp(TLorentzVector)

namespace ROOT {
namespace Internal {
void ReportBadVectorIndex(const char* cls, Int_t i, const char* returning) {
  char location[64];
  std::snprintf(location, sizeof location, "%s::operator()(i)", cls);
  ::Error(location, "bad index (%d) returning %s", i, returning);
}
}  // namespace Internal
}  // namespace ROOT

namespace {
constexpr Double_t kRadToDeg = 180.0 / 3.14159265358979323846;
}

void TVector3::Print(Option_t*) const {
  std::printf("%s %s (x,y,z)=(%f,%f,%f) (rho,theta,phi)=(%f,%f,%f)\n", GetName(), GetTitle(), X(), Y(), Z(), Mag(),
              Theta() * kRadToDeg, Phi() * kRadToDeg);
}

void TLorentzVector::Print(Option_t*) const {
  std::printf("(x,y,z,t)=(%f,%f,%f,%f) (P,eta,phi,E)=(%f,%f,%f,%f)\n", X(), Y(), Z(), T(), P(), Eta(), Phi(), E());
}
