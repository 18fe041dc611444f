// Straight-line fit of one transverse coordinate with scattering angles at
// fixed planes:
//   x(z) = a + b z + sum_j alpha_j (z - s_j) for z > s_j,
// minimising sum_i ((x_i - x(z_i)) / sigma_i)^2 + sum_j (alpha_j /
// sigalpha_j)^2.
#pragma once

#include <vector>

namespace bpfit {

class Lutz {
public:
  /// n measurements, N scattering planes.
  Lutz(unsigned int n, unsigned int N);

  /// Measurement i (kINDEX, kNAN for a non-finite value, kSIGX for sigx <= 0).
  void SetMeasurement(unsigned int i, double z, double x, double sigx);
  /// Scattering plane j at s with rms angle sigalpha (kINDEX, kNAN, kSIGSJ for
  /// sigalpha <= 0).
  void SetScatteringPlane(unsigned int j, double s, double sigalpha);

  /// Solves the N + 2 normal equations (built in O(n log n + N^2), Cholesky);
  /// outputs that are null are skipped: a, b, the N angles in plane order and
  /// the total chi-square. Throws kSIGX / kSIGSJ for an entry never set, kNn
  /// when the system is singular (fewer than two distinct z). May be repeated
  /// after new measurements.
  void Fit(double *a, double *b, double *alpha, double *c);

  /// The fitted coordinate at z.
  double X(double z) const;
  /// Chi-square term of measurement i, their sum, and the sum of the angle
  /// terms.
  double Chi2XIi(unsigned int i) const;
  double Chi2XI() const;
  double Chi2Beta() const;

private:
  std::vector<double> fZ, fX, fSigX;
  std::vector<double> fS, fSigAlpha;
  double fA = 0, fB = 0;
  std::vector<double> fAlpha;
};

} // namespace bpfit
