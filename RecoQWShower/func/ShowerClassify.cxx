#include "RecoQWShower/func/ShowerClassify.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

const char* const NetworkVariables::kNames[NetworkVariables::kN] = {
    "egLLL", "egLLT", "emuLLL", "emuLLT", "epi0LLL", "epi0LLT", "epLLL",    "epLLT",  "enLLL", "enLLT",
    "epiLLL", "epiLLT", "gap",  "pi0mass", "vtxgev", "shE",     "nuE",      "costheta", "length"};

NetworkVariables ComputeNetworkVariables(const QWShower& rec)
{
  using V = NetworkVariables;
  const int e = BestElectron(rec);
  const double lll = rec.DedxLongLL(e), llt = rec.DedxTransLL(e);
  V v;
  const std::pair<int, V::Index> pairs[] = {{1, V::egLLL},  {2, V::emuLLL}, {3, V::epi0LLL},
                                            {5, V::epLLL},  {6, V::enLLL},  {7, V::epiLLL}};
  for (const auto& [h, i] : pairs) {
    v.values[i] = lll - rec.DedxLongLL(h);
    v.values[i + 1] = llt - rec.DedxTransLL(h);
  }
  v.values[V::gap] = rec.Gap();
  v.values[V::pi0mass] = std::max(rec.Pi0Mgg(), 0.0);
  v.values[V::vtxgev] = rec.VtxGeV();
  v.values[V::shE] = rec.SliceEtot() > 1e-10 ? rec.Energy() / rec.SliceEtot() : 0.0;
  v.values[V::nuE] = rec.NueEnergy();
  v.values[V::costheta] = std::cos(rec.Theta());
  v.values[V::length] = rec.TotalLength();
  return v;
}

std::vector<double> NetworkInputs(unsigned int mode, const QWShower& rec)
{
  using V = NetworkVariables;
  const V v = ComputeNetworkVariables(rec);
  if (mode == 1)
    return {v[V::egLLL], v[V::egLLT],   v[V::epi0LLL], v[V::epi0LLT], v[V::epLLL], v[V::epLLT],
            v[V::enLLL],     v[V::enLLT],   v[V::epiLLL],  v[V::epiLLT],  v[V::shE],   v[V::gap]};
  std::vector<double> in(v.values, v.values + V::epiLLT + 1);
  for (V::Index i : {V::pi0mass, V::shE, V::vtxgev, V::gap}) in.push_back(v[i]);
  if (mode != 3 && mode != 4) in.push_back(v[V::costheta]);
  if (mode == 2 || mode == 4) in.push_back(v[V::nuE]);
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

unsigned int NMIPPlane(const std::vector<double>& planeDedx, unsigned int s)
{
  unsigned int n = 0;
  for (std::size_t q = s; q < planeDedx.size() && planeDedx[q] <= 0.005; ++q) ++n;
  return n;
}

}  // namespace qwshower
