#include "TGeoMaterial.h"

#include <cmath>

#include "TGeoElement.h"
#include "TGeoShape.h"

namespace {

// Radiation length in g/cm2 of an element (Tsai), for real-valued Z and A (g/mole).
Double_t TsaiRadiationLength(Double_t z, Double_t a) {
  if (z <= 0 || a <= 0) return TGeoShape::Big();
  static const Double_t kLrad[4] = {5.31, 4.79, 4.74, 4.71};
  static const Double_t kLradPrime[4] = {6.144, 5.621, 5.805, 5.924};
  const int iz = static_cast<int>(std::lround(z));
  Double_t lrad, lradPrime;
  if (iz >= 1 && iz <= 4 && std::abs(z - iz) < 1e-6) {
    lrad = kLrad[iz - 1];
    lradPrime = kLradPrime[iz - 1];
  } else {
    lrad = std::log(184.15 * std::pow(z, -1. / 3.));
    lradPrime = std::log(1194. * std::pow(z, -2. / 3.));
  }
  const Double_t alpha = z / 137.035999;
  const Double_t a2 = alpha * alpha;
  const Double_t fz = a2 * (1. / (1. + a2) + 0.20206 - 0.0369 * a2 + 0.0083 * a2 * a2 - 0.002 * a2 * a2 * a2);
  return 716.408 * a / (z * z * (lrad - fz) + z * lradPrime);
}

// Mean excitation energy (eV) of an element, empirical in Z.
Double_t ExcitationEnergy(Double_t z) {
  if (z <= 1.5) return 19.2;
  if (z < 13) return 12. * z + 7.;
  return 9.76 * z + 58.8 * std::pow(z, -0.19);
}

// Nuclear interaction length in g/cm2 (35 g/cm2 A^(1/3)).
Double_t InteractionLengthGcm2(Double_t a) { return 35. * std::cbrt(a); }

}  // namespace



TGeoElement::TGeoElement(const char* name, const char* title, Int_t z, Double_t a)
    : TNamed(name, title), fZ(z), fN(static_cast<Int_t>(std::lround(a))), fA(a) {}

Double_t TGeoElement::GetRadiationLength() const { return TsaiRadiationLength(fZ, fA); }

Double_t TGeoElement::GetMeanExcitationEnergy() const { return ExcitationEnergy(fZ); }

TGeoMaterial::TGeoMaterial(const char* name, Double_t a, Double_t z, Double_t rho)
    : TNamed(name, ""), fA(a), fZ(z), fDensity(rho) {
  if (rho > 0 && a > 0) {
    fRadLen = TsaiRadiationLength(z, a) / rho;
    fIntLen = InteractionLengthGcm2(a) / rho;
  } else {
    fRadLen = fIntLen = TGeoShape::Big();
  }
  fMeanExcitation = ExcitationEnergy(z);
}

TGeoMixture::TGeoMixture(const char* name, Int_t nel, Double_t rho) {
  SetName(name);
  fDensity = rho;
  fElements.reserve(nel > 0 ? nel : 0);
}

void TGeoMixture::AddElement(TGeoElement* elem, Double_t weight) {
  fElements.push_back(elem);
  fWeights.push_back(weight);
  fZmixture.push_back(elem->GetZ());
  fAmixture.push_back(elem->GetA());
}

TGeoElement* TGeoMixture::GetElement(Int_t i) const {
  return i >= 0 && i < GetNelements() ? fElements[i] : nullptr;
}

void TGeoMixture::ComputeDerivedQuantities() {
  Double_t sum = 0;
  for (Double_t w : fWeights) sum += w;
  if (sum > 0) {
    for (Double_t& w : fWeights) w /= sum;
  }
  fA = fZ = 0;
  Double_t invX0 = 0, invLambda = 0, electrons = 0, logI = 0;
  for (size_t i = 0; i < fElements.size(); ++i) {
    const Double_t w = fWeights[i], z = fZmixture[i], a = fAmixture[i];
    fA += w * a;
    fZ += w * z;
    invX0 += w / TsaiRadiationLength(z, a);
    invLambda += w / InteractionLengthGcm2(a);
    electrons += w * z / a;
    logI += w * z / a * std::log(ExcitationEnergy(z));
  }
  fRadLen = invX0 > 0 && fDensity > 0 ? 1. / (invX0 * fDensity) : TGeoShape::Big();
  fIntLen = invLambda > 0 && fDensity > 0 ? 1. / (invLambda * fDensity) : TGeoShape::Big();
  if (fMeanExcitation <= 0 && electrons > 0) fMeanExcitation = std::exp(logI / electrons);
}
