// A planting producer for the selection modules' one-event jobs: slices, tracks (each with its
// slice), muon-identification records per track (none where absent) and energy records per
// slice, from a scenario that the slice planter builds inside the job (hits need the geometry).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NumuEnergy/NumuE.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace seltest {

// Tracks, `pid` and `avgDedx` run in parallel by track index, while the integers paired with
// tracks and energy records index `slices`. `pid` needs an entry for each track, empty or not;
// `avgDedx` may be shorter.
struct Scenario {
  std::vector<rb::Cluster> slices;
  std::vector<std::pair<rb::Track, int>> tracks;   ///< track, slice index
  std::vector<std::optional<double>> pid;          ///< per track; none: no record
  std::vector<double> avgDedx;                     ///< per track (optional): one used sample
  std::vector<std::pair<numue::NumuE, int>> energy;  ///< record, slice index
};
// Shared by the planter instances of a job: the "slices" instance has `gBuild` fill the scenario,
// and the others read it afterwards, so that instance must run first.
inline Scenario gScenario;
inline std::function<void()> gBuild;

class PlantSelection : public art::EDProducer {
public:
  explicit PlantSelection(const fhicl::ParameterSet& p) : fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else if (fWhat == "pid") {
      produces<std::vector<remid::ReMId>>();
      produces<art::Assns<remid::ReMId, rb::Track>>();
    }
    else if (fWhat == "energy") {
      produces<std::vector<numue::NumuE>>();
      produces<art::Assns<numue::NumuE, rb::Cluster>>();
    }
    else {
      // Any other value of `What`, not just "tracks", selects the track planter; `produce` falls
      // through its tests in the same way.
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
  }

  void produce(art::Event& evt) override
  {
    if (fWhat == "slices") {
      // Runs at each event, so a builder that appends must first reset the scenario. With no
      // builder set, the scenario is planted as it stands.
      if (gBuild) gBuild();
      evt.put(std::make_unique<std::vector<rb::Cluster>>(gScenario.slices));
      return;
    }
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    if (fWhat == "pid") {
      auto tracks = evt.getValidHandle<std::vector<rb::Track>>("viewmerger");
      auto recs = std::make_unique<std::vector<remid::ReMId>>();
      auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
      for (std::size_t i = 0; i < tracks->size(); ++i) {
        // A skipped track leaves no gap in `recs`: with values 0.9, none, 0.5 the third track gets
        // the second record. Only the association tells which track a record belongs to. A `pid`
        // list shorter than the tracks makes `at` throw.
        if (!gScenario.pid.at(i)) continue;
        recs->emplace_back();
        recs->back().SetVal(*gScenario.pid[i]);
        if (i < gScenario.avgDedx.size()) recs->back().AddDedx(gScenario.avgDedx[i], 0.5);
        // No record index is passed, so the association has to be made straight after its record
        // is appended, before the next one.
        util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Track>(tracks, i), *assns);
      }
      evt.put(std::move(recs));
      evt.put(std::move(assns));
      return;
    }
    if (fWhat == "energy") {
      auto recs = std::make_unique<std::vector<numue::NumuE>>();
      auto assns = std::make_unique<art::Assns<numue::NumuE, rb::Cluster>>();
      // Several records may name one slice; they are planted in scenario order, which lets a test
      // check which one a reader picks. The index must be that of an existing slice.
      for (const auto& [rec, s] : gScenario.energy) {
        recs->push_back(rec);
        util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
      }
      evt.put(std::move(recs));
      evt.put(std::move(assns));
      return;
    }
    auto out = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    for (const auto& [t, s] : gScenario.tracks) {
      out->push_back(t);
      util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

private:
  std::string fWhat;
};

/// The physics block: planters under "slicer", "viewmerger", "remid", "numue" (as `path`
/// names them) and the producers given.
inline std::string Physics(const std::string& producers, const std::string& path)
{
  // All four planters are configured in any case, but only those named in `path` run. Leaving out
  // "remid", for example, gives an event without identification records. List "slicer" first and
  // "viewmerger" before "remid", since the later ones fetch those products by these fixed labels.
  return R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: {
    slicer: { module_type: PlantSelection What: "slices" }
    viewmerger: { module_type: PlantSelection What: "tracks" }
    remid: { module_type: PlantSelection What: "pid" }
    numue: { module_type: PlantSelection What: "energy" }
    )" + producers + R"(
  }
  p: [ )" + path + R"( ]
  trigger_paths: [p]
}
)";
}

}  // namespace seltest
