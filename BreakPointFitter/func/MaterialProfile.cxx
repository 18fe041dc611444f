#include "BreakPointFitter/func/MaterialProfile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "BreakPointFitter/func/BPException.h"
#include "TGeoMaterial.h"

namespace bpfit {

namespace {

constexpr double kElectronMass = 0.51099895e-3; // GeV
constexpr double kK = 0.307075e-3; // 4 pi N_A r_e^2 m_e c^2, GeV cm2/mol
constexpr double kTMin = 1e-4,
                 kTMax = 1e4; // GeV: the table's kinetic-energy span
constexpr int kSteps = 600;

/// Sternheimer-Peierls general parameters of the density effect (condensed
/// media and gases).
double DensityEffect(const Medium &m, double betaGamma) {
  const double plasmaEV = 28.816 * std::sqrt(m.density * m.zOverA);
  const double cbar = 2 * std::log(m.excitationEV / plasmaEV) + 1;
  double x0, x1;
  if (m.density > 0.01) { // condensed
    if (m.excitationEV < 100) {
      x0 = cbar <= 3.681 ? 0.2 : 0.326 * cbar - 1.0;
      x1 = 2;
    } else {
      x0 = cbar <= 5.215 ? 0.2 : 0.326 * cbar - 1.5;
      x1 = 3;
    }
  } else { // gas
    x1 = cbar < 12.25 ? 4 : 5;
    if (cbar < 10)
      x0 = 1.6;
    else if (cbar < 10.5)
      x0 = 1.7;
    else if (cbar < 11)
      x0 = 1.8;
    else if (cbar < 11.5)
      x0 = 1.9;
    else if (cbar < 13.804)
      x0 = 2.0;
    else
      x0 = 0.326 * cbar - 2.5;
  }
  const double a = (cbar - 4.606 * x0) / std::pow(x1 - x0, 3);
  const double x = std::log10(betaGamma);
  if (x < x0)
    return 0;
  if (x < x1)
    return 4.606 * x - cbar + a * std::pow(x1 - x, 3);
  return 4.606 * x - cbar;
}

} // namespace

Medium Medium::Of(const TGeoMaterial *m) {
  Medium out;
  if (m == nullptr || m->GetDensity() <= 0)
    return out;
  out.density = m->GetDensity();
  if (m->IsMixture()) {
    const auto *mix = static_cast<const TGeoMixture *>(m);
    for (int i = 0; i < mix->GetNelements(); ++i) {
      if (mix->GetAmixt()[i] > 0)
        out.zOverA +=
            mix->GetWmixt()[i] * mix->GetZmixt()[i] / mix->GetAmixt()[i];
    }
  } else if (m->GetA() > 0) {
    out.zOverA = m->GetZ() / m->GetA();
  }
  out.excitationEV = m->GetMeanExcitationEnergy();
  out.radLen = m->GetRadLen() > 0 && m->GetRadLen() < 1e20 ? m->GetRadLen() : 0;
  if (out.zOverA <= 0 || out.excitationEV <= 0)
    out.density = 0; // nothing to lose energy on
  return out;
}

double MassOfPdg(int pdg) {
  switch (std::abs(pdg)) {
  case 13:
    return 0.1056583755;
  case 211:
    return 0.13957039;
  case 2212:
    return 0.93827208816;
  default:
    BP_THROW(BPException::kBAD_P, pdg);
  }
}

RangeTable::RangeTable(const Medium &medium, double mass)
    : fMedium(medium), fMass(mass) {
  // R(T) = integral dT / S(T); below kTMin the stopping power is taken to scale
  // as 1/T^0.75 (R ~ T^1.75), which is negligible in length and keeps the table
  // finite.
  const double dlog = std::log(kTMax / kTMin) / kSteps;
  double r = kTMin / (1.75 * StoppingPower(kTMin));
  double prevT = kTMin, prevS = StoppingPower(kTMin);
  fLogT.push_back(std::log(kTMin));
  fLogR.push_back(std::log(r));
  for (int i = 1; i <= kSteps; ++i) {
    const double t = kTMin * std::exp(i * dlog);
    const double tm = std::sqrt(prevT * t);
    const double s = StoppingPower(t);
    // Simpson in log T: dR = T / S(T) dlnT.
    r += dlog / 6 * (prevT / prevS + 4 * tm / StoppingPower(tm) + t / s);
    fLogT.push_back(std::log(t));
    fLogR.push_back(std::log(r));
    prevT = t;
    prevS = s;
  }
}

double RangeTable::StoppingPower(double t) const {
  const double e = t + fMass;
  const double gamma = e / fMass;
  const double bg2 = gamma * gamma - 1;
  const double beta2 = bg2 / (gamma * gamma);
  const double ratio = kElectronMass / fMass;
  const double tmax =
      2 * kElectronMass * bg2 / (1 + 2 * gamma * ratio + ratio * ratio);
  const double iGeV = fMedium.excitationEV * 1e-9;
  const double delta = DensityEffect(fMedium, std::sqrt(bg2));
  const double bracket =
      0.5 * std::log(2 * kElectronMass * bg2 * tmax / (iGeV * iGeV)) - beta2 -
      delta / 2;
  // Bethe-Bloch fails at the lowest energies; keep the loss positive there.
  return kK * fMedium.zOverA / beta2 * std::max(bracket, 0.05);
}

double RangeTable::Range(double t) const {
  if (t <= 0)
    return 0;
  const double lt = std::log(t);
  if (lt <= fLogT.front())
    return std::exp(fLogR.front()) * std::pow(t / kTMin, 1.75);
  const auto it = std::upper_bound(fLogT.begin(), fLogT.end(), lt);
  const std::size_t k =
      std::min<std::size_t>(it - fLogT.begin(), fLogT.size() - 1);
  const double f = (lt - fLogT[k - 1]) / (fLogT[k] - fLogT[k - 1]);
  return std::exp(fLogR[k - 1] + f * (fLogR[k] - fLogR[k - 1]));
}

double RangeTable::KineticEnergy(double r) const {
  if (r <= 0)
    return 0;
  const double lr = std::log(r);
  if (lr <= fLogR.front())
    return kTMin * std::pow(r / std::exp(fLogR.front()), 1 / 1.75);
  const auto it = std::upper_bound(fLogR.begin(), fLogR.end(), lr);
  const std::size_t k =
      std::min<std::size_t>(it - fLogR.begin(), fLogR.size() - 1);
  const double f = (lr - fLogR[k - 1]) / (fLogR[k] - fLogR[k - 1]);
  return std::exp(fLogT[k - 1] + f * (fLogT[k] - fLogT[k - 1]));
}

const RangeTable &RangeTable::For(const Medium &medium, double mass) {
  // Keyed by the medium's values, not by material address: a reloaded geometry
  // may reuse one.
  using Key = std::tuple<double, double, double, double>;
  static std::mutex lock;
  static std::map<Key, std::unique_ptr<RangeTable>> tables;
  const Key key{medium.density, medium.zOverA, medium.excitationEV, mass};
  std::lock_guard<std::mutex> guard(lock);
  auto &slot = tables[key];
  if (!slot)
    slot = std::make_unique<RangeTable>(medium, mass);
  return *slot;
}

void MaterialProfile::Add(double length, const Medium &medium) {
  if (!(length >= 0) || !std::isfinite(length))
    BP_THROW(BPException::kNAN, length);
  if (fX0.empty())
    fX0.push_back(0);
  fPieces.push_back({fLength, length, medium});
  fLength += length;
  fX0.push_back(fX0.back() + medium.RadiationLengths(length));
  fEnergies.clear();
}

std::size_t MaterialProfile::PieceAt(double s) const {
  if (fPieces.empty())
    BP_THROW(BPException::kINDEX, s);
  const auto it =
      std::upper_bound(fPieces.begin(), fPieces.end(), s,
                       [](double v, const Piece &p) { return v < p.s0; });
  return it == fPieces.begin()
             ? 0
             : static_cast<std::size_t>(it - fPieces.begin()) - 1;
}

double MaterialProfile::X0(double s) const {
  if (fPieces.empty())
    return 0;
  const std::size_t k = PieceAt(s);
  const Piece &p = fPieces[k];
  const double within = std::clamp(s - p.s0, 0.0, p.length);
  return fX0[k] + p.medium.RadiationLengths(within);
}

const std::vector<double> &MaterialProfile::EnergiesFor(double mass) const {
  for (const auto &[m, e] : fEnergies) {
    if (m == mass)
      return e;
  }
  // Backwards from the end, where the particle stops: each piece adds the
  // energy that its column density takes from a particle leaving it with the
  // next piece's entry energy.
  std::vector<double> e(fPieces.size() + 1, 0.0);
  for (std::size_t k = fPieces.size(); k-- > 0;) {
    const Piece &p = fPieces[k];
    if (p.medium.density <= 0) {
      e[k] = e[k + 1];
      continue;
    }
    const RangeTable &table = RangeTable::For(p.medium, mass);
    e[k] = table.KineticEnergy(table.Range(e[k + 1]) +
                               p.medium.density * p.length);
  }
  fEnergies.emplace_back(mass, std::move(e));
  return fEnergies.back().second;
}

double MaterialProfile::ExitEnergy(std::size_t k, double mass) const {
  return EnergiesFor(mass)[k + 1];
}

double MaterialProfile::KineticEnergy(double s, double mass) const {
  if (fPieces.empty())
    return 0;
  const std::vector<double> &e = EnergiesFor(mass);
  const std::size_t k = PieceAt(s);
  const Piece &p = fPieces[k];
  if (p.medium.density <= 0)
    return e[k + 1];
  const double ahead = std::clamp(p.s0 + p.length - s, 0.0, p.length);
  if (ahead <= 0)
    return e[k + 1];
  const RangeTable &table = RangeTable::For(p.medium, mass);
  return table.KineticEnergy(table.Range(e[k + 1]) + p.medium.density * ahead);
}

} // namespace bpfit
