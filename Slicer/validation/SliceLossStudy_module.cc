// slicer::SliceLossStudy: why interactions end in the noise slice. For every interaction with at
// least 0.1 GeV deposited in the event's hits, one line of its hits (count per view, deposits,
// spread in time and space) and of their neighbourhood as the space-time slicer sees it (the
// neighbour lists of PointManager with the slicer's settings over all hits of the event); for
// each interaction that ends in the noise slice also one line per hit.
//
// Keys: "SlicerLabel", "CellHitLabel", "Settings" (the slicer's detector table, e.g.
// @local::slicer4d_fd), "InteractionsFile", "HitsFile" (text, one "#" header line each), "AllHits"
// (default false: only the hits of the interactions that end in the noise slice).
// Deposits: "edep" sums GetEdep() of the interaction's deposits in the hit's cell (what the
// slicing figures count), "birks" the same after quenching (what makes light).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Slicer/PointManager.h"
#include "Slicer/func/SlicingQuality.h"
#include "Slicer/func/SpaceTimeClustering.h"

#include "Calibrator/Calibrator.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHit.h"
#include "Simulation/Particle.h"
#include "nusimdata/SimulationBase/MCTruth.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class SliceLossStudy : public art::EDAnalyzer {
public:
  explicit SliceLossStudy(const fhicl::ParameterSet& pset);
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  std::string fSlicerLabel, fCellHitLabel;
  double fEps, fPEPen, fDistPen, fOpVPlPen;
  unsigned int fMinPts;
  bool fUsePEPen;
  bool fAllHits;
  std::ofstream fInteractions, fHits;
  unsigned long fCounted = 0, fLost = 0;
  PointManager fPtMan;
};

SliceLossStudy::SliceLossStudy(const fhicl::ParameterSet& pset)
  : fSlicerLabel(pset.get<std::string>("SlicerLabel")), fCellHitLabel(pset.get<std::string>("CellHitLabel"))
{
  const auto s = pset.get<fhicl::ParameterSet>("Settings");
  fEps = s.get<double>("Epsilon");
  fMinPts = s.get<unsigned int>("MinPts");
  fUsePEPen = s.get<bool>("UseLowPEPen");
  fPEPen = s.get<double>("PEPen");
  fDistPen = s.get<double>("DistPen");
  fOpVPlPen = s.get<double>("OppViewPlanePen");
  fAllHits = pset.get<bool>("AllHits", false);
  const auto open = [&pset](std::ofstream& out, const char* key, const char* header) {
    const std::string name = pset.get<std::string>(key);
    out.open(name);
    if (!out) throw cet::exception("SliceLossStudy") << "cannot write \"" << name << "\" (key \"" << key << "\")\n";
    out << header;
  };
  open(fInteractions, "InteractionsFile",
       "# event truth ccnc mode nupdg nuE_GeV lost hits hitsX hitsY edep_GeV birks_GeV noise_GeV best_GeV dt_ns "
       "planes cellsX cellsY meanPE maxList maxOwn coreHits ownPairs ownNbPairs clusterX clusterY cluster_GeV\n");
  open(fHits, "HitsFile",
       "# event truth lost view plane cell tns tres pe edep_GeV birks_GeV list own slice cluster trueT_ns\n");
}

void SliceLossStudy::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return;
  art::ServiceHandle<calib::Calibrator> cal;
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
  auto sliceHandle = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);

  std::vector<art::Ptr<rb::CellHit>> hits;
  for (size_t i = 0; i < hitHandle->size(); ++i) hits.emplace_back(hitHandle, i);
  rb::SortByTime(hits);
  const unsigned int n = hits.size();
  std::map<size_t, unsigned int> indexOfKey;
  for (unsigned int i = 0; i < n; ++i) indexOfKey[hits[i].key()] = i;

  fPtMan.Initalize(fEps, fPEPen, fDistPen, fOpVPlPen, fUsePEPen);
  fPtMan.Reset(n, true);
  std::vector<double> tres(n);
  for (unsigned int i = 0; i < n; ++i) {
    tres[i] = cal->GetTimeRes(*hits[i]);
    fPtMan.AddHit(hits[i]->TNS(), tres[i], hits[i]->Plane(), hits[i]->Cell(), hits[i]->PE(), hits[i]->View());
  }
  fPtMan.FindNeighbors();
  // the slicer's clusters before the view rule, and each cluster's hits per view
  const int nIDs = ClusterAll(fPtMan, fMinPts);
  const std::vector<int> ids = fPtMan.fClustIDs;
  std::vector<unsigned int> clusterX(nIDs), clusterY(nIDs);
  for (unsigned int i = 0; i < n; ++i)
    if (ids[i] > 0) ++(hits[i]->View() == geo::kX ? clusterX : clusterY)[ids[i]];

  // slice of every hit (-1 noise slice)
  std::vector<int> sliceOf(n, -2);
  for (size_t s = 0; s < sliceHandle->size(); ++s) {
    const rb::Cluster& c = (*sliceHandle)[s];
    for (const auto& h : c.AllCells()) sliceOf[indexOfKey.at(h.key())] = c.IsNoise() ? -1 : static_cast<int>(s);
  }

  const auto truths = bt->allMCTruth();
  std::map<int, size_t> truthOfTrack;
  for (size_t t = 0; t < truths.size(); ++t)
    for (const sim::Particle* p : bt->MCTruthToParticles(truths[t].neutrinoInt)) truthOfTrack[p->TrackId()] = t;

  // per truth: its hits with their deposits
  struct Own {
    unsigned int index;
    double edep, birks, trueT;
  };
  std::vector<std::vector<Own>> own(truths.size());
  for (unsigned int i = 0; i < n; ++i) {
    if (bt->IsNoise(hits[i])) continue;
    std::vector<double> e(truths.size()), b(truths.size()), t0(truths.size(), 1e30);
    for (const sim::FLSHit& f : bt->HitToFLSHit(hits[i])) {
      const auto it = truthOfTrack.find(f.GetTrackID());
      if (it == truthOfTrack.end()) continue;
      e[it->second] += f.GetEdep();
      b[it->second] += f.GetEdepBirks();
      t0[it->second] = std::min<double>(t0[it->second], f.GetEntryT());
    }
    for (size_t t = 0; t < truths.size(); ++t)
      if (e[t] > 0) own[t].push_back({i, e[t], b[t], t0[t]});
  }

  char line[512];
  for (size_t t = 0; t < truths.size(); ++t) {
    double edep = 0, birks = 0, pe = 0;
    std::map<int, double> perSlice, perCluster;
    for (const Own& o : own[t]) {
      edep += o.edep;
      birks += o.birks;
      pe += hits[o.index]->PE();
      perSlice[sliceOf[o.index]] += o.edep;
      if (ids[o.index] > 0) perCluster[ids[o.index]] += o.edep;
    }
    if (edep < SlicingQuality::kMinVisibleGeV) continue;
    const double noiseGeV = perSlice.count(-1) ? perSlice[-1] : 0;
    double bestGeV = 0;
    for (const auto& [s, e] : perSlice)
      if (s >= 0) bestGeV = std::max(bestGeV, e);
    const bool lost = noiseGeV > bestGeV;
    ++fCounted;
    if (lost) ++fLost;
    // its main cluster (most of its deposit) and that cluster's hits per view
    int mainCluster = 0;
    for (const auto& [c, e] : perCluster)
      if (mainCluster == 0 || e > perCluster[mainCluster]) mainCluster = c;
    const unsigned int mainX = mainCluster > 0 ? clusterX[mainCluster] : 0;
    const unsigned int mainY = mainCluster > 0 ? clusterY[mainCluster] : 0;
    const double mainGeV = mainCluster > 0 ? perCluster[mainCluster] : 0;

    unsigned int nx = 0, ny = 0, maxList = 0, maxOwn = 0, core = 0, pairs = 0, nbPairs = 0;
    double tmin = 1e30, tmax = -1e30;
    unsigned int pmin = ~0u, pmax = 0, cxmin = ~0u, cxmax = 0, cymin = ~0u, cymax = 0;
    std::vector<char> isOwn(n, 0);
    for (const Own& o : own[t]) isOwn[o.index] = 1;
    for (const Own& o : own[t]) {
      const rb::CellHit& h = *hits[o.index];
      const bool x = h.View() == geo::kX;
      (x ? nx : ny)++;
      tmin = std::min<double>(tmin, h.TNS());
      tmax = std::max<double>(tmax, h.TNS());
      pmin = std::min<unsigned>(pmin, h.Plane());
      pmax = std::max<unsigned>(pmax, h.Plane());
      if (x) {
        cxmin = std::min<unsigned>(cxmin, h.Cell());
        cxmax = std::max<unsigned>(cxmax, h.Cell());
      } else {
        cymin = std::min<unsigned>(cymin, h.Cell());
        cymax = std::max<unsigned>(cymax, h.Cell());
      }
      const auto& list = fPtMan.fNeighborList[o.index];
      unsigned int ownCount = 0;
      for (unsigned int j : list) ownCount += isOwn[j];
      maxList = std::max<unsigned>(maxList, list.size());
      maxOwn = std::max(maxOwn, ownCount);
      if (list.size() >= fMinPts) ++core;
      for (const Own& o2 : own[t])
        if (o2.index > o.index) {
          ++pairs;
          if (std::find(list.begin(), list.end(), o2.index) != list.end()) ++nbPairs;
        }
      if (lost) {
      }
      if (lost || fAllHits) {
        std::snprintf(line, sizeof line, "%u %zu %d %d %u %u %.1f %.1f %.1f %.5f %.5f %zu %u %d %d %.1f\n", evt.event(),
                      t, lost ? 1 : 0, x ? 0 : 1, h.Plane(), h.Cell(), h.TNS(), tres[o.index], h.PE(), o.edep, o.birks,
                      list.size(), ownCount, sliceOf[o.index], ids[o.index], o.trueT);
        fHits << line;
      }
    }
    const simb::MCTruth& mct = *truths[t].neutrinoInt;
    int ccnc = -1, mode = -1, nupdg = 0;
    double nuE = 0;
    if (mct.NeutrinoSet()) {
      ccnc = mct.GetNeutrino().CCNC();
      mode = mct.GetNeutrino().Mode();
      nupdg = mct.GetNeutrino().Nu().PdgCode();
      nuE = mct.GetNeutrino().Nu().E();
    }
    const auto span = [](unsigned lo, unsigned hi) { return hi >= lo && lo != ~0u ? hi - lo + 1 : 0u; };
    std::snprintf(line, sizeof line,
                  "%u %zu %d %d %d %.3f %d %zu %u %u %.5f %.5f %.5f %.5f %.1f %u %u %u %.1f %u %u %u %u %u %u %u %.5f\n",
                  evt.event(), t, ccnc, mode, nupdg, nuE, lost ? 1 : 0, own[t].size(), nx, ny, edep, birks, noiseGeV,
                  bestGeV, tmax - tmin, span(pmin, pmax), span(cxmin, cxmax), span(cymin, cymax),
                  own[t].empty() ? 0 : pe / own[t].size(), maxList, maxOwn, core, pairs, nbPairs, mainX, mainY, mainGeV);
    fInteractions << line;
  }
  fInteractions << std::flush;
  fHits << std::flush;
}

void SliceLossStudy::endJob()
{
  std::cout << "SliceLossStudy: " << fCounted << " interactions of >= " << SlicingQuality::kMinVisibleGeV
            << " GeV in hits, " << fLost << " end in the noise slice\n"
            << std::flush;
  fInteractions.close();
  fHits.close();
  if (!fInteractions || !fHits) throw cet::exception("SliceLossStudy") << "writing the output files failed\n";
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::SliceLossStudy)
