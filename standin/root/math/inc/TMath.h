// TMath: ROOT's mathematical constants and functions (inline where cheap; the special
// functions Landau, Prob and the gamma family come from GSL in TMath.cxx).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>

#include "Rtypes.h"

namespace TMath {

constexpr Double_t Pi() { return 3.14159265358979323846; }
constexpr Double_t TwoPi() { return 2.0 * Pi(); }
constexpr Double_t PiOver2() { return Pi() / 2.0; }
constexpr Double_t PiOver4() { return Pi() / 4.0; }
constexpr Double_t InvPi() { return 1.0 / Pi(); }
constexpr Double_t RadToDeg() { return 180.0 / Pi(); }
constexpr Double_t DegToRad() { return Pi() / 180.0; }
constexpr Double_t Sqrt2() { return 1.4142135623730950488016887242097; }
constexpr Double_t E() { return 2.71828182845904523536; }
constexpr Double_t Ln10() { return 2.30258509299404568402; }
constexpr Double_t LogE() { return 0.43429448190325182765; }
/// Speed of light in vacuum, m/s.
constexpr Double_t C() { return 2.99792458e8; }
/// Speed of light, cm/ns.
constexpr Double_t Ccgs() { return 100.0 * C(); }
/// Planck constant, J s.
constexpr Double_t H() { return 6.62607015e-34; }
constexpr Double_t Hbar() { return H() / TwoPi(); }
/// Boltzmann constant, J/K.
constexpr Double_t K() { return 1.380649e-23; }
/// Avogadro constant, 1/mol.
constexpr Double_t Na() { return 6.02214076e+23; }
/// Elementary charge, C.
constexpr Double_t Qe() { return 1.602176634e-19; }

template <class T>
constexpr T Abs(T d) { return d < 0 ? -d : d; }
inline Double_t Abs(Double_t d) { return std::fabs(d); }
inline Float_t Abs(Float_t d) { return std::fabs(d); }

/// The smaller / larger argument (mixed arithmetic types use their common type).
template <class A, class B>
constexpr std::common_type_t<A, B> Min(A a, B b) {
  using T = std::common_type_t<A, B>;
  return T(a) <= T(b) ? T(a) : T(b);
}
template <class A, class B>
constexpr std::common_type_t<A, B> Max(A a, B b) {
  using T = std::common_type_t<A, B>;
  return T(a) >= T(b) ? T(a) : T(b);
}
/// |a| with the sign of b (b ≥ 0 counts as positive).
template <class A, class B>
constexpr A Sign(A a, B b) { return b >= 0 ? Abs(a) : -Abs(a); }
template <class T>
constexpr T Sq(T x) { return x * x; }
template <class T>
constexpr T Range(T lb, T ub, T x) { return x < lb ? lb : (x > ub ? ub : x); }
constexpr Bool_t Even(Long_t a) { return !(a & 1); }
constexpr Bool_t Odd(Long_t a) { return (a & 1) != 0; }

inline Double_t Sqrt(Double_t x) { return std::sqrt(x); }
inline Double_t Exp(Double_t x) { return std::exp(x); }
inline Double_t Log(Double_t x) { return std::log(x); }
inline Double_t Log10(Double_t x) { return std::log10(x); }
inline Double_t Log2(Double_t x) { return std::log2(x); }
// The overload set is ROOT's: Power(2, 0.5), Power(2, 3) and Power(2.0, 3) all resolve.
inline Double_t Power(Double_t x, Double_t y) { return std::pow(x, y); }
inline Double_t Power(Double_t x, Int_t y) { return std::pow(x, y); }
inline Long64_t Power(Long64_t x, Long64_t y) {
  return static_cast<Long64_t>(std::llround(std::pow(static_cast<Double_t>(x), static_cast<Double_t>(y))));
}
inline Double_t Floor(Double_t x) { return std::floor(x); }
inline Double_t Ceil(Double_t x) { return std::ceil(x); }
inline Int_t FloorNint(Double_t x) { return static_cast<Int_t>(std::floor(x)); }
inline Int_t CeilNint(Double_t x) { return static_cast<Int_t>(std::ceil(x)); }
/// Nearest integer; halves round to the even neighbour (as ROOT).
template <class T>
inline Int_t Nint(T x) {
  Int_t i;
  if (x >= 0) {
    i = Int_t(x + 0.5);
    if ((i & 1) && x + 0.5 == T(i)) --i;
  } else {
    i = Int_t(x - 0.5);
    if ((i & 1) && x - 0.5 == T(i)) ++i;
  }
  return i;
}
inline Double_t Hypot(Double_t x, Double_t y) { return std::hypot(x, y); }
inline Double_t Sin(Double_t x) { return std::sin(x); }
inline Double_t Cos(Double_t x) { return std::cos(x); }
inline Double_t Tan(Double_t x) { return std::tan(x); }
inline Double_t SinH(Double_t x) { return std::sinh(x); }
inline Double_t CosH(Double_t x) { return std::cosh(x); }
inline Double_t TanH(Double_t x) { return std::tanh(x); }
/// asin clamped: ±π/2 beyond ±1.
inline Double_t ASin(Double_t x) {
  if (x < -1.) return -PiOver2();
  if (x > 1.) return PiOver2();
  return std::asin(x);
}
/// acos clamped: 0 above 1, π below −1.
inline Double_t ACos(Double_t x) {
  if (x < -1.) return Pi();
  if (x > 1.) return 0;
  return std::acos(x);
}
inline Double_t ATan(Double_t x) { return std::atan(x); }
/// atan2(y, x); 0 when both are 0 (with the sign rules of ROOT: ±π/2 on the y axis).
inline Double_t ATan2(Double_t y, Double_t x) {
  if (x != 0) return std::atan2(y, x);
  if (y == 0) return 0;
  return y > 0 ? PiOver2() : -PiOver2();
}
inline Double_t Erf(Double_t x) { return std::erf(x); }
inline Double_t Erfc(Double_t x) { return std::erfc(x); }

inline Bool_t IsNaN(Double_t x) { return std::isnan(x); }
inline Bool_t IsNaN(Float_t x) { return std::isnan(x); }
inline Bool_t Finite(Double_t x) { return std::isfinite(x); }
inline Bool_t Finite(Float_t x) { return std::isfinite(x); }
inline Double_t QuietNaN() { return std::numeric_limits<Double_t>::quiet_NaN(); }
inline Double_t SignalingNaN() { return std::numeric_limits<Double_t>::signaling_NaN(); }
inline Double_t Infinity() { return std::numeric_limits<Double_t>::infinity(); }

template <class T>
struct Limits {
  static constexpr T Min() { return std::numeric_limits<T>::min(); }
  static constexpr T Max() { return std::numeric_limits<T>::max(); }
  static constexpr T Epsilon() { return std::numeric_limits<T>::epsilon(); }
};

/// exp(−½((x−mean)/sigma)²), divided by √(2π)·sigma when `norm`; 1e30 when sigma = 0 and 0
/// beyond 39 sigma (as ROOT).
inline Double_t Gaus(Double_t x, Double_t mean = 0, Double_t sigma = 1, Bool_t norm = kFALSE) {
  if (sigma == 0) return 1.e30;
  const Double_t arg = (x - mean) / sigma;
  if (arg < -39.0 || arg > 39.0) return 0.0;
  const Double_t res = std::exp(-0.5 * arg * arg);
  return norm ? res / (2.50662827463100024 * sigma) : res;
}
/// Landau density of (x − mpv)/sigma (CERNLIB DENLAN); 0 when sigma ≤ 0; divided by sigma when
/// `norm`.
Double_t Landau(Double_t x, Double_t mpv = 0, Double_t sigma = 1, Bool_t norm = kFALSE);
/// Probability that χ² with `ndf` degrees of freedom exceeds `chi2`: Q(ndf/2, chi2/2); 0 for
/// ndf ≤ 0 or chi2 < 0, 1 for chi2 = 0.
Double_t Prob(Double_t chi2, Int_t ndf);
/// Γ(z).
Double_t Gamma(Double_t z);
/// Normalised lower incomplete gamma P(a, x); 0 for a ≤ 0 or x ≤ 0.
Double_t Gamma(Double_t a, Double_t x);
/// ln Γ(z).
Double_t LnGamma(Double_t z);
/// Poisson probability of x (continuous) for mean `par`.
Double_t Poisson(Double_t x, Double_t par);
/// Breit–Wigner density with the given mean and full width `gamma`.
inline Double_t BreitWigner(Double_t x, Double_t mean = 0, Double_t gamma = 1) {
  const Double_t bw = gamma / ((x - mean) * (x - mean) + gamma * gamma / 4);
  return bw / TwoPi();
}

/// Index of the last element ≤ value in the ascending array, or −1 when value < array[0].
template <class T>
Long64_t BinarySearch(Long64_t n, const T* array, T value) {
  const T* pind = std::upper_bound(array, array + n, value);
  return (pind - array) - 1;
}
template <class T>
Long64_t LocMin(Long64_t n, const T* a) {
  return n <= 0 || !a ? -1 : std::min_element(a, a + n) - a;
}
template <class T>
Long64_t LocMax(Long64_t n, const T* a) {
  return n <= 0 || !a ? -1 : std::max_element(a, a + n) - a;
}
template <class T>
T MinElement(Long64_t n, const T* a) { return *std::min_element(a, a + n); }
template <class T>
T MaxElement(Long64_t n, const T* a) { return *std::max_element(a, a + n); }
template <class T>
Double_t Mean(Long64_t n, const T* a) {
  if (n <= 0) return 0;
  return std::accumulate(a, a + n, 0.0) / static_cast<Double_t>(n);
}
/// Sample standard deviation (divides by n − 1), as ROOT's TMath::RMS.
template <class T>
Double_t StdDev(Long64_t n, const T* a) {
  if (n <= 1) return 0;
  const Double_t mean = Mean(n, a);
  Double_t sum = 0;
  for (Long64_t i = 0; i < n; ++i) sum += (a[i] - mean) * (a[i] - mean);
  return std::sqrt(sum / static_cast<Double_t>(n - 1));
}
template <class T>
Double_t RMS(Long64_t n, const T* a) { return StdDev(n, a); }
/// Fills `index` so that a[index[0..n)] is descending (`down`) or ascending; stable.
template <class Element, class Index>
void Sort(Index n, const Element* a, Index* index, Bool_t down = kTRUE) {
  for (Index i = 0; i < n; ++i) index[i] = i;
  if (down)
    std::stable_sort(index, index + n, [a](Index i, Index j) { return a[i] > a[j]; });
  else
    std::stable_sort(index, index + n, [a](Index i, Index j) { return a[i] < a[j]; });
}

}  // namespace TMath
