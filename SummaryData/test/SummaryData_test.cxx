// Defaults and print formats of the summary records.
#include <gtest/gtest.h>

#include <sstream>

#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"

namespace {

template <class T>
std::string Printed(const T& t)
{
  std::ostringstream os;
  t.Print(os);
  return os.str();
}

TEST(RunData, DefaultsAndFields)
{
  const sumdata::RunData d;
  EXPECT_EQ(d.DetId(), onyxdaq::cnv::kROZI);
  EXPECT_EQ(d.DetGeometryBaseName(), "unknown");
  EXPECT_EQ(d.DetGDMLInfo(), "");
  const sumdata::RunData f(onyxdaq::cnv::kFARDET, "fardet-2013", "<gdml/>\n");
  EXPECT_EQ(f.DetId(), onyxdaq::cnv::kFARDET);
  EXPECT_EQ(f.DetGeometryBaseName(), "fardet-2013");
  EXPECT_EQ(f.DetGDMLInfo(), "<gdml/>\n");
  EXPECT_EQ(sumdata::SubRunData().DetId(), 3);
  EXPECT_EQ(sumdata::SubRunData(2).DetId(), 2);
}

TEST(Print, Formats)
{
  sumdata::POTSum pot;
  pot.totspills = 10;
  pot.totpot = 2e13;
  pot.goodspills = 9;
  pot.totgoodpot = 1.8e13;
  EXPECT_EQ(Printed(pot), "This sub run has 10 total spills with an exposure of 2e+13 POT\n"
                          "With cuts on beam quality, there are 9 good spills with an exposure of 1.8e+13");
  sumdata::CosmicExposure ce;
  ce.totlivetime = 12.5;
  EXPECT_EQ(Printed(ce), "This sub run has 12.5 seconds of cosmic data");
  sumdata::DataRunNumInMC dr;
  dr.run = 12345;
  EXPECT_EQ(Printed(dr), "This sub run has 12345 run from data");
  EXPECT_EQ(Printed(sumdata::SpillData()), "SpillData Information\n"
                                           "time(sec): 0\n"
                                           "time(nsec): 0\n"
                                           "delta time(nsec): -9999999\n"
                                           "pot: 0\n"
                                           "horn current: 0\n"
                                           "(X,Y) position at target: (-9999,-9999)\n"
                                           "Width (x,y): (-9999,-9999)\n"
                                           "Is beam good? 0\n");
  sumdata::SpillData s;
  s.spilltimesec = 1400000000;
  s.gpsspilltimesec = 77;  // not printed
  s.goodbeam = true;
  s.spillpot = 3.5e13;
  EXPECT_NE(Printed(s).find("time(sec): 1400000000\n"), std::string::npos);
  EXPECT_NE(Printed(s).find("pot: 3.5e+13\n"), std::string::npos);
  EXPECT_EQ(Printed(s).find("77"), std::string::npos);
  EXPECT_NE(Printed(s).find("Is beam good? 1\n"), std::string::npos);
}

}  // namespace
