// slicer::S4DParamCalc: the distributions from which the space-time slicer's settings are
// chosen: pair separations in time, space and plane over all hits, each slice hit's closest
// neighbours inside its slice, pulse heights and time resolutions inside and outside the noise
// slice, and, on request, the k-distance plots (k = 2 ... 5) of the neighbour score, one set per
// event stored as successive cycles of the same four names. No truth is used.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Slicer/PointManager.h"

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace slicer {

namespace {
constexpr double kMissing = 1000000;  // marks a neighbour list entry without a neighbour
constexpr int kNClose = 5;
using CloseList = std::array<double, kNClose>;

/// Keeps the five smallest values, ascending.
void Insert(CloseList& list, double v)
{
  if (!(v < list.back())) return;
  auto pos = std::upper_bound(list.begin(), list.end(), v);
  std::move_backward(pos, list.end() - 1, list.end());
  *pos = v;
}

/// Mean of the entries that hold a neighbour; -1 when none does.
double MeanOfFound(const CloseList& list)
{
  double sum = 0;
  int n = 0;
  for (double v : list)
    if (v < kMissing) sum += v, ++n;
  return n ? sum / n : -1;
}

/// Where a hit is: its cell centre and its plane's view, looked up once per hit.
struct Place {
  double x, y, z;
  geo::View_t planeView;
};
}  // namespace

class S4DParamCalc : public art::EDAnalyzer {
public:
  explicit S4DParamCalc(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  std::string fCellHitLabel;
  std::string fSlicerLabel;
  bool fMakeKDistPlots = false;
  double fEpsilon = 0;
  unsigned int fMinPts = 0;
  bool fUseLowPEPen = false;
  double fPEPen = 0;
  double fDistPen = 0;   ///< cm
  double fOpVPlPen = 0;  ///< planes
  PointManager fPtMan;

  TH1F *fPEnoise = nullptr, *fPEphys = nullptr;
  TH1F *fDeltaT0 = nullptr, *fDeltaT1 = nullptr, *fDeltaX0 = nullptr, *fDeltaX1 = nullptr, *fDeltaY0 = nullptr,
       *fDeltaY1 = nullptr, *fDeltaZ0 = nullptr, *fDeltaZ1 = nullptr, *fDeltaP0 = nullptr, *fDeltaP1 = nullptr;
  TH1F *fAveTClose = nullptr, *fAveDClose = nullptr, *fAvePClose = nullptr;
  std::array<TH1F*, 3> fTClose{}, fDClose{}, fPClose{};  // entries 3, 4, 5
  TH1F *fTres = nullptr, *fTresNoise = nullptr;
};

S4DParamCalc::S4DParamCalc(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  fPtMan.Initalize(fEpsilon, fPEPen, fDistPen, fOpVPlPen, fUseLowPEPen);
}

void S4DParamCalc::reconfigure(const fhicl::ParameterSet& pset)
{
  fCellHitLabel = pset.get<std::string>("CellHitLabel");
  fSlicerLabel = pset.get<std::string>("SlicerLabel");
  fMakeKDistPlots = pset.get<bool>("MakeKDistPlots");
  fEpsilon = pset.get<double>("Epsilon");
  fMinPts = pset.get<unsigned int>("MinPts");
  fUseLowPEPen = pset.get<bool>("UseLowPEPen");
  fPEPen = pset.get<double>("PEPen");
  fDistPen = pset.get<double>("DistPen");
  fOpVPlPen = pset.get<double>("OppViewPlanePen");
}

void S4DParamCalc::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fPEnoise = tfs->make<TH1F>("fPEnoise", "PE for hits in the noise cluster", 200, 0, 2000);
  fPEphys = tfs->make<TH1F>("fPEphys", "PE for all hits in the non-noise clusters", 200, 0, 2000);
  fDeltaT0 = tfs->make<TH1F>("fDeltaT0", "Delta T for all hits;delta T [ns];count", 1100000, -550000, 550000);
  fDeltaT1 = tfs->make<TH1F>("fDeltaT1", "Delta T for all hits within 10 planes;delta T [ns];count", 1100000, -550000, 550000);
  fDeltaX0 = tfs->make<TH1F>("fDeltaX0", "Delta X for all hits in the X-view;delta X [cm];count", 400, -1600, 1600);
  fDeltaX1 = tfs->make<TH1F>("fDeltaX1", "Delta X for all hits in the X-view within 1 usec;delta X [cm];count", 400, -1600, 1600);
  fDeltaY0 = tfs->make<TH1F>("fDeltaY0", "Delta Y for all hits in the Y-view;delta Y [cm];count", 400, -1600, 1600);
  fDeltaY1 = tfs->make<TH1F>("fDeltaY1", "Delta Y for all hits in the Y-view within 1 usec;delta Y [cm];count", 400, -1600, 1600);
  fDeltaZ0 = tfs->make<TH1F>("fDeltaZ0", "Delta Z for all hits in the same view;delta Z [cm];count", 1000, -6000, 6000);
  fDeltaZ1 = tfs->make<TH1F>("fDeltaZ1", "Delta Z for all hits in the same view within 1 usec;delta Z [cm];count", 1000, -6000,
                             6000);
  fDeltaP0 = tfs->make<TH1F>("fDeltaP0", "Delta Plane for all hits in opposite views;delta Plane;count", 1000, -1000, 1000);
  fDeltaP1 = tfs->make<TH1F>("fDeltaP1", "Delta Plane for all hits in opposite views within 1 usec;delta Plane;count", 1000,
                             -1000, 1000);
  fAveTClose = tfs->make<TH1F>("fAveTClose", "Average delta-time for 4 closest neighbors in the slice;time [ns];count", 1000, 0,
                               1000);
  fAveDClose = tfs->make<TH1F>(
      "fAveDClose", "Average distance for 4 closest neighbors in the same view and in the same slice;dist [cm];count", 160, 0, 1600);
  fAvePClose = tfs->make<TH1F>(
      "fAvePClose", "Average delta plane for 4 closest neighbors in opposite views and in the same slice;# of planes;count", 100, 0,
      200);
  const char* nth[] = {"3rd", "4th", "5th"};
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 3);
    fTClose[k] = tfs->make<TH1F>(("fTClose" + n).c_str(),
                                 (std::string("Delta-time for ") + nth[k] + " closest neighbor in the slice;time [ns];count").c_str(),
                                 1000, 0, 1000);
    fDClose[k] = tfs->make<TH1F>(
        ("fDClose" + n).c_str(),
        (std::string("Distance to ") + nth[k] + " closest neighbor in the same view and in the same slice;dist [cm];count").c_str(),
        160, 0, 1600);
    fPClose[k] = tfs->make<TH1F>(
        ("fPClose" + n).c_str(),
        (std::string("Delta plane for ") + nth[k] + " closest neighbor in opposite view and in the same slice;# of planes;count")
            .c_str(),
        100, 0, 200);
  }
  fTres = tfs->make<TH1F>("fTres", "Computed timing resolution for hits in non-noise slices;time [ns];count", 500, 0, 500);
  fTresNoise = tfs->make<TH1F>("fTresNoise", "Computed timing resolution for hits in the noise slice;time [ns];count", 500, 0,
                               500);
}

void S4DParamCalc::analyze(const art::Event& evt)
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<calib::Calibrator> calibrator;
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
  const std::vector<rb::CellHit>& hits = *hitHandle;
  const std::vector<rb::Cluster>& slices = *evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);

  auto placeOf = [&](const rb::CellHit& h) {
    const geo::PlaneGeo* plane = geom->Plane(h.Plane());
    const geo::CellGeo* cell = plane->Cell(h.Cell());
    if (!cell)
      throw cet::exception("S4DParamCalc") << "hit of plane " << h.Plane() << " names cell " << h.Cell()
                                           << ", which the geometry does not have\n";
    double xyz[3];
    cell->GetCenter(xyz);
    return Place{xyz[0], xyz[1], xyz[2], plane->View()};
  };

  // The neighbour table holds the slice hits; it is sized by what the slices hold, which for
  // the slicers of this package is every hit of the collection exactly once.
  unsigned int nSliceHits = 0;
  for (const auto& s : slices) nSliceHits += s.NCell();
  if (nSliceHits != hits.size())
    mf::LogWarning("S4DParamCalc") << "the slices of \"" << fSlicerLabel << "\" hold " << nSliceHits << " hits, the collection \""
                                   << fCellHitLabel << "\" " << hits.size() << "; the k-distances use the slice hits";
  fPtMan.Reset(nSliceHits, false);

  for (const auto& slice : slices) {
    const bool noise = slice.IsNoise();
    for (unsigned int i = 0; i < slice.NCell(); ++i) {
      const rb::CellHit& h = *slice.Cell(i);
      const double tres = calibrator->GetTimeRes(h);
      fPtMan.AddHit(h.TNS(), tres, h.Plane(), h.Cell(), h.PE(), h.View());
      (noise ? fPEnoise : fPEphys)->Fill(h.PE());
      (noise ? fTresNoise : fTres)->Fill(tres);
    }
  }

  for (const auto& slice : slices) {
    if (slice.IsNoise()) continue;
    const unsigned int n = slice.NCell();
    std::vector<const rb::CellHit*> sh(n);
    std::vector<Place> place(n);
    for (unsigned int i = 0; i < n; ++i) {
      sh[i] = slice.Cell(i).get();
      place[i] = placeOf(*sh[i]);
    }
    for (unsigned int i = 0; i < n; ++i) {
      CloseList tList, dList, pList;
      tList.fill(kMissing);
      dList.fill(kMissing);
      pList.fill(kMissing);
      for (unsigned int j = 0; j < n; ++j) {
        if (j == i) continue;
        Insert(tList, std::fabs(sh[i]->TNS() - sh[j]->TNS()));
        if (sh[i]->View() == sh[j]->View()) {
          auto v = [](const Place& p) { return p.planeView == geo::kX ? p.x : p.planeView == geo::kY ? p.y : 0.0; };
          const double dz = place[i].z - place[j].z, dv = v(place[i]) - v(place[j]);
          Insert(dList, std::sqrt(dz * dz + dv * dv));
        }
        else {
          Insert(pList, std::abs(static_cast<int>(sh[i]->Plane()) - static_cast<int>(sh[j]->Plane())));
        }
      }
      fAveTClose->Fill(MeanOfFound(tList));
      fAveDClose->Fill(MeanOfFound(dList));
      fAvePClose->Fill(MeanOfFound(pList));
      for (int k = 0; k < 3; ++k) {
        fTClose[k]->Fill(tList[k + 2]);
        fDClose[k]->Fill(dList[k + 2]);
        fPClose[k]->Fill(pList[k + 2]);
      }
    }
  }

  // Every pair of the collection.
  std::vector<Place> place(hits.size());
  for (size_t i = 0; i < hits.size(); ++i) place[i] = placeOf(hits[i]);
  for (size_t i = 0; i < hits.size(); ++i) {
    for (size_t j = i + 1; j < hits.size(); ++j) {
      const float dt = hits[i].TNS() - hits[j].TNS();
      const int dp = static_cast<int>(hits[i].Plane()) - static_cast<int>(hits[j].Plane());
      fDeltaT0->Fill(dt);
      if (dp >= -10 && dp <= 10) fDeltaT1->Fill(dt);
      const bool close = std::fabs(dt) <= 1000;
      const Place &a = place[i], &b = place[j];
      if (a.planeView == geo::kX && b.planeView == geo::kX) {
        fDeltaX0->Fill(a.x - b.x);
        fDeltaZ0->Fill(a.z - b.z);
        if (close) fDeltaX1->Fill(a.x - b.x), fDeltaZ1->Fill(a.z - b.z);
      }
      else if (a.planeView == geo::kY && b.planeView == geo::kY) {
        fDeltaY0->Fill(a.y - b.y);
        fDeltaZ0->Fill(a.z - b.z);
        if (close) fDeltaY1->Fill(a.y - b.y), fDeltaZ1->Fill(a.z - b.z);
      }
      else if (a.planeView != b.planeView) {
        fDeltaP0->Fill(dp);
        if (close) fDeltaP1->Fill(dp);
      }
    }
  }

  if (!fMakeKDistPlots) return;
  art::ServiceHandle<art::TFileService> tfs;
  fPtMan.PreparekDistInfo(10);
  std::vector<double> kd(nSliceHits);
  for (unsigned int k = 2; k <= 5; ++k) {
    const std::string name = "f" + std::to_string(k) + "dist";
    const std::string title = std::to_string(k) + "-dist for all hits";
    auto plot = std::make_unique<TH1F>(name.c_str(), title.c_str(), 20001, -0.5, 20000.5);
    plot->SetDirectory(nullptr);
    for (unsigned int i = 0; i < nSliceHits; ++i) kd[i] = fPtMan.kDist(k, i);
    std::sort(kd.begin(), kd.end(), std::greater<double>());
    for (unsigned int r = 0; r < nSliceHits; ++r) plot->Fill(r, kd[r]);
    // The copy goes into this module's directory; same names are kept as successive cycles.
    tfs->make<TH1F>(*plot);
  }
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::S4DParamCalc)
