// The H-matrix method without a framework: the energy-fraction vectors of a deposit (21
// longitudinal layers of three planes, 42 transverse bins of six layers around each plane's core
// cell, and their 55-entry combination), the chi-square against a mean and an H-matrix, the
// project's H-matrix text files (read and written), and the pseudo-inverse of a singular
// covariance.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace hme {

inline constexpr int kLongBins = 21, kTransBins = 42, kCombBins = 55;
inline constexpr int kMaxPlanes = 1000, kMaxCells = 400;

/// The fraction vectors of one list of hits.
struct Fractions {
  bool empty = true;                  ///< the list had no hit
  std::array<double, kLongBins> L{};  ///< layer energies over etot (raw when etot is 0)
  std::array<double, kTransBins> T{}; ///< transverse energies over max(ttot, 0.05 below 0.025)
  std::array<double, kCombBins> C{};  ///< L0, L1, T1..T5, T7..T41, L8..L20, over etot
  double etot = 0;                    ///< energy in layers 0-20
  double ttot = 0;                    ///< raw energy in layers 2-7
  int firstPlane = 0;                 ///< plane of layer 0
};

/// Builds the fractions of parallel lists of planes, cells and energies; hits with plane >= 1000
/// or cell >= 400 are ignored. Layer 0 starts one plane before the lowest plane above 0.005 (plane
/// 0 when none is). The core cell of a plane is its most energetic (lowest on a tie). Sums are kept
/// per call over the hits sorted by plane and cell, not in a 1000 x 400 table.
Fractions BuildFractions(const std::vector<int>& planes, const std::vector<int>& cells,
                         const std::vector<double>& energies);

/// 0.1 + sum_ij (x_j - mean_j) H[i][j] (x_i - mean_i); H is n x n, row by row.
double ChiSquare(const double* x, const std::vector<double>& mean, const std::vector<double>& h, int n);

/// The three chi-squares of 16.109's scoring as {longitudinal, combined, transverse}: {0.1, 0.1, 0.1}
/// for an empty list or L[0] exactly 1; transverse 0.1 and combined = longitudinal when ttot is 0
/// or T[3] is exactly 1.
struct HMatrices {
  std::vector<double> longH, transH, combH, longMeans, transMeans, combMeans;
};
std::array<double, 3> ChiSquares(const Fractions& f, const HMatrices& m);

/// Reads `count` whitespace-separated numbers of `path`. Throws cet::exception "UnresolvedMatrix"
/// with `openMessage` + path + "!" when the file cannot be opened, and naming the file and the count
/// read when it holds fewer numbers (or a word that is no number before them).
std::vector<double> ReadNumbers(const std::string& path, std::size_t count, const std::string& openMessage);

/// Writes `values` as rows of `columns` numbers in %.17g; throws cet::exception "HMatrixMaker"
/// when the file cannot be written.
void WriteNumbers(const std::string& path, const std::vector<double>& values, std::size_t columns);

/// Pseudo-inverse of the symmetric n x n covariance `cov` (row by row): bins whose variance is
/// at most `tolerance` x the largest variance get zero rows and columns; on the others the
/// eigenvalues at most `tolerance` x the largest are dropped (the fractions sum to one, so one
/// direction always has no variance).
std::vector<double> PseudoInverse(const std::vector<double>& cov, int n, double tolerance = 1e-10);

/// Running means and covariances of vectors of one length.
class Moments {
 public:
  explicit Moments(int n) : fN(n), fSum(static_cast<std::size_t>(n), 0.0), fSum2(static_cast<std::size_t>(n * n), 0.0) {}
  void Add(const double* x);
  long Count() const { return fCount; }
  std::vector<double> Means() const;
  std::vector<double> Covariance() const;  ///< 1/N normalisation

 private:
  int fN;
  long fCount = 0;
  std::vector<double> fSum, fSum2;
};

}  // namespace hme

namespace hme {

/// The building study's description of one deposit: five 12-plane longitudinal sums over planes
/// 0-59 plus the total, six transverse cell sums over planes 12-19 (cells 29-34 of even planes,
/// 47-52 of odd ones) plus their total, and the four 4-plane groups of planes 44-59.
struct BuildingSums {
  double S[6] = {};   ///< S0..S4 over planes 0-11 ... 48-59; S5 = etot
  double U[7] = {};   ///< U0..U5 by cell; U6 = ttot
  double groups[4] = {};
  double etot = 0, ttot = 0;
};
BuildingSums SumBuildingHits(const std::vector<int>& planes, const std::vector<int>& cells,
                             const std::vector<double>& energies);

/// The fixed means and H-matrices of the building study (6 longitudinal, 7 transverse entries).
extern const double kBuildLongMeans[6];
extern const double kBuildTransMeans[7];
extern const double kBuildLongH[6][6];
extern const double kBuildTransH[7][7];

}  // namespace hme
