// Test analyzer of the muon-neutrino chain's products (in the producing job or read back): one
// muon-identification record per track, at most one cosmic-rejection record per non-noise slice
// and classifier scores only on the far detector, one track energy per track of every non-noise
// slice with tracks, energy records that carry an energy. Prints the counts at the end and fails
// the job when a rule is broken or nothing was checked.
#include <iostream>
#include <string>
#include <vector>

#include "CosRej/CosRejObj.h"
#include "NumuEnergy/NumuE.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace numutest {

// Each event is checked by walking from slices to their tracks and records through associations,
// then comparing the sizes of the whole collections with the tracks counted on the way. The first
// broken rule throws out of analyze. Job-wide totals grow as events pass and are judged in endJob,
// because an input without tracks or records would satisfy the per-event rules without testing
// them.
class NumuChainCheck : public art::EDAnalyzer {
public:
  explicit NumuChainCheck(const fhicl::ParameterSet& p)
    : fFar(p.get<bool>("FarDetector")), fTrackLabel(p.get<std::string>("TrackLabel", "viewmerger"))
  {
  }
  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    // Pointers are made in collection order, so position s in each lookup below belongs to slice
    // s.
    std::vector<art::Ptr<rb::Cluster>> sp;
    for (std::size_t i = 0; i < slices->size(); ++i) sp.emplace_back(slices, i);
    const art::FindManyP<rb::Track> fmt(sp, evt, fTrackLabel);
    const art::FindManyP<cosrej::CosRejObj> fmc(sp, evt, "cosrej");
    const art::FindManyP<numue::NumuE> fme(sp, evt, "numue");
    auto remid = evt.getValidHandle<std::vector<remid::ReMId>>("remid");
    auto energies = evt.getValidHandle<std::vector<rb::Energy>>("numue");
    std::size_t nTracks = 0, nEnergyTracks = 0;
    for (std::size_t s = 0; s < sp.size(); ++s) {
      const auto& tracks = fmt.at(s);
      nTracks += tracks.size();
      const art::FindOneP<remid::ReMId> fpid(tracks, evt, "remid");
      const art::FindManyP<rb::Energy> fen(tracks, evt, "numue");
      for (std::size_t t = 0; t < tracks.size(); ++t) {
        Require(!fpid.at(t).isNull(), "a track without its muon-identification record");
        // Tracks of a noise slice still need an identification record, but their energies are not
        // checked here.
        if (!sp[s]->IsNoise()) Require(fen.at(t).size() == 1, "a track without exactly one energy");
      }
      if (!sp[s]->IsNoise()) nEnergyTracks += tracks.size();
      if (sp[s]->IsNoise()) {
        Require(fmc.at(s).empty() && fme.at(s).empty(), "records on the noise slice");
        continue;
      }
      Require(fmc.at(s).size() <= 1 && fme.at(s).size() <= 1, "more than one record per slice");
      fCosRej += fmc.at(s).size();
      for (const auto& c : fmc.at(s)) {
        // Adds 1 only when both scores differ from -5; an unscored record is tolerated here, and
        // endJob fails only if none was scored.
        if (fFar && c->AngleKal() != -5) fScored += c->ConCosPID() != -5 && c->UnconCosPID() != -5;
        if (!fFar) Require(c->ConCosPID() == -5 && c->UnconCosPID() == -5, "classifier scores off the far detector");
      }
      for (const auto& e : fme.at(s)) {
        // Either estimate is enough: E of 0 with CalCCE of 2.1 passes, while an untouched record
        // (0 and -1) fails.
        Require(e->E() > 0 || e->CalCCE() > 0, "an energy record without an energy");
        Require(e->FScatterE() == -1, "FScatterE set");
        if (!fFar) Require(e->UCCCE() == -1, "a near-detector UCCCE");
        ++fEnergy;
      }
    }
    // Catches records that no slice's track leads to. With 3 tracks in ordinary slices and 2 in
    // noise, 5 identification records and 3 energies are expected. A track associated with two
    // slices would count twice.
    Require(remid->size() == nTracks, "muon-identification records and tracks differ in number");
    Require(energies->size() == nEnergyTracks, "track energies and tracks of non-noise slices differ in number");
    fTracks += nTracks;
  }
  void endJob() override
  {
    std::cout << "NumuChainCheck: " << fTracks << " tracks, " << fCosRej << " cosmic-rejection records (" << fScored
              << " scored), " << fEnergy << " energy records\n";
    if (fTracks == 0 || fCosRej == 0 || fEnergy == 0) throw cet::exception("NumuChainCheck") << "nothing was checked\n";
    if (fFar && fScored == 0) throw cet::exception("NumuChainCheck") << "no far-detector classifier scores\n";
  }

private:
  void Require(bool ok, const char* what)
  {
    if (!ok) throw cet::exception("NumuChainCheck") << what << "\n";
  }
  bool fFar;
  std::string fTrackLabel;
  std::size_t fTracks = 0, fCosRej = 0, fScored = 0, fEnergy = 0;
};

}  // namespace numutest

DEFINE_ART_MODULE(numutest::NumuChainCheck)
