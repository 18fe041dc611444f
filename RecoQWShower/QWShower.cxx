#include "RecoQWShower/QWShower.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace qwshower {

QWShower::QWShower(const rb::Prong& prong, int id, double totalLength) : rb::Shower(prong, id, totalLength) {}

QWShower::~QWShower() = default;

void QWShower::SetWindowSize(unsigned int n)
{
  for (auto* list : {&fPlaneDedx, &fPlaneRadius, &fPlaneProbE, &fPlaneProbEqe, &fPlaneProbEres, &fPlaneProbEdis,
                     &fPlaneProbEcoh, &fPlaneProbG, &fPlaneProbMu, &fPlaneProbPi0, &fPlaneProbHad, &fPlaneProbProton,
                     &fPlaneProbNuetron, &fPlaneProbPion})
    list->resize(n, 0.0);
  fPlaneHitXYZ.resize(n);
}

void QWShower::SetHitColSize(unsigned int n)
{
  fHitDistCol.resize(n, 0.0);
  fHitDeconvECol.resize(n, 0.0);
  fHitSumECol.resize(n, 0.0);
}

void QWShower::SetNodes(std::vector<TVector3> pos, std::vector<double> e, std::vector<geo::OfflineChan> xid,
                        std::vector<geo::OfflineChan> yid)
{
  fNNode = static_cast<int>(pos.size());
  fNodesPos = std::move(pos);
  fNodesE = std::move(e);
  fNodesXID = std::move(xid);
  fNodesYID = std::move(yid);
}

std::vector<double>& QWShower::ProbList(int type)
{
  switch (type) {
  case 0: return fPlaneProbE;
  case 1: return fPlaneProbG;
  case 2: return fPlaneProbMu;
  case 3: return fPlaneProbPi0;
  case 4: return fPlaneProbHad;
  case 5: return fPlaneProbProton;
  case 6: return fPlaneProbNuetron;
  case 7: return fPlaneProbPion;
  case 8: return fPlaneProbEqe;
  case 9: return fPlaneProbEres;
  case 10: return fPlaneProbEdis;
  case 11: return fPlaneProbEcoh;
  default: throw std::out_of_range("qwshower::QWShower: no per-plane list for hypothesis " + std::to_string(type));
  }
}

int QWShower::Slot(int slot)
{
  if (slot < 0 || slot >= kNSlots)
    throw std::out_of_range("qwshower::QWShower: slot " + std::to_string(slot) + " outside 0..19");
  return slot;
}

PCluster::~PCluster() = default;
TCCluster::~TCCluster() = default;

}  // namespace qwshower
