// The discrete tracker's module side: configuration, the debug file, the slice loop and the
// high-activity test.
#include "DiscreteTracker/DiscreteTracker.h"

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "RecoBase/FilterList.h"
#include "TH1F.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cerrno>
#include <cstring>

namespace dt {

DiscreteTracker::DiscreteTracker(const fhicl::ParameterSet& pset)
{
  produces<std::vector<rb::Track>>();
  produces<std::vector<rb::Track>>("seeds");
  produces<std::vector<rb::Track>>("unspliced");
  produces<std::vector<rb::Track>>("chains");
  produces<std::vector<rb::Vertex>>();
  produces<art::Assns<rb::Track, rb::Cluster>>();
  reconfigure(pset);
}

DiscreteTracker::~DiscreteTracker() { closeDebugFile(); }

void DiscreteTracker::closeDebugFile()
{
  if (fDebugFile) std::fclose(fDebugFile);
  fDebugFile = nullptr;
}

void DiscreteTracker::reconfigure(const fhicl::ParameterSet& pset)
{
  fClusterInput = pset.get<std::string>("ClusterInput");
  fConsiderBadChans = pset.get<bool>("ConsiderBadChans");
  fMinDotProduct = pset.get<double>("MinDotProduct");
  fVerticalTrackMinCells = pset.get<int>("VerticalTrackMinCells");
  fOnlyOneTrack = pset.get<bool>("OnlyOneTrack");
  fObeyPreselection = pset.get<bool>("ObeyPreselection");
  closeDebugFile();
  const std::string path = pset.get<std::string>("DebugFile");
  fDebugFile = std::fopen(path.c_str(), "w");
  if (!fDebugFile)
    throw cet::exception("FileNotOpen") << "DiscreteTracker: cannot open the debug file \"" << path
                                        << "\" (\"DebugFile\") for writing: " << std::strerror(errno) << "\n";
}

void DiscreteTracker::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fAngle = tfs->make<TH1F>("angle", ";#Delta#theta", 100, 0, 1);
  fSinglesAngle = tfs->make<TH1F>("singles_angle", ";#Delta#theta", 100, 0, 1);
}

void DiscreteTracker::endJob() { closeDebugFile(); }

bool DiscreteTracker::HighActivity(const art::Ptr<rb::Cluster>& slice) const
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<chaninfo::BadChanList> bad;
  return dt::HighActivity(slice->NCell(), fGoodChannels.Get(*geom, *bad));
}

void DiscreteTracker::produce(art::Event& evt)
{
  auto tracks = std::make_unique<std::vector<rb::Track>>();
  auto seeds = std::make_unique<std::vector<rb::Track>>();
  auto unspliced = std::make_unique<std::vector<rb::Track>>();
  auto chains = std::make_unique<std::vector<rb::Track>>();
  auto vertices = std::make_unique<std::vector<rb::Vertex>>();
  auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fClusterInput);
  for (std::size_t i = 0; i < slices->size(); ++i) {
    const art::Ptr<rb::Cluster> slice(slices, i);
    if (fObeyPreselection && rb::IsFiltered(evt, slice)) continue;
    if (slice->IsNoise()) continue;
    if (HighActivity(slice)) {
      mf::LogWarning("DiscreteTracker") << "Skipping event due to very high activity";
      continue;
    }
    std::vector<rb::Track> viewTracks[2];
    for (const geo::View_t view : {geo::kX, geo::kY}) {
      art::PtrVector<rb::CellHit> hits;
      for (unsigned int h = 0; h < slice->NCell(view); ++h) hits.push_back(slice->Cell(view, h));
      if (fDebugFile) std::fprintf(fDebugFile, "%d: %c: ", static_cast<int>(evt.event()), view == geo::kX ? 'x' : 'y');
      std::vector<rb::Track>& found = viewTracks[view == geo::kX ? 0 : 1];
      found = RecoDiscrete(hits, seeds.get(), unspliced.get(), chains.get());
      for (const rb::Track& trk : found) {
        if (fDebugFile) std::fprintf(fDebugFile, "%u ", trk.NCell());
        tracks->push_back(trk);
        util::CreateAssn(*this, evt, *tracks, slice, *assns);
      }
      if (fDebugFile) std::fprintf(fDebugFile, "\n");
    }
    if (std::unique_ptr<rb::Vertex> vtx = FindVertex(viewTracks[0], viewTracks[1])) vertices->push_back(*vtx);
  }

  evt.put(std::move(seeds), "seeds");
  evt.put(std::move(unspliced), "unspliced");
  evt.put(std::move(chains), "chains");
  evt.put(std::move(tracks));
  evt.put(std::move(vertices));
  evt.put(std::move(assns));
}

}  // namespace dt
