#include "ElasticArms/func/ElasticArms.h"

#include <cmath>
#include <cstdlib>

#include "Utilities/func/Assert.h"

namespace earms {

namespace {

constexpr double kTiny = 1e-16;
constexpr double kHuge = 9.9e100;

inline double sqr(double x) { return x * x; }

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
  // 1 / |projected direction|^2 per view and arm, once per call instead of once per hit.
  fInvNorm.assign(2 * fM, 0.0);
  for (unsigned int a = 0; a < fM; ++a) {
    const double nx = fdXds[a] * fdXds[a] + fdZds[a] * fdZds[a], ny = fdYds[a] * fdYds[a] + fdZds[a] * fdZds[a];
    fInvNorm[a] = nx > 0 ? 1 / nx : 0;
    fInvNorm[fM + a] = ny > 0 ? 1 / ny : 0;
  }
  for (unsigned int i = 0; i < fN; ++i) {
    double u0;
    const std::vector<double>* du;
    if (fView[i] == 0)
      u0 = fX0, du = &fdXds;
    else if (fView[i] == 1)
      u0 = fY0, du = &fdYds;
    else
      BadView();
    const double* inv = fInvNorm.data() + (fView[i] == 0 ? 0 : fM);
    const double du_i = fXorY[i] - u0, dz_i = fZ[i] - fZ0, w = fWsqr[i];
    std::vector<double>& mrow = fMia[i];
    std::vector<double>& erow = fExpBetaMia[i];
    for (unsigned int a = 0; a < fM; ++a) {
      const double dua = (*du)[a], dza = fdZds[a];
      const double p = du_i * dua + dz_i * dza;
      double m;
      if (p > 0) {
        // The squared distance from the arm's line through the vertex (p > 0 implies a
        // non-zero projected direction).
        const double cross = dz_i * dua - du_i * dza;
        m = w * cross * cross * inv[a];
      }
      else {
        m = w * (du_i * du_i + dz_i * dz_i);
        if (m > 1) m *= m;
      }
      mrow[a] = m;
      // exp underflows to exactly 0 beyond 746; skipping the call there changes nothing.
      const double x = fBeta * m;
      erow[a] = x < 746 ? std::exp(-x) : 0.0;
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
  // Row by row (the matrices are stored by hit): per view the arms' membership sums, then the
  // nearest hit at or above each arm's mean.
  fScratch.assign(4 * fM, 0.0);
  double* sum[2] = {fScratch.data(), fScratch.data() + fM};
  double* best[2] = {fScratch.data() + 2 * fM, fScratch.data() + 3 * fM};
  unsigned int count[2] = {0, 0};
  for (unsigned int i = 0; i < fN; ++i) {
    const int v = fView[i];
    const std::vector<double>& vrow = fVia[i];
    for (unsigned int a = 0; a < fM; ++a) sum[v][a] += vrow[a];
    ++count[v];
  }
  for (int v = 0; v < 2; ++v)
    for (unsigned int a = 0; a < fM; ++a) {
      sum[v][a] /= count[v];  // 0/0 for a view without hits: no hit passes, the term stays huge
      best[v][a] = kHuge;
    }
  for (unsigned int i = 0; i < fN; ++i) {
    const int v = fView[i];
    const std::vector<double>& vrow = fVia[i];
    const double d = fDhi[i];
    for (unsigned int a = 0; a < fM; ++a)
      if (vrow[a] >= sum[v][a] && d < best[v][a]) best[v][a] = d;
  }
  for (unsigned int a = 0; a < fM; ++a) fDaa[a] = std::sqrt(best[0][a]) + std::sqrt(best[1][a]);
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
