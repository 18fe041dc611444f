// Classification of finished shower records: best electron hypothesis, network inputs and
// outputs, muon and reversed-photon flags, and the count of minimum-ionising planes.
#pragma once

#include <vector>

namespace qwshower {

class QWShower;
class ShowerLibrary;

/// The electron hypothesis (0, 8, 9, 10, 11 in that order) with the largest longitudinal plus
/// transverse log-likelihood; the first on ties.
int BestElectron(const QWShower& rec);
/// Every network input of a record under its input-tree name (the training samples are written
/// from these, the networks' input vectors are taken from them).
struct NetworkVariables {
  static constexpr int kN = 19;
  /// The input-tree names in the order of `values`.
  static const char* const kNames[kN];
  enum Index {
    egLLL, egLLT, emuLLL, emuLLT, epi0LLL, epi0LLT, epLLL, epLLT, enLLL, enLLT, epiLLL, epiLLT,
    gap, pi0mass, vtxgev, shE, nuE, costheta, length
  };
  double values[kN] = {};
  double operator[](Index i) const { return values[i]; }
};
NetworkVariables ComputeNetworkVariables(const QWShower& rec);
/// The inputs of the network of `mode` in its layout's order (mode 0 and any mode above 4:
/// mlp_shape; 1 mlp_shape_elec; 2 mlp_shape_E; 3 mlp_shape_NoCos; 4 mlp_shape_E_NoCos).
std::vector<double> NetworkInputs(unsigned int mode, const QWShower& rec);
/// Output 0 of that network for the record.
double CalcANN(unsigned int mode, const QWShower& rec, const ShowerLibrary& lib);
/// A muon unless the best electron beats the muon by more than 0.2 longitudinally (and the
/// transverse difference is above -99999).
bool IsMuon(const QWShower& rec);
/// The photon hypothesis fits the reversed longitudinal profile better than the forward one.
bool IsInvPhoton(const QWShower& rec);
/// Planes among the first 20 with dE/dx in [5e-4, 0.005] GeV/cm.
unsigned int NMIPPlane(const std::vector<double>& planeDedx);
/// Consecutive planes from plane index s with dE/dx of at most 0.005 GeV/cm (0 when s is past the
/// last plane).
unsigned int NMIPPlane(const std::vector<double>& planeDedx, unsigned int s);

}  // namespace qwshower
