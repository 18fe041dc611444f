#include "DAQChannelMap/DAQChannelMap.h"

#include "OnyxDAQConventions/DAQConventions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace daqchannelmap;

namespace {

// What each detector's layout must hold (docs/channel-map.md).
struct DetectorCase {
  const char* name;
  int det;
  unsigned nDiBlocks;
  unsigned nPlanes;
  unsigned nChannels;
  std::vector<std::vector<unsigned>> febsPerDCM;  // [diblock - 1][dcm - 1]
};

std::vector<std::vector<unsigned>> times(unsigned n, std::vector<unsigned> febs)
{
  return std::vector<std::vector<unsigned>>(n, febs);
}

const std::vector<DetectorCase> kDetectors = {
    {"FarDet", 2, 14, 896, 344064, times(14, std::vector<unsigned>(12, 64))},
    {"NearDet", 1, 4, 214, 18432 + 11 * 96 + 11 * 64,
     {{32, 64, 64, 32}, {32, 64, 64, 32}, {32, 64, 64, 32}, {33, 22}}},
    {"ROZI", 3, 2, 128, 128 * 96, times(2, {64, 64, 64})},
    {"NDSBTest", 4, 1, 64, 64 * 96, {{32, 64, 64, 32}}},
    {"TestBeam", 5, 2, 128, 128 * 64, times(2, {64, 64})},
    {"MOSSDAQ", 7, 1, 64, 64 * 64, {{64, 64}}},
};

class EveryDetector : public ::testing::TestWithParam<DetectorCase> {};

// Every channel of the detector: plane/cell -> lchan -> dchan -> lchan is exact, the dchans are
// distinct, every field lies in its documented range, and the DCM/FEB counts match the layout.
TEST_P(EveryDetector, RoundTripOfEveryChannel)
{
  const DetectorCase& c = GetParam();
  ASSERT_EQ(onyxdaq::cnv::DetInfo::GetName(c.det), c.name);
  const DAQChannelMap* map = DAQChannelMap::getInstance(c.det);
  ASSERT_EQ(map->NDiBlocks(), c.nDiBlocks);
  ASSERT_EQ(map->NPlanes(), c.nPlanes);
  EXPECT_EQ(map->NChannels(), c.nChannels);

  std::set<dchan> seen;
  std::set<dchan> febKeys;
  for (unsigned plane = 0; plane < map->NPlanes(); ++plane) {
    for (unsigned cell = 0; cell < map->NCells(plane); ++cell) {
      const lchan l = DAQChannelMap::encodeLChan(c.det, plane, cell);
      ASSERT_EQ(DAQChannelMap::getPlane(l), plane);
      ASSERT_EQ(DAQChannelMap::getCell(l), cell);
      const dchan d = map->ToDChan(l);
      ASSERT_EQ(map->ToLChan(d), l) << "plane " << plane << " cell " << cell;
      ASSERT_TRUE(seen.insert(d).second) << "two channels share 0x" << std::hex << d;
      const unsigned diblock = DAQChannelMap::getDiBlock(d), dcm = DAQChannelMap::getDCM(d);
      ASSERT_GE(diblock, 1u);
      ASSERT_LE(diblock, c.nDiBlocks);
      ASSERT_GE(dcm, 1u);
      ASSERT_LE(dcm, c.febsPerDCM[diblock - 1].size());
      ASSERT_LT(DAQChannelMap::getFEB(d), c.febsPerDCM[diblock - 1][dcm - 1]);
      ASSERT_LT(DAQChannelMap::getPixel(d), 32u);
      ASSERT_EQ(DAQChannelMap::encodeDChan(c.det, diblock, dcm, DAQChannelMap::getFEB(d),
                                           DAQChannelMap::getPixel(d)),
                d);
      ASSERT_EQ(map->getView(d), plane % 2 == 1 ? X_VIEW : Y_VIEW);
      febKeys.insert(d & ~0xFFu);
    }
  }
  EXPECT_EQ(seen.size(), c.nChannels);
  unsigned nFEBs = 0;
  for (unsigned db = 1; db <= c.nDiBlocks; ++db) {
    ASSERT_EQ(map->NDCMs(db), c.febsPerDCM[db - 1].size()) << "diblock " << db;
    EXPECT_EQ(static_cast<unsigned>(DAQChannelMap::getNumberOfDCMs(map->getDiBlockType(db))),
              map->NDCMs(db));
    for (unsigned dcm = 1; dcm <= map->NDCMs(db); ++dcm) {
      EXPECT_EQ(map->NFEBs(db, dcm), c.febsPerDCM[db - 1][dcm - 1]) << db << "/" << dcm;
      nFEBs += map->NFEBs(db, dcm);
    }
  }
  // Every board reads exactly 32 channels, so the FEB keys count the boards.
  EXPECT_EQ(febKeys.size(), nFEBs);
  EXPECT_EQ(nFEBs * 32, c.nChannels);
}

// Every electronics channel of the layout's boxes that the detector lacks is refused both ways.
TEST_P(EveryDetector, ChannelsOutsideTheLayoutAreRefused)
{
  const DetectorCase& c = GetParam();
  const DAQChannelMap* map = DAQChannelMap::getInstance(c.det);
  const std::vector<std::pair<unsigned, unsigned>> missing = {
      {map->NPlanes(), 0}, {0, map->NCells(0)}, {0xFFFF, 0xFFFF}};
  for (auto [plane, cell] : missing) {
    const lchan l = DAQChannelMap::encodeLChan(c.det, plane, cell);
    EXPECT_FALSE(map->IsValidLChan(l));
    EXPECT_THROW(map->ToDChan(l), ChannelMapError) << plane << "," << cell;
  }
  const unsigned lastDCM = map->NDCMs(c.nDiBlocks);
  const std::vector<dchan> bad = {
      0u,
      DAQChannelMap::encodeDChan(c.det, 0, 1, 0, 0),
      DAQChannelMap::encodeDChan(c.det, c.nDiBlocks + 1, 1, 0, 0),
      DAQChannelMap::encodeDChan(c.det, 1, 0, 0, 0),
      DAQChannelMap::encodeDChan(c.det, c.nDiBlocks, lastDCM + 1, 0, 0),
      DAQChannelMap::encodeDChan(c.det, 1, 1, 64, 0),
      DAQChannelMap::encodeDChan(c.det, 1, 1, 0, 32),
      DAQChannelMap::encodeDChan(c.det, c.nDiBlocks, lastDCM, map->NFEBs(c.nDiBlocks, lastDCM), 0),
      DAQChannelMap::encodeDChan(c.det, 1, 1, 0, 0) | 0x10000000u,
  };
  for (dchan d : bad) {
    EXPECT_FALSE(map->IsValidDChan(d)) << std::hex << d;
    EXPECT_THROW(map->ToLChan(d), ChannelMapError) << std::hex << d;
    EXPECT_EQ(map->getView(d), INIT);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryDetector, ::testing::ValuesIn(kDetectors),
                         [](const auto& info) { return std::string(info.param.name); });

// Fixed words: the bit layout that raw-data readers decode by hand, and the far and near
// detector positions that the live geometry hard-codes.
struct WordCase {
  int det;
  unsigned plane, cell;
  unsigned diblock, dcm, feb, pixel;
  dchan word;
};

TEST(DAQChannelMap, FixedWords)
{
  const std::vector<WordCase> cases = {
      {2, 1, 0, 1, 1, 0, 0, 0x00410000u},        // far x plane: DCM 1 reads cells 0-63
      {2, 0, 0, 1, 12, 0, 0, 0x004C0000u},       // far y plane: DCM 12 reads cells 0-63
      {2, 0, 383, 1, 7, 1, 31, 0x0047011Fu},     // DCM 7 reads cells 320-383
      {2, 1, 383, 1, 6, 1, 31, 0x0046011Fu},     // DCM 6 reads cells 320-383 of x planes
      {2, 3, 32, 1, 1, 3, 0, 0x00410300u},       // 2nd x plane, 2nd FEB
      {2, 64, 100, 2, 11, 1, 4, 0x008B0104u},    // diblock 2 starts at plane 64
      {2, 895, 383, 14, 6, 63, 31, 0x03863F1Fu}, // last channel
      {1, 1, 31, 1, 1, 0, 31, 0x0041001Fu},      // near DCM 1: odd planes cells 0-31
      {1, 1, 32, 1, 2, 0, 0, 0x00420000u},       // near DCM 2: odd planes cells 32-95
      {1, 0, 95, 1, 3, 1, 31, 0x0043011Fu},      // near DCM 3: even planes cells 32-95
      {1, 0, 0, 1, 4, 0, 0, 0x00440000u},        // near DCM 4: even planes cells 0-31
      {1, 191, 95, 3, 2, 63, 31, 0x00C23F1Fu},   // last plane before the muon catcher
      {1, 192, 0, 4, 2, 0, 0, 0x01020000u},      // catcher y plane
      {1, 193, 95, 4, 1, 2, 31, 0x0101021Fu},    // catcher x plane
      {1, 213, 95, 4, 1, 32, 31, 0x0101201Fu},   // last catcher x plane
      {3, 1, 64, 1, 3, 1, 0, 0x00430100u},       // ROZI DCM 3 reads cells 64-95 of all planes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("det " + std::to_string(c.det) + " plane " + std::to_string(c.plane) + " cell " +
                 std::to_string(c.cell));
    const DAQChannelMap* map = DAQChannelMap::getInstance(c.det);
    const dchan d = map->ToDChan(DAQChannelMap::encodeLChan(c.det, c.plane, c.cell));
    EXPECT_EQ(d, c.word);
    EXPECT_EQ(DAQChannelMap::getDiBlock(d), c.diblock);
    EXPECT_EQ(DAQChannelMap::getDCM(d), c.dcm);
    EXPECT_EQ(DAQChannelMap::getFEB(d), c.feb);
    EXPECT_EQ(DAQChannelMap::getPixel(d), c.pixel);
    EXPECT_EQ(d, DAQChannelMap::encodeDChan(c.det, c.diblock, c.dcm, c.feb, c.pixel));
  }
}

// The far-detector bad-channel test walks DCM position p over plane 64d + 2k (+1) and counts cells
// c0 + i towards FEB 2k and c0 + 32 + i towards FEB 2k + 1, with c0 = 64p (odd planes) or
// 64(11 - p) (even planes); the map must put those cells on those boards.
TEST(DAQChannelMap, FarDetectorBoardsFollowTheLiveGeometryWalk)
{
  const DAQChannelMap* map = DAQChannelMap::getInstance(2);
  for (unsigned d = 0; d < 14; ++d)
    for (unsigned p = 0; p < 12; ++p)
      for (unsigned k = 0; k < 32; ++k)
        for (unsigned i = 0; i < 64; ++i) {
          const bool odd = p < 6;
          const unsigned plane = 64 * d + 2 * k + (odd ? 1 : 0);
          const unsigned cell = (odd ? 64 * p : 64 * (11 - p)) + i;
          const dchan c = map->ToDChan(DAQChannelMap::encodeLChan(2, plane, cell));
          ASSERT_EQ(DAQChannelMap::getDiBlock(c), d + 1);
          ASSERT_EQ(DAQChannelMap::getDCM(c), p + 1);
          ASSERT_EQ(DAQChannelMap::getFEB(c), 2 * k + i / 32);
        }
}

TEST(DAQChannelMap, BlocksArePairsOfThirtyTwoPlanes)
{
  for (int det : {0, 1, 2, 3}) {
    EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(det, 0, 1)), 0);
    EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(det, 31, 1)), 0);
    EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(det, 32, 1)), 1);
    EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(det, 63, 1)), 1);
    EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(det, 64, 1)), 2);
  }
  // The near detector's muon catcher is one block.
  EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(1, 192, 1)), 6);
  EXPECT_EQ(DAQChannelMap::getBlock(DAQChannelMap::encodeLChan(1, 213, 1)), 6);
}

TEST(DAQChannelMap, DCMCountsPerDiBlockType)
{
  EXPECT_EQ(DAQChannelMap::getNumberOfDCMs(AFULLAFULL_DIBLOCK), 12);
  EXPECT_EQ(static_cast<int>(AFULLAFULL_DIBLOCK), 4);
  EXPECT_EQ(DAQChannelMap::getNumberOfDCMs(NEAR_DIBLOCK), 4);
  EXPECT_EQ(DAQChannelMap::getNumberOfDCMs(UNKNOWN_DIBLOCK), 0);
  EXPECT_EQ(DAQChannelMap::getInstance(2)->getDiBlockType(15), UNKNOWN_DIBLOCK);
  EXPECT_EQ(DAQChannelMap::getInstance(1)->getDiBlockType(4), MUONCATCHER_DIBLOCK);
}

// Detectors without a layout: encoding works (a converter that has not yet seen a run encodes for
// detector 0), conversions throw with a text naming the detector.
TEST(DAQChannelMap, DetectorsWithoutLayout)
{
  for (int det : {0, 6, -1, 8, 1000}) {
    const DAQChannelMap* map = DAQChannelMap::getInstance(det);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map, DAQChannelMap::getInstance(det));
    EXPECT_EQ(map->NDiBlocks(), 0u);
    lchan l = 0;
    EXPECT_NO_THROW(l = DAQChannelMap::encodeLChan(det, 10, 20));
    EXPECT_EQ(DAQChannelMap::getPlane(l), 10u);
    EXPECT_EQ(DAQChannelMap::getCell(l), 20u);
    try {
      map->ToDChan(l);
      ADD_FAILURE() << "no exception for detector " << det;
    } catch (const ChannelMapError& e) {
      EXPECT_NE(std::string(e.what()).find("has no electronics layout"), std::string::npos);
    }
  }
  EXPECT_NE(DAQChannelMap::getInstance(1), DAQChannelMap::getInstance(2));
}

TEST(DAQChannelMap, FieldsThatDoNotFitThrow)
{
  EXPECT_THROW(DAQChannelMap::encodeLChan(2, 0x10000, 0), ChannelMapError);
  EXPECT_THROW(DAQChannelMap::encodeLChan(2, 0, 0x10000), ChannelMapError);
  EXPECT_THROW(DAQChannelMap::encodeDChan(2, 64, 1, 0, 0), ChannelMapError);
  EXPECT_THROW(DAQChannelMap::encodeDChan(2, 1, 64, 0, 0), ChannelMapError);
  EXPECT_THROW(DAQChannelMap::encodeDChan(2, 1, 1, 256, 0), ChannelMapError);
  EXPECT_THROW(DAQChannelMap::encodeDChan(2, 1, 1, 0, 256), ChannelMapError);
  EXPECT_EQ(DAQChannelMap::encodeDChan(2, 63, 63, 255, 255), 0x0FFFFFFFu);
  // Pixel 0 clears the low byte: c & ~0xFF is the board's key.
  for (unsigned pos = 0; pos < 32; ++pos) {
    const dchan c = DAQChannelMap::encodeDChan(2, 1, 1, 1, pos);
    EXPECT_EQ(DAQChannelMap::getPixel(c), pos);
    EXPECT_EQ(c & ~0xFFu, DAQChannelMap::encodeDChan(2, 1, 1, 1, 0));
  }
}

}  // namespace
