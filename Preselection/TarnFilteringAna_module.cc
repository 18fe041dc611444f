// comi::TarnFilteringAna: histograms, for beam events, how far each slice that survives the
// preselection and the cosmic veto and its longest three-dimensional prong reach towards the
// detector's faces (extents in x, y, z and planes, hits beyond per-detector fiducial limits), and
// the job's cosmic live time. Puts nothing.
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "SummaryData/CosmicExposure.h"
#include "TH1D.h"
#include "TVector3.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

// Turns each accepted slice into one entry in every histogram except the live-time one, so their
// entry counts agree. beginJob books the histograms and beginRun loads the fiducial limits of the
// run's detector; analyze depends on both having run. analyze then picks the slice's longest 3D
// prong, applies the quality cuts, counts hits outside the limits and fills. Live time takes a
// separate path: beginSubRun adds to a running total that endJob writes out once.
class TarnFilteringAna : public art::EDAnalyzer {
 public:
  explicit TarnFilteringAna(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void beginRun(const art::Run& run) override;
  void beginSubRun(const art::SubRun& sr) override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

 private:
  /// Planes spanned by the hits of `view`: highest - lowest + 1, 0 for a view without hits.
  static double PlaneExtent(const rb::Cluster& c, geo::View_t view);

  std::string fSlicerLabel, fTrackType, fProngType;
  // One table of fiducial limits per detector. The constructor reads all three, so a configuration
  // must hold them all even if the job sees a single detector.
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
  // Limits in force for the current run, overwritten by each beginRun.
  float fMinXFid = 0, fMinYFid = 0, fMinZFid = 0, fMaxXFid = 0, fMaxYFid = 0, fMaxZFid = 0;
  int run = 0, subrun = 0, event = 0;
  double fTotalLivetime = 0;

  TH1D *fLivetime = nullptr, *fAnyUn = nullptr;
  // The six-element arrays here and in analyze share this index order, minima at 0 to 2 and maxima
  // at 3 to 5; changing it in one place would fill the wrong histograms.
  std::array<TH1D*, 6> fUn{};  // minx, miny, minz, maxx, maxy, maxz
  std::array<TH1D*, 6> fSlice{}, fProng{};
  TH1D *fSnx = nullptr, *fSny = nullptr, *fFnx = nullptr, *fFny = nullptr;
};

TarnFilteringAna::TarnFilteringAna(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fSlicerLabel(pset.get<std::string>("SlicerLabel")),
      fTrackType(pset.get<std::string>("TrackType")),
      fProngType(pset.get<std::string>("ProngType")),
      fPSetROZI(pset.get<fhicl::ParameterSet>("rozi")),
      fPSetND(pset.get<fhicl::ParameterSet>("nd")),
      fPSetFD(pset.get<fhicl::ParameterSet>("fd")) {}

void TarnFilteringAna::beginJob() {
  art::ServiceHandle<art::TFileService> tfs;
  fLivetime = tfs->make<TH1D>("livetime", "TotalLiveTime;;Seconds", 1, 0, 1);
  fAnyUn = tfs->make<TH1D>("smaxanyhitun", ";# Slicer Cluster Uncontained Hits Max; # of Slices", 100, 0, 100);
  const char* side[6] = {"minX", "minY", "minZ", "maxX", "maxY", "maxZ"};
  const char* unNames[6] = {"sminxhitun", "sminyhitun", "sminzhitun", "smaxxhitun", "smaxyhitun", "smaxzhitun"};
  for (int k = 0; k < 6; ++k)
    fUn[static_cast<std::size_t>(k)] = tfs->make<TH1D>(
        unNames[k], (std::string(";# Slicer Cluster Uncontained Hits ") + side[k] + "; # of Slices").c_str(), 100, 0, 100);
  const char* ext[6] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
  const char* title[6] = {"Min. X", "Min. Y", "Min. Z", "Max. X", "Max. Y", "Max. Z"};
  for (int k = 0; k < 6; ++k) {
    // Indices 2 and 5 are the z entries, which get a longer axis starting at 0. Bins are 5 wide
    // either way: 6500 / 1300 and 2400 / 480.
    const bool z = k == 2 || k == 5;
    const int bins = z ? 1300 : 480;
    const double lo = z ? 0 : -1200, hi = z ? 6500 : 1200;
    fSlice[static_cast<std::size_t>(k)] = tfs->make<TH1D>(
        (std::string("s") + ext[k]).c_str(), (std::string(";") + title[k] + " Slicer Cluster; # of Slices").c_str(), bins,
        lo, hi);
    fProng[static_cast<std::size_t>(k)] = tfs->make<TH1D>(
        (std::string("f") + ext[k]).c_str(), (std::string(";") + title[k] + " FuzzyK Cluster; # of Slices").c_str(), bins,
        lo, hi);
  }
  fSnx = tfs->make<TH1D>("snxplanes", ";# X Planes Slicer Cluster Extends; # of Slices", 500, 0, 500);
  fSny = tfs->make<TH1D>("snyplanes", ";# Y Planes Slicer Cluster Extends; # of Slices", 500, 0, 500);
  fFnx = tfs->make<TH1D>("fnxplanes", ";# X Planes FuzzyK Cluster Extends; # of Slices", 500, 0, 500);
  fFny = tfs->make<TH1D>("fnyplanes", ";# Y Planes FuzzyK Cluster Extends; # of Slices", 500, 0, 500);
}

void TarnFilteringAna::beginRun(const art::Run&) {
  art::ServiceHandle<geo::Geometry> geom;
  const int det = static_cast<int>(geom->DetId());
  // Detector id 1 selects "nd", 2 "fd" and 3 "rozi"; another id leaves the pointer null and stops
  // the job below, before limits from a previous run could be applied to it.
  const fhicl::ParameterSet* table = det == 1 ? &fPSetND : det == 2 ? &fPSetFD : det == 3 ? &fPSetROZI : nullptr;
  if (table == nullptr)
    throw cet::exception("TarnFilteringAna") << "Unknown detector (id " << det << "): 0 && \"Unknown detector\"\n";
  fMinXFid = table->get<float>("MinXFid");
  fMaxXFid = table->get<float>("MaxXFid");
  fMinYFid = table->get<float>("MinYFid");
  fMaxYFid = table->get<float>("MaxYFid");
  fMinZFid = table->get<float>("MinZFid");
  fMaxZFid = table->get<float>("MaxZFid");
}

void TarnFilteringAna::beginSubRun(const art::SubRun& sr) {
  art::Handle<sumdata::CosmicExposure> exposure;
  // A subrun without an exposure record adds nothing to the total and is not reported.
  if (sr.getByLabel("exposure", "", exposure) && exposure.isValid()) {
    fTotalLivetime += exposure->totlivetime;
    mf::LogInfo("ZEVMaker") << "Exposure in subrun " << sr.subRun() << " = " << exposure->totlivetime;
  }
}

double TarnFilteringAna::PlaneExtent(const rb::Cluster& c, geo::View_t view) {
  const unsigned n = view == geo::kX ? c.NXCell() : c.NYCell();
  // An empty view has to leave here: with lo still at the unsigned maximum and hi at 0, the final
  // expression would wrap round to 2.
  if (n == 0) return 0;
  unsigned lo = std::numeric_limits<unsigned>::max(), hi = 0;
  for (unsigned k = 0; k < n; ++k) {
    const unsigned p = (view == geo::kX ? c.XCell(k) : c.YCell(k))->Plane();
    lo = std::min(lo, p), hi = std::max(hi, p);
  }
  // Planes without hits inside the span count too: hits on planes 10, 12 and 16 give 7.
  return hi - lo + 1;
}

void TarnFilteringAna::analyze(const art::Event& evt) {
  run = static_cast<int>(evt.run());
  subrun = static_cast<int>(evt.subRun());
  event = static_cast<int>(evt.event());
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  // Both associations are looked up once per event and share the slice collection's index, so
  // at(i) belongs to slice i.
  const art::FindManyP<rb::Prong> fmProng(slices, evt, art::InputTag(fProngType));
  const art::FindManyP<rb::Track> fmTrack(slices, evt, art::InputTag(fTrackType));
  art::ServiceHandle<geo::Geometry> geom;
  for (unsigned i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    if (slice.IsNoise() || rb::IsFiltered(evt, art::Ptr<rb::Cluster>(slices, i))) continue;
    const rb::Prong* longest = nullptr;
    double longestLen = 0;
    bool any3D = false;
    if (fmProng.isValid())
      for (const auto& p : fmProng.at(i)) {
        if (!p->Is3D()) continue;
        // The first 3D prong is taken whatever its length, so longest is non-null whenever any3D
        // is true, even if every length is 0. On equal lengths the earlier prong stays.
        if (!any3D) longest = p.get();
        any3D = true;
        if (p->TotalLength() > longestLen) longestLen = p->TotalLength(), longest = p.get();
      }
    // Missing tracks skip the slice with a warning, while missing prongs leave any3D false and the
    // slice is dropped silently by the cut below.
    if (!fmTrack.isValid()) {
      mf::LogWarning("TarnFilteringAna") << "No Tracks. Skip this slice!";
      continue;
    }
    // Only the first associated track decides; the empty test must come first to guard the [0].
    const bool slice3D = !fmTrack.at(i).empty() && fmTrack.at(i)[0]->Is3D();
    // At least 21 cells are needed. This cut also protects the dereferences of longest further
    // down.
    if (slice.NCell() <= 20 || !slice3D || !any3D) continue;
    const TVector3 smin = slice.MinXYZ(), smax = slice.MaxXYZ();
    // A slice reaching beyond z = 1702 is dropped whole, before its hits are counted; one ending
    // exactly there stays.
    if (smin.Z() > 1702 || smax.Z() > 1702) continue;
    const TVector3 fmin = longest->MinXYZ(), fmax = longest->MaxXYZ();
    std::array<int, 6> un{};  // minx, miny, minz, maxx, maxy, maxz
    for (unsigned k = 0; k < slice.NCell(); ++k) {
      // One index runs over the X cells and then the Y cells: with 30 X cells, k = 30 is YCell(0).
      const art::Ptr<rb::CellHit> h = k < slice.NXCell() ? slice.XCell(k) : slice.YCell(k - slice.NXCell());
      TVector3 c;
      geom->Plane(h->Plane())->Cell(h->Cell())->GetCenter(c);
      // The chain counts a hit for one side at most, testing y before x before z. A hit both above
      // MaxYFid and below MinZFid adds to un[4] alone. A hit exactly on a limit is not counted.
      if (c.Y() > fMaxYFid) ++un[4];
      else if (c.Y() < fMinYFid) ++un[1];
      else if (c.X() > fMaxXFid) ++un[3];
      else if (c.X() < fMinXFid) ++un[0];
      else if (c.Z() < fMinZFid) ++un[2];
      else if (c.Z() > fMaxZFid) ++un[5];
    }
    fSnx->Fill(PlaneExtent(slice, geo::kX));
    fSny->Fill(PlaneExtent(slice, geo::kY));
    fFnx->Fill(PlaneExtent(*longest, geo::kX));
    fFny->Fill(PlaneExtent(*longest, geo::kY));
    // Same order as un and the histogram arrays, so one index k serves all three fills.
    const double sv[6] = {smin.X(), smin.Y(), smin.Z(), smax.X(), smax.Y(), smax.Z()};
    const double fv[6] = {fmin.X(), fmin.Y(), fmin.Z(), fmax.X(), fmax.Y(), fmax.Z()};
    for (std::size_t k = 0; k < 6; ++k) {
      fSlice[k]->Fill(sv[k]);
      fProng[k]->Fill(fv[k]);
      fUn[k]->Fill(un[k]);
    }
    // Takes the worst single side, not the sum: counts {0, 3, 0, 0, 7, 0} fill 7.
    fAnyUn->Fill(*std::max_element(un.begin(), un.end()));
  }
}

// The value 0.5 lands in the histogram's single bin from 0 to 1, and the weight makes that bin's
// content the summed seconds.
void TarnFilteringAna::endJob() { fLivetime->Fill(0.5, fTotalLivetime); }

}  // namespace comi

DEFINE_ART_MODULE(comi::TarnFilteringAna)
