// The energy producer: for every non-noise slice with tracks, the energy estimator's record
// (kept when it carries an energy) associated with the slice, and one range energy per track
// associated with the track. Cosmic-rejection records are read under the fixed label "cosrej".
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CosRej/CosRejObj.h"
#include "Geometry/Geometry.h"
#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "NumuEnergy/NumuE.h"
#include "NumuEnergy/NumuEAlg.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace numue {

// Owns two algorithm objects that live for one run: beginRun replaces them, produce uses them for
// each event, and the destructor frees the last pair.
class NumuEnergy : public art::EDProducer {
public:
  explicit NumuEnergy(const fhicl::ParameterSet& pset)
    : fNumuEAlgPSet(pset.get<fhicl::ParameterSet>("NumuEAlgPSet")),
      fTrackCleanUpAlgPSet(pset.get<fhicl::ParameterSet>("TrackCleanUpAlgPSet")),
      fSlicerModuleLabel(pset.get<std::string>("SlicerModuleLabel")),
      fTrackModuleLabel(pset.get<std::string>("TrackModuleLabel"))
  {
    // These four declarations must match the four put calls at the end of produce; the framework
    // refuses a product that was not declared.
    produces<std::vector<numue::NumuE>>();
    produces<art::Assns<numue::NumuE, rb::Cluster>>();
    produces<std::vector<rb::Energy>>();
    produces<art::Assns<rb::Energy, rb::Track>>();
  }
  ~NumuEnergy() override
  {
    delete fNumuEAlg;
    delete fTrackCleanUpAlg;
  }

  void beginRun(art::Run&) override
  {
    // Each pointer is cleared between delete and new because the constructors may throw, for
    // instance on a weight file that cannot be booked. Without that, the destructor would delete
    // the old object a second time.
    delete fNumuEAlg;
    fNumuEAlg = nullptr;
    fNumuEAlg = new NumuEAlg(fNumuEAlgPSet);
    delete fTrackCleanUpAlg;
    fTrackCleanUpAlg = nullptr;
    fTrackCleanUpAlg = new murem::TrackCleanUpAlg(fTrackCleanUpAlgPSet);
    art::ServiceHandle<geo::Geometry> geom;
    fND = geom->DetId() == onyxdaq::cnv::kNEARDET;
    fFD = geom->DetId() == onyxdaq::cnv::kFARDET;
  }

  void produce(art::Event& evt) override
  {
    // Both early exits come before the output collections are made, so such an event gets none of
    // the four products.
    if (!fND && !fFD) {
      std::cerr << "Nope - this file isn't near or far detector, algorithm doesn't work on any other" << std::endl;
      return;
    }
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerModuleLabel);
    if (slices->empty()) {
      mf::LogWarning("No Slices") << "No Slices in the input file";
      return;
    }
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
    const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackModuleLabel);
    const art::FindManyP<cosrej::CosRejObj> fmCosRej(slicePtrs, evt, "cosrej");

    auto records = std::make_unique<std::vector<numue::NumuE>>();
    auto recordAssns = std::make_unique<art::Assns<numue::NumuE, rb::Cluster>>();
    auto energies = std::make_unique<std::vector<rb::Energy>>();
    auto energyAssns = std::make_unique<art::Assns<rb::Energy, rb::Track>>();

    for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
      const rb::Cluster& slice = *slicePtrs[s];
      if (slice.IsNoise()) continue;
      const art::PtrVector<rb::CellHit> hits = slice.AllCells();
      const std::vector<art::Ptr<rb::Track>>& tracks = fmTracks.at(s);
      if (tracks.empty()) continue;

      NumuE rec;
      // This value survives when no track is chosen, because QEFormulaEnergy then leaves the error
      // untouched.
      double error = -1;
      // Holds one entry per track in the order of tracks, which the loop below relies on when it
      // pairs the two by index.
      const std::vector<rb::Energy> trackE = fNumuEAlg->MuonEnergies(tracks);
      // The else branch means the near detector, since any other detector has already left above.
      if (fFD) rec = fNumuEAlg->FDEnergy(tracks, hits, slicePtrs[s], evt, fTrackCleanUpAlg);
      else rec = fNumuEAlg->NDEnergy(tracks, hits, slicePtrs[s], evt, fTrackCleanUpAlg);
      const rb::Energy qe = fNumuEAlg->QEFormulaEnergy(tracks, hits, error, evt);
      // The angle energy, its error and the uncontained energy must be set after the estimator
      // call, which assigns the whole record and would wipe out earlier values.
      rec.SetAngleQEE(qe.E());
      rec.SetAngleQEError(static_cast<float>(error));
      // The size test has to come first, as GetUCE requires a cosmic-rejection record for the
      // slice. Near-detector records never get this energy.
      if (fFD && fmCosRej.at(s).size() > 0)
        rec.SetUCCCE(static_cast<float>(
          fNumuEAlg->GetUCE(fmCosRej, s, static_cast<float>(slice.TotalGeV()), static_cast<int>(slice.NCell()))));

      // Either energy is enough: E = 0 with CalCCE = 1.4 is kept. A positive angle or uncontained
      // energy alone does not save the record.
      if (rec.E() > 0 || rec.CalCCE() > 0) {
        records->push_back(rec);
        // No index is passed, so the call has to follow its push_back directly for the association
        // to mean the record just added.
        util::CreateAssn(*this, evt, *records, slicePtrs[s], *recordAssns);
      }
      // Runs even when the slice's record was dropped. Tracks that are not three-dimensional also
      // get an entry, with energy -1.
      for (std::size_t t = 0; t < trackE.size(); ++t) {
        energies->push_back(trackE[t]);
        util::CreateAssn(*this, evt, *energies, tracks[t], *energyAssns);
      }
    }
    // Reached with empty collections too, so an event whose slices were all skipped still gets all
    // four products.
    evt.put(std::move(records));
    evt.put(std::move(recordAssns));
    evt.put(std::move(energies));
    evt.put(std::move(energyAssns));
  }

private:
  // The parameter sets are kept because the algorithms are rebuilt from them at each run.
  fhicl::ParameterSet fNumuEAlgPSet;
  fhicl::ParameterSet fTrackCleanUpAlgPSet;
  std::string fSlicerModuleLabel;
  std::string fTrackModuleLabel;
  NumuEAlg* fNumuEAlg = nullptr;
  murem::TrackCleanUpAlg* fTrackCleanUpAlg = nullptr;
  bool fND = false;
  bool fFD = false;
};

}  // namespace numue

DEFINE_ART_MODULE(numue::NumuEnergy)
