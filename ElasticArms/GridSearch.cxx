#include "ElasticArms/GridSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Utilities/func/Assert.h"

namespace earms {

namespace {
constexpr double kHuge = 9.9e100;
constexpr double kGoldenAngle = 2.399963229728653;
}  // namespace

GridSearch::GridSearch(double xmn, double xmx, double ymn, double ymx, double zmn, double zmx, double colinear,
                       unsigned int nseeddir)
  : fXmin(xmn), fXmax(xmx), fYmin(ymn), fYmax(ymx), fZmin(zmn), fZmax(zmx), fColinear(colinear), fNseedDir(nseeddir)
{
}

void GridSearch::AddVertex(double x, double y, double z)
{
  if (x < fXmin || x > fXmax || y < fYmin || y > fYmax || z < fZmin || z > fZmax) return;
  fX.push_back(x);
  fY.push_back(y);
  fZ.push_back(z);
}

void GridSearch::AddDirection(double theta, double phi)
{
  fTheta.push_back(theta);
  fPhi.push_back(phi);
}

void GridSearch::AddVtxPoints(const ElasticArms& arms, const std::vector<double>& mx, const std::vector<double>& bx,
                              const std::vector<double>& my, const std::vector<double>& by,
                              const std::vector<double>& f)
{
  std::vector<std::pair<double, double>> xs, ys;  // (z, u) per view
  for (unsigned int i = 0; i < arms.fN; ++i) (arms.fView[i] == 0 ? xs : ys).emplace_back(arms.fZ[i], arms.fXorY[i]);
  ONYX_ASSERT(!xs.empty() && !ys.empty());
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  for (const double fk : f) {
    ONYX_ASSERT(std::abs(fk) < 100);
    const auto ix = static_cast<unsigned int>(xs.size() * std::abs(fk) / 100);
    const auto iy = static_cast<unsigned int>(ys.size() * std::abs(fk) / 100);
    double zx = xs[ix].first, x = xs[ix].second, zy = ys[iy].first, y = ys[iy].second;
    if (fk <= 0) {
      zx = 2 * xs[0].first - zx;
      x = 2 * xs[0].second - x;
      zy = 2 * ys[0].first - zy;
      y = 2 * ys[0].second - y;
    }
    for (std::size_t k = 0; k < my.size(); ++k) AddVertex(x, my[k] * zx + by[k], zx);
    for (std::size_t k = 0; k < mx.size(); ++k) AddVertex(mx[k] * zy + bx[k], y, zy);
    AddVertex(x, y, 0.5 * (zx + zy));
  }
}

void GridSearch::AddHoughIntersections(const rb::HoughResult& hrx, const rb::HoughResult& hry, unsigned int nmx,
                                       unsigned int nmatch, bool flipped)
{
  const unsigned int nx = std::min<unsigned int>(hrx.fPeak.size(), nmx);
  const unsigned int ny = std::min<unsigned int>(hry.fPeak.size(), nmatch);
  for (unsigned int i = 0; i < nx; ++i) {
    double mi, bi;
    hrx.SlopeIcept(i, &mi, &bi);
    for (unsigned int j = i + 1; j < nx; ++j) {
      double mj, bj;
      hrx.SlopeIcept(j, &mj, &bj);
      if (mi == mj) continue;
      const double cosang = std::abs(1 + mi * mj) / (std::sqrt(1 + mi * mi) * std::sqrt(1 + mj * mj));
      if (cosang > fColinear) continue;
      const double z = (bj - bi) / (mi - mj);
      const double u = 0.5 * (bi + bj + (mi + mj) * z);
      for (unsigned int k = 0; k < ny; ++k) {
        double mk, bk;
        hry.SlopeIcept(k, &mk, &bk);
        const double other = mk * z + bk;
        if (flipped)
          AddVertex(other, u, z);
        else
          AddVertex(u, other, z);
      }
    }
  }
  if (!flipped) AddHoughIntersections(hry, hrx, nmx, nmatch, true);
}

void GridSearch::SetStandardDirections()
{
  const double n = fNseedDir;
  for (unsigned int i = 0; i < fNseedDir; ++i) {
    const double y = (i + 0.5) * (2 / n) - 1;
    const double r = std::sqrt(1 - y * y);
    const double psi = i * kGoldenAngle;
    const double x = r * std::cos(psi), z = r * std::sin(psi);
    AddDirection(std::acos(z / std::sqrt(x * x + y * y + z * z)), std::atan2(y, x));
  }
}

double GridSearch::ChooseBestProngDir(ElasticArms& arms, unsigned int a)
{
  double best = kHuge;
  unsigned int bestj = 0;
  for (unsigned int j = 0; j < fTheta.size(); ++j) {
    arms.SetArm(a, fTheta[j], fPhi[j]);
    double cmax = -2, cmin = 2;
    for (unsigned int b = 0; b < a; ++b) {
      const double c = arms.fdXds[a] * arms.fdXds[b] + arms.fdYds[a] * arms.fdYds[b] + arms.fdZds[a] * arms.fdZds[b];
      cmax = std::max(cmax, c);
      cmin = std::min(cmin, c);
    }
    if (a > 0 && (cmax > fColinear || cmin < -fColinear)) continue;
    const double e = arms.E();
    if (e < best) {
      best = e;
      bestj = j;
    }
  }
  if (!fTheta.empty()) arms.SetArm(a, fTheta[bestj], fPhi[bestj]);
  return best;
}

double GridSearch::FindBestVtx(ElasticArms& arms)
{
  const auto chooseArms = [&]() {
    for (unsigned int j = 0; j < arms.fM; ++j) arms.SetArm(j, M_PI / 2, 2 * M_PI * j / arms.fM);
    double e = kHuge;
    for (unsigned int a = 0; a < arms.fM; ++a) e = ChooseBestProngDir(arms, a);
    return e;
  };
  double best = kHuge;
  double bx = 0, by = 0, bz = 0;
  // Every arm of a vertex tries the same directions: each direction's distances are computed once.
  arms.KeepColumns(true);
  for (std::size_t k = 0; k < fX.size(); ++k) {
    arms.SetVertex(fX[k], fY[k], fZ[k]);
    const double e = chooseArms();
    if (e < best) {
      best = e;
      bx = fX[k];
      by = fY[k];
      bz = fZ[k];
    }
  }
  arms.SetVertex(bx, by, bz);
  const double e = chooseArms();
  arms.KeepColumns(false);
  return e;
}

}  // namespace earms
