#include "RecoQWShower/func/ShowerEnergy.h"

#include <algorithm>
#include <cmath>

#include "RecoQWShower/func/ShowerLibrary.h"
#include "TH1D.h"
#include "TLorentzVector.h"

namespace qwshower {

double ECorrMC(bool corAbsCell) { return corAbsCell ? 0.568142 : 0.562343; }

double CellADCToGeV(double d, geo::View_t view)
{
  d = std::max(d, 0.0);
  if (view == geo::kX)
    return 34909.7 * std::exp(-0.00267297 * d) + 4085.74 -
           16244.2 * std::exp(3.93281e-5 * d * d - 0.0314363 * d - 1.49793e-8 * d * d * d);
  if (view == geo::kY)
    return 35038.4 * std::exp(-0.00268025 * d) + 4093.47 -
           17428 * std::exp(3.8687e-5 * d * d - 0.0308694 * d - 1.48737e-8 * d * d * d);
  return 4080.5;
}

double CellEDataMC(double e, double d, geo::View_t view)
{
  if (!(e > 0 && d > 0)) return 1;
  double f = 1;
  if (view == geo::kX) f = 1.60823 + 5.19042e-4 * d - 2.47044e-7 * d * d;
  else if (view == geo::kY) f = 1.3538 + 5.1901e-4 * d - 1.86311e-7 * d * d;
  return f < 1e-4 ? 1 : f;
}

double PositionFactor(double x, double y, bool corAbsCell)
{
  return corAbsCell ? 1 + 6.28813e-5 * x + 6.15165e-5 * y : 1 + 1.04866e-4 * x + 6.40668e-5 * y;
}

void ShareCellEnergy(double pe, const std::vector<CellClaim>& claims, bool byADC, std::vector<double>& share)
{
  const auto calibrated = [](const CellClaim& c) { return c.gevPerPE > 0 && std::isfinite(c.gevPerPE); };
  double total = 0, totalAtt = 0;
  for (const CellClaim& c : claims)
    if (c.weight > 0) {
      total += c.weight;
      if (calibrated(c)) totalAtt += c.weight / c.gevPerPE;
    }
  share.assign(claims.size(), 0.0);
  if (!(total > 0 && totalAtt > 0)) return;
  for (std::size_t k = 0; k < claims.size(); ++k) {
    const CellClaim& c = claims[k];
    if (!(c.weight > 0)) continue;
    double e = 0;
    if (byADC)
      e = c.weight / total * c.adcGeV;
    else if (calibrated(c))
      e = pe * c.weight / totalAtt;
    share[k] = e / c.dataMC;
  }
}

EnergyBins FindEnergyBins(double g)
{
  EnergyBins b;
  if (g > kEnergyBinCentre[10]) b.b0 = b.b1 = 10;
  else if (g >= kEnergyBinCentre[0]) {
    for (int k = 0; k < 10; ++k) {
      if (kEnergyBinCentre[k] < g && g < kEnergyBinCentre[k + 1]) {
        b.b0 = k;
        b.b1 = k + 1;
      }
      if (g == kEnergyBinCentre[k]) b.b0 = b.b1 = k;
    }
    if (g == kEnergyBinCentre[10]) b.b0 = b.b1 = 10;
  }
  b.d0 = g - kEnergyBinCentre[b.b0];
  b.d1 = kEnergyBinCentre[b.b1] - g;
  return b;
}

int Region(const TVector3& m)
{
  int r = 0;
  if (m.X() >= 0 && m.Y() >= 0) r = 0;
  if (m.X() >= 0 && m.Y() < 0) r = 1;
  if (m.X() < 0 && m.Y() >= 0) r = 2;
  if (m.X() <= 0 && m.Y() <= 0) r = 3;
  return r;
}

double LibraryProb(const TH1D* h, double v)
{
  if (h == nullptr || h->GetEntries() < 1) return 0;
  return std::max(h->Interpolate(v), 1e-4) * h->GetNbinsX() / h->GetEntries();
}

namespace {
double PlaneProb(const ShowerLibrary& lib, int r, int e, int l, double v, int h)
{
  if (r < 0 || r >= kNRegions || e < 0 || e >= kNEnergyBins || l < 0 || l >= kNLongPositions) return 1;
  if (h < 0 || h >= 12 || h == kHadron) return 0;
  return LibraryProb(lib.PlaneDedx(h, r, e, l), v);
}
double TransProb(const ShowerLibrary& lib, int r, int e, int t, double v, int h)
{
  if (r < 0 || r >= kNRegions || e < 0 || e >= kNEnergyBins || t < 0 || t >= kNTransBands) return 1;
  if (h < 0 || h >= 12 || h == kHadron) return 0;
  return LibraryProb(lib.TransDedx(h, r, e, t), v);
}
}  // namespace

double InterCellTransDedxProb(const ShowerLibrary& lib, unsigned int t, double v, int h, int region,
                              const EnergyBins& bins)
{
  const double p0 = TransProb(lib, region, bins.b0, int(t), v, h);
  if (bins.b0 == bins.b1) return p0;
  const double p1 = TransProb(lib, region, bins.b1, int(t), v, h);
  return (bins.d0 * p1 + bins.d1 * p0) / (bins.d0 + bins.d1);
}

double DedxTransLL(const ShowerLibrary& lib, const double* bandDedx, int h, int region, const EnergyBins& bins)
{
  double s = 0;
  int m = 0;
  for (int t = 0; t < kNTransBands; ++t) {
    if (bandDedx[t] < -0.5) continue;
    s += std::log(std::max(InterCellTransDedxProb(lib, unsigned(t), bandDedx[t], h, region, bins), 1e-4));
    ++m;
  }
  return m > 0 ? std::clamp(s / m, -999.0, 999.0) : 0.0;
}

int LibraryEnergyBin(double g)
{
  if (!(g >= 0.25)) return 0;
  return std::min(10, 1 + static_cast<int>((std::min(g, 6.0) - 0.25) / 0.5));
}

int LibraryPosition(unsigned int q, double dirZ)
{
  const double x = q / std::max(std::abs(dirZ), 1e-6);
  // Positions far beyond the library (a nearly transverse axis) are outside it either way.
  return x > 1e6 ? kNLongPositions : static_cast<int>(x);
}

double InterPlaneDedxProb(const ShowerLibrary& lib, unsigned int q, double dirZ, double v, int h, int region,
                          const EnergyBins& bins)
{
  const double x = q / std::max(std::abs(dirZ), 1e-6);
  const int l0 = LibraryPosition(q, dirZ);
  const int l1 = l0 + 1;
  const double f = x > 1e6 ? 0 : x - l0;
  const double p0 = (1 - f) * PlaneProb(lib, region, bins.b0, l0, v, h) + f * PlaneProb(lib, region, bins.b0, l1, v, h);
  if (bins.b0 == bins.b1) return p0;
  const double p1 = (1 - f) * PlaneProb(lib, region, bins.b1, l0, v, h) + f * PlaneProb(lib, region, bins.b1, l1, v, h);
  return (bins.d0 * p1 + bins.d1 * p0) / (bins.d0 + bins.d1);
}

double DedxLongLL(const ShowerLibrary& lib, const std::vector<double>& planeDedx, double dirZ, int h, int region,
                  const EnergyBins& bins, bool badChannel, bool inverted)
{
  const std::size_t n = planeDedx.size();
  double s = 0;
  std::size_t m = 0;
  for (std::size_t q = 0; q < n; ++q) {
    // The reversed profile reads plane n − q, so q = 0 sees dE/dx 0 and plane 0 is never read.
    const double v = inverted ? (n - q < n ? planeDedx[n - q] : 0.0) : planeDedx[q];
    const double p = std::max(InterPlaneDedxProb(lib, static_cast<unsigned int>(q), dirZ, v, h, region, bins), 1e-4);
    if (!badChannel || v > 1e-7) {
      s += std::log(p);
      ++m;
    }
  }
  const std::size_t count = badChannel ? m : n;
  const double ll = count ? s / double(count) : 0.0;
  return std::clamp(ll, -999.0, 999.0);
}

double NueEnergy(double e, double h)
{
  if (h <= 0) return e;
  const double f = 0.400599 - 5.08688 * std::exp(-10.793 * h + 11.7127 * h * h - 10.1452 * h * h * h) +
                   4.71995 * std::exp(-10.2536 * h + 9.81034 * h * h - 4.22648 * h * h * h);
  return e + h / f;
}

Pairing PairShower(const std::vector<double>& energies, const std::vector<TVector3>& dirs, std::size_t i)
{
  double best = -9999;
  int partner = -1;
  const TLorentzVector pi(dirs[i] * energies[i], energies[i]);
  for (std::size_t j = 0; j < energies.size(); ++j) {
    if (j == i) continue;
    const double m = (pi + TLorentzVector(dirs[j] * energies[j], energies[j])).M();
    if (std::abs(best - 0.15) > std::abs(m - 0.15)) {
      best = m;
      partner = static_cast<int>(j);
    }
  }
  return {std::max(best, 0.0), partner};
}

}  // namespace qwshower
