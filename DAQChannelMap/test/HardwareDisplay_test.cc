#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQChannelMap/HardwareDisplay.h"

#include <gtest/gtest.h>

#include <set>

using namespace daqchannelmap;

namespace {

struct PictureCase {
  int det;
  unsigned nDiBlocks, top, side;
};

TEST(HardwareDisplay, LayoutOfEachDetector)
{
  const std::vector<PictureCase> cases = {
      {2, 14, 6, 6}, {1, 4, 2, 2}, {3, 2, 2, 1}, {4, 1, 2, 2}, {5, 2, 1, 1}, {7, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("det " + std::to_string(c.det));
    HardwareDisplay hw;
    ASSERT_TRUE(hw.SetupDet(c.det));
    EXPECT_EQ(hw.fNdiblocks, c.nDiBlocks);
    EXPECT_EQ(hw.fNdcmTop, c.top);
    EXPECT_EQ(hw.fNdcmSide, c.side);
    EXPECT_EQ(hw.fNfebCols * hw.fNfebRows, 64u);
    EXPECT_EQ(hw.fNpixCols * hw.fNpixRows, 32u);
    EXPECT_EQ(hw.fXmax, hw.fNdiblocks * hw.fNfebCols * hw.fNpixCols);
    EXPECT_EQ(hw.fYmax, (hw.fNdcmTop + hw.fNdcmSide) * hw.fNfebRows * hw.fNpixRows);
  }
  HardwareDisplay none;
  EXPECT_FALSE(none.SetupDet(0));
  EXPECT_EQ(none.fXmax, 0u);
  EXPECT_EQ(none.fNdiblocks, 0u);
}

// Every channel of the far and near detectors gets its own spot inside the picture, and the
// per-DCM picture (FEBXY + PixXY) is the detector picture less the DCM's corner.
TEST(HardwareDisplay, EveryChannelHasItsOwnSpot)
{
  for (int det : {1, 2}) {
    HardwareDisplay hw;
    ASSERT_TRUE(hw.SetupDet(det));
    const DAQChannelMap* map = DAQChannelMap::getInstance(det);
    std::set<std::pair<unsigned, unsigned>> spots;
    for (unsigned plane = 0; plane < map->NPlanes(); ++plane)
      for (unsigned cell = 0; cell < map->NCells(plane); ++cell) {
        const dchan c = map->ToDChan(DAQChannelMap::encodeLChan(det, plane, cell));
        const unsigned db = DAQChannelMap::getDiBlock(c), dcm = DAQChannelMap::getDCM(c),
                       feb = DAQChannelMap::getFEB(c), pix = DAQChannelMap::getPixel(c);
        unsigned x, y, fx, fy, px, py, cx, cy;
        hw.DAQToXY(db, dcm, feb, pix, x, y);
        ASSERT_LT(x, hw.fXmax);
        ASSERT_LT(y, hw.fYmax);
        ASSERT_TRUE(spots.insert({x, y}).second);
        hw.FEBXY(feb, fx, fy);
        hw.PixXY(pix, px, py);
        hw.DAQToXY(db, dcm, 0, 0, cx, cy);
        ASSERT_EQ(x, cx + fx + px);
        ASSERT_EQ(y, cy + fy + py);
      }
  }
}

TEST(HardwareDisplay, FixedPositions)
{
  HardwareDisplay hw;
  ASSERT_TRUE(hw.SetupDet(2));
  unsigned x, y;
  hw.DAQToXY(1, 1, 0, 0, x, y);
  EXPECT_EQ(x, 0u);
  EXPECT_EQ(y, 0u);
  hw.DAQToXY(14, 12, 63, 31, x, y);
  EXPECT_EQ(x, hw.fXmax - 1);
  EXPECT_EQ(y, hw.fYmax - 1);
  // A DCM's label row (FEB 32) lies in the middle of its band.
  hw.DAQToXY(1, 3, 32, 0, x, y);
  EXPECT_EQ(y, 2u * 64 + 32);
}

}  // namespace
