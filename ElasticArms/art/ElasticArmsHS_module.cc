// Elastic-arms vertices: for every slice with enough scrubbed hits and Hough lines in both views,
// the number of significant lines fixes the number of arms, the hits of a z window about a
// percentile of the hits' z are fitted, the seed search over Hough-line candidates starts the
// annealed fit, and the slice gets one vertex and one all-hit prong per arm, all associated with
// it. With "CompareToMC" the fit is compared with the simulated neutrino vertices.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "ElasticArms/GridSearch.h"
#include "ElasticArms/func/ElasticArms.h"
#include "ElasticArms/func/Minimizer.h"
#include "Geometry/Geometry.h"
#include "HoughTransform/ScrubHits.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "TH1F.h"
#include "TNtuple.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindMany.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace earms {

class ElasticArmsHS : public art::EDProducer {
public:
  explicit ElasticArmsHS(const fhicl::ParameterSet& pset)
  {
    reconfigure(pset);
    produces<std::vector<rb::Vertex>>();
    produces<std::vector<rb::Prong>>();
    produces<art::Assns<rb::Vertex, rb::Cluster>>();
    produces<art::Assns<rb::Prong, rb::Cluster>>();
  }

  void reconfigure(const fhicl::ParameterSet& p)
  {
    fCompareToMC = p.get<int>("CompareToMC");
    fMakeSummaryNt = p.get<int>("MakeSummaryNt");
    fMakeHitNt = p.get<int>("MakeHitNt");
    fMinHit = p.get<unsigned int>("MinHit");
    fMinHitX = p.get<unsigned int>("MinHitX");
    fMinHitY = p.get<unsigned int>("MinHitY");
    fMaxHoughResults = p.get<unsigned int>("MaxHoughResults");
    fNhoughMatch = p.get<unsigned int>("NhoughMatch");
    fAnnealMaxItr = p.get<unsigned int>("AnnealMaxItr");
    fGridSearchNdir = p.get<unsigned int>("GridSearchNdir");
    fLambdaV = p.get<double>("LambdaV");
    fZTruncFrac = p.get<double>("ZTruncFrac");
    fZTruncDz1 = p.get<double>("ZTruncDz1");
    fZTruncDz2 = p.get<double>("ZTruncDz2");
    fVtxBoxBuffer = p.get<double>("VtxBoxBuffer");
    fHoughPeakAsymCut = p.get<double>("HoughPeakAsymCut");
    fGridSearchColinear = p.get<double>("GridSearchColinear");
    fGridSearchT = p.get<double>("GridSearchT");
    fGridSearchLambda = p.get<double>("GridSearchLambda");
    fMinimizeLambda = p.get<double>("MinimizeLambda");
    fMinimizeT0 = p.get<double>("MinimizeT0");
    fMinimizeT1 = p.get<double>("MinimizeT1");
    fAnnealFrac = p.get<double>("AnnealFrac");
    fHoughPeakThr = p.get<double>("HoughPeakThr");
    fSliceLabel = p.get<std::string>("SliceLabel");
    fHoughResultLabel = p.get<std::string>("HoughResultLabel");
    fMcLabel = p.get<std::string>("McLabel");
    fObeyPreselection = p.get<bool>("ObeyPreselection");
    fGridSearchFz = p.get<std::vector<double>>("GridSearchFz");
    // Without an arm every vertex would be the unfitted origin.
    if (fMaxHoughResults == 0)
      throw cet::exception("Configuration") << "ElasticArmsHS: \"MaxHoughResults\" is 0; the fit needs at least one arm\n";
    // Each of these would index past an array during the fit.
    if (fMaxHoughResults > Minimizer::fMmax)
      throw cet::exception("Configuration") << "ElasticArmsHS: \"MaxHoughResults\" is " << fMaxHoughResults
                                            << ", more than the fit's " << Minimizer::fMmax << " arms\n";
    if (!(fZTruncFrac >= 0 && fZTruncFrac < 100))
      throw cet::exception("Configuration") << "ElasticArmsHS: \"ZTruncFrac\" is " << fZTruncFrac
                                            << ", outside [0, 100)\n";
    for (std::size_t k = 0; k < fGridSearchFz.size(); ++k)
      if (!(std::abs(fGridSearchFz[k]) < 100))
        throw cet::exception("Configuration") << "ElasticArmsHS: \"GridSearchFz\" entry " << k << " is "
                                              << fGridSearchFz[k] << "; every |f| must be below 100\n";
  }

  void beginJob() override
  {
    if (!fMakeSummaryNt && !fMakeHitNt && !fCompareToMC) return;
    art::ServiceHandle<art::TFileService> tfs;
    if (fMakeSummaryNt) fSumNt = tfs->make<TNtuple>("nt", "nt", "run:subrun:evt:e:nhit:m:sumvia:xf:yf:zf:xmc:ymc:zmc");
    if (fMakeHitNt) fHitNt = tfs->make<TNtuple>("hnt", "hnt", "run:subrun:evt:xy:z:view:a:mia:via");
    if (fCompareToMC) {
      fVtxDx = tfs->make<TH1F>("fVtxDx", ";x(fit) - x(mc) [cm];Events", 100, -50, 50);
      fVtxDy = tfs->make<TH1F>("fVtxDy", ";y(fit) - y(mc) [cm];Events", 100, -50, 50);
      fVtxDz = tfs->make<TH1F>("fVtxDz", ";z(fit) - z(mc) [cm];Events", 100, -50, 50);
    }
  }

  /// The scrubbing rule with the fixed 60 cm gap and the job's bad channels.
  art::PtrVector<rb::CellHit> Scrub(art::PtrVector<rb::CellHit> c) const
  {
    art::ServiceHandle<chaninfo::BadChanList> bcl;
    return hough::ScrubHits(c, hough::kScrubMaxGap, *art::ServiceHandle<geo::Geometry>(),
                            [&bcl](int plane, int cell) { return bcl->IsBad(plane, cell); });
  }

  void produce(art::Event& evt) override;
  void endJob() override;

private:
  void FindSeed(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                const rb::HoughResult& hrx, const rb::HoughResult& hry, ElasticArms& arms) const;

  int fCompareToMC = 0, fMakeSummaryNt = 0, fMakeHitNt = 0;
  unsigned int fMinHit = 0, fMinHitX = 0, fMinHitY = 0, fMaxHoughResults = 0, fNhoughMatch = 0;
  unsigned int fAnnealMaxItr = 0, fGridSearchNdir = 0;
  double fLambdaV = 0, fZTruncFrac = 0, fZTruncDz1 = 0, fZTruncDz2 = 0, fVtxBoxBuffer = 0;
  double fHoughPeakAsymCut = 0, fGridSearchColinear = 0, fGridSearchT = 0, fGridSearchLambda = 0;
  double fMinimizeLambda = 0, fMinimizeT0 = 0, fMinimizeT1 = 0, fAnnealFrac = 0, fHoughPeakThr = 0;
  std::string fSliceLabel, fHoughResultLabel, fMcLabel;
  bool fObeyPreselection = false;
  std::vector<double> fGridSearchFz;
  TNtuple* fSumNt = nullptr;
  TNtuple* fHitNt = nullptr;
  TH1F* fVtxDx = nullptr;
  TH1F* fVtxDy = nullptr;
  TH1F* fVtxDz = nullptr;
};

void ElasticArmsHS::produce(art::Event& evt)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  const std::vector<simb::MCTruth>* truths = nullptr;
  if (fCompareToMC) truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMcLabel).product();
  const art::FindMany<rb::HoughResult> fmh(slices, evt, fHoughResultLabel);

  auto vertices = std::make_unique<std::vector<rb::Vertex>>();
  auto prongs = std::make_unique<std::vector<rb::Prong>>();
  auto vtxAssns = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
  auto prongAssns = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();

  for (std::size_t i = 0; i < slices->size(); ++i) {
    const art::Ptr<rb::Cluster> slicePtr(slices, i);
    if (fObeyPreselection && rb::IsFiltered(evt, slicePtr)) continue;
    const rb::Cluster& slice = (*slices)[i];
    if (slice.IsNoise()) continue;

    const rb::Cluster scrubbed(Scrub(slice.AllCells()), 0);
    if (scrubbed.NXCell() < fMinHitX || scrubbed.NYCell() < fMinHitY || scrubbed.NCell() < fMinHit) continue;

    const rb::HoughResult* hrx = nullptr;
    const rb::HoughResult* hry = nullptr;
    for (const rb::HoughResult* h : fmh.at(i)) {
      if (h->fView == geo::kX) hrx = h;
      if (h->fView == geo::kY) hry = h;
    }
    if (!hrx || !hry || hrx->fPeak.empty() || hry->fPeak.empty()) continue;

    unsigned int nx = 0, ny = 0;
    for (const rb::HoughPeak& p : hrx->fPeak)
      if (p.fH / p.fThr >= fHoughPeakThr) ++nx;
    for (const rb::HoughPeak& p : hry->fPeak)
      if (p.fH / p.fThr >= fHoughPeakThr) ++ny;
    const unsigned int narms = std::min(std::max({1u, nx, ny}), fMaxHoughResults);

    // The z window about the chosen percentile of the hits' z.
    const unsigned int nhit = scrubbed.NCell();
    std::vector<double> zs(nhit), pos(3 * nhit), half(3 * nhit);
    for (unsigned int k = 0; k < nhit; ++k) {
      const rb::CellHit& h = *scrubbed.Cell(k);
      geom.CellInfo(h.Plane(), h.Cell(), nullptr, &pos[3 * k], &half[3 * k]);
      zs[k] = pos[3 * k + 2];
    }
    std::vector<double> sorted = zs;
    std::sort(sorted.begin(), sorted.end());
    const double anchor = sorted[static_cast<std::size_t>(nhit * fZTruncFrac / 100)];
    double zlo = anchor - fZTruncDz1, zhi = anchor + fZTruncDz2;
    auto countIn = [&]() {
      return static_cast<unsigned int>(std::count_if(zs.begin(), zs.end(), [&](double z) { return z >= zlo && z <= zhi; }));
    };
    unsigned int nin = countIn();
    if (nin == 0) {
      zlo = sorted.front() - fZTruncDz1;
      zhi = sorted.back() + fZTruncDz2;
      nin = countIn();
    }

    ElasticArms arms(nin, narms, fGridSearchLambda, fLambdaV);
    double xmin = geom.DetHalfWidth(), xmax = -geom.DetHalfWidth();
    double ymin = geom.DetHalfHeight(), ymax = -geom.DetHalfHeight();
    double zmin = geom.DetLength(), zmax = 0;
    unsigned int nwx = 0, nwy = 0, idx = 0;
    for (unsigned int k = 0; k < nhit; ++k) {
      if (zs[k] < zlo || zs[k] > zhi) continue;
      const bool isX = scrubbed.Cell(k)->View() == geo::kX;
      const double u = isX ? pos[3 * k] : pos[3 * k + 1];
      // The cell's half-depth along z for both views, as a flat-distribution width.
      arms.SetHit(idx++, zs[k], u, half[3 * k + 2] / 3.4641016151377544, isX ? 0 : 1);
      zmin = std::min(zmin, zs[k]);
      zmax = std::max(zmax, zs[k]);
      if (isX) {
        ++nwx;
        xmin = std::min(xmin, u);
        xmax = std::max(xmax, u);
      }
      else {
        ++nwy;
        ymin = std::min(ymin, u);
        ymax = std::max(ymax, u);
      }
    }
    if (nwx == 0 || nwy == 0) continue;

    FindSeed(xmin, xmax, ymin, ymax, zmin, zmax, *hrx, *hry, arms);

    arms.SetLambda(fMinimizeLambda);
    Minimizer fit(&arms);
    fit.SetT0(fMinimizeT0);
    fit.SetT1(fMinimizeT1);
    fit.SetAnnealFrac(fAnnealFrac);
    fit.SetAnnealMaxItr(fAnnealMaxItr);
    fit.Fit();

    const float run = evt.run(), subrun = evt.subRun(), event = evt.event();
    if (fMakeHitNt)
      for (unsigned int h = 0; h < arms.fN; ++h)
        for (unsigned int a = 0; a < arms.fM; ++a)
          fHitNt->Fill(run, subrun, event, arms.fXorY[h], arms.fZ[h], arms.fView[h], a, arms.fMia[h][a], arms.fVia[h][a]);

    vertices->emplace_back(arms.fX0, arms.fY0, arms.fZ0, scrubbed.MinTNS());
    util::CreateAssn(*this, evt, *vertices, slicePtr, *vtxAssns);
    const TVector3 vtx(arms.fX0, arms.fY0, arms.fZ0);
    for (unsigned int a = 0; a < arms.fM; ++a) {
      prongs->emplace_back(slice, vtx, TVector3(arms.fdXds[a], arms.fdYds[a], arms.fdZds[a]), 0);
      util::CreateAssn(*this, evt, *prongs, slicePtr, *prongAssns);
    }

    double xmc = 0, ymc = 0, zmc = 0;
    if (fCompareToMC) {
      for (const simb::MCTruth& t : *truths) {
        // Only neutrino interactions with a start point can be compared (cosmic records are skipped).
        if (!t.NeutrinoSet() || t.GetNeutrino().Nu().NumberTrajectoryPoints() == 0) continue;
        const simb::MCParticle& nu = t.GetNeutrino().Nu();
        xmc = nu.Vx(0);
        ymc = nu.Vy(0);
        zmc = nu.Vz(0);
        const double dx = arms.fX0 - xmc, dy = arms.fY0 - ymc, dz = arms.fZ0 - zmc;
        fVtxDx->Fill(dx);
        fVtxDy->Fill(dy);
        fVtxDz->Fill(dz);
        if (std::abs(dx) > 16 || std::abs(dy) > 16 || std::abs(dz) > 24)
          std::cout << "ElasticArmsHS: Blown fit [" << evt.run() << ":" << evt.subRun() << ":" << evt.event()
                    << "] dx,dy,dz=(" << dx << "," << dy << "," << dz << ")" << std::endl;
      }
    }
    if (fMakeSummaryNt) {
      double sumvia = 0;
      for (const auto& row : arms.fVia)
        for (double v : row) sumvia += v;
      const float values[13] = {run,
                                subrun,
                                event,
                                static_cast<float>(arms.E()),
                                static_cast<float>(arms.fN),
                                static_cast<float>(arms.fM),
                                static_cast<float>(sumvia),
                                static_cast<float>(arms.fX0),
                                static_cast<float>(arms.fY0),
                                static_cast<float>(arms.fZ0),
                                static_cast<float>(xmc),
                                static_cast<float>(ymc),
                                static_cast<float>(zmc)};
      fSumNt->Fill(values);
    }
  }
  evt.put(std::move(vertices));
  evt.put(std::move(prongs));
  evt.put(std::move(vtxAssns));
  evt.put(std::move(prongAssns));
}

void ElasticArmsHS::FindSeed(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                             const rb::HoughResult& hrx, const rb::HoughResult& hry, ElasticArms& arms) const
{
  GridSearch search(xmin - fVtxBoxBuffer, xmax + fVtxBoxBuffer, ymin - fVtxBoxBuffer, ymax + fVtxBoxBuffer,
                    zmin - fVtxBoxBuffer, zmax + fVtxBoxBuffer, fGridSearchColinear, fGridSearchNdir);
  std::vector<double> mx, bx, my, by;
  for (unsigned int i = 0; i < fNhoughMatch; ++i) {
    double m, b;
    if (i < hrx.fPeak.size()) {
      hrx.SlopeIcept(i, &m, &b);
      mx.push_back(m);
      bx.push_back(b);
    }
    if (i < hry.fPeak.size()) {
      hry.SlopeIcept(i, &m, &b);
      my.push_back(m);
      by.push_back(b);
    }
  }
  search.AddVtxPoints(arms, mx, bx, my, by, fGridSearchFz);
  search.AddHoughIntersections(hrx, hry, fMaxHoughResults, fNhoughMatch, false);
  search.SetStandardDirections();
  const unsigned int n = std::min<unsigned int>({fMaxHoughResults, static_cast<unsigned int>(hrx.fPeak.size()),
                                                 static_cast<unsigned int>(hry.fPeak.size())});
  for (unsigned int i = 0; i < n; ++i)
    for (unsigned int j = 0; j < n; ++j) {
      const double hi = hrx.fPeak[i].fH, hj = hry.fPeak[j].fH;
      if (!(std::abs(hi - hj) / (hi + hj) < fHoughPeakAsymCut)) continue;
      double dx, bxi, dy, byj;
      hrx.SlopeIcept(i, &dx, &bxi);
      hry.SlopeIcept(j, &dy, &byj);
      const double phi = std::atan2(dy, dx), r = std::sqrt(dx * dx + dy * dy + 1);
      // The second keeps the transverse components and reverses z.
      search.AddDirection(std::acos(1 / r), phi);
      search.AddDirection(std::acos(-1 / r), phi);
    }
  arms.SetT(fGridSearchT);
  arms.SetLambda(fGridSearchLambda);
  search.FindBestVtx(arms);
}

void ElasticArmsHS::endJob()
{
  if (!fCompareToMC) return;
  const char* names[3] = {"dx", "dy", "dz"};
  TH1F* hists[3] = {fVtxDx, fVtxDy, fVtxDz};
  for (int k = 0; k < 3; ++k) {
    // Bins 0-30 and 70-101 with under- and overflow: below -20 cm, or at or above 19 cm.
    double outliers = 0;
    for (int b = 0; b <= 30; ++b) outliers += hists[k]->GetBinContent(b);
    for (int b = 70; b <= 101; ++b) outliers += hists[k]->GetBinContent(b);
    std::cout << "ElasticArmsHS: " << names[k] << " | rms=" << hists[k]->GetRMS() << " | outliers=" << outliers
              << std::endl;
  }
}

}  // namespace earms

DEFINE_ART_MODULE(earms::ElasticArmsHS)
