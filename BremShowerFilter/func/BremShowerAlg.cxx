#include "BremShowerFilter/func/BremShowerAlg.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace bsf {

double MipPlane(double halfD, double dirZ) { return 2 * 0.00157 * halfD / std::fabs(dirZ); }

ShowerPlanes FindShowerPlanes(const std::vector<double>& energy, const std::vector<double>& mip, int lo, int hi,
                              int planeMin, int planeMax, double energyCut) {
  ShowerPlanes s;
  const auto e = [&](int p) { return energy[static_cast<std::size_t>(p - lo)]; };
  const auto m = [&](int p) { return mip[static_cast<std::size_t>(p - lo)]; };
  // Smoothed energy: mean of the plane and its neighbours inside the range.
  std::vector<double> smooth(energy.size(), 0.0);
  for (int p = lo; p <= hi; ++p) {
    double sum = e(p);
    int n = 1;
    if (p > lo) sum += e(p - 1), ++n;
    if (p < hi) sum += e(p + 1), ++n;
    smooth[static_cast<std::size_t>(p - lo)] = lo == hi ? e(p) : sum / n;
  }
  bool inShower = false;
  for (int p = lo; p <= hi; ++p) {
    if (!inShower) {
      if (p > hi - 5) continue;
      bool start = true;
      for (int k = 0; k < 5 && start; ++k) start = std::isgreater(e(p + k), 2 * m(p));
      if (start) inShower = true, s.startPlane = p;
    } else {
      bool end = true;
      for (int k = 0; k < 5 && p + k <= hi && end; ++k) {
        const double v = smooth[static_cast<std::size_t>(p + k - lo)];
        end = std::isgreater(v, 0.5 * m(p)) && std::isless(v, 1.5 * m(p));
      }
      if (end) inShower = false, s.endPlane = p;
    }
  }
  if (s.startPlane > 0 && s.endPlane > 0 && planeMin < s.startPlane && s.endPlane < planeMax) {
    s.summed = true;
    for (int p = s.startPlane; p <= s.endPlane; ++p) s.eshower += e(p) - m(p);
  }
  if (!std::isgreaterequal(s.eshower, energyCut)) s.startPlane = -1;
  return s;
}

std::vector<double> MuonWeights(const std::vector<double>& distance, const std::vector<double>& energy, double mip,
                                std::vector<std::string>* notes) {
  const std::size_t n = distance.size();
  std::vector<double> w(n, 0.0);
  // The two closest hits, whatever their order in the list (on a tie the earlier hit stays ahead).
  int first = -1, second = -1;
  double d1 = 10000000, d2 = 10000000;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isless(distance[i], d1)) {
      second = first, d2 = d1;
      first = static_cast<int>(i), d1 = distance[i];
    } else if (std::isless(distance[i], d2)) {
      second = static_cast<int>(i), d2 = distance[i];
    }
  }
  if (first < 0) return w;
  const double e1 = energy[static_cast<std::size_t>(first)];
  const double e2 = second >= 0 ? energy[static_cast<std::size_t>(second)] : 0;
  const auto keep = [&](int i, double weight, bool computed) {
    if (i < 0) return;
    if (!(weight >= 0 && weight <= 1) && notes != nullptr) {
      std::ostringstream out;
      out << "weight = " << weight;
      if (computed) out << " " << mip << " " << e1 << " " << e2;
      notes->push_back(out.str());
    }
    w[static_cast<std::size_t>(i)] = std::isnan(weight) ? 1.0 : std::clamp(weight, 0.0, 1.0);
  };
  if (std::isgreater(e1, mip)) keep(first, mip / e1, true);
  else keep(first, 1, false);
  if (std::isgreater(mip, e1)) {
    if (std::isgreater(e1 + e2, mip)) keep(second, (mip - e1) / e2, true);
    else keep(second, 1, false);
  } else {
    keep(second, 0, false);
  }
  return w;
}

void MuonList::Add(const HitKey& key, double weight) {
  fFirst.emplace(key, fEntries.size());  // keeps the first entry of a key
  fEntries.emplace_back(key, weight);
}

const double* MuonList::Find(const HitKey& key) const {
  const auto it = fFirst.find(key);
  return it == fFirst.end() ? nullptr : &fEntries[it->second].second;
}

const double* MuonList::FindLinear(const HitKey& key) const {
  for (const auto& [k, w] : fEntries)
    if (k == key) return &w;
  return nullptr;
}

std::vector<rawdata::RawDigit> ReduceDigits(const std::vector<rawdata::RawDigit>& digits,
                                            const std::vector<HitKey>& keys, const MuonList& muons, bool linear) {
  std::vector<rawdata::RawDigit> out;
  out.reserve(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const double* w = linear ? muons.FindLinear(keys[i]) : muons.Find(keys[i]);
    if (w == nullptr) {
      out.push_back(digits[i]);
      continue;
    }
    if (static_cast<float>(*w) == 1.f) continue;
    const float keep = 1.f - static_cast<float>(std::clamp(*w, 0.0, 1.0));
    out.push_back(digits[i]);
    out.back().SetADC(0, static_cast<std::int16_t>(static_cast<float>(digits[i].ADC(0)) * keep));
  }
  return out;
}

}  // namespace bsf
