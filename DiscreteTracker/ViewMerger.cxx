// The view merger's module side and its pairing of multi-plane tracks.
#include "DiscreteTracker/ViewMerger.h"

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace dt {

namespace {
constexpr double kBestStart = 1e10;  // a pair is taken only below this
constexpr double kReject = 1e12;
constexpr double kMissReject = 5e11;
constexpr int kMaxUnexplained = 4;
constexpr double kDz = 0.001;  // cm: step for the local direction, and the floor of the missing charge
}  // namespace

ViewMerger::ViewMerger(const fhicl::ParameterSet& pset)
{
  produces<std::vector<rb::Track>>();
  produces<std::vector<rb::Vertex>>();
  produces<art::Assns<rb::Track, rb::Cluster>>();
  reconfigure(pset);
}

ViewMerger::~ViewMerger() { closeDebugFile(); }

void ViewMerger::closeDebugFile()
{
  if (fDebugFile) std::fclose(fDebugFile);
  fDebugFile = nullptr;
}

void ViewMerger::reconfigure(const fhicl::ParameterSet& pset)
{
  fSliceInput = pset.get<std::string>("SliceInput");
  fTrackInput = pset.get<std::string>("TrackInput");
  closeDebugFile();
  const std::string path = pset.get<std::string>("DebugFile");
  fDebugFile = std::fopen(path.c_str(), "w");
  if (!fDebugFile)
    throw cet::exception("FileNotOpen") << "ViewMerger: cannot open the debug file \"" << path
                                        << "\" (\"DebugFile\") for writing: " << std::strerror(errno) << "\n";
  fObeyPreselection = pset.get<bool>("ObeyPreselection");
}

void ViewMerger::endJob() { closeDebugFile(); }

void ViewMerger::produce(art::Event& evt)
{
  auto outTracks = std::make_unique<std::vector<rb::Track>>();
  auto vertices = std::make_unique<std::vector<rb::Vertex>>();
  auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceInput);
  const art::FindManyP<rb::Track> fmp(slices, evt, fTrackInput);
  for (std::size_t i = 0; i < slices->size(); ++i) {
    const art::Ptr<rb::Cluster> slice(slices, i);
    if (slice->IsNoise()) continue;
    if (fObeyPreselection && rb::IsFiltered(evt, slice)) continue;
    const std::vector<art::Ptr<rb::Track>>& trks = fmp.at(i);
    if (trks.empty()) continue;

    const rb::HitMap sliceMap(slice->AllCells());
    std::list<rb::Track> xtracks, ytracks;
    for (const art::Ptr<rb::Track>& t : trks) {
      // Three-dimensional input would break every rule below: name the label instead.
      if (t->Is3D())
        throw cet::exception("ViewMerger") << "ViewMerger: \"TrackInput\" (" << fTrackInput
                                           << ") holds a three-dimensional track; one-view tracks are expected\n";
      if (t->NCell() == 1) continue;
      (t->View() == geo::kX ? xtracks : ytracks).push_back(*t);
    }
    MergeAdjacentTracks(xtracks);
    MergeAdjacentTracks(ytracks);
    std::vector<rb::Track> out = MatchTracks(sliceMap, xtracks, ytracks);
    const std::vector<rb::Track> verticals = MatchVerticals(xtracks, ytracks);
    out.insert(out.end(), verticals.begin(), verticals.end());

    if (fDebugFile) {
      std::fprintf(fDebugFile, "%d: ", static_cast<int>(evt.event()));
      if (!out.empty()) {
        std::fprintf(fDebugFile, "3d: ");
        for (const rb::Track& t : out) std::fprintf(fDebugFile, "%u ", t.NCell());
      }
      if (!xtracks.empty() || !ytracks.empty()) {
        std::fprintf(fDebugFile, "2d: ");
        for (const rb::Track& t : xtracks) std::fprintf(fDebugFile, "%u(x) ", t.NCell());
        for (const rb::Track& t : ytracks) std::fprintf(fDebugFile, "%u(y) ", t.NCell());
      }
      std::fprintf(fDebugFile, "\n");
    }

    if (std::unique_ptr<rb::Vertex> vtx = FindVertex(out)) {
      MaybeExtendToVertex(vtx.get(), out);
      vertices->push_back(*vtx);
    }
    for (const rb::Track& t : out) {
      outTracks->push_back(t);
      util::CreateAssn(*this, evt, *outTracks, slice, *assns);
    }
  }
  evt.put(std::move(outTracks));
  evt.put(std::move(vertices));
  evt.put(std::move(assns));
}

std::vector<rb::Track> ViewMerger::MatchTracks(const rb::HitMap& sliceMap, std::list<rb::Track>& xtracks,
                                               std::list<rb::Track>& ytracks) const
{
  // A pair's score depends only on the two tracks and the slice map, so scores of pairs the last
  // pairing left untouched are kept (the debug-level score lines then appear once per pair).
  std::map<std::pair<const rb::Track*, const rb::Track*>, double> scores;
  std::vector<rb::Track> ret;
  for (;;) {
    double best = kBestStart;
    auto bestX = xtracks.end();
    auto bestY = ytracks.end();
    for (auto x = xtracks.begin(); x != xtracks.end(); ++x) {
      const rb::Track* xTrk = &*x;
      ONYX_ASSERT(xTrk->View() == geo::kX);
      if (xTrk->ExtentPlane(geo::kXorY) == 1) continue;
      for (auto y = ytracks.begin(); y != ytracks.end(); ++y) {
        const rb::Track* yTrk = &*y;
        ONYX_ASSERT(yTrk->View() == geo::kY);
        if (yTrk->ExtentPlane(geo::kXorY) == 1) continue;
        const auto key = std::make_pair(xTrk, yTrk);
        auto it = scores.find(key);
        if (it == scores.end()) it = scores.emplace(key, ScoreForExtension(sliceMap, *xTrk, *yTrk)).first;
        if (it->second < best) {
          best = it->second;
          bestX = x;
          bestY = y;
        }
      }
    }
    if (bestX == xtracks.end()) return ret;
    LOG_DEBUG("ViewMerger") << "Best score: " << best;
    ret.push_back(ZipTracks(*bestX, *bestY));
    for (auto it = scores.begin(); it != scores.end();) {
      if (it->first.first == &*bestX || it->first.second == &*bestY)
        it = scores.erase(it);
      else
        ++it;
    }
    xtracks.erase(bestX);
    ytracks.erase(bestY);
  }
}

double ViewMerger::ScoreForExtension(const rb::HitMap& sliceMap, const rb::Track& xTrk, const rb::Track& yTrk) const
{
  if (xTrk.MinPlane() > yTrk.MaxPlane() || yTrk.MinPlane() > xTrk.MaxPlane()) return kReject;
  const double miss = MissingChargeByExtension(sliceMap, xTrk, yTrk);
  if (miss > kMissReject) return kReject;
  const double score = MatchScore(miss, xTrk, yTrk);
  LOG_DEBUG("ViewMerger") << "Missing: " << miss << ", score = " << score;
  return score;
}

double ViewMerger::MissingChargeByExtension(const rb::HitMap& slice, const rb::Track& xTrk, const rb::Track& yTrk) const
{
  if (xTrk.View() == geo::kY) {
    ONYX_ASSERT(yTrk.View() == geo::kX);
    return MissingChargeByExtension(slice, yTrk, xTrk);
  }
  // A pair whose trajectories cannot be zipped (the zip refuses degenerate segments, such as
  // points of both views at one z) is no candidate; it must not end the job.
  rb::Track zip;
  try {
    zip = ZipTracks(xTrk, yTrk);
  }
  catch (const cet::exception& e) {
    if (e.category() != "Track") throw;
    mf::LogWarning("ViewMerger") << "Pair not considered, its tracks cannot be zipped: " << e.what();
    return kReject;
  }
  const int unexpX = CountUnexplainedOnLine(slice, zip.Start(), xTrk.Start(), geo::kX) +
                     CountUnexplainedOnLine(slice, zip.Stop(), xTrk.Stop(), geo::kX);
  const int unexpY = CountUnexplainedOnLine(slice, zip.Start(), yTrk.Start(), geo::kY) +
                     CountUnexplainedOnLine(slice, zip.Stop(), yTrk.Stop(), geo::kY);
  if (unexpX + unexpY > kMaxUnexplained) return kReject;
  double totx = 0, toty = 0;
  TotalChargePerView(zip, totx, toty);
  const double xdens = totx / xTrk.NCell();
  const double ydens = toty / yTrk.NCell();
  return unexpX * xdens + unexpY * ydens;
}

int ViewMerger::CountUnexplainedOnLine(const rb::HitMap& hmap, TVector3 start, TVector3 end, geo::View_t view) const
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<chaninfo::BadChanList> bad;
  std::vector<geo::OfflineChan> xcells, ycells;
  geom->CountCellsOnLineFast(start.X(), start.Y(), start.Z(), end.X(), end.Y(), end.Z(), xcells, ycells);
  int n = 0;
  const auto count = [&](const std::vector<geo::OfflineChan>& cells) {
    for (const geo::OfflineChan& c : cells) {
      if (hmap.CellExists(c.Plane(), c.Cell())) continue;
      if (bad->IsBad(c.Plane(), c.Cell()) || bad->IsLowEfficiency(c.Plane(), c.Cell())) continue;
      ++n;
    }
  };
  if (view != geo::kY) count(xcells);
  if (view != geo::kX) count(ycells);
  return n;
}

void ViewMerger::TotalChargePerView(const rb::Track& zip, double& totx, double& toty) const
{
  art::ServiceHandle<geo::Geometry> geom;
  totx = toty = 0;
  for (const art::PtrVector<rb::CellHit>* hits : {&zip.XCells(), &zip.YCells()}) {
    for (const art::Ptr<rb::CellHit>& hit : *hits) {
      const rb::RecoHit rh = zip.RecoHit(hit);
      if (!rh.IsCalibrated()) continue;
      double pos[3];
      geom->CellInfo(hit->Plane(), hit->Cell(), nullptr, pos);
      const double z = pos[2];
      double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      zip.InterpolateXY(z, x0, y0);
      zip.InterpolateXY(z + kDz, x1, y1);
      const double c = kDz / std::sqrt(kDz * kDz + (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
      (hit->View() == geo::kX ? totx : toty) += rh.GeV() * c;
    }
  }
}

double ViewMerger::ChargeDifferenceBetweenViews(const rb::Track& zip) const
{
  double totx = 0, toty = 0;
  TotalChargePerView(zip, totx, toty);
  return std::abs(totx - toty);
}

double ViewMerger::MatchScore(double miss, const rb::Track& aTrk, const rb::Track& bTrk) const
{
  const int dStart = std::abs(static_cast<int>(aTrk.MinPlane()) - static_cast<int>(bTrk.MinPlane()));
  ONYX_ASSERT(dStart > 0);
  const int dEnd = std::abs(static_cast<int>(aTrk.MaxPlane()) - static_cast<int>(bTrk.MaxPlane()));
  ONYX_ASSERT(dEnd > 0);
  const int overlap = static_cast<int>(aTrk.ExtentPlane()) + static_cast<int>(bTrk.ExtentPlane()) - dStart - dEnd;
  if (overlap <= 0) return kReject;
  return (miss + kDz) / overlap;
}

rb::Track ViewMerger::ZipTracks(const rb::Track& xTrk, const rb::Track& yTrk) const { return xTrk.ZipWith(yTrk); }

rb::Track ViewMerger::JoinTracks(const rb::Track& parta, const rb::Track& partb) const
{
  ONYX_ASSERT(parta.View() == partb.View());
  ONYX_ASSERT(partb.MinPlane() >= parta.MaxPlane());
  rb::Track ret = parta;
  for (const art::Ptr<rb::CellHit>& hit : partb.AllCells()) ret.Add(hit, 1);
  for (unsigned int i = 0; i < partb.NTrajectoryPoints(); ++i) ret.AppendTrajectoryPoint(partb.TrajectoryPoint(i));
  return ret;
}

double ViewMerger::ScoreForJoinPlusExtension(const rb::HitMap& sliceMap, const rb::Track& single,
                                             const rb::Track& parta, const rb::Track& partb) const
{
  if (partb.MinPlane() < parta.MaxPlane() || parta.MinPlane() > single.MaxPlane() ||
      single.MinPlane() > partb.MaxPlane())
    return kReject;
  const rb::Track join = JoinTracks(parta, partb);
  const rb::Track zip = ZipTracks(single, join);
  double totx = 0, toty = 0;
  TotalChargePerView(zip, totx, toty);
  const double avgDens = (totx + toty) / zip.NCell();
  // Every cell of the gap must be bad or of low efficiency.
  if (CountUnexplainedOnLine(rb::HitMap(), parta.Stop(), partb.Start(), join.View()) > 0) return kReject;
  const double miss = MissingChargeByExtension(sliceMap, single, join);
  if (miss > 4 * avgDens) return kReject;
  const double diff = ChargeDifferenceBetweenViews(ZipTracks(single, join));
  const double score = MatchScore(miss + avgDens + diff, single, join);
  LOG_DEBUG("ViewMerger") << "Join: missing charge " << miss << ", score = " << score
                          << ", charge difference: " << diff;
  return score;
}

}  // namespace dt
