// The summary records written to a ROOT file and read back member by member.
#include <gtest/gtest.h>

#include <unistd.h>

#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"
#include "TFile.h"

namespace {

template <class T>
std::unique_ptr<T> RoundTrip(const T& rec, const char* cls)
{
  char path[] = "/tmp/summary-io-XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  {
    TFile out(path, "RECREATE");
    EXPECT_FALSE(out.IsZombie());
    out.WriteObjectAny(&rec, cls, "rec");
    out.Close();
  }
  TFile in(path);
  std::unique_ptr<T> back(static_cast<T*>(in.GetObjectChecked("rec", cls)));
  ::unlink(path);
  return back;
}

TEST(SummaryIO, RecordsSurviveAFile)
{
  const sumdata::RunData rd(onyxdaq::cnv::kFARDET, "fardet-2013", std::string("<gdml>\n  <x/>\n</gdml>\n\n"));
  auto rd2 = RoundTrip(rd, "sumdata::RunData");
  ASSERT_TRUE(rd2);
  EXPECT_EQ(rd2->DetId(), onyxdaq::cnv::kFARDET);
  EXPECT_EQ(rd2->DetGeometryBaseName(), "fardet-2013");
  EXPECT_EQ(rd2->DetGDMLInfo(), rd.DetGDMLInfo());

  auto sr = RoundTrip(sumdata::SubRunData(1), "sumdata::SubRunData");
  ASSERT_TRUE(sr);
  EXPECT_EQ(sr->DetId(), 1);

  sumdata::POTSum pot;
  pot.totpot = 2e13;
  pot.totgoodpot = 1.8e13;
  pot.totspills = 10;
  pot.goodspills = 9;
  auto pot2 = RoundTrip(pot, "sumdata::POTSum");
  ASSERT_TRUE(pot2);
  EXPECT_EQ(pot2->totgoodpot, 1.8e13);
  EXPECT_EQ(pot2->goodspills, 9);

  sumdata::CosmicExposure ce;
  ce.totlivetime = 3.25;
  EXPECT_EQ(RoundTrip(ce, "sumdata::CosmicExposure")->totlivetime, 3.25);
  sumdata::DataRunNumInMC dr;
  dr.run = 13579;
  EXPECT_EQ(RoundTrip(dr, "sumdata::DataRunNumInMC")->run, 13579);

  sumdata::SpillData s;
  s.spilltimesec = 1400000000ULL;
  s.spilltimensec = 999999999ULL;
  s.gpsspilltimesec = 1400000001ULL;
  s.gpsspilltimensec = 5;
  s.deltaspilltimensec = -123456789012LL;
  s.spillpot = 3.5e13;
  s.hornI = -199.5;
  s.posx = 0.25;
  s.posy = -0.5;
  s.widthx = 1.5;
  s.widthy = 1.75;
  s.goodbeam = true;
  auto s2 = RoundTrip(s, "sumdata::SpillData");
  ASSERT_TRUE(s2);
  std::ostringstream a, b;
  s.Print(a);
  s2->Print(b);
  EXPECT_EQ(a.str(), b.str());
  EXPECT_EQ(s2->gpsspilltimesec, 1400000001ULL);
  EXPECT_EQ(s2->gpsspilltimensec, 5u);
}

}  // namespace
