// Geometry base names of the input driver base.
#include <gtest/gtest.h>

#include "StreamUnpacker/OnyxInputDriverBase.h"
#include "cetlib_except/exception.h"

namespace {

TEST(OnyxInputDriverBase, GeometryBaseNames)
{
  const daq2raw::OnyxInputDriverBase base("");
  EXPECT_EQ(base.getDetectorGDML(1), "neardet-2013");
  EXPECT_EQ(base.getDetectorGDML(2), "fardet-2013");
  EXPECT_EQ(base.getDetectorGDML(3), "rozi-2010");
  for (int det : {0, 4, -1}) {
    try {
      base.getDetectorGDML(det);
      ADD_FAILURE() << det;
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "OnyxInputDriverBase");
      EXPECT_NE(std::string(e.what()).find("detector id " + std::to_string(det)), std::string::npos) << e.what();
    }
  }
}

}  // namespace
