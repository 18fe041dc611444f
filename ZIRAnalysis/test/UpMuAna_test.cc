// The upward-muon timing study in in-process jobs on planted online tracks: the length cut and
// track ids, the ADC cut, the DCM offsets, the pigtails, the 20-hit rule, the swapped ends, the
// direction probabilities of a downward muon, hits without a distance to the readout and the
// association checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TNtuple.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"

namespace {

using onyxddt::DAQHit;
using onyxddt::HitList;
using onyxddt::Track3D;

constexpr float c0 = -759.5f, p0 = 4.57f, cw = 3.97f, pw = 6.654f;

struct PlannedTrack {
  Track3D track;
  HitList hits;
};
/// Per event, its slices, each with its tracks.
std::vector<std::vector<std::vector<PlannedTrack>>> gEvents;
bool gSliceAssns = true;

DAQHit Hit(unsigned plane, unsigned cell, uint64_t tdc, uint16_t adc = 500)
{
  // Odd planes measure x, as the electronics map has it.
  return DAQHit(2, 0, onyxddt::Plane(plane), onyxddt::Cell(cell), onyxddt::View(plane % 2 ? 1 : 2),
                onyxddt::ADC(adc), onyxddt::TDC(tdc));
}

/// A muon at the speed of light from (x0, y0, z0) to (x1, y1, z1) in (x cell, y cell, plane), one
/// hit per plane at the nearest cell, its TDC the travel time from the `fromEnd` point plus the
/// fibre delay to the readout (hit at 1000 ticks + that).
PlannedTrack Muon(TVector3 a, TVector3 b, bool timeFromB = true, uint16_t adc = 500)
{
  PlannedTrack t{Track3D(true, 0, a, b), {}};
  const TVector3 origin = timeFromB ? b : a;
  const int zlo = int(std::min(a.Z(), b.Z())), zhi = int(std::max(a.Z(), b.Z()));
  for (int p = zlo; p <= zhi; ++p) {
    const double f = (p - a.Z()) / (b.Z() - a.Z());
    const TVector3 cells = a + f * (b - a);
    const double x = c0 + cells.X() * cw, y = c0 + cells.Y() * cw;
    const TVector3 d((cells.X() - origin.X()) * cw, (cells.Y() - origin.Y()) * cw, (cells.Z() - origin.Z()) * pw);
    const bool xView = p % 2;
    const double fibre = (800 - (xView ? y : x)) / 15.3;
    const double ns = d.Mag() / 29.97 + fibre;
    const unsigned cell = unsigned(std::lround(xView ? cells.X() : cells.Y()));
    t.hits.push_back(Hit(p, cell, 1000 + uint64_t(std::lround(ns / 15.625)), adc));
  }
  return t;
}

}  // namespace

namespace upmutest {

/// Puts the planned slices ("trig":"space"), tracks, track hit lists and both associations.
class PlantOnlineTracks : public art::EDProducer {
public:
  explicit PlantOnlineTracks(const fhicl::ParameterSet&)
  {
    produces<std::vector<HitList>>("space");
    produces<std::vector<Track3D>>();
    produces<std::vector<HitList>>();
    produces<art::Assns<Track3D, HitList>>();
    produces<art::Assns<HitList, Track3D>>("slicetracks");
  }
  void produce(art::Event& e) override
  {
    auto slices = std::make_unique<std::vector<HitList>>();
    auto tracks = std::make_unique<std::vector<Track3D>>();
    auto lists = std::make_unique<std::vector<HitList>>();
    auto toHits = std::make_unique<art::Assns<Track3D, HitList>>();
    auto fromSlice = std::make_unique<art::Assns<HitList, Track3D>>();
    const art::PtrMaker<Track3D> trackPtr(e, *this);
    const art::PtrMaker<HitList> listPtr(e, *this);
    const art::PtrMaker<HitList> slicePtr(e, *this, "space");
    const auto& planned = gEvents.at(e.event() - 1);
    for (std::size_t s = 0; s < planned.size(); ++s) {
      slices->emplace_back();
      for (const PlannedTrack& t : planned[s]) {
        slices->back().insert(slices->back().end(), t.hits.begin(), t.hits.end());
        tracks->push_back(t.track);
        lists->push_back(t.hits);
        toHits->addSingle(trackPtr(tracks->size() - 1), listPtr(lists->size() - 1));
        fromSlice->addSingle(slicePtr(s), trackPtr(tracks->size() - 1));
      }
    }
    e.put(std::move(slices), "space");
    e.put(std::move(tracks));
    e.put(std::move(lists));
    e.put(std::move(toHits));
    if (gSliceAssns) e.put(std::move(fromSlice), "slicetracks");
  }
};

}  // namespace upmutest

DEFINE_ART_MODULE(upmutest::PlantOnlineTracks)

namespace {

using Row = std::vector<float>;
struct Output {
  std::vector<Row> hits, tracks;
  bool canvasWritten = false;
};

Row Leaves(TNtuple* t, const char* names, Long64_t i)
{
  const std::string s(names);
  std::vector<std::string> leaves;
  for (std::size_t b = 0; b <= s.size();) {
    const std::size_t e = std::min(s.find(':', b), s.size());
    leaves.push_back(s.substr(b, e - b));
    b = e + 1;
  }
  Row r(leaves.size());
  for (std::size_t k = 0; k < leaves.size(); ++k) t->SetBranchAddress(leaves[k].c_str(), &r[k]);
  t->GetEntry(i);
  return r;
}

constexpr const char* kHitLeaves = "TrackID:iHit:View:eT:mT:mT_uncor:TDC:ADC:Plane:Cell:D";
enum HitLeaf { kTrackID, kIHit, kView, kET, kMT, kMTUncor, kTDC, kADC, kPlane, kCell, kD };
constexpr const char* kTrackLeaves = "StartY:EndY:TrackID:nXhits:nYhits:ProbUpXY:ProbDnXY:ProbUpRoot:ProbDnRoot";
enum TrackLeaf { kStartY, kEndY, kTTrackID, kNX, kNY, kUpXY, kDnXY, kUpRoot, kDnRoot };

Output RunStudy(const std::vector<std::vector<std::vector<PlannedTrack>>>& events, bool offsets = false)
{
  const std::string path = testing::TempDir() + "upmuana.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(process_name: T
services: { TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { tracker: { module_type: PlantOnlineTracks } } p: [tracker]
           analyzers: { upmu: { module_type: UpMuAna isMC: false UseTimeOffsets: )" + (offsets ? "true" : "false") +
                           R"( TrackModuleLabel: "tracker" TrackToSliceInstanceLabel: "slicetracks"
                                SliceModuleLabel: "tracker" SliceInstanceLabel: "space" } } e: [upmu] })");
    gEvents = events;
    for (unsigned n = 1; n <= events.size(); ++n) job.addEvent({1, 0, n});
    job.run();
  }
  Output out;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* hits = dynamic_cast<TNtuple*>(f->Get("upmu/hit_ntuple"));
  auto* tracks = dynamic_cast<TNtuple*>(f->Get("upmu/track_ntuple"));
  if (!hits || !tracks) {
    ADD_FAILURE() << "ntuples missing";
    return out;
  }
  for (Long64_t i = 0; i < hits->GetEntries(); ++i) out.hits.push_back(Leaves(hits, kHitLeaves, i));
  for (Long64_t i = 0; i < tracks->GetEntries(); ++i) out.tracks.push_back(Leaves(tracks, kTrackLeaves, i));
  out.canvasWritten = f->Get("upmu/can") != nullptr;
  return out;
}

// A downward muon crossing 61 planes (about 6 m): hits in cells 300 down to 100 in y.
PlannedTrack Downward() { return Muon(TVector3(150, 100, 20), TVector3(160, 300, 80)); }

TEST(UpMuAna, DownwardMuonFavoursTheDownwardHypothesis)
{
  const Output out = RunStudy({{{Downward()}}});
  ASSERT_EQ(out.tracks.size(), 1u);
  const Row& t = out.tracks[0];
  EXPECT_LE(t[kStartY], t[kEndY]);
  EXPECT_EQ(t[kNX] + t[kNY], 61);
  EXPECT_GT(t[kDnXY], t[kUpXY]);
  EXPECT_GT(t[kDnRoot], t[kUpRoot]);
  EXPECT_FALSE(out.canvasWritten);
  // Expected times grow from the lower end.
  for (const Row& h : out.hits) EXPECT_GE(h[kET], -1e-3);
}

TEST(UpMuAna, ReversedEndsAreSwappedToStartAtTheLowerEnd)
{
  const PlannedTrack down = Downward();
  PlannedTrack reversed = down;
  reversed.track = Track3D(true, 0, down.track.End(), down.track.Start());
  const Output a = RunStudy({{{down}}}), b = RunStudy({{{reversed}}});
  ASSERT_EQ(b.tracks.size(), 1u);
  EXPECT_LE(b.tracks[0][kStartY], b.tracks[0][kEndY]);
  EXPECT_FLOAT_EQ(b.tracks[0][kDnXY], a.tracks[0][kDnXY]);
}

TEST(UpMuAna, LengthCutHitCountsAndTrackIds)
{
  // 199.9 cm along y is neither timed nor counted: the next track gets id 0 again.
  const double shortCells = 199.9 / cw;
  PlannedTrack tooShort = Muon(TVector3(150, 100, 20), TVector3(150, 100 + shortCells, 20.0001));
  tooShort.hits = Downward().hits;
  // 20 timed hits fill only hit_ntuple; 21 make a track entry. Hits of ADC 49 are not timed.
  PlannedTrack twenty = Muon(TVector3(150, 100, 20), TVector3(160, 300, 80));
  for (std::size_t i = 0; i < twenty.hits.size(); ++i)
    if (i >= 20) twenty.hits[i] = Hit(twenty.hits[i].Plane().val, twenty.hits[i].Cell().val, twenty.hits[i].TDC().val, 49);
  PlannedTrack twentyOne = twenty;
  twentyOne.hits[20] = Downward().hits[20];
  const Output out = RunStudy({{{tooShort}, {twenty, twentyOne}}});
  ASSERT_EQ(out.tracks.size(), 1u);
  EXPECT_EQ(out.tracks[0][kTTrackID], 1);
  ASSERT_EQ(out.hits.size(), 41u);
  EXPECT_EQ(out.hits.front()[kTrackID], 0);
  EXPECT_EQ(out.hits.back()[kTrackID], 1);
  for (const Row& h : out.hits) EXPECT_GE(h[kADC], 50);
}

TEST(UpMuAna, DCMOffsetsAndPigtails)
{
  // Hits of one track at x-view and y-view cells 0, 63 and 70 (cells 64..127 are the second DCM).
  // Two tracks, so that both views have a hit in cell 0.
  const PlannedTrack t = Muon(TVector3(0, 0, 20), TVector3(90, 90, 80)), u = Muon(TVector3(0, 0, 21), TVector3(90, 90, 81));
  const Output plain = RunStudy({{{t}, {u}}}), offsets = RunStudy({{{t}, {u}}}, true);
  int cellZero[2] = {0, 0};
  ASSERT_EQ(plain.hits.size(), offsets.hits.size());
  for (std::size_t i = 0; i < plain.hits.size(); ++i) {
    const Row& h = offsets.hits[i];
    const float expectOff = h[kCell] >= 64 ? 40.f : 0.f;
    EXPECT_NEAR(h[kMTUncor] - h[kMT], expectOff, 1e-3) << h[kCell];
    EXPECT_NEAR(plain.hits[i][kMT], h[kMTUncor], 1e-3);
    // mT_uncor = TDC * 15.625 - (D + pigtail) / 15.3
    const float pigtail = (h[kTDC] * 15.625f - h[kMTUncor]) * 15.3f - h[kD];
    if (h[kCell] == 0) {
      EXPECT_NEAR(pigtail, h[kView] == 0 ? 150.751 : 34.5738, 0.01);
      ++cellZero[int(h[kView])];
    }
  }
  EXPECT_GT(cellZero[0], 0);
  EXPECT_GT(cellZero[1], 0);
}

TEST(UpMuAna, HitsWithoutADistanceToTheReadoutAreNotTimed)
{
  // A hit of view code 0 on a downward muon; and a steep track whose upper end lies half a plane
  // beyond plane 21, so that a hit of plane 21 sits past the readout end of its cell (y > 800 cm).
  // Neither has a positive distance to the readout: both are left out, the job goes on.
  PlannedTrack down = Downward();
  down.hits.push_back(DAQHit(2, 0, onyxddt::Plane(50), onyxddt::Cell(200), onyxddt::View(0), onyxddt::ADC(500),
                             onyxddt::TDC(1000)));
  PlannedTrack steep{Track3D(true, 0, TVector3(150, 100, 23), TVector3(151, 390, 21.5)),
                     {Hit(21, 151, 1000), Hit(22, 250, 1000), Hit(23, 150, 1000)}};
  const Output out = RunStudy({{{down}, {steep}}});
  ASSERT_EQ(out.tracks.size(), 1u);
  EXPECT_EQ(out.tracks[0][kNX] + out.tracks[0][kNY], 61);
  std::size_t steepHits = 0;
  for (const Row& h : out.hits) {
    EXPECT_GT(h[kD], 0) << "plane " << h[kPlane] << " cell " << h[kCell];
    steepHits += h[kTrackID] == 1;
  }
  EXPECT_EQ(out.hits.size(), 61u + steepHits);
  EXPECT_EQ(steepHits, 2u) << "planes 22 and 23 of the steep track";
}

TEST(UpMuAna, MissingSliceAssociationEndsTheJob)
{
  gSliceAssns = false;
  try {
    RunStudy({{{Downward()}}});
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("find_tracks.isValid()"), std::string::npos) << e.what();
  }
  gSliceAssns = true;
}

}  // namespace
