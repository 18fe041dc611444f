#include "Calibration/func/ResponseAlgs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace calib {

void CalculateMean(std::vector<double>& values, double& mean, double& meanErr, int& nHits, double& rms)
{
  mean = meanErr = rms = 0;
  nHits = 0;
  std::sort(values.begin(), values.end());
  nHits = int(9 * values.size() / 10);
  if (nHits <= 1) return;
  double sum = 0;
  for (int i = 0; i < nHits; ++i) sum += values[i];
  mean = sum / nHits;
  double ss = 0;
  for (int i = 0; i < nHits; ++i) ss += (values[i] - mean) * (values[i] - mean);
  rms = std::sqrt(ss / (nHits - 1));
  meanErr = rms / std::sqrt(double(nHits));
}

bool IsUncontainedEnds(const TVector3& start, const TVector3& stop, double W, double H, double L)
{
  if (start.X() == stop.X() || start.Y() == stop.Y()) return false;
  const TVector3& low = stop.Y() <= start.Y() ? stop : start;
  return std::abs(low.X()) > W - 20 || std::abs(low.Y()) > H - 20 || low.Z() < 20 || low.Z() > L - 20;
}

namespace {
struct Percent {
  int num, den;
};
std::ostream& operator<<(std::ostream& os, Percent p)
{
  if (p.den == 0) return os << "n/a";
  return os << (1000 * p.num / p.den) * 0.1;
}
}  // namespace

void PrintThroughgoingTable(std::ostream& os, const int t[2][2])
{
  if (t[0][0] + t[1][0] <= 0 || t[0][1] + t[1][1] <= 0) return;
  os << "Throughgoing efficiency table. x-axis selection, y-axis truth:\n";
  os << t[0][0] << "\t" << t[1][0] << "\t" << Percent{t[0][0], t[0][0] + t[1][0]} << "%\n";
  os << t[0][1] << "\t" << t[1][1] << "\t" << Percent{t[1][1], t[0][1] + t[1][1]} << "%\n";
  os << Percent{t[0][0], t[0][0] + t[0][1]} << "%\t" << Percent{t[1][1], t[1][0] + t[1][1]} << "%\n";
  os << "Purity = " << Percent{t[1][1], t[1][0] + t[1][1]} << "%\n";
  os << "Efficiency = " << Percent{t[1][1], t[0][1] + t[1][1]} << "%\n";
}

bool CrossingWPath(geo::View_t view, double halfWidth, const TVector3& dir, const TVector3& start, double zc,
                   double& W, double& path)
{
  const double dx = dir.X(), dy = dir.Y(), dz = dir.Z();
  const double across = view == geo::kX ? dx : dy;
  if (across == 0 || dz == 0) return false;
  double deltax, deltay, deltaz;
  if (view == geo::kX) {
    deltax = 2 * halfWidth;
    deltay = dy / dx * deltax;
    deltaz = dz / dx * deltax;
    W = start.Y() + (zc - start.Z()) * dy / dz;
  } else {
    deltay = 2 * halfWidth;
    deltax = dx / dy * deltay;
    deltaz = dz / dy * deltay;
    W = start.X() + (zc - start.Z()) * dx / dz;
  }
  path = std::sqrt(deltax * deltax + deltay * deltay + deltaz * deltaz);
  return true;
}

int FitStatus(double coeffExp, double attenLength, double chisq)
{
  int code = 3;
  if (chisq > 0.2) code = 2;
  if (coeffExp == 0 || coeffExp == 3 || attenLength == 380) code = 1;
  return code;
}

void PrintOutlierReport(std::ostream& os, const std::set<std::pair<int, int>>& bad)
{
  using Key = std::tuple<int, int, int>;  // block, plane in block, module
  std::map<Key, int> count;
  for (const auto& [plane, cell] : bad) ++count[Key{plane / 32, plane % 32, cell / 32}];
  std::map<int, std::vector<Key>> byCount;
  for (const auto& [key, n] : count) byCount[n].push_back(key);
  os << "# bad\tblock\tplane\tmod\n";
  for (int n = 32; n >= 8; --n) {
    const auto it = byCount.find(n);
    if (it == byCount.end()) continue;
    for (const auto& [block, plane, mod] : it->second)
      os << n << ",\t" << block << ",\t" << plane << ",\t" << mod << "\n";
  }
}

}  // namespace calib
