#include "ElasticArms/func/ElasticArms.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Utilities/func/Assert.h"

namespace earms {

namespace {

constexpr double kTiny = 1e-16;
constexpr double kHuge = 9.9e100;

inline double sqr(double x) { return x * x; }

// Weighted squared distance of a hit at (du, dz) from the vertex from an arm of projected
// direction (dua, dza), 1 / |(dua, dza)|^2 = inv.
inline double Distance(double du, double dz, double w, double dua, double dza, double inv)
{
  const double p = du * dua + dz * dza;
  if (p > 0) {
    // The squared distance from the arm's line through the vertex (p > 0 implies a non-zero
    // projected direction).
    const double cross = dz * dua - du * dza;
    return w * cross * cross * inv;
  }
  double m = w * (du * du + dz * dz);
  if (m > 1) m *= m;
  return m;
}

// exp underflows to exactly 0 beyond 746; skipping the call there changes nothing.
inline double ExpMinus(double x) { return x < 746 ? std::exp(-x) : 0.0; }

inline double InvNorm(double du, double dz)
{
  const double n = du * du + dz * dz;
  return n > 0 ? 1 / n : 0;
}

[[noreturn]] void BadView() { std::abort(); }

}  // namespace

ElasticArms::ElasticArms(unsigned int n, unsigned int m, double l, double lv)
  : fN(n), fT(200), fBeta(1.0 / 200), fLambda(l), fLambdaV(lv), fExpBetaLambda(std::exp(-fBeta * l)),
    fXorY(n, 0), fView(n, 0), fZ(n, 0), fWsqr(n, 0), fDhi(n, 0), fDaa(m, 0),
    fMia(n, std::vector<double>(m, 0)), fExpBetaMia(n, std::vector<double>(m, 0)), fVia(n, std::vector<double>(m, 0)),
    fX0(0), fY0(0), fZ0(0), fM(m), fdXds(m, 0), fdYds(m, 0), fdZds(m, 0), fStamp(m, Stamp{{}, false})
{
}

void ElasticArms::SetHit(unsigned int i, double z, double xory, double sigma, int view)
{
  ONYX_ASSERT(i < fN);
  fZ[i] = z;
  fXorY[i] = xory;
  fWsqr[i] = 1.0 / (sigma * sigma);
  fView[i] = view;
  for (Stamp& st : fStamp) st.valid = false;
  fNKept = 0;
}

void ElasticArms::KeepColumns(bool on)
{
  fKeep = on;
  fNKept = 0;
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

void ElasticArms::StampOf(unsigned int a, double (&in)[7]) const
{
  in[0] = fX0;
  in[1] = fY0;
  in[2] = fZ0;
  in[3] = fdXds[a];
  in[4] = fdYds[a];
  in[5] = fdZds[a];
  in[6] = fBeta;
}

void ElasticArms::UpdateMia()
{
  // 1 / |projected direction|^2 per view and arm, once per call instead of once per hit.
  fInvNorm.assign(2 * fM, 0.0);
  for (unsigned int a = 0; a < fM; ++a) {
    fInvNorm[a] = InvNorm(fdXds[a], fdZds[a]);
    fInvNorm[fM + a] = InvNorm(fdYds[a], fdZds[a]);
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
      const double m = Distance(du_i, dz_i, w, (*du)[a], fdZds[a], inv[a]);
      mrow[a] = m;
      erow[a] = ExpMinus(fBeta * m);
    }
  }
  for (unsigned int a = 0; a < fM; ++a) {
    StampOf(a, fStamp[a].in);
    fStamp[a].valid = true;
  }
}

void ElasticArms::UpdateMiaArm(unsigned int a)
{
  double in[7];
  StampOf(a, in);
  Kept* keep = nullptr;
  if (fKeep) {
    // Kept columns of another vertex or temperature are of no further use.
    if (fNKept > 0 && (std::memcmp(in, fKept[0].in, 3 * sizeof(double)) != 0 ||
                        std::memcmp(in + 6, fKept[0].in + 6, sizeof(double)) != 0))
      fNKept = 0;
    for (std::size_t k = 0; k < fNKept; ++k)
      if (std::memcmp(in, fKept[k].in, sizeof in) == 0) {
        for (unsigned int i = 0; i < fN; ++i) {
          fMia[i][a] = fKept[k].m[i];
          fExpBetaMia[i][a] = fKept[k].e[i];
        }
        std::memcpy(fStamp[a].in, in, sizeof in);
        fStamp[a].valid = true;
        return;
      }
    if (fNKept < 64) {
      if (fNKept == fKept.size()) fKept.emplace_back();
      keep = &fKept[fNKept++];
      std::memcpy(keep->in, in, sizeof in);
      keep->m.resize(fN);
      keep->e.resize(fN);
    }
  }
  const double invx = InvNorm(fdXds[a], fdZds[a]), invy = InvNorm(fdYds[a], fdZds[a]);
  const double dxa = fdXds[a], dya = fdYds[a], dza = fdZds[a];
  for (unsigned int i = 0; i < fN; ++i) {
    const int v = fView[i];
    if (v != 0 && v != 1) BadView();
    const double du_i = fXorY[i] - (v == 0 ? fX0 : fY0), dz_i = fZ[i] - fZ0;
    const double m = Distance(du_i, dz_i, fWsqr[i], v == 0 ? dxa : dya, dza, v == 0 ? invx : invy);
    const double e = ExpMinus(fBeta * m);
    fMia[i][a] = m;
    fExpBetaMia[i][a] = e;
    if (keep) keep->m[i] = m, keep->e[i] = e;
  }
  std::memcpy(fStamp[a].in, in, sizeof in);
  fStamp[a].valid = true;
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
  unsigned int count[2] = {0, 0};
  for (unsigned int i = 0; i < fN; ++i) {
    const int v = fView[i];
    const std::vector<double>& vrow = fVia[i];
    for (unsigned int a = 0; a < fM; ++a) sum[v][a] += vrow[a];
    ++count[v];
  }
  FinishDaa(count);
}

void ElasticArms::FinishDaa(const unsigned int (&count)[2])
{
  double* sum[2] = {fScratch.data(), fScratch.data() + fM};
  double* best[2] = {fScratch.data() + 2 * fM, fScratch.data() + 3 * fM};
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
  // The hits of a view's largest membership always reach the mean, but the computed mean of
  // equal memberships can round above all of them (21 hits at 0.99999999999998856 gave ...868):
  // no hit passed, the term jumped to 3e50 and the fit's vertex went 3e49 cm away. Then the
  // nearest hit of the largest membership stands in.
  for (int v = 0; v < 2; ++v)
    for (unsigned int a = 0; a < fM; ++a) {
      if (count[v] == 0 || best[v][a] != kHuge) continue;
      double top = -1, nearest = kHuge;
      for (unsigned int i = 0; i < fN; ++i) {
        if (fView[i] != v) continue;
        const double via = fVia[i][a], d = fDhi[i];
        if (via > top)
          top = via, nearest = d;
        else if (via == top && d < nearest)
          nearest = d;
      }
      if (top < sum[v][a]) best[v][a] = nearest;
    }
  for (unsigned int a = 0; a < fM; ++a) fDaa[a] = std::sqrt(best[0][a]) + std::sqrt(best[1][a]);
}

double ElasticArms::E()
{
  // The columns whose inputs changed, bit for bit; all of them: one pass over the rows.
  unsigned int nchanged = 0, changed = 0;
  for (unsigned int a = 0; a < fM; ++a) {
    double in[7];
    StampOf(a, in);
    if (!fStamp[a].valid || std::memcmp(in, fStamp[a].in, sizeof in) != 0) {
      ++nchanged;
      changed = a;
    }
  }
  if (nchanged == 1)
    UpdateMiaArm(changed);
  else if (nchanged > 1) {
    if (nchanged == fM)
      UpdateMia();
    else
      for (unsigned int a = 0; a < fM; ++a) {
        double in[7];
        StampOf(a, in);
        if (!fStamp[a].valid || std::memcmp(in, fStamp[a].in, sizeof in) != 0) UpdateMiaArm(a);
      }
  }
  // UpdateVia, the membership sums of UpdateDaa and the noise and distance terms in one pass
  // over the rows (each sum taken in the order of the separate passes).
  fScratch.assign(4 * fM, 0.0);
  double* sum[2] = {fScratch.data(), fScratch.data() + fM};
  unsigned int count[2] = {0, 0};
  double noise = 0, dist = 0, gap = 0;
  for (unsigned int i = 0; i < fN; ++i) {
    const std::vector<double>& erow = fExpBetaMia[i];
    const std::vector<double>& mrow = fMia[i];
    std::vector<double>& vrow = fVia[i];
    double denom = fExpBetaLambda + kTiny + kTiny;
    for (unsigned int a = 0; a < fM; ++a) denom += erow[a];
    const double inv = 1.0 / denom;
    const int v = fView[i];
    double vsum = 0;
    for (unsigned int a = 0; a < fM; ++a) {
      const double via = erow[a] * inv;
      vrow[a] = via;
      sum[v][a] += via;
      vsum += via;
      dist += via * mrow[a];
    }
    ++count[v];
    noise += sqr(vsum - 1);
  }
  FinishDaa(count);
  for (unsigned int a = 0; a < fM; ++a) gap += fDaa[a];
  return fLambda * noise + dist + (2.0 / fLambdaV) * gap;
}

}  // namespace earms
