// The cell-to-cell tree on hand-made tracks: per-track plane counts and flags at their edges, the
// electronics address of a hit with and without a matching digit, uncalibrated hits, a direction
// without a positive component, the masked-channel map of the first event, and a track on the
// far detector's last planes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CellToCell/CellSummary.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TFile.h"
#include "TH2.h"
#include "TTree.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "fhiclcpp/ParameterSet.h"

namespace c2c {
extern int EVENT;
}

namespace c2ctest {

// "Tracks": per track "Hits" [[plane, cell, pe], ...] (in this order on the track), "Dir" and
// "Start"; "Digits": [[plane, cell], ...]. The hits go under "calhit", the digits under "daq".
class C2CHits : public art::EDProducer {
public:
  explicit C2CHits(const fhicl::ParameterSet& p)
    : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks")), fDigits(p.get<std::vector<std::vector<unsigned>>>("Digits"))
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rawdata::RawDigit>>("daq");
  }
  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& t : fTracks)
      for (const auto& h : t.get<std::vector<std::vector<double>>>("Hits")) {
        rb::CellHit c;
        c.SetPlane(static_cast<unsigned short>(h[0]));
        c.SetCell(static_cast<unsigned short>(h[1]));
        c.SetView(geom.Plane(unsigned(h[0]))->View());
        c.SetPE(float(h[2]));
        c.SetTNS(float(100 + h[0]), true);
        hits->push_back(c);
      }
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    const auto* map = daqchannelmap::DAQChannelMap::getInstance(geom.DetId());
    for (const auto& d : fDigits) {
      const auto l = daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), d[0], d[1]);
      digits->emplace_back(l, map->ToDChan(l), std::vector<int16_t>{300}, 0);
    }
    evt.put(std::move(hits));
    evt.put(std::move(digits), "daq");
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
  std::vector<std::vector<unsigned>> fDigits;
};

class C2CTracks : public art::EDProducer {
public:
  explicit C2CTracks(const fhicl::ParameterSet& p) : fTracks(p.get<std::vector<fhicl::ParameterSet>>("Tracks"))
  {
    produces<std::vector<rb::Track>>();
  }
  void produce(art::Event& evt) override
  {
    const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    std::size_t next = 0;
    for (const auto& t : fTracks) {
      art::PtrVector<rb::CellHit> ptrs;
      for (std::size_t i = 0; i < t.get<std::vector<std::vector<double>>>("Hits").size(); ++i)
        ptrs.push_back(art::Ptr<rb::CellHit>(hits, next++));
      const auto s = t.get<std::vector<double>>("Start"), d = t.get<std::vector<double>>("Dir");
      const TVector3 start(s[0], s[1], s[2]), dir = TVector3(d[0], d[1], d[2]).Unit();
      rb::Track track(ptrs, start, dir);
      track.AppendTrajectoryPoint(start + 300 * dir);
      tracks->push_back(track);
    }
    evt.put(std::move(tracks));
  }

private:
  std::vector<fhicl::ParameterSet> fTracks;
};

}  // namespace c2ctest

DEFINE_ART_MODULE(c2ctest::C2CHits)
DEFINE_ART_MODULE(c2ctest::C2CTracks)

namespace {

struct Result {
  std::vector<c2c::CellSummary> entries;
  std::vector<std::pair<double, double>> masked;  // (plane, cell) bin centres with content
};

Result RunC2C(const std::string& tracks, const std::string& digits, const std::string& geometry = "tiny",
              const std::string& badChannels = "[]", const std::string& file = "")
{
  const std::string path = file.empty() ? testing::TempDir() + "c2c.root" : file;
  std::remove(path.c_str());
  c2c::EVENT = 0;
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_)" + geometry + R"( CMap: {} BadChanList: { BadChannels: )" + badChannels +
                           R"( }
  Calibrator: { UseTables: false GeVPerPECorr: 0.01 GeVToCalorimetricScale: 1.25 }
  TFileService: { fileName: ")" + path + R"(" } }
physics: {
  producers: { calhit: { module_type: C2CHits Tracks: )" + tracks + " Digits: " + digits + R"( }
               tracks: { module_type: C2CTracks Tracks: )" + tracks + R"( } }
  analyzers: { c2c: { module_type: CellToCell Tracks: "tracks" CellHits: "calhit" RawDigits: "calhit:daq" } }
  p: [calhit, tracks] e: [c2c] trigger_paths: [p] end_paths: [e]
})");
    job.addEvent({5, 6, 7}).setTime(art::Timestamp((uint64_t(1400000000) << 32) | 123456789u));
    job.run();
  }
  Result r;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f) {
    ADD_FAILURE() << "no file";
    return r;
  }
  auto* tree = dynamic_cast<TTree*>(f->Get("c2c/Cosmics"));
  auto* mask = dynamic_cast<TH2*>(f->Get("c2c/Masked Channels in Detector"));
  if (!tree || !mask) {
    ADD_FAILURE() << "no tree or mask map";
    return r;
  }
  c2c::CellSummary* s = nullptr;
  tree->SetBranchAddress("fCellSummary", &s);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    r.entries.push_back(*s);
  }
  for (int bx = 1; bx <= mask->GetNbinsX(); ++bx)
    for (int by = 1; by <= mask->GetNbinsY(); ++by)
      if (mask->GetBinContent(bx, by) > 0)
        r.masked.emplace_back(mask->GetXaxis()->GetBinCenter(bx), mask->GetYaxis()->GetBinCenter(by));
  return r;
}

// A track of one hit (plane p, cell 20 + p % 50) per listed plane, PE 50.
std::string Track(const std::vector<unsigned>& planes, const std::string& dir = "[0.1, 0.2, 0.97]",
                  const std::string& extraHits = "")
{
  std::string hits;
  for (unsigned p : planes) hits += (hits.empty() ? "" : ", ") + ("[" + std::to_string(p) + ", " + std::to_string(20 + p % 50) + ", 50]");
  if (!extraHits.empty()) hits += ", " + extraHits;
  return "{ Hits: [" + hits + "] Dir: " + dir + " Start: [0, 0, 0] }";
}

TEST(CellToCell, NoTracksStoresNothingButTheFirstEventMapsMaskedChannels)
{
  const Result r = RunC2C("[]", "[]", "tiny", "[3005, 7011]");
  EXPECT_TRUE(r.entries.empty());
  ASSERT_EQ(r.masked.size(), 2u);
  EXPECT_NEAR(r.masked[0].first, 3, 1);
  EXPECT_NEAR(r.masked[0].second, 5, 1);
  EXPECT_NEAR(r.masked[1].first, 7, 1);
  EXPECT_NEAR(r.masked[1].second, 11, 1);
}

TEST(CellToCell, UncalibratedHitsAreSkipped)
{
  const Result r = RunC2C("[{ Hits: [[0, 10, 0], [1, 10, 0], [2, 10, 0]] Dir: [0, 0, 1] Start: [0, 0, 0] }]", "[]");
  EXPECT_TRUE(r.entries.empty());
  // One calibrated hit among uncalibrated ones is the only entry.
  const Result one = RunC2C("[{ Hits: [[0, 10, 0], [1, 10, 40], [2, 10, 0]] Dir: [0, 0, 1] Start: [0, 0, 0] }]", "[]");
  ASSERT_EQ(one.entries.size(), 1u);
  EXPECT_EQ(one.entries[0].plane, 1);
  EXPECT_EQ(one.entries[0].NCell, 3);
}

TEST(CellToCell, PlaneCountsAndFlags)
{
  struct Case {
    const char* what;
    std::string track;
    int nx, ny;
    bool planeNumber, planeNumberTotal, four, five, trackiness;
  } cases[] = {
    {"4 + 4 consecutive planes", Track({0, 1, 2, 3, 4, 5, 6, 7}), 4, 4, true, false, true, true, true},
    {"5 + 4 planes", Track({0, 1, 2, 3, 4, 5, 6, 7, 8}), 5, 4, true, true, true, true, true},
    {"four in a row, then a gap", Track({0, 1, 2, 3, 5, 7}), 4, 2, false, false, true, false, true},
    {"runs of two", Track({0, 1, 3, 4, 6, 7}), 3, 3, false, false, false, false, true},
    {"4 hits of one view in a plane", Track({0, 1, 2}, "[0.1, 0.2, 0.97]", "[2, 30, 50], [2, 31, 50], [2, 32, 50]"), 0, 0,
     false, false, false, false, false},
    {"3 hits of one view in a plane", Track({0, 1, 2}, "[0.1, 0.2, 0.97]", "[2, 30, 50], [2, 31, 50]"), 0, 0, false,
     false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = RunC2C("[" + c.track + "]", "[]");
    ASSERT_FALSE(r.entries.empty());
    for (const c2c::CellSummary& s : r.entries) {
      if (c.nx + c.ny > 0) {
        EXPECT_EQ(s.NXPlane + s.NYPlane, c.nx + c.ny);
        EXPECT_EQ(std::max(s.NXPlane, s.NYPlane), std::max(c.nx, c.ny));
        EXPECT_EQ(s.NPlane, s.NXPlane + s.NYPlane);
      }
      EXPECT_EQ(s.CutPlaneNumber, c.planeNumber);
      EXPECT_EQ(s.CutPlaneNumberTotal, c.planeNumberTotal);
      EXPECT_EQ(s.CutContinuousTrackFour, c.four);
      EXPECT_EQ(s.CutContinuousTrackFive, c.five);
      EXPECT_EQ(s.CutTrackiness, c.trackiness);
    }
  }
}

TEST(CellToCell, HitRecordsAddressesAndPaths)
{
  // Two tracks; only the hit of plane 2, cell 22 of the first has a digit (plus one on a cell no hit has).
  const std::string tracks = "[" + Track({0, 1, 2, 3}) + ", " + Track({4, 5, 6}, "[-0.1, -0.2, -0.97]") + "]";
  const Result r = RunC2C(tracks, "[[2, 22], [9, 40]]");
  ASSERT_EQ(r.entries.size(), 7u);
  const auto* map = daqchannelmap::DAQChannelMap::getInstance(2);
  const uint32_t dchan = map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(2, 2, 22));
  for (const c2c::CellSummary& s : r.entries) {
    SCOPED_TRACE(s.plane);
    EXPECT_EQ(s.RunNumber, 5);
    EXPECT_EQ(s.SubrunNumber, 6);
    EXPECT_EQ(s.EventNumber, 7);
    EXPECT_EQ(s.SubrunTime, 1400000000);
    EXPECT_EQ(s.EventTime, 123456789);
    EXPECT_EQ(s.TrackNumber, 2);
    EXPECT_EQ(s.cell, 20 + s.plane % 50);
    EXPECT_DOUBLE_EQ(s.PE, 50);
    EXPECT_GT(s.PECorr, 0);
    EXPECT_DOUBLE_EQ(s.CellTime, 100 + s.plane);
    EXPECT_GE(s.TrackQuality, 1);
    EXPECT_LE(s.TrackQuality, 4);
    if (s.plane == 2) {
      EXPECT_EQ(s.DAQChannel, int(dchan));
      EXPECT_EQ(s.DiBlock, int(daqchannelmap::DAQChannelMap::getDiBlock(dchan)));
      EXPECT_EQ(s.DCM, int(daqchannelmap::DAQChannelMap::getDCM(dchan)));
      EXPECT_EQ(s.FEB, int(daqchannelmap::DAQChannelMap::getFEB(dchan)));
      EXPECT_GE(s.DiBlock, 1);
    } else {
      EXPECT_EQ(s.DAQChannel, 0);
      EXPECT_EQ(s.DiBlock, 0);
      EXPECT_EQ(s.DCM, 0);
      EXPECT_EQ(s.FEB, 0);
    }
    if (s.TrackSliceNumber == 1) {
      EXPECT_GT(s.AverageCellPathLength, 0);
      EXPECT_NEAR(s.dZ, 0.97 / std::sqrt(0.01 + 0.04 + 0.97 * 0.97), 1e-9);
      EXPECT_NEAR(s.zTrackEnd, s.TrackLength * s.dZ, 1e-6);
    } else {
      EXPECT_EQ(s.TrackSliceNumber, 2);
      EXPECT_EQ(s.AverageCellPathLength, -99);
    }
  }
}

TEST(CellToCell, FarDetectorLastPlanes)
{
  std::vector<unsigned> planes;
  for (unsigned p = 880; p < 896; ++p) planes.push_back(p);
  const Result r = RunC2C("[" + Track(planes, "[0.05, 0.05, 0.99]") + "]", "[[895, 65]]", "fd");
  ASSERT_EQ(r.entries.size(), planes.size());
  for (const c2c::CellSummary& s : r.entries) {
    EXPECT_EQ(s.NXPlane, 8);
    EXPECT_EQ(s.NYPlane, 8);
    EXPECT_TRUE(s.CutContinuousTrackFive);
    EXPECT_TRUE(s.CutPlaneNumberTotal);
    if (s.plane == 895) EXPECT_EQ(s.DiBlock, 14);
  }
}

// Writes "c2c_jsroot.root" and its expectation for the JSROOT reader (ctest neighbour_gain_jsroot)
// in the working directory: the split members of every entry as the test reads them.
TEST(CellToCell, FileForAnIndependentReader)
{
  const std::string tracks = "[" + Track({0, 1, 2, 3}) + ", " + Track({4, 5, 6}, "[-0.1, -0.2, -0.97]") + "]";
  const Result r = RunC2C(tracks, "[[2, 22], [9, 40]]", "tiny", "[]", "c2c_jsroot.root");
  ASSERT_EQ(r.entries.size(), 7u);
  const auto list = [&](auto member) {
    std::string out = "[";
    for (std::size_t i = 0; i < r.entries.size(); ++i) out += (i ? ", " : "") + member(r.entries[i]);
    return out + "]";
  };
  const auto num = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  std::ofstream json("c2c_jsroot.expect.json");
  json << "{\n  \"objects\": [{\"path\": \"c2c/Cosmics\", \"class\": \"TTree\", \"fields\": {\"fTitle\": \"Cosmic "
          "Information Tree\"}}],\n  \"trees\": [{\"path\": \"c2c/Cosmics\", \"entries\": "
       << r.entries.size() << ", \"branches\": {\n"
       << "    \"fCellSummary.plane\": " << list([](const c2c::CellSummary& s) { return std::to_string(s.plane); }) << ",\n"
       << "    \"fCellSummary.cell\": " << list([](const c2c::CellSummary& s) { return std::to_string(s.cell); }) << ",\n"
       << "    \"fCellSummary.DAQChannel\": "
       << list([](const c2c::CellSummary& s) { return std::to_string(s.DAQChannel); }) << ",\n"
       << "    \"fCellSummary.TrackSliceNumber\": "
       << list([](const c2c::CellSummary& s) { return std::to_string(s.TrackSliceNumber); }) << ",\n"
       << "    \"fCellSummary.AverageCellPathLength\": "
       << list([&](const c2c::CellSummary& s) { return num(s.AverageCellPathLength); }) << ",\n"
       << "    \"fCellSummary.PECorr\": " << list([&](const c2c::CellSummary& s) { return num(s.PECorr); }) << ",\n"
       << "    \"fCellSummary.CutTrackiness\": "
       << list([](const c2c::CellSummary& s) { return std::string(s.CutTrackiness ? "true" : "false"); }) << "\n"
       << "  }}]\n}\n";
}

}  // namespace
