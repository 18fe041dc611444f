/*
 * Decides whether a slice can serve to compare reconstructed with true neutrino energy, and
 * returns that true energy. MatchEnergyTruth applies its cuts in sequence and returns early at the
 * first failure: the interaction, a true primary muon, a reconstructed track chosen without truth,
 * then the agreement between that track and the muon. EnergyValidationContained is the last cut.
 * The energy fields are filled only after it, so a caller has to look at selected before using
 * them.
 */
#include "NumuEnergy/func/EnergyTruthMatch.h"

#include <cmath>
#include <set>

#include "ReMId/ReMId.h"
#include "Simulation/Particle.h"
#include "canvas/Persistency/Common/FindOneP.h"

namespace numue {

// The start must lie in a tighter box than the end, by 50 cm in x and y in the near detector and
// 100 cm in the far one. A track without hits fails.
bool EnergyValidationContained(const rb::Track& t, bool nd)
{
  if (t.NCell() == 0) return false;
  const TVector3 a = t.Start(), b = t.Stop();
  if (nd)
    return std::fabs(a.X()) < 128.455 && std::fabs(a.Y()) < 128.455 && a.Z() > 69.9156 && a.Z() < 1223.8 &&
           std::fabs(b.X()) < 178.455 && std::fabs(b.Y()) < 178.455 && b.Z() > 19.9156 && b.Z() < 1493.445;
  return std::fabs(a.X()) < 650.213 && std::fabs(a.Y()) < 650.213 && a.Z() > 119.9156 && a.Z() < 5845.29 &&
         std::fabs(b.X()) < 750.213 && std::fabs(b.Y()) < 750.213 && b.Z() > 19.9156 && b.Z() < 5945.29;
}

EnergyTruthMatch MatchEnergyTruth(const cheat::BackTracker& bt, const art::Event& evt, const art::Ptr<rb::Cluster>& slice,
                                  const art::PtrVector<rb::CellHit>& allHits,
                                  const std::vector<art::Ptr<rb::Track>>& tracks, bool nd, double maxTrkLen,
                                  const std::string& pidLabel)
{
  EnergyTruthMatch out;
  const art::PtrVector<rb::CellHit> hits = slice->AllCells();
  const auto nus = bt.SliceToNeutrinoInteractions(hits, allHits, false);
  // Written as a negated conjunction so that a NaN purity or efficiency is rejected too.
  if (nus.empty() || !(nus[0].purity >= 0.8 && nus[0].efficiency >= 0.8)) return out;
  const simb::MCTruth& truth = *nus[0].neutrinoInt;
  const simb::MCNeutrino& nu = truth.GetNeutrino();
  if (nu.CCNC() != 0 || std::abs(nu.Nu().PdgCode()) != 14) return out;
  // Set before the remaining cuts, so it can be true while selected is false.
  out.quasiElastic = nu.InteractionType() == 1001;

  // The set orders the track IDs, so the lowest ID that passes the muon tests below is taken.
  std::set<int> ids;
  for (const sim::Particle* p : bt.MCTruthToParticles(nus[0].neutrinoInt)) ids.insert(p->TrackId());
  int muon = 0;
  bool found = false;
  for (const int id : ids) {
    const sim::Particle* p = bt.TrackIDToParticle(id);
    if (!p || std::abs(p->PdgCode()) != 13) continue;
    const sim::Particle* mother = bt.TrackIDToMotherParticle(id);
    // A primary particle is recognised by being its own mother; muons from decays are skipped.
    if (!mother || mother->TrackId() != p->TrackId()) continue;
    if (!bt.PassMuonCuts(id, hits)) continue;
    muon = id;
    found = true;
    break;
  }
  if (!found || tracks.empty()) return out;

  int chosen = -1;
  // Starting at 0 with a strict comparison means the first of equal candidates wins and, in the
  // far detector, an identification value of 0 or less is never chosen. Values -1, 0.7, 0.7 give
  // index 1.
  double best = 0;
  if (nd) {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      if (tracks[t]->View() != geo::kXorY) continue;
      const double len = tracks[t]->TotalLength();
      if (len > best && len < maxTrkLen) best = len, chosen = static_cast<int>(t);
    }
  }
  else {
    const art::FindOneP<remid::ReMId> fmPID(tracks, evt, pidLabel);
    // Without identification records chosen stays -1 and the slice is rejected below.
    if (fmPID.isValid())
      for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t]->View() != geo::kXorY) continue;
        const double len = tracks[t]->TotalLength();
        const art::Ptr<remid::ReMId>& pid = fmPID.at(t);
        if (pid.isNull() || !(len > 0 && len < maxTrkLen)) continue;
        if (pid->Value() > best) best = pid->Value(), chosen = static_cast<int>(t);
      }
  }
  if (chosen < 0) return out;
  const art::Ptr<rb::Track>& trk = tracks[static_cast<std::size_t>(chosen)];
  const std::set<int> muonSet{muon};
  const art::PtrVector<rb::CellHit> trackHits = trk->AllCells();
  if (!(bt.HitCollectionEfficiency(muonSet, trackHits, allHits, geo::kXorY) > 0.8 &&
        bt.HitCollectionPurity(muonSet, trackHits) > 0.8))
    return out;
  if (!EnergyValidationContained(*trk, nd)) return out;
  out.trueE = nu.Nu().E();
  out.inRange = out.trueE >= 1 && out.trueE <= 3;
  out.selected = true;
  return out;
}

}  // namespace numue
