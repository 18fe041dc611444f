// Hit efficiency along the cells: for through-going three-dimensional tracks that begin and end
// in the detector's edge region, every cell on the straight line from start to stop that is
// bracketed by hits of the track in its two neighbours fills a "cells" histogram, and a "hits"
// twin when it is hit itself; efficiency = hits / cells, formed after the job.
#include <iostream>
#include <string>
#include <vector>

#include "Calibration/func/EfficiencyCells.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "Geometry/LiveGeometry.h"
#include "RecoBase/Track.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class HitEfficiency : public art::EDAnalyzer {
public:
  explicit HitEfficiency(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void beginRun(const art::Run& run) override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  std::string fTrackLabel;
  double fNTrkHits;
  double fNPlanes;
  double fMaxPlane;
  double fDEdge;  ///< cm
  unsigned fplanemax = 896;
  double zmininstr = 0, zmaxinstr = 0;  ///< cm
  int fnevents = 0;
  double minpath = 6, maxpath = 7;  ///< cm
  long fDegenerate = 0;  ///< crossed cells skipped: W or path would divide by zero

  // [0] X view, [1] Y view.
  TH2F* fHitsVwVlen[2] = {};
  TH2F* fCellsVwVlen[2] = {};
  TH2F* fHitsVapdVlen[2] = {};
  TH2F* fCellsVapdVlen[2] = {};
  TH2F *fHitsVwcell = nullptr, *fCellsVwcell = nullptr, *fHitsVapddistcell = nullptr, *fCellsVapddistcell = nullptr;
  TH2F *fHitsVwcellLen = nullptr, *fCellsVwcellLen = nullptr, *fHitsVapdcellLen = nullptr, *fCellsVapdcellLen = nullptr;
  TH1F* fNEvents = nullptr;
};

HitEfficiency::HitEfficiency(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fNTrkHits(pset.get<double>("NTrkHits")),
      fNPlanes(pset.get<double>("NPlanes")),
      fMaxPlane(pset.get<double>("MaxPlane")),
      fDEdge(pset.get<double>("DEdge"))
{
}

void HitEfficiency::beginJob()
{
  fplanemax = 896;
  fnevents = 0;
  const art::ServiceHandle<art::TFileService> tfs;
  const int ncell = 896 * 384 + 1;
  const auto w = [&](const char* n, const char* t) { return tfs->make<TH2F>(n, t, 32, -800, 800, 25, 0, 10); };
  const auto a = [&](const char* n, const char* t) { return tfs->make<TH2F>(n, t, 32, 0, 1600, 25, 0, 10); };
  const auto cw = [&](const char* n) { return tfs->make<TH2F>(n, ";Cell;W (cm)", ncell, -0.5, ncell - 0.5, 32, -800, 800); };
  const auto ca = [&](const char* n) {
    return tfs->make<TH2F>(n, ";Cell;Distance from APD (cm)", ncell, -0.5, ncell - 0.5, 32, 0, 1600);
  };
  fHitsVwVlen[0] = w("hitsVwVlenx", ";W (cm);Length (cm)");
  fCellsVwVlen[0] = w("cellsVwVlenx", ";W (cm);Length (cm)");
  fHitsVwVlen[1] = w("hitsVwVleny", ";W (cm);Length (cm)");
  fCellsVwVlen[1] = w("cellsVwVleny", ";W (cm);Length (cm)");
  fHitsVapdVlen[0] = a("hitsVapddistVlenx", ";Distance from APD (cm);Length (cm)");
  fCellsVapdVlen[0] = a("cellsVapddistVlenx", ";Distance from APD (cm);Length (cm)");
  fHitsVapdVlen[1] = a("hitsVapddisVleny", ";Distance from APD (cm);Length (cm)");
  fCellsVapdVlen[1] = a("cellsVapddisVleny", ";Distance from APD (cm);Length (cm)");
  fHitsVwcell = cw("hitsVwcell");
  fCellsVwcell = cw("cellsVwcell");
  fHitsVapddistcell = ca("hitsVapddistcell");
  fCellsVapddistcell = ca("cellsVapddistcell");
  fHitsVwcellLen = cw("hitsVwcelllencut");
  fCellsVwcellLen = cw("cellsVwcelllencut");
  fHitsVapdcellLen = ca("hitsVapddistcelllencut");
  fCellsVapdcellLen = ca("cellsVapddistcelllencut");
  fNEvents = tfs->make<TH1F>("NEvents", ";NEvents;", 1, -0.5, 0.5);
}

void HitEfficiency::beginRun(const art::Run&)
{
  const art::ServiceHandle<geo::Geometry> geom;
  const double last = double(geom->NPlanes()) - 1;
  fplanemax = (fMaxPlane >= 0 && fMaxPlane <= last) ? unsigned(fMaxPlane) : unsigned(last);
  const art::ServiceHandle<geo::LiveGeometry> live;
  double frontDown = 0, backDown = 0, frontUp = 0, backUp = 0;
  if (live->InstrumentedDetEnds(frontDown, backDown, frontUp, backUp) >= 1) {
    zmininstr = frontDown;
    zmaxinstr = backDown;
  }
}

void HitEfficiency::analyze(const art::Event& evt)
{
  ++fnevents;
  const art::ServiceHandle<geo::Geometry> geom;
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  const EfficiencyCuts cuts{fNTrkHits, fNPlanes, fplanemax, zmininstr, zmaxinstr, fDEdge};
  std::vector<EfficiencyCell> cells;
  for (const rb::Track& track : *tracks) {
    if (!EfficiencyCellsOfTrack(*geom, track, cuts, cells, fDegenerate)) continue;
    for (const EfficiencyCell& c : cells) {
      const double W = c.w, path = c.path, apd = c.apdDist;
      const double index = c.plane * 384 + c.cell;
      const int v = c.view == geo::kX ? 0 : 1;
      fCellsVwVlen[v]->Fill(W, path);
      fCellsVapdVlen[v]->Fill(apd, path);
      fCellsVwcell->Fill(index, W);
      fCellsVapddistcell->Fill(index, apd);
      if (c.hit) {
        fHitsVwcell->Fill(index, W);
        fHitsVapddistcell->Fill(index, apd);
        fHitsVwVlen[v]->Fill(W, path);
        fHitsVapdVlen[v]->Fill(apd, path);
      }
      if (path > minpath && path < maxpath) {
        fCellsVwcellLen->Fill(index, W);
        fCellsVapdcellLen->Fill(index, apd);
        if (c.hit) {
          fHitsVwcellLen->Fill(index, W);
          fHitsVapdcellLen->Fill(index, apd);
        }
      }
    }
  }
}

void HitEfficiency::endJob()
{
  fNEvents->SetBinContent(1, fnevents);
  if (fDegenerate > 0)
    std::cout << "HitEfficiency: " << fDegenerate
              << " crossed cells not filled: the track direction has no z or no transverse component" << std::endl;
}

}  // namespace calib

DEFINE_ART_MODULE(calib::HitEfficiency)
