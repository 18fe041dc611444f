#include "ElasticArms/func/ElasticArms.h"

#include <cmath>
#include <cstdlib>

#include "Utilities/func/Assert.h"

namespace earms {

namespace {

constexpr double kTiny = 1e-16;
constexpr double kHuge = 9.9e100;

inline double sqr(double x) { return x * x; }

/// Squared perpendicular distance of (x0, y0) from the line through (x1, y1) along (dx, dy).
/// Taking the direction itself rather than a second point (x1 + dx, y1 + dy) matters: an arm
/// at 90 degrees to z has a z component of about 6e-17, which vanishes when added to the
/// vertex z, and two points would then coincide.
inline double dsqrtoline(double x0, double y0, double x1, double y1, double dx, double dy)
{
  ONYX_ASSERT(dx != 0 || dy != 0);
  return sqr((y1 - y0) * dx - (x1 - x0) * dy) / (sqr(dx) + sqr(dy));
}

[[noreturn]] void BadView() { std::abort(); }

}  // namespace

ElasticArms::ElasticArms(unsigned int n, unsigned int m, double l, double lv)
  : fN(n), fT(200), fBeta(1.0 / 200), fLambda(l), fLambdaV(lv), fExpBetaLambda(std::exp(-fBeta * l)),
    fXorY(n, 0), fView(n, 0), fZ(n, 0), fWsqr(n, 0), fDhi(n, 0), fDaa(m, 0),
    fMia(n, std::vector<double>(m, 0)), fExpBetaMia(n, std::vector<double>(m, 0)), fVia(n, std::vector<double>(m, 0)),
    fX0(0), fY0(0), fZ0(0), fM(m), fdXds(m, 0), fdYds(m, 0), fdZds(m, 0)
{
}

void ElasticArms::SetHit(unsigned int i, double z, double xory, double sigma, int view)
{
  ONYX_ASSERT(i < fN);
  fZ[i] = z;
  fXorY[i] = xory;
  fWsqr[i] = 1.0 / (sigma * sigma);
  fView[i] = view;
}

void ElasticArms::SetT(double t)
{
  fT = t;
  fBeta = 1.0 / t;
  fExpBetaLambda = std::exp(-fBeta * fLambda);
}

void ElasticArms::SetLambda(double lam)
{
  fLambda = lam;
  fExpBetaLambda = std::exp(-fBeta * fLambda);
}

void ElasticArms::SetVertex(double x, double y, double z)
{
  fX0 = x;
  fY0 = y;
  fZ0 = z;
  for (unsigned int i = 0; i < fN; ++i) {
    if (fView[i] == 0)
      fDhi[i] = sqr(fXorY[i] - x) + sqr(fZ[i] - z);
    else if (fView[i] == 1)
      fDhi[i] = sqr(fXorY[i] - y) + sqr(fZ[i] - z);
    else
      BadView();
  }
}

void ElasticArms::SetArm(unsigned int a, double theta, double phi)
{
  ONYX_ASSERT(a < fM);
  fdXds[a] = std::sin(theta) * std::cos(phi);
  fdYds[a] = std::sin(theta) * std::sin(phi);
  fdZds[a] = std::cos(theta);
}

void ElasticArms::UpdateMia()
{
  for (unsigned int i = 0; i < fN; ++i) {
    double u0;
    const std::vector<double>* du;
    if (fView[i] == 0)
      u0 = fX0, du = &fdXds;
    else if (fView[i] == 1)
      u0 = fY0, du = &fdYds;
    else
      BadView();
    const double du_i = fXorY[i] - u0, dz_i = fZ[i] - fZ0, w = fWsqr[i];
    std::vector<double>& mrow = fMia[i];
    std::vector<double>& erow = fExpBetaMia[i];
    for (unsigned int a = 0; a < fM; ++a) {
      const double dua = (*du)[a], dza = fdZds[a];
      const double p = du_i * dua + dz_i * dza;
      double m;
      if (p > 0)
        m = w * dsqrtoline(fZ[i], fXorY[i], fZ0, u0, dza, dua);
      else {
        m = w * (du_i * du_i + dz_i * dz_i);
        if (m > 1) m *= m;
      }
      mrow[a] = m;
      erow[a] = std::exp(-fBeta * m);
    }
  }
}

void ElasticArms::UpdateVia()
{
  for (unsigned int i = 0; i < fN; ++i) {
    const std::vector<double>& erow = fExpBetaMia[i];
    double denom = fExpBetaLambda + kTiny + kTiny;
    for (unsigned int a = 0; a < fM; ++a) denom += erow[a];
    const double inv = 1.0 / denom;
    std::vector<double>& vrow = fVia[i];
    for (unsigned int a = 0; a < fM; ++a) vrow[a] = erow[a] * inv;
  }
}

void ElasticArms::UpdateDaa()
{
  for (unsigned int a = 0; a < fM; ++a) {
    double sum[2] = {0, 0};
    unsigned int count[2] = {0, 0};
    for (unsigned int i = 0; i < fN; ++i) {
      sum[fView[i]] += fVia[i][a];
      ++count[fView[i]];
    }
    // 0/0 for a view without hits: no hit passes and the view's term stays huge.
    const double mean[2] = {sum[0] / count[0], sum[1] / count[1]};
    double best[2] = {kHuge, kHuge};
    for (unsigned int i = 0; i < fN; ++i) {
      const int v = fView[i];
      if (fVia[i][a] >= mean[v] && fDhi[i] < best[v]) best[v] = fDhi[i];
    }
    fDaa[a] = std::sqrt(best[0]) + std::sqrt(best[1]);
  }
}

double ElasticArms::E()
{
  UpdateMia();
  UpdateVia();
  UpdateDaa();
  double noise = 0, dist = 0, gap = 0;
  for (unsigned int i = 0; i < fN; ++i) {
    double vsum = 0;
    for (unsigned int a = 0; a < fM; ++a) {
      vsum += fVia[i][a];
      dist += fVia[i][a] * fMia[i][a];
    }
    noise += sqr(vsum - 1);
  }
  for (unsigned int a = 0; a < fM; ++a) gap += fDaa[a];
  return fLambda * noise + dist + (2.0 / fLambdaV) * gap;
}

}  // namespace earms
