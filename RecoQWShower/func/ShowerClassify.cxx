#include "RecoQWShower/func/ShowerClassify.h"

#include <algorithm>
#include <cmath>

#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/func/ShowerLibrary.h"

namespace qwshower {

int BestElectron(const QWShower& rec)
{
  int best = 0;
  double max = -9999;
  for (int h : {0, 8, 9, 10, 11}) {
    const double sum = rec.DedxLongLL(h) + rec.DedxTransLL(h);
    if (sum > max) {
      max = sum;
      best = h;
    }
  }
  return best;
}

std::vector<double> NetworkInputs(unsigned int mode, const QWShower& rec)
{
  const int e = BestElectron(rec);
  const double lll = rec.DedxLongLL(e), llt = rec.DedxTransLL(e);
  auto dl = [&](int h) { return lll - rec.DedxLongLL(h); };
  auto dt = [&](int h) { return llt - rec.DedxTransLL(h); };
  const double pi0mass = std::max(rec.Pi0Mgg(), 0.0);
  const double shE = rec.SliceEtot() > 1e-10 ? rec.Energy() / rec.SliceEtot() : 0.0;
  if (mode == 1)
    return {dl(1), dt(1), dl(3), dt(3), dl(5), dt(5), dl(6), dt(6), dl(7), dt(7), shE, rec.Gap()};
  std::vector<double> in = {dl(1), dt(1), dl(2), dt(2), dl(3), dt(3), dl(5), dt(5), dl(6), dt(6), dl(7), dt(7),
                            pi0mass, shE, rec.VtxGeV(), rec.Gap()};
  if (mode != 3 && mode != 4) in.push_back(std::cos(rec.Theta()));
  if (mode == 2 || mode == 4) in.push_back(rec.NueEnergy());
  return in;
}

double CalcANN(unsigned int mode, const QWShower& rec, const ShowerLibrary& lib)
{
  static constexpr ShowerNetwork kByMode[5] = {kMlpShape, kMlpShapeElec, kMlpShapeE, kMlpShapeNoCos, kMlpShapeENoCos};
  const ShowerNetwork net = mode <= 4 ? kByMode[mode] : kMlpShape;
  std::vector<double> in = NetworkInputs(mode <= 4 ? mode : 0, rec);
  const TMultiLayerPerceptron* mlp = lib.Network(net);
  return mlp ? mlp->Evaluate(0, in.data()) : 0.0;
}

bool IsMuon(const QWShower& rec)
{
  const int e = BestElectron(rec);
  const double emuLLL = rec.DedxLongLL(e) - rec.DedxLongLL(2);
  const double emuLLT = rec.DedxTransLL(e) - rec.DedxTransLL(2);
  return !(emuLLL > -0.2 && emuLLT > -99999);
}

bool IsInvPhoton(const QWShower& rec) { return rec.DedxInvLongLL(1) > rec.DedxLongLL(1); }

unsigned int NMIPPlane(const std::vector<double>& planeDedx)
{
  unsigned int n = 0;
  for (std::size_t q = 0; q < std::min<std::size_t>(20, planeDedx.size()); ++q)
    if (planeDedx[q] >= 5e-4 && planeDedx[q] <= 0.005) ++n;
  return n;
}

}  // namespace qwshower
