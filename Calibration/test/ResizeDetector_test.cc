// The detector cut: digits of diblocks above "MaxDiBlock" dropped, the others copied in order,
// an empty collection put when nothing passes, and the kept digits histogrammed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "TFile.h"
#include "TH1F.h"
#include "art/Testing/TestJob.h"

namespace {

using daqchannelmap::DAQChannelMap;

// Far detector: diblock d holds planes 64 (d - 1) .. 64 d - 1.
rawdata::RawDigit Digit(unsigned plane, unsigned cell, int16_t adc)
{
  const auto lchan = DAQChannelMap::encodeLChan(2, plane, cell);
  return rawdata::RawDigit(lchan, DAQChannelMap::getInstance(2)->ToDChan(lchan), {adc}, 0);
}

struct Case {
  std::optional<unsigned> maxDiBlock;  // unset: the default
  std::vector<int> kept;               // indices into the input, in order
};

TEST(ResizeDetector, KeepsTheFirstDiBlocksInOrder)
{
  // Diblocks 3, 1, 2, 14, 2 in this order.
  const std::vector<rawdata::RawDigit> input = {Digit(130, 5, 11), Digit(0, 7, 12), Digit(64, 1, 13),
                                                Digit(895, 9, 14), Digit(127, 2, 15)};
  const Case cases[] = {{0u, {}}, {std::nullopt, {1, 2, 4}}, {1u, {1}}, {14u, {0, 1, 2, 3, 4}}, {20u, {0, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxDiBlock ? std::to_string(*c.maxDiBlock) : "default");
    const std::string path = testing::TempDir() + "resize.root";
    std::remove(path.c_str());
    std::vector<rawdata::RawDigit> out;
    bool seen = false;
    {
      art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { cut: { module_type: ResizeDetector )" +
                             (c.maxDiBlock ? "MaxDiBlock: " + std::to_string(*c.maxDiBlock) : "") + R"( } } p: [cut] })");
      job.addEvent({1, 1, 1}).put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(input));
      job.onEvent([&](const art::Event& e) {
        out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("cut");
        seen = true;
      });
      job.run();
    }
    ASSERT_TRUE(seen);
    ASSERT_EQ(out.size(), c.kept.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].Channel(), input[c.kept[i]].Channel());
      EXPECT_EQ(out[i].DaqChannel(), input[c.kept[i]].DaqChannel());
      EXPECT_EQ(out[i].ADC(), input[c.kept[i]].ADC());
    }
    std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
    ASSERT_TRUE(f);
    auto* diblocks = dynamic_cast<TH1F*>(f->Get("cut/diblocks"));
    auto* planes = dynamic_cast<TH1F*>(f->Get("cut/planes"));
    ASSERT_TRUE(diblocks && planes);
    EXPECT_EQ(diblocks->GetEntries(), double(c.kept.size()));
    EXPECT_EQ(planes->GetEntries(), double(c.kept.size()));
    for (int k : c.kept) {
      const unsigned plane = DAQChannelMap::getPlane(input[k].Channel());
      EXPECT_GE(diblocks->GetBinContent(diblocks->FindBin(plane / 64 + 1)), 1) << plane;
      EXPECT_GE(planes->GetBinContent(planes->FindBin(plane)), 1) << plane;
    }
  }
}

}  // namespace
