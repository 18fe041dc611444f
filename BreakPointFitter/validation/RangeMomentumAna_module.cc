// Range momentum of the break-point fit's tracks against the true muons: each track is matched
// to the simulated particle carrying most of its energy (purity and completeness at least
// "MinPurity"/"MinCompleteness"); muons (|pdg| 13) are split into those that stop at least
// "StopMargin" cm inside the detector and those that leave it. The range momentum is the muon
// momentum at the start of the fitted path (the "trks" ntuple's "p"), rebuilt from the track's
// trajectory points ("FirstPathPoint" onwards, 1 for these tracks). Each muon counts once, with
// its most complete track. The end of the job prints the figures and a gross-failure check of
// one bin.
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "BreakPointFitter/func/BPException.h"
#include "BreakPointFitter/func/Path.h"
#include "BreakPointFitter/func/RangeMomentumFigures.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace bpfit {

class RangeMomentumAna : public art::EDAnalyzer {
public:
  explicit RangeMomentumAna(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fTrackLabel(p.get<std::string>("TrackLabel", "breakpoint")),
        fCellHitLabel(p.get<std::string>("CellHitLabel", "calhit")),
        fFirstPathPoint(p.get<unsigned>("FirstPathPoint", 1)),
        fMinPurity(p.get<double>("MinPurity", 0.5)),
        fMinCompleteness(p.get<double>("MinCompleteness", 0.5)),
        fStopMargin(p.get<double>("StopMargin", 100)),
        fCheckBin(p.get<unsigned>("CheckBin", 1)),
        fMaxAbsBias(p.get<double>("MaxAbsBias", 0.05)),
        fMaxHalfWidth(p.get<double>("MaxHalfWidth", 0.10))
  {
    if (fCheckBin >= fFigures.StoppingBins().size())
      throw cet::exception("Configuration") << "RangeMomentumAna: \"CheckBin\" " << fCheckBin << " is not a bin";
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    art::ServiceHandle<geo::Geometry> geom;
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
    fNTracks += tracks->size();
    if (!bt->HaveTruthInfo() || tracks->empty()) return;

    // Each particle's energy over every hit of the event: the completeness denominator.
    auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
    std::vector<art::Ptr<rb::CellHit>> allHits;
    for (size_t i = 0; i < hitHandle->size(); ++i) allHits.emplace_back(hitHandle, i);
    std::map<int, double> totalEnergy;
    for (const auto& ide : bt->HitsToTrackIDE(allHits)) totalEnergy[ide.trackID] = ide.energy;

    // A muon may be fitted in several prongs: keep its most complete track.
    struct Match { const rb::Track* track; double completeness; };
    std::map<int, Match> best;
    for (const rb::Track& track : *tracks) {
      const auto ides = bt->HitsToTrackIDE(track.AllCells());
      if (ides.empty()) continue;
      const auto& top = ides.front();  // largest energy first
      const double total = totalEnergy[top.trackID];
      const double completeness = total > 0 ? top.energy / total : 0;
      if (top.energyFrac < fMinPurity || completeness < fMinCompleteness) continue;
      const sim::Particle* mu = bt->TrackIDToParticle(top.trackID);
      if (mu == nullptr || std::abs(mu->PdgCode()) != 13) continue;
      auto [it, fresh] = best.try_emplace(top.trackID, Match{&track, completeness});
      if (!fresh) {
        ++fNDuplicates;
        if (completeness > it->second.completeness) it->second = Match{&track, completeness};
      }
    }

    for (const auto& [id, match] : best) {
      ++fNMatched;
      const sim::Particle* mu = bt->TrackIDToParticle(id);
      const double pRange = RangeMomentum(*geom, *match.track, fFirstPathPoint);
      const TLorentzVector& end = mu->EndPosition();
      const bool stops = std::abs(end.X()) < geom->DetHalfWidth() - fStopMargin &&
                         std::abs(end.Y()) < geom->DetHalfHeight() - fStopMargin && end.Z() > fStopMargin &&
                         end.Z() < geom->DetLength() - fStopMargin;
      if (stops)
        fFigures.AddStopping(mu->P(0), pRange);
      else
        fFigures.AddExiting(mu->P(0), pRange);
    }
  }

  void endJob() override
  {
    std::cout << fFigures.Format(fNTracks, fNMatched);
    std::cout << "further tracks of an already matched muon (not counted): " << fNDuplicates << "\n";
    const auto bin = fFigures.StoppingBins()[fCheckBin];
    const bool ok = bin.n > 0 && std::abs(bin.bias) < fMaxAbsBias && bin.halfWidth68 < fMaxHalfWidth;
    std::cout << "range momentum check (" << bin.pLow << "-" << bin.pHigh << " GeV/c, n " << bin.n
              << "): " << (ok ? "OK" : "FAILED") << std::endl;
  }

private:
  /// The muon momentum at the start of the path through trajectory points `first` onwards. The
  /// break-point fit writes its start point twice (point 0 equals point 1), hence first = 1 for
  /// its tracks; 0 for tracks of other producers.
  static double RangeMomentum(const geo::GeometryBase& geom, const rb::Track& track, unsigned first)
  {
    const auto& traj = track.Trajectory();
    if (traj.size() < first + 2) return NAN;
    try {
      Path path(geom, traj.size() - first);
      for (size_t i = first; i < traj.size(); ++i) path.SetPoint(i - first, traj[i]);
      double p = 0;
      path.MuonParams(0, nullptr, &p, nullptr, nullptr);
      return p;
    } catch (const BPException& e) {
      e.Print();
      return NAN;
    }
  }

  std::string fTrackLabel, fCellHitLabel;
  unsigned fFirstPathPoint;
  double fMinPurity, fMinCompleteness, fStopMargin;
  unsigned fCheckBin;
  double fMaxAbsBias, fMaxHalfWidth;
  RangeMomentumFigures fFigures;
  unsigned fNTracks = 0, fNMatched = 0, fNDuplicates = 0;
};

}  // namespace bpfit

DEFINE_ART_MODULE(bpfit::RangeMomentumAna)
