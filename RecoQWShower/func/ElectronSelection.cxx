#include "RecoQWShower/func/ElectronSelection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "TH1.h"
#include "TLorentzVector.h"

namespace qwshower {

namespace {

constexpr std::array<double, 8> kMass = {0.000511, 0.0, 0.105658, 0.1349766, 0.0, 0.938272, 0.939565379, 0.13957};
constexpr double kElectronMass = 0.000511;

// Hypotheses the likelihood differences compare the best electron against: photon, muon,
// neutral pion, proton, neutron, charged pion.
constexpr std::array<int, 6> kAgainst = {1, 2, 3, 5, 6, 7};

// The per-shower values E1 keeps, at their values before any shower replaces them.
struct Leader {
  int index = 0;
  double ann[4] = {-1, -1, -1, -1};
  double energy = 0, length = 0;
  double diff[12] = {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10};
  double vtxgev = 0, pi0mass = 0, shE = 0, gap = 0;
  double eLLL = -10, eLLT = -10, muLLL = -10, muLLT = -10;
};

void Copy3(const TVector3& v, double out[3])
{
  out[0] = v.X();
  out[1] = v.Y();
  out[2] = v.Z();
}

EID NoShowerRecord(const SliceInputs& in)
{
  EID r;
  r.SetANN(-5);
  r.SetANNE(-5);
  r.SetANNNoCos(-5);
  r.SetANNENoCos(-5);
  r.SetNuEnergy(1.9 * in.sliceGeV);
  r.SetEvtNCell(in.nCell);
  r.SetEvtGapTNS(in.gapTNS);
  r.SetEvtMinX(99999);
  r.SetEvtMinY(99999);
  r.SetEvtMinZ(99999);
  r.SetEvtMaxX(-99999);
  r.SetEvtMaxY(-99999);
  r.SetEvtMaxZ(-99999);
  r.SetEvtNCellToEdge(10000);
  r.SetSh1NCellToEdge(10000);
  r.SetSh2NCellToEdge(10000);
  r.SetSh1PID(-1);
  r.SetSh2PID(-1);
  r.SetSh1Sh2Dang(-5);
  for (auto set : {&EID::SetEGLLL, &EID::SetEGLLT, &EID::SetEMuLLL, &EID::SetEMuLLT, &EID::SetEPi0LLL,
                   &EID::SetEPi0LLT, &EID::SetEPLLL, &EID::SetEPLLT, &EID::SetENLLL, &EID::SetENLLT, &EID::SetEPiLLL,
                   &EID::SetEPiLLT, &EID::SetELLL, &EID::SetELLT, &EID::SetMuLLL, &EID::SetMuLLT, &EID::SetGLLL,
                   &EID::SetInvGLLL})
    (r.*set)(-10);
  return r;
}

}  // namespace

double HypothesisMass(int h) { return h >= 0 && h <= 7 ? kMass[h] : kElectronMass; }

int MostLikelyHypothesis(const QWShower& s)
{
  int best = -1;
  double bestLL = -9999;
  for (int h = 0; h < kNHypotheses; ++h) {
    if (h == 4) continue;
    const double ll = s.DedxLongLL(h) + s.DedxTransLL(h);
    if (ll > bestLL) {
      bestLL = ll;
      best = h;
    }
  }
  return best;
}

void NueSelEntry::Reset()
{
  *this = NueSelEntry();
  evtANN = evtANNSh1 = evtANNESh1 = -5;
}

SliceSelection SelectSlice(const std::vector<const QWShower*>& showers, const SliceInputs& in, NueSelEntry& entry)
{
  SliceSelection out;
  if (showers.empty()) {
    out.record = NoShowerRecord(in);
    return out;
  }
  const std::size_t n = showers.size();

  TVector3 lo(99999, 99999, 99999), hi(-99999, -99999, -99999);
  for (const QWShower* s : showers)
    for (const TVector3& p : {s->Start(), s->Stop()})
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }

  int evtNCellToEdge = 10000;
  double bestANN = -1, sh1ann = 0, sh1gev = 0;
  int annLeader = 0;
  double bestEnergy = 0;
  Leader e1;
  double evtetot = 0;
  std::vector<TLorentzVector> p4(n), p40(n);
  std::vector<int> pid(n);
  for (std::size_t i = 0; i < n; ++i) {
    const QWShower& s = *showers[i];
    evtNCellToEdge = std::min(evtNCellToEdge, s.NCellToEdge());
    const double energy = s.Energy();
    const double ann[4] = {s.ANN(0), s.ANN(2), s.ANN(3), s.ANN(4)};

    // Best electron hypothesis: the inclusive sample's or one of the four interaction samples'.
    double best = -9999, elll = -9999, ellt = -9999;
    for (int h : {0, 8, 9, 10, 11}) {
      const double ll = s.DedxLongLL(h) + s.DedxTransLL(h);
      if (ll > best) {
        best = ll;
        elll = s.DedxLongLL(h);
        ellt = s.DedxTransLL(h);
      }
    }
    double diff[12];
    for (std::size_t k = 0; k < kAgainst.size(); ++k) {
      diff[2 * k] = elll - s.DedxLongLL(kAgainst[k]);
      diff[2 * k + 1] = ellt - s.DedxTransLL(kAgainst[k]);
    }

    if (ann[0] > bestANN) {
      bestANN = ann[0];
      annLeader = int(i);
      sh1ann = ann[0];
      sh1gev = energy;
    }
    if (energy > bestEnergy) {
      bestEnergy = energy;
      e1.index = int(i);
      std::copy(ann, ann + 4, e1.ann);
      e1.energy = energy;
      e1.length = s.TotalLength();
      std::copy(diff, diff + 12, e1.diff);
      e1.vtxgev = s.VtxGeV();
      e1.pi0mass = std::max(s.Pi0Mgg(), 0.0);
      e1.shE = s.SliceGeV() > 1e-10 ? energy / s.SliceGeV() : 0;
      e1.gap = s.Gap();
      e1.eLLL = s.DedxLongLL(0);
      e1.eLLT = s.DedxTransLL(0);
      e1.muLLL = s.DedxLongLL(2);
      e1.muLLT = s.DedxTransLL(2);
    }
    evtetot += energy;

    const TVector3 p = energy * s.Dir();
    const double etot0 = p.Mag();
    pid[i] = MostLikelyHypothesis(s);
    const double m = HypothesisMass(pid[i]);
    const double pm = std::sqrt(etot0 * etot0 + 2 * etot0 * m);
    p40[i] = TLorentzVector(s.Dir() * etot0, etot0);
    p4[i] = TLorentzVector(s.Dir() * pm, etot0 + m);
  }

  int e2 = -1;
  double e2Energy = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (int(i) != e1.index && showers[i]->Energy() > e2Energy) {
      e2Energy = showers[i]->Energy();
      e2 = int(i);
    }

  TLorentzVector sum, sum0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += p4[i];
    sum0 += p40[i];
  }
  const double evtSumP = sum.Vect().Mag(), evtSumP0 = sum0.Vect().Mag();
  const double evtSumPt = evtSumP * std::sin(sum.Vect().Angle(in.beam));
  const double evtSumPt0 = evtSumP0 * std::sin(sum0.Vect().Angle(in.beam));
  if (n == 1) evtetot += showers[0]->VtxGeV();

  const QWShower& s1 = *showers[e1.index];
  const bool ismuon = showers[annLeader]->IsMuon();
  const bool ismuone = s1.IsMuon();
  out.muonLike = sh1ann > 0.84 && ismuon;
  out.electronLike = sh1ann > 0.84 && sh1gev > 0 && !ismuon;

  entry.evtNSh = double(n);
  entry.evtANN = sh1ann;
  entry.evtANNSh1 = e1.ann[0];
  entry.evtANNESh1 = e1.ann[1];
  entry.evtEtot = evtetot;
  entry.evtSigOscW = in.sigOscW;
  entry.evtBkgOscW = in.bkgOscW;
  entry.evtIsMuon = ismuon;
  entry.evtIsMuonSh1 = ismuone;
  entry.evtIsInvPhoton = s1.IsInvPhoton();
  entry.evtDetEnergy = evtetot;
  entry.evtNuEnergy = s1.NueEnergy();
  entry.evtSh1Energy = e1.energy;
  entry.evtSh1ExclEnergy = s1.ExclEnergy();
  entry.evtSh1Length = e1.length;
  Copy3(s1.Start(), entry.evtSh1Start);
  Copy3(s1.Stop(), entry.evtSh1Stop);
  Copy3(s1.Dir(), entry.evtSh1Dir);
  double* diffs[12] = {&entry.evtSh1EGLLL,   &entry.evtSh1EGLLT, &entry.evtSh1EMuLLL, &entry.evtSh1EMuLLT,
                       &entry.evtSh1EPi0LLL, &entry.evtSh1EPi0LLT, &entry.evtSh1EPLLL, &entry.evtSh1EPLLT,
                       &entry.evtSh1ENLLL,   &entry.evtSh1ENLLT, &entry.evtSh1EPiLLL, &entry.evtSh1EPiLLT};
  for (int k = 0; k < 12; ++k) *diffs[k] = e1.diff[k];
  entry.evtSh1VtxGeV = e1.vtxgev;
  entry.evtSh1Pi0Mass = e1.pi0mass;
  entry.evtSh1ShE = e1.shE;
  entry.evtSh1Gap = e1.gap;
  entry.evtSh1ELLL = e1.eLLL;
  entry.evtSh1ELLT = e1.eLLT;
  entry.evtSh1MuLLL = e1.muLLL;
  entry.evtSh1MuLLT = e1.muLLT;
  entry.evtSh1GLLL = s1.DedxLongLL(1);
  entry.evtSh1InvGLLL = s1.DedxInvLongLL(1);
  entry.evtSh1DistToEdge = s1.DistToEdge();
  entry.evtSh1SliceEdge2GeV = s1.SliceEdge2GeV();
  entry.evtSh1SliceEdge5GeV = s1.SliceEdge5GeV();
  entry.evtSh1SliceEdge10GeV = s1.SliceEdge10GeV();

  EID& r = out.record;
  r.SetANN(e1.ann[0]);
  r.SetANNE(e1.ann[1]);
  r.SetANNNoCos(e1.ann[2]);
  r.SetANNENoCos(e1.ann[3]);
  r.SetVtx(TVector3(0, 0, 0));
  r.SetNuEnergy(s1.NueEnergy());
  r.SetDetEnergy(evtetot);
  r.SetEvtNCell(in.nCell);
  r.SetEvtSumCosTheta(std::cos(s1.Theta()));
  r.SetEvtSumP(evtSumP);
  r.SetEvtSumPt(evtSumPt);
  r.SetEvtSumP0(evtSumP0);
  r.SetEvtSumPt0(evtSumPt0);
  r.SetEvtEtot(s1.SliceEtot());
  r.SetEvtMinX(lo.X());
  r.SetEvtMinY(lo.Y());
  r.SetEvtMinZ(lo.Z());
  r.SetEvtMaxX(hi.X());
  r.SetEvtMaxY(hi.Y());
  r.SetEvtMaxZ(hi.Z());
  r.SetEvtGapTNS(in.gapTNS);
  r.SetEvtNCellToEdge(evtNCellToEdge);
  r.SetSh1Energy(e1.energy);
  r.SetSh1ExclEnergy(s1.ExclEnergy());
  r.SetSh1TotalLength(e1.length);
  r.SetSh1Start(s1.Start());
  r.SetSh1Stop(s1.Stop());
  r.SetSh1Dir(s1.Dir());
  r.SetSh1VtxDoca(s1.VtxDoca());
  r.SetSh1Gap(s1.Gap());
  r.SetSh1NPlane(s1.NPlane());
  r.SetSh1XNPlane(s1.XNPlane());
  r.SetSh1YNPlane(s1.YNPlane());
  r.SetSh1NCell(s1.NCell());
  r.SetSh1XNCell(s1.NXCell());
  r.SetSh1YNCell(s1.NYCell());
  r.SetSh1PID(pid[e1.index]);
  r.SetSh1NCellToEdge(s1.NCellToEdge());
  if (e2 >= 0) {
    const QWShower& s2 = *showers[e2];
    r.SetSh1Sh2Dang(p4[e1.index].Vect().Angle(p4[e2].Vect()) * 180 / 3.14159265);
    r.SetSh2Energy(s2.Energy());
    r.SetSh2ExclEnergy(s2.ExclEnergy());
    r.SetSh2TotalLength(s2.TotalLength());
    r.SetSh2Start(s2.Start());
    r.SetSh2Stop(s2.Stop());
    r.SetSh2Dir(s2.Dir());
    r.SetSh2VtxDoca(s2.VtxDoca());
    r.SetSh2Gap(s2.Gap());
    r.SetSh2NPlane(s2.NPlane());
    r.SetSh2XNPlane(s2.XNPlane());
    r.SetSh2YNPlane(s2.YNPlane());
    r.SetSh2NCell(s2.NCell());
    r.SetSh2XNCell(s2.NXCell());
    r.SetSh2YNCell(s2.NYCell());
    r.SetSh2PID(pid[e2]);
    r.SetSh2NCellToEdge(s2.NCellToEdge());
  } else {
    r.SetSh1Sh2Dang(-5);
    r.SetSh2PID(-1);
    r.SetSh2NCellToEdge(10000);
  }
  r.SetIsMuon(ismuone);
  r.SetIsInvPhoton(s1.IsInvPhoton());
  r.SetSigOscW(in.sigOscW);
  r.SetBkgOscW(in.bkgOscW);
  auto setDiff = {&EID::SetEGLLL, &EID::SetEGLLT, &EID::SetEMuLLL, &EID::SetEMuLLT, &EID::SetEPi0LLL,
                  &EID::SetEPi0LLT, &EID::SetEPLLL, &EID::SetEPLLT, &EID::SetENLLL, &EID::SetENLLT,
                  &EID::SetEPiLLL,  &EID::SetEPiLLT};
  int k = 0;
  for (auto set : setDiff) (r.*set)(e1.diff[k++]);
  r.SetVtxGeV(e1.vtxgev);
  r.SetPi0Mass(e1.pi0mass);
  r.SetShE(e1.shE);
  r.SetGap(e1.gap);
  r.SetELLL(e1.eLLL);
  r.SetELLT(e1.eLLT);
  r.SetMuLLL(e1.muLLL);
  r.SetMuLLT(e1.muLLT);
  r.SetGLLL(s1.DedxLongLL(1));
  r.SetInvGLLL(s1.DedxInvLongLL(1));
  r.SetSh1DistToEdge(s1.DistToEdge());
  r.SetEEdge2Cell(s1.SliceEdge2GeV());
  r.SetEEdge5Cell(s1.SliceEdge5GeV());
  r.SetEEdge10Cell(s1.SliceEdge10GeV());
  return out;
}

double OscWeight(int pdg, int ccnc, double energy, bool isSignal, const TH1D* nueRW)
{
  if (std::abs(pdg) == 12 && ccnc == 0 && isSignal) return nueRW ? nueRW->Interpolate(energy) : 1;
  if (std::abs(pdg) == 14 && ccnc == 0 && !isSignal) return 0.1787396954;
  return 1;
}

double EnergyEstimator(double ee, double etot, int mode)
{
  if (mode == 0 || mode == 1) return (ee + 1.0766 * (etot - ee) + 0.282525) / 0.98343;
  return etot;
}

}  // namespace qwshower
