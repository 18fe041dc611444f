// Cosmic veto: per slice that is neither noise nor already filtered, the first associated track's
// live distances to the detector edge, its share of the slice and its steepness decide the
// containment, angle, cell-count and minimum-z cuts. One presel::Veto per examined slice,
// associated with it; rejected slices go into this module's rb::FilterList.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CosRej/CosRejFxs.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "Preselection/Veto.h"
#include "Preselection/func/PreselCuts.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace presel {

class CosmicVeto : public art::EDProducer {
public:
  explicit CosmicVeto(const fhicl::ParameterSet& p);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

private:
  std::string fSlicerLabel, fTrackType;
  bool fDoTrackAngleCut = false, fDoNCellLowCut = false, fDoNCellHighCut = false, fDoContainment = false,
       fUseBetterCut = false, fDoMinPCut = false;
  uint32_t fNCellLow = 0, fNCellHigh = 0, fFwdCut = 0, fBakCut = 0, fMinPZ = 0;
  double fRatio = 0;
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
  cosrej::CosRejFxs fCosRej;  // one for the job
};

CosmicVeto::CosmicVeto(const fhicl::ParameterSet& p)
  : fSlicerLabel(p.get<std::string>("SlicerLabel")), fTrackType(p.get<std::string>("TrackType")),
    fPSetROZI(p.get<fhicl::ParameterSet>("rozi")), fPSetND(p.get<fhicl::ParameterSet>("nd")),
    fPSetFD(p.get<fhicl::ParameterSet>("fd"))
{
  produces<rb::FilterList<rb::Cluster>>();
  produces<std::vector<Veto>>();
  produces<art::Assns<Veto, rb::Cluster>>();
}

void CosmicVeto::beginRun(art::Run&)
{
  const int det = static_cast<int>(art::ServiceHandle<geo::Geometry>()->DetId());
  const fhicl::ParameterSet* t = nullptr;
  if (det == 1) t = &fPSetND;
  else if (det == 2) t = &fPSetFD;
  else if (det == 3) t = &fPSetROZI;
  else
    throw cet::exception("CosmicVeto") << "0 && \"Unknown detector\": detector id " << det << "\n";

  fDoTrackAngleCut = t->get<bool>("DoTrackAngleCut");
  fDoNCellLowCut = t->get<bool>("DoNCellLowCut");
  fDoNCellHighCut = t->get<bool>("DoNCellHighCut");
  fDoContainment = t->get<bool>("DoContainment");
  fUseBetterCut = t->get<bool>("UseBetterCut");
  fDoMinPCut = t->get<bool>("DoMinPCut");
  fNCellLow = t->get<unsigned int>("NCellLow");
  fNCellHigh = t->get<unsigned int>("NCellHigh");
  fFwdCut = t->get<unsigned int>("FwdCut");
  fBakCut = t->get<unsigned int>("BakCut");
  fMinPZ = t->get<unsigned int>("MinPZ");
  fRatio = t->get<double>("Ratio");
}

void CosmicVeto::produce(art::Event& evt)
{
  auto filter = std::make_unique<rb::FilterList<rb::Cluster>>();
  auto vetos = std::make_unique<std::vector<Veto>>();
  auto assns = std::make_unique<art::Assns<Veto, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSlicerLabel, slices);
  const std::vector<rb::Cluster>& slcs = *slices;
  const art::FindManyP<rb::Track> fmt(slices, evt, fTrackType);
  art::ServiceHandle<geo::LiveGeometry> live;

  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    // A slice without hits has no lowest point: skipped like the noise slice.
    if (slice.IsNoise() || slice.NCell() == 0 || rb::IsFiltered(evt, slices, static_cast<int>(i))) continue;

    Veto veto;
    const unsigned int n = slice.NCell();
    veto.SetNCell(n);
    double ratio = 1;
    bool selected = true, passThru = true, passOld = true, passNew = true;

    if (fmt.isValid() && !fmt.at(i).empty()) {
      const art::Ptr<rb::Track>& trk = fmt.at(i).front();
      const TVector3 start = trk->Start(), end = trk->Stop();
      const TVector3 fwd = trk->Dir().Unit();
      const TVector3 bak = -fwd;
      const float fwdDist = live->ProjectedLiveDistanceToEdge(end, fwd);
      const float bakDist = live->ProjectedLiveDistanceToEdge(start, bak);
      veto.SetFwdDist(fwdDist);
      veto.SetBakDist(bakDist);

      const double dirY = trk->Dir().Y();
      const double angle = fCosRej.getAngle(trk->Dir());
      ratio = double(trk->NCell()) / double(n);
      const double angleVarOld = angle * angle - dirY * dirY;
      const double angleVar = std::fabs(angle) * (1 + dirY);
      veto.SetDirY(dirY);
      veto.SetAngle(angle);
      veto.SetRatio(ratio);
      veto.SetAngleVarOld(angleVarOld);
      veto.SetAngleVar(angleVar);

      if (fwdDist < float(fFwdCut) && bakDist < float(fBakCut)) passThru = false;
      veto.SetPassThruOld(passThru);
      if (!passThru && ratio > 0.8) veto.SetPassThru(false);
      if (fDoContainment && !passThru && ratio > 0.8) selected = false;

      if (ratio > 0.88) passOld = PassOldAngleCut(n, angleVarOld);
      veto.SetPassAngleFirstAnal(passOld);

      if (ratio > 0.75 && slice.MaxY() > 400 && angleVar < 0.2) passNew = false;
      veto.SetPassAngle(passNew);

      if (fDoTrackAngleCut && !(fUseBetterCut ? passNew : passOld)) selected = false;
    }

    if (fDoNCellLowCut && n < fNCellLow) selected = false;
    if (fDoNCellHighCut && n > fNCellHigh) selected = false;
    if (fDoMinPCut && slice.MinXYZ().Z() < fMinPZ && ratio > fRatio) selected = false;

    if (!selected) filter->Add(slices, static_cast<int>(i));
    veto.SetKeep(selected);
    vetos->push_back(veto);
    util::CreateAssn(*this, evt, *vetos, art::Ptr<rb::Cluster>(slices, i), *assns);
  }

  evt.put(std::move(filter));
  evt.put(std::move(vetos));
  evt.put(std::move(assns));
}

}  // namespace presel

DEFINE_ART_MODULE(presel::CosmicVeto)
