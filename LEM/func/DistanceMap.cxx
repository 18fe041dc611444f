#include "LEM/func/DistanceMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Utilities/func/Assert.h"

#include "TH2F.h"

namespace lem {

double DistanceMap::fgPlaneScale = 3.5;
double DistanceMap::fgCellScale = 10.5;
double DistanceMap::fgDecayPower = -0.25;
bool DistanceMap::fgExpMode = false;

namespace {
std::atomic<bool> gBuilt{false};

// A setting changed after the table exists cannot take effect: say so instead of ignoring it.
template <class T>
void Set(T& setting, T value, const char* name) {
  if (gBuilt.load() && value != setting) {
    std::cerr << "LEM warning: DistanceMap setting " << name << " = " << value
              << " ignored: the kernel table was already built with " << setting << "\n";
    return;
  }
  setting = value;
}
}  // namespace

void DistanceMap::SetPlaneScale(double s) { Set(fgPlaneScale, s, "PlaneScale"); }
void DistanceMap::SetCellScale(double s) { Set(fgCellScale, s, "CellScale"); }
void DistanceMap::SetDecayPower(double p) { Set(fgDecayPower, p, "DecayPower"); }
void DistanceMap::SetExpMode(bool e) { Set(fgExpMode, e, "ExpMode"); }
bool DistanceMap::Built() { return gBuilt.load(); }

double DistanceMap::DistFunc(double dp, double dc) {
  const double r = std::hypot(fgPlaneScale * dp, fgCellScale * dc);
  return fgExpMode ? std::exp(-r) : std::pow(r, fgDecayPower);
}

DistanceMap::DistanceMap() {
  for (int p = 0; p < 256; ++p)
    for (int c = 0; c < 256; ++c) {
      if (p > 5 || c > 5) {
        fInvDistMap[p][c] = DistFunc(p, c);
        continue;
      }
      // Mean over all pairs of points of a 10 x 10 sub-grid in each of the two cells; a point is
      // never paired with itself, so every term is finite.
      double sum = 0;
      int n = 0;
      for (int i1 = 0; i1 < 10; ++i1)
        for (int i2 = 0; i2 < 10; ++i2)
          for (int j1 = 0; j1 < 10; ++j1)
            for (int j2 = 0; j2 < 10; ++j2) {
              if (p == 0 && c == 0 && i1 == i2 && j1 == j2) continue;
              sum += DistFunc(p + (i1 - i2) / 10., c + (j1 - j2) / 10.);
              ++n;
            }
      fInvDistMap[p][c] = sum / n;
    }
}

const DistanceMap& DistanceMap::Instance() {
  static const DistanceMap* instance = [] {
    auto* m = new DistanceMap();  // process lifetime
    gBuilt.store(true);
    return m;
  }();
  return *instance;
}

double DistanceMap::InvDist(int aplane, int bplane, int acell, int bcell) const {
  const int dp = std::abs(aplane - bplane), dc = std::abs(acell - bcell);
  if (dp > 255 || dc > 255) return 0;
  ONYX_ASSERT(dp%2 == 0);
  return fInvDistMap[dp][dc];
}

double DistanceMap::InvDist(const LiteHit& a, const LiteHit& b) const {
  return InvDist(a.Plane(), b.Plane(), a.Cell(), b.Cell());
}

TH2* DistanceMap::MakeHist() const {
  auto* h = new TH2F("", ";#Deltaplanes;#Deltacells", 5, 0, 5, 5, 0, 5);
  h->SetDirectory(nullptr);
  for (int p = 0; p < 256; ++p)
    for (int c = 0; c < 256; ++c) h->Fill(p, c, 1 / fInvDistMap[p][c]);
  return h;
}

Potential Potential::Downsampled(int f) const {
  Potential out;
  for (int p = 0; p < 256; ++p) {
    const int row = ((p >> (f + 1)) * 2 + p % 2) << (8 - f);
    for (int c = 0; c < 256; ++c) {
      float& dst = out.V[size_t(row + (c >> f))];
      dst = std::max(dst, V[size_t(p * 256 + c)]);
    }
  }
  return out;
}

namespace {
/// The kernel rows as floats, mirrored: Row(dp)[256 + d] = K(dp, |d|) for d in [-255, 255] and
/// Row(dp)[0] = 0 (d = -256, outside the image), so that a source's contribution to a plane is one
/// multiply-add over all 256 cells, which the compiler vectorises.
const float* SymmetricRow(int dp) {
  static const std::vector<float> table = [] {
    const DistanceMap& dm = DistanceMap::Instance();
    std::vector<float> t(256 * 512, 0.f);
    for (int p = 0; p < 256; ++p)
      for (int d = -255; d <= 255; ++d) t[size_t(p * 512 + 256 + d)] = float(dm.fInvDistMap[p][std::abs(d)]);
    return t;
  }();
  return table.data() + dp * 512;
}

/// Adds q * K to the planes of parity p_h for a source at (p_h, c_h); c_h may be 256 (flipped
/// cell 0), which adds nothing to cell 0. With overflow, also the potential at the virtual
/// cell 256 of each plane.
void AddSource(float* V, float* overflow, int ph, int ch, float q) {
  for (int p = ph % 2; p < 256; p += 2) {
    const float* __restrict row = SymmetricRow(std::abs(p - ph)) + 256 - ch;  // row[c] = K(dp, |c - ch|)
    float* __restrict v = V + p * 256;
    for (int c = 0; c < 256; ++c) v[c] += row[c] * q;
    if (overflow && ch >= 1) overflow[p] += row[256] * q;
  }
}
}  // namespace

void FillPotential(const EventSummary& trial, Potential& V, bool flipEven, bool flipOdd) {
  for (unsigned k = 0; k < trial.nhits; ++k) {
    const LiteHit& h = trial.hits[k];
    const int p = h.Plane();
    const int c = (p % 2 == 0 ? flipEven : flipOdd) ? 256 - h.Cell() : h.Cell();
    AddSource(V.V.data(), nullptr, p, c, h.pecorr);
  }
}

void FillPotential(const EventSummary& trial, FlippedPotentials& Vs) {
  std::vector<float> overflow(256, 0.f);
  float* V00 = Vs.V[0][0].V.data();
  for (unsigned k = 0; k < trial.nhits; ++k) {
    const LiteHit& h = trial.hits[k];
    AddSource(V00, overflow.data(), h.Plane(), h.Cell(), h.pecorr);
  }
  for (int fe = 0; fe < 2; ++fe)
    for (int fo = 0; fo < 2; ++fo) {
      if (!fe && !fo) continue;
      float* dst = Vs.V[fe][fo].V.data();
      for (int p = 0; p < 256; ++p) {
        const bool flip = p % 2 == 0 ? fe : fo;
        const float* src = V00 + p * 256;
        float* d = dst + p * 256;
        if (!flip) {
          for (int c = 0; c < 256; ++c) d[c] += src[c];
          continue;
        }
        d[0] += overflow[size_t(p)];
        for (int c = 1; c < 256; ++c) d[c] += src[256 - c];
      }
    }
}

ChargeTable::ChargeTable(const EventSummary& a) : Q(65536, 0.f), totalPE(a.totalPE) {
  for (unsigned k = 0; k < a.nhits; ++k) Q[a.hits[k].cellIdx] += a.hits[k].pecorr;
}

double FracChargeMatched(const ChargeTable& a, const EventSummary& b, bool flipEven, bool flipOdd) {
  float matched = 0;
  for (unsigned k = 0; k < b.nhits; ++k) {
    const LiteHit& h = b.hits[k];
    int c = h.Cell();
    if (h.Plane() % 2 == 0 ? flipEven : flipOdd) {
      c = 256 - c;
      if (c > 255) continue;  // outside the image: no charge to match
    }
    matched += 2 * std::min(a.Q[size_t(h.Plane() * 256 + c)], h.pecorr);
  }
  return matched / (a.totalPE + b.totalPE);
}

double FracChargeMatched(const EventSummary& a, const EventSummary& b, bool flipEven, bool flipOdd) {
  return FracChargeMatched(ChargeTable(a), b, flipEven, flipOdd);
}

}  // namespace lem
