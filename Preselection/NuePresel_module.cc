// Electron-neutrino preselection: per slice that is neither noise nor already filtered, simple
// cuts (fiducial mean, cells, longest object, MIP fraction, plane extent, energy, consecutive
// planes). Each examined slice gets an rb::PID (code 12, value 1 pass / 0 fail) associated with
// it; failing slices go into this module's rb::FilterList.
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "Preselection/func/PreselCuts.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/PID.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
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
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace nue {

class NuePresel : public art::EDProducer {
public:
  explicit NuePresel(const fhicl::ParameterSet& p);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

private:
  template <class T>
  bool LongestOfKind(const art::Handle<std::vector<rb::Cluster>>& slices, art::Event& evt,
                     std::vector<double>& longest) const;

  std::string fSlicerLabel, fRecoType, fAssn3D, fAssn2D;
  bool fDoLengthCut = false, fDoEnergyCut = false, fDoPercMipCut = false, fDoNCellCut = false,
       fDoCPlanesCut = false, fDoPlanesCut = false;
  double fNCellLow = 0, fNCellHigh = 0, fLengthLow = 0, fLengthHigh = 0, fPercMipLow = 0, fPercMipHigh = 0,
         fPlanesMax = 0, fCPlanesLow = 0, fCPlanesHigh = 0, fRecoELow = 0, fRecoEHigh = 0;
  bool fInFidCut = false;
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
};

NuePresel::NuePresel(const fhicl::ParameterSet& p)
  : fSlicerLabel(p.get<std::string>("SlicerLabel")), fRecoType(p.get<std::string>("RecoType")),
    fAssn3D(p.get<std::string>("Assn3D")), fAssn2D(p.get<std::string>("Assn2D")),
    fPSetROZI(p.get<fhicl::ParameterSet>("rozi")), fPSetND(p.get<fhicl::ParameterSet>("nd")),
    fPSetFD(p.get<fhicl::ParameterSet>("fd"))
{
  produces<rb::FilterList<rb::Cluster>>();
  produces<std::vector<rb::PID>>();
  produces<art::Assns<rb::PID, rb::Cluster>>();
}

void NuePresel::beginRun(art::Run&)
{
  const int det = static_cast<int>(art::ServiceHandle<geo::Geometry>()->DetId());
  const fhicl::ParameterSet* t = nullptr;
  if (det == 1) t = &fPSetND;
  else if (det == 2) t = &fPSetFD;
  else if (det == 3) t = &fPSetROZI;
  else
    // An exception rather than an assertion, so the job ends cleanly and open files are completed.
    throw cet::exception("NuePresel") << "0 && \"Unknown detector\": detector id " << det << "\n";

  fDoLengthCut = t->get<bool>("DoLengthCut");
  fDoEnergyCut = t->get<bool>("DoEnergyCut");
  fDoPercMipCut = t->get<bool>("DoPercMipCut");
  fDoNCellCut = t->get<bool>("DoNCellCut");
  fDoCPlanesCut = t->get<bool>("DoCPlanesCut");
  fDoPlanesCut = t->get<bool>("DoPlanesCut");
  fNCellLow = t->get<int>("NCellLow");
  fNCellHigh = t->get<int>("NCellHigh");
  fLengthLow = t->get<int>("LengthLow");
  fLengthHigh = t->get<int>("LengthHigh");
  fPercMipLow = t->get<double>("PercMipLow");
  fPercMipHigh = t->get<double>("PercMipHigh");
  fPlanesMax = t->get<int>("PlanesMax");
  fCPlanesLow = t->get<int>("CPlanesLow");
  fCPlanesHigh = t->get<int>("CPlanesHigh");
  fRecoELow = t->get<int>("RecoELow");
  fRecoEHigh = t->get<int>("RecoEHigh");
  fInFidCut = t->get<bool>("InFidCut");
}

// Longest TotalLength among each slice's objects of kind T (3D, then 2D when asked for), the
// finders built once per event; false when the 3D finder of that kind is not valid, so the caller
// tries the next kind.
template <class T>
bool NuePresel::LongestOfKind(const art::Handle<std::vector<rb::Cluster>>& slices, art::Event& evt,
                              std::vector<double>& longest) const
{
  const art::FindManyP<T> f3(slices, evt, art::InputTag(fRecoType, fAssn3D));
  if (!f3.isValid()) return false;
  std::unique_ptr<art::FindManyP<T>> f2;
  if (!fAssn2D.empty()) {
    f2 = std::make_unique<art::FindManyP<T>>(slices, evt, art::InputTag(fRecoType, fAssn2D));
    if (!f2->isValid()) f2.reset();
  }
  for (std::size_t i = 0; i < slices->size(); ++i) {
    for (const art::Ptr<T>& o : f3.at(i))
      if (o->TotalLength() > longest[i]) longest[i] = o->TotalLength();
    if (f2)
      for (const art::Ptr<T>& o : f2->at(i))
        if (o->TotalLength() > longest[i]) longest[i] = o->TotalLength();
  }
  return true;
}

void NuePresel::produce(art::Event& evt)
{
  auto filter = std::make_unique<rb::FilterList<rb::Cluster>>();
  auto pids = std::make_unique<std::vector<rb::PID>>();
  auto assns = std::make_unique<art::Assns<rb::PID, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSlicerLabel, slices);
  const std::vector<rb::Cluster>& slcs = *slices;  // a missing slice collection ends the event here

  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<calib::Calibrator> cal;
  std::vector<unsigned char> planeSeen;  // plane-indexed flags instead of a searched list
  std::vector<double> longestOf(slcs.size(), 0);
  if (fDoLengthCut)
    if (!LongestOfKind<rb::Track>(slices, evt, longestOf))
      if (!LongestOfKind<rb::Prong>(slices, evt, longestOf)) LongestOfKind<rb::Shower>(slices, evt, longestOf);

  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    // A slice without hits has no mean position: skipped like the noise slice.
    if (slice.IsNoise() || slice.NCell() == 0 || rb::IsFiltered(evt, slices, static_cast<int>(i))) continue;

    const double longest = longestOf[i];

    const double ncell = slice.NCell();
    const double extent = slice.ExtentPlane(geo::kXorY);
    const TVector3 mean = slice.MeanXYZ(rb::kByEnergy);
    const bool inFid = geom->isInsideFiducialVolume(mean.X(), mean.Y(), mean.Z());
    const double wx = slice.NXCell() ? slice.W(slice.XCell(0).get()) : 0;
    const double wy = slice.NYCell() ? slice.W(slice.YCell(0).get()) : 0;

    planeSeen.assign(planeSeen.size(), 0);
    unsigned int nCal = 0, nMip = 0;
    // Only the MIP fraction and the plane run need the per-hit calibration.
    const unsigned int calibrate = fDoPercMipCut || fDoCPlanesCut ? slice.NCell() : 0;
    for (unsigned int h = 0; h < calibrate; ++h) {
      const art::Ptr<rb::CellHit> hit = slice.Cell(h);
      const rb::RecoHit rh = cal->MakeRecoHit(*hit, hit->View() == geo::kX ? wx : wy);
      if (!rh.IsCalibrated()) continue;
      if (fDoCPlanesCut) {
        if (hit->Plane() >= planeSeen.size()) planeSeen.resize(hit->Plane() + 1, 0);
        planeSeen[hit->Plane()] = 1;
      }
      ++nCal;
      if (rh.PECorr() > 100 && rh.PECorr() < 245) ++nMip;
    }
    const double mipFrac = nCal ? double(nMip) / double(nCal) : -1;

    bool selected = true;
    if (fInFidCut && !inFid) selected = false;
    if (fDoNCellCut && (ncell <= fNCellLow || ncell > fNCellHigh)) selected = false;
    if (fDoLengthCut && (longest <= fLengthLow || longest > fLengthHigh)) selected = false;
    if (fDoPercMipCut && (mipFrac <= fPercMipLow || mipFrac > fPercMipHigh)) selected = false;
    if (fDoPlanesCut && extent > fPlanesMax) selected = false;
    // The energy calibrates every hit again: only asked for while the slice still passes.
    if (fDoEnergyCut && selected) {
      const double e = slice.CalorimetricEnergy();
      if (e <= fRecoELow || e > fRecoEHigh) selected = false;
    }
    if (fDoCPlanesCut && selected) {
      std::vector<unsigned int> planes;
      for (unsigned int p = 0; p < planeSeen.size(); ++p)
        if (planeSeen[p]) planes.push_back(p);
      const double run = presel::LongestPlaneRun(planes);
      if (run <= fCPlanesLow || run > fCPlanesHigh) selected = false;
    }

    if (!selected) filter->Add(slices, static_cast<int>(i));
    pids->emplace_back(12, selected ? 1.0 : 0.0);
    util::CreateAssn(*this, evt, *pids, art::Ptr<rb::Cluster>(slices, i), *assns);
  }

  evt.put(std::move(pids));
  evt.put(std::move(assns));
  evt.put(std::move(filter));
}

}  // namespace nue

DEFINE_ART_MODULE(nue::NuePresel)
