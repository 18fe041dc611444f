/*
 * Looks up the neutrino interactions behind a slice's hits and tests the first one's flavour,
 * current and mode. Independently of that truth, it also sorts a slice's tracks by their number
 * and by how many have the combined view.
 */
#include "QEEventFinder/func/QeTruth.h"

#include <cstdlib>

#include "MCCheater/BackTracker.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace qeef {

bool IsTrueQE(const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& allHits)
{
  const auto nus = art::ServiceHandle<cheat::BackTracker>()->SliceToNeutrinoInteractions(slice, allHits);
  if (nus.empty() || !nus.front().neutrinoInt) return false;
  const simb::MCNeutrino& nu = nus.front().neutrinoInt->GetNeutrino();
  // The absolute value admits antineutrinos: code -14 passes like 14.
  return std::abs(nu.Nu().PdgCode()) == 14 && nu.CCNC() == 0 && nu.Mode() == 0;
}

int QeTopology(const std::vector<art::Ptr<rb::Track>>& tracks)
{
  int n3d = 0;
  for (const auto& t : tracks)
    if (t->View() == geo::kXorY) ++n3d;
  if (tracks.size() == 1 && n3d == 1) return 1;
  if (tracks.size() == 2 && n3d >= 1) return 2;
  return 0;
}

}  // namespace qeef
