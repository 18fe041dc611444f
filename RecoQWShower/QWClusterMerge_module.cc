// Two-view cluster merger: view by view, one-view clusters of the same time window that belong to
// one straight object are joined (func/ClusterMerge) and every joined group becomes an rb::Track
// from its fitted line. Diagnostic histograms and the tree "fTrack" are booked and left empty.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoQWShower/func/ClusterMerge.h"
#include "TH1.h"
#include "TTree.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class QWClusterMerge : public art::EDProducer {
public:
  explicit QWClusterMerge(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void produce(art::Event& evt) override;

private:
  std::string pSliceDir, fClusterLabel;
  int fDebug = 0, fMinHit = 0, fMaxPlane = 0;
  double fDHitGood = 0, fGoodness = 0;
  bool fMCCheater = false;
  int m_trackNHit1 = 0, m_trackNHit2 = 0, m_trackNPlane1 = 0, m_trackNPlane2 = 0;
  double m_trackChisq1 = 0, m_trackChisq2 = 0, m_trackChisq = 0, m_trackDiffChisq = 0, m_trackGap = 0, m_trackDHit = 0;
};

QWClusterMerge::QWClusterMerge(const fhicl::ParameterSet& p)
{
  reconfigure(p);
  produces<std::vector<rb::Track>>();
}

void QWClusterMerge::reconfigure(const fhicl::ParameterSet& p)
{
  pSliceDir = p.get<std::string>("SliceDir");
  fClusterLabel = p.get<std::string>("ClusterLabel");
  fDebug = p.get<int>("Debug");
  fDHitGood = p.get<double>("DHitGood");
  fMinHit = p.get<int>("MinHit");
  fGoodness = p.get<double>("Goodness");
  fMaxPlane = p.get<int>("MaxPlane");
  fMCCheater = p.get<bool>("MCCheater");
}

void QWClusterMerge::beginJob()
{
  const auto tfs = art::ServiceHandle<art::TFileService>();
  tfs->make<TH1D>("fHistoGoodness", "Goodness of candidates for merging;Goodness;events", 1000, 0, 1000);
  tfs->make<TH1D>("fHistoGoodnessLog", "Goodness of candidates for merging;Log10[Goodness+1];events", 100, 0, 3);
  tfs->make<TH1D>("fHistoEnergy", "Total Energy of Cells;PE;events", 100, 10000, 20000);
  tfs->make<TH1D>("fHistoPurity", "Purity of Clusters;(Hits of true particle/total hits in cluster);events", 101, 0,
                  1.01);
  tfs->make<TH1D>("fHistoRemainingCells", "True hits not put into a cluster;Missing Cells;events", 100, 0, 100);
  TTree* t = tfs->make<TTree>("fTrack", "fTrack");
  t->Branch("trackNHit1", &m_trackNHit1, "trackNHit1/I");
  t->Branch("trackNHit2", &m_trackNHit2, "trackNHit2/I");
  t->Branch("trackNPlane1", &m_trackNPlane1, "trackNPlane1/I");
  t->Branch("trackNPlane2", &m_trackNPlane2, "trackNPlane2/I");
  t->Branch("trackChisq1", &m_trackChisq1, "trackChisq1/D");
  t->Branch("trackChisq2", &m_trackChisq2, "trackChisq2/D");
  t->Branch("trackChisq", &m_trackChisq, "trackChisq/D");
  t->Branch("trackDiffChisq", &m_trackDiffChisq, "trackDiffChisq/D");
  t->Branch("trackGap", &m_trackGap, "trackGap/D");
  t->Branch("trackDHit", &m_trackDHit, "trackDHit/D");
}

void QWClusterMerge::produce(art::Event& evt)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(pSliceDir);
  const auto clusters = evt.getValidHandle<std::vector<rb::Cluster>>(fClusterLabel);
  std::vector<std::pair<double, double>> windows;
  for (const rb::Cluster& s : *slices)
    if (!s.IsNoise() && s.NCell() > 0) windows.emplace_back(s.MinTNS(), s.MaxTNS());

  auto tracks = std::make_unique<std::vector<rb::Track>>();
  const MergeConfig config{fMinHit, fMaxPlane};
  for (const geo::View_t view : {geo::kX, geo::kY}) {
    // The pass's list: clusters with hits in this view, by decreasing total hit count (stable).
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < clusters->size(); ++i)
      if ((*clusters)[i].NCell(view) > 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return (*clusters)[a].NCell() > (*clusters)[b].NCell(); });
    std::vector<MergeCluster> list;
    std::vector<art::Ptr<rb::CellHit>> hitRefs;
    for (std::size_t i : order) {
      const rb::Cluster& c = (*clusters)[i];
      MergeCluster m;
      m.nCellTotal = int(c.NCell());
      m.minT = c.MinTNS();
      m.maxT = c.MaxTNS();
      for (unsigned int j = 0; j < c.NCell(view); ++j) {
        const art::Ptr<rb::CellHit> h = c.Cell(view, j);
        double xyz[3];
        geom.Plane(h->Plane())->Cell(h->Cell())->GetCenter(xyz);
        m.hits.push_back({h->Plane(), xyz[2], view == geo::kX ? xyz[0] : xyz[1], int(hitRefs.size())});
        hitRefs.push_back(h);
      }
      std::stable_sort(m.hits.begin(), m.hits.end(),
                       [](const MergeHit& a, const MergeHit& b) { return a.plane < b.plane; });
      list.push_back(std::move(m));
    }
    for (const MergedGroup& g : MergeView(list, windows, config)) {
      const auto [start, end] = TrackEnds(g, view == geo::kX, geom.DetHalfWidth(), geom.DetHalfHeight());
      const TVector3 d = end - start;
      const double length = util::pythag(d.Z(), d.X(), d.Y());
      const TVector3 dir = length > 0 ? TVector3(d.X(), d.Y(), d.Z()) * (1 / length) : TVector3(0, 0, 1);
      if (fDebug > 0) {
        std::cout << "3D end points are " << std::endl;
        start.Print();
        end.Print();
      }
      art::PtrVector<rb::CellHit> cells;
      for (const MergeHit& h : g.hits) cells.push_back(hitRefs[std::size_t(h.key)]);
      const rb::Cluster merged(cells, 0);
      rb::Track track(merged, start, dir, 0);
      track.AppendTrajectoryPoint(end);
      track.SetNoise(false);
      if (fDebug != 0) {
        std::cout << "track start at " << track.Start().X() << " " << track.Start().Y() << " " << track.Start().Z()
                  << std::endl;
        std::cout << "track end at " << track.Stop().X() << " " << track.Stop().Y() << " " << track.Stop().Z()
                  << std::endl;
      }
      tracks->push_back(std::move(track));
    }
  }
  evt.put(std::move(tracks));
}

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::QWClusterMerge)
