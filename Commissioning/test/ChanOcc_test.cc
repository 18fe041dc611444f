// The channel occupancy ntuple on planted digits: writing only past 10000 events, the threshold,
// a row for every channel of the geometry, counts cleared after a write, digits outside the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "TFile.h"
#include "TNtuple.h"
#include "art/Testing/TestJob.h"

namespace {

rawdata::RawDigit Digit(unsigned plane, unsigned cell, int16_t adc)
{
  rawdata::RawDigit d;
  d.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(2, plane, cell));
  d.SetADC(0, adc);
  return d;
}

struct Row {
  int run, subrun, view, plane, cell;
  float occ;
};

/// Runs `subruns` subruns of `events` events each; every event has the digits `perEvent`.
std::vector<Row> RunOcc(int subruns, int events, const std::vector<rawdata::RawDigit>& perEvent)
{
  const std::string path = testing::TempDir() + "chanocc.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny CMap: {} TFileService: { fileName: ")" + path + R"(" } }
physics: { analyzers: { occ: { module_type: ChanOcc ADCThresh: 100 } } e: [occ] })");
    unsigned n = 0;
    for (int s = 1; s <= subruns; ++s)
      for (int e = 0; e < events; ++e)
        job.addEvent({7, unsigned(s), ++n}).put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(perEvent));
    job.run();
  }
  std::vector<Row> rows;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* nt = f ? dynamic_cast<TNtuple*>(f->Get("occ/occ")) : nullptr;
  if (!nt) {
    ADD_FAILURE() << "no ntuple";
    return rows;
  }
  float v[6];
  const char* leaves[] = {"run", "subrun", "view", "ip", "ic", "occ"};
  for (int k = 0; k < 6; ++k) nt->SetBranchAddress(leaves[k], &v[k]);
  for (Long64_t i = 0; i < nt->GetEntries(); ++i) {
    nt->GetEntry(i);
    rows.push_back({int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4]), v[5]});
  }
  return rows;
}

TEST(ChanOcc, WritesPastTenThousandEventsEveryChannelOnce)
{
  // Plane 3 cell 5 at ADC 100 (counted) and 99 (not); one digit outside the table.
  const std::vector<rawdata::RawDigit> digits = {Digit(3, 5, 100), Digit(3, 5, 99), Digit(4, 6, 250),
                                                 Digit(3000, 1, 500)};
  const std::vector<Row> rows = RunOcc(3, 4000, digits);
  // The tiny detector: 16 planes of 64 cells... whatever the geometry has, every channel once.
  ASSERT_FALSE(rows.empty());
  std::map<std::pair<int, int>, Row> byChannel;
  for (const Row& r : rows) EXPECT_TRUE(byChannel.emplace(std::make_pair(r.plane, r.cell), r).second);
  EXPECT_EQ(byChannel.size(), rows.size());
  for (const Row& r : rows) {
    EXPECT_EQ(r.run, 7);
    EXPECT_EQ(r.subrun, 3);  // the first two subruns had too few events
  }
  EXPECT_FLOAT_EQ(byChannel.at({3, 5}).occ, 1);
  EXPECT_FLOAT_EQ(byChannel.at({4, 6}).occ, 1);
  EXPECT_FLOAT_EQ(byChannel.at({0, 0}).occ, 0);
  EXPECT_EQ(byChannel.at({3, 5}).view, byChannel.at({5, 5}).view);
  EXPECT_NE(byChannel.at({3, 5}).view, byChannel.at({4, 6}).view);
}

TEST(ChanOcc, CountsStartAgainAfterAWrite)
{
  // 2 subruns of 10001 events: two writes, each of its own subrun's events only.
  const std::vector<Row> rows = RunOcc(2, 10001, {Digit(2, 2, 300)});
  ASSERT_EQ(rows.size() % 2, 0u);
  int written = 0;
  for (const Row& r : rows)
    if (r.plane == 2 && r.cell == 2) {
      EXPECT_FLOAT_EQ(r.occ, 1);
      ++written;
    }
  EXPECT_EQ(written, 2);
}

TEST(ChanOcc, ShortJobWritesNothing)
{
  EXPECT_TRUE(RunOcc(1, 100, {Digit(2, 2, 300)}).empty());
}

}  // namespace
