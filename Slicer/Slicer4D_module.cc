// slicer::Slicer4D: groups the calibrated hits of an event into slices by density clustering in
// space and time (the neighbour score of PointManager), with settings chosen per detector at
// every start of run. Puts one std::vector<rb::Cluster>: the noise slice first, then one slice
// per cluster that holds enough hits in both views.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Slicer/PointManager.h"
#include "Slicer/func/SpaceTimeClustering.h"

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class Slicer4D : public art::EDProducer {
public:
  explicit Slicer4D(const fhicl::ParameterSet& pset);

  void produce(art::Event& evt) override;
  void endJob() override;
  void beginRun(art::Run& run) override;

  /// Expands the cluster ClID from the hit `point`; false when the point is not a core hit.
  bool GenerateCluster(unsigned int point, int ClID);

private:
  std::string fCellHitInput;
  bool fDoNotSliceAnything;
  double fEpsilon = 0;           ///< neighbour threshold on the score
  unsigned int fMinPts = 0;      ///< neighbour-list size (itself included) of a core hit
  bool fUseLowPEPen = false;
  double fPEPen = 0;
  double fDistPen = 0;           ///< cm
  double fOpVPlPen = 0;          ///< planes
  unsigned int fMinHitsPerView = 0;
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
  PointManager fPtMan;
};

Slicer4D::Slicer4D(const fhicl::ParameterSet& pset)
  : fCellHitInput(pset.get<std::string>("CellHitInput")),
    fDoNotSliceAnything(pset.get<bool>("DoNotSliceAnything")),
    fPSetROZI(pset.get<fhicl::ParameterSet>("rozi")),
    fPSetND(pset.get<fhicl::ParameterSet>("nd")),
    fPSetFD(pset.get<fhicl::ParameterSet>("fd"))
{
  produces<std::vector<rb::Cluster>>();
}

void Slicer4D::beginRun(art::Run&)
{
  art::ServiceHandle<geo::Geometry> geom;
  fhicl::ParameterSet pset;
  switch (geom->DetId()) {
  case onyxdaq::cnv::kFARDET: pset = fPSetFD; break;
  case onyxdaq::cnv::kROZI: pset = fPSetROZI; break;
  case onyxdaq::cnv::kNEARDET: pset = fPSetND; break;
  default: throw cet::exception("Slicer4D") << "Unknown detector " << static_cast<int>(geom->DetId()) << "\n";
  }
  fEpsilon = pset.get<double>("Epsilon");
  fMinPts = pset.get<unsigned int>("MinPts");
  fUseLowPEPen = pset.get<bool>("UseLowPEPen");
  fPEPen = pset.get<double>("PEPen");
  fDistPen = pset.get<double>("DistPen");
  fOpVPlPen = pset.get<double>("OppViewPlanePen");
  fMinHitsPerView = pset.get<unsigned int>("MinHitsPerView");
}

bool Slicer4D::GenerateCluster(unsigned int point, int ClID)
{
  return slicer::GenerateCluster(fPtMan, point, ClID, fMinPts);
}

void Slicer4D::produce(art::Event& evt)
{
  art::ServiceHandle<calib::Calibrator> calibrator;
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitInput);
  HitList hits;
  hits.reserve(hitHandle->size());
  for (size_t i = 0; i < hitHandle->size(); ++i) hits.emplace_back(hitHandle, i);
  rb::SortByTime(hits);

  auto out = std::make_unique<std::vector<rb::Cluster>>();
  if (fDoNotSliceAnything) {
    rb::Cluster all;
    for (const auto& h : hits) all.Add(h, 1.0);
    out->push_back(std::move(all));
    evt.put(std::move(out));
    return;
  }

  const unsigned int n = hits.size();
  fPtMan.Initalize(fEpsilon, fPEPen, fDistPen, fOpVPlPen, fUseLowPEPen);
  fPtMan.Reset(n, true);
  for (const auto& h : hits) fPtMan.AddHit(h->TNS(), calibrator->GetTimeRes(*h), h->Plane(), h->Cell(), h->PE(), h->View());
  fPtMan.FindNeighbors();

  int currentClusterID = 1;
  for (unsigned int i = 0; i < n; ++i)
    if (fPtMan.fClustIDs[i] == -1 && GenerateCluster(i, currentClusterID)) ++currentClusterID;

  *out = AssembleSlices(hits, fPtMan.fClustIDs, currentClusterID, fMinHitsPerView);
  evt.put(std::move(out));
}

void Slicer4D::endJob()
{
  std::cout << "\n\n========== End Job ==========\n"
            << "End Job: (eps, minpts, PEPen, DistPen, OpVPlPen, MinHitsPerView) " << fEpsilon << " " << fMinPts << " "
            << fPEPen << " " << fDistPen << " " << fOpVPlPen << " " << fMinHitsPerView << "\n";
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::Slicer4D)
