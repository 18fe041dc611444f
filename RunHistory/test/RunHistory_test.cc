// The run history: simulated detectors, masks, and data runs from the test server and from CSV.
#include "RunHistory/RunHistory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

using onyx::dbi::RunHistory;
using daqchannelmap::DAQChannelMap;

namespace {
daqchannelmap::dchan Chan(int det, int db, int dcm, int feb, int pixel) { return DAQChannelMap::encodeDChan(det, db, dcm, feb, pixel); }

std::string Captured(const std::function<void()>& f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(RunHistorySimulation, IdealisedDetectorsAndRunNumberRange)
{
  struct Case {
    int run;
    onyxdaq::cnv::DetId det;
    bool mc;
  };
  for (const Case& c : {Case{9999, onyxdaq::cnv::kFARDET, true}, Case{1000000, onyxdaq::cnv::kFARDET, true},
                        Case{1, onyxdaq::cnv::kNEARDET, true}}) {
    SCOPED_TRACE(c.run);
    RunHistory rh(c.run, c.det);
    rh.SetIfAnyMasking(false);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(rh.LoadDAQRunHistory());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Looks like a MC run number - assume perfect + any mask\n");
  }
  RunHistory far(1, onyxdaq::cnv::kFARDET);
  far.SetIfAnyMasking(false);
  ASSERT_EQ(far.NDiBlocks(), 14);
  for (int i = 0; i < 14; ++i) {
    const auto& db = far.GetDiBlock(i, false);
    EXPECT_EQ(db.num, i + 1);
    EXPECT_EQ(db.nInstrumentedFEBs, 768);
    ASSERT_EQ(db.dcm.size(), 12u);
    for (const auto& d : db.dcm) {
      EXPECT_TRUE(d.isActive);
      EXPECT_EQ(d.feb.size(), 64u);
    }
  }
  EXPECT_EQ(far.NDCMs(), 168);
  EXPECT_THROW(far.GetDiBlock(14), std::runtime_error);
  EXPECT_THROW(far.GetDiBlock(-1), std::runtime_error);
  bool ok = true;
  EXPECT_TRUE(far.HasAPD(Chan(2, 3, 4, 5, 6)));
  EXPECT_FLOAT_EQ(far.GetGain(Chan(2, 3, 4, 5, 6), ok), 0.f);
  EXPECT_FALSE(ok);
  EXPECT_EQ(far.GetPixelGains(Chan(2, 3, 4, 5, 6), ok), std::vector<float>(32, 0.f));
  EXPECT_EQ(far.GetThreshold(Chan(2, 3, 4, 5, 6), ok), 4095);
  EXPECT_FALSE(ok);

  RunHistory near(5, onyxdaq::cnv::kNEARDET);
  ASSERT_EQ(near.NDiBlocks(), 4);
  const std::vector<std::vector<std::size_t>> boards{{32, 64, 64, 32}, {32, 64, 64, 32}, {32, 64, 64, 32}, {31, 22}};
  for (int i = 0; i < 4; ++i) {
    const auto& db = near.GetDiBlock(i, false);
    std::vector<std::size_t> n;
    for (const auto& d : db.dcm) n.push_back(d.feb.size());
    EXPECT_EQ(n, boards[i]);
  }
  EXPECT_EQ(near.GetDiBlock(3, false).nInstrumentedFEBs, 53);
  EXPECT_TRUE(near.IsDiBlockFullyInstrumented(3));
  EXPECT_TRUE(near.IsDiBlockFullyInstrumented(4));
  EXPECT_FALSE(near.IsDiBlockFullyInstrumented(5));
  EXPECT_TRUE(far.IsDiBlockFullyInstrumented(14));
  EXPECT_EQ(near.GetConfiguration(), 0xf);
}

TEST(RunHistoryMasks, TextFormAndAnalysisRule)
{
  RunHistory rh;
  auto bits = [](int lo, int hi) { return ((1 << (hi - lo + 1)) - 1) << (lo - 1); };
  EXPECT_EQ(rh.DiBlockMaskToString(0x3fff), std::string(14, '#'));
  EXPECT_EQ(rh.DiBlockMaskToString(0xffff), std::string(14, '#'));
  EXPECT_EQ(rh.DiBlockMaskToString(0), std::string(14, '-'));
  EXPECT_EQ(rh.DiBlockMaskToString(1), "#" + std::string(13, '-'));
  struct Case {
    int in, out;
  };
  const Case cases[] = {{0x3fff, 0x3fff},
                        {0xffff, 0x3fff},
                        {bits(1, 3), 0},
                        {bits(1, 6) | bits(8, 11), bits(1, 6)},
                        {bits(1, 4) | bits(6, 9), bits(6, 9)},
                        {bits(1, 6) | bits(8, 8) | bits(10, 13), bits(10, 13)},
                        {bits(11, 14), bits(11, 14)}};
  for (const Case& c : cases) EXPECT_EQ(rh.ApplyAnalysisDiBlockMask(c.in), c.out) << std::hex << c.in;

  rh.SetGoodDiBlockMask(0);
  EXPECT_TRUE(rh.IsGoodDiBlock(5));
  RunHistory masked;
  masked.SetGoodDiBlockMask(0b101);
  EXPECT_TRUE(masked.IsGoodDiBlock(1));
  EXPECT_FALSE(masked.IsGoodDiBlock(2));
  EXPECT_FALSE(masked.IsGoodDiBlock(0));
  EXPECT_FALSE(masked.IsGoodDiBlock(-3));
}

TEST(RunHistorySimulation, CustomMaskNeedsNoDatabase)
{
  RunHistory rh(7, onyxdaq::cnv::kFARDET);
  rh.SetIfCustomMasking(true);
  rh.SetCustomMask({true, true, false, true});
  const std::string out = Captured([&] { rh.LoadDAQRunHistory(); });
  EXPECT_NE(out.find("RunHistory: Applying custom mask: ##-#----------"), std::string::npos);
  EXPECT_EQ(rh.NDiBlocks(), 3);
}

TEST(RunHistoryDetector, BadNamesAreRefused)
{
  testing::internal::CaptureStderr();
  EXPECT_THROW(RunHistory(12345, std::string("Unknown")), std::invalid_argument);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad detector id: Unknown\n");
  RunHistory rh;
  rh.SetRunNumber(12345);
  EXPECT_THROW(rh.LoadDAQRunHistory(), std::runtime_error);
}

class RunHistoryData : public testing::Test {
protected:
  void SetUp() override { ::unsetenv("ONYX_CONDITIONS_CSV_DIR"); }
};

TEST_F(RunHistoryData, RunRecordResourcesMaskAndPOT)
{
  RunHistory rh(12345, "FarDet");
  EXPECT_EQ(rh.NSubruns(), 3);
  EXPECT_EQ(rh.Partition(), 1);
  EXPECT_EQ(rh.RunType(), "physics");
  EXPECT_EQ(rh.NActiveChannels(), 100000);
  EXPECT_EQ(rh.ConfigId(), 777);
  EXPECT_EQ(rh.TStartAsString(), "2013-10-18 14:00:00");
  EXPECT_EQ(rh.TStart(), 1382104800);
  EXPECT_EQ(rh.TStop(), 1382112000);
  EXPECT_EQ(rh.GoodDiBlockMask(), 16375);  // the newest row; diblock 4 bad
  ASSERT_EQ(rh.NDiBlocks(), 2);            // diblock 4's DCM is masked off
  EXPECT_EQ(rh.GetDiBlock(0, false).num, 1);
  EXPECT_EQ(rh.GetDiBlock(1, false).num, 3);
  EXPECT_EQ(rh.NDCMs(), 3);
  EXPECT_EQ(rh.NBNEVBs(), 1);
  EXPECT_FLOAT_EQ(rh.NPOT(), 1.5e17f);

  const std::string dump = Captured([&] { rh.Dump(); });
  EXPECT_EQ(dump,
            "****************************************\nDump of run 12345\n****************************************\n\n"
            "Num Subruns        : 3\nStart time         : 2013-10-18 14:00:00\nEnd time           : 2013-10-18 16:00:00\n"
            "Trig Tot           : 5000\nNum Active Channels: 100000\nNum Total Channels:  0\nNum DCMs           : 3\n"
            "\tdcm-2-01-01\n\tdcm-2-01-02\n\tdcm-2-03-05\nNum BNEVBs         : 1\n\tbnevb001\n");

  // The same fixtures from CSV files give the same run.
  ::setenv("ONYX_CONDITIONS_CSV_DIR", (std::string(std::getenv("ONYX_CONDITIONS_FIXTURES")) + "/csv").c_str(), 1);
  RunHistory fromFiles(12345, "FarDet");
  EXPECT_FLOAT_EQ(fromFiles.NPOT(), 1.5e17f);
  ASSERT_TRUE(fromFiles.LoadDAQRunHistory());  // Dump prints the counters as they stand
  EXPECT_EQ(Captured([&] { fromFiles.Dump(); }), dump);
}

TEST_F(RunHistoryData, HardwarePixelAndAPDSettings)
{
  RunHistory rh(12345, "FarDet");
  ASSERT_TRUE(rh.LoadHardwareInfo());
  EXPECT_EQ(rh.NAPDInstalled(), 3);  // two cables on one FEB count once; a removed APD not at all
  EXPECT_TRUE(rh.HasAPD(Chan(2, 1, 1, 5, 0)));
  EXPECT_FALSE(rh.HasAPD(Chan(2, 1, 2, 0, 0)));
  EXPECT_TRUE(rh.HasAPD(Chan(2, 3, 5, 63, 0)));
  EXPECT_FALSE(rh.HasAPD(Chan(2, 7, 1, 0, 0)));
  EXPECT_EQ(rh.GetDiBlock(0, false).dcm[0].nInstrumentedFEBs, 1);
  EXPECT_EQ(rh.GetDiBlock(0, false).dcm[0].feb[5].layer, 2);

  ASSERT_TRUE(rh.LoadPixelInfo());
  EXPECT_EQ(rh.NTotalChannels(), 64);
  EXPECT_EQ(rh.NFEBs(), 2);
  bool ok = false;
  EXPECT_EQ(rh.GetThreshold(Chan(2, 1, 1, 5, 1), ok), 101);
  EXPECT_TRUE(ok);
  EXPECT_EQ(rh.GetThreshold(Chan(2, 1, 1, 5, 2), ok), 4095);  // pixel not enabled
  EXPECT_FALSE(ok);
  EXPECT_EQ(rh.GetThreshold(Chan(2, 1, 1, 4, 0), ok), 4095);  // FEB not enabled
  EXPECT_FALSE(ok);

  ASSERT_TRUE(rh.LoadAPDSettings());
  const auto& feb = rh.GetFEB(Chan(2, 1, 1, 5, 0), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(feb.apdV, 425);
  EXPECT_FLOAT_EQ(feb.temperature, -15.5f);
  EXPECT_TRUE(feb.tempEnabled);
  EXPECT_FLOAT_EQ(rh.GetGain(Chan(2, 1, 1, 5, 0), ok), (29 * 100.f + 50 + 60 + 70) / 32);
  EXPECT_FLOAT_EQ(rh.GetPixelGain(Chan(2, 1, 1, 5, 8), ok), 60.f);
  EXPECT_FLOAT_EQ(rh.GetPixelGain(Chan(2, 1, 1, 5, 31), ok), 70.f);
  rh.GetFEB(Chan(2, 1, 1, 3, 0), ok);
  EXPECT_FALSE(ok);  // enabled but without an APD
  EXPECT_EQ(onyx::dbi::gLocToFA.size(), 2u);
  EXPECT_EQ(rh.NAPDInstalled(), 2);  // now the number of located FEBs with their APDs

  // An APD whose gains average 89.9 is set to 100 with a warning.
  testing::internal::CaptureStderr();
  RunHistory again(12345, "FarDet");
  ASSERT_TRUE(again.LoadAPDSettings());
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("average gain for APD 0000008 connected to dcm-2-3-5-62 is 89.9 : 100 expected so default to that"),
            std::string::npos)
      << warnings;
  const auto& odd = again.GetDiBlock(1, false).dcm[4].feb[62];
  EXPECT_FLOAT_EQ(odd.gain, 100.f);
  EXPECT_EQ(odd.pixelGain, std::vector<float>(32, 100.f));
}

TEST_F(RunHistoryData, NearDetectorInstallationDates)
{
  RunHistory rh(13000, "NearDet");
  EXPECT_TRUE(rh.IsGoodDiBlock(0));  // the near detector is never masked: masking switches off
  EXPECT_TRUE(rh.IsGoodDiBlock(2));
  EXPECT_EQ(rh.GoodDiBlockMask(), 0);
  ASSERT_TRUE(rh.LoadHardwareInfo());
  EXPECT_EQ(rh.NAPDInstalled(), 1);
  EXPECT_TRUE(rh.HasAPD(Chan(1, 2, 3, 7, 0)));
  EXPECT_FALSE(rh.HasAPD(Chan(1, 2, 3, 8, 0)));
  EXPECT_FALSE(rh.HasAPD(Chan(1, 2, 3, 9, 0)));
  ASSERT_EQ(rh.GetDiBlock(0, false).dcm.size(), 4u);
}

TEST_F(RunHistoryData, MissingRunAndOpenRun)
{
  RunHistory missing(12399, "FarDet");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.LoadDAQRunHistory());
  EXPECT_FALSE(missing.LoadDAQRunHistory());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RunHistory::LoadDAQRunHistory: no entry found the runs table!\n"
            "RunHistory::LoadDAQRunHistory: failed to find the run in the runs table.\n");
  missing.SetRunNumber(12360);
  missing.SetAnalysisDiBlockMasking(true);
  const std::string out = Captured([&] { EXPECT_EQ(missing.GoodDiBlockMask(), 0xffff); });  // the fallback is kept
  EXPECT_EQ(out, "WARNING: RunHistory::LoadGoodDiBlockMask(): No good diblock mask info found for run 12360, so assuming "
                 "all good diblocks\n");
  EXPECT_TRUE(missing.LoadDAQRunHistory());
  EXPECT_FALSE(missing.HasStopTime());
  EXPECT_EQ(missing.TStop(), 946684800);  // "2000-01-01 00:00:00"
  EXPECT_EQ(missing.Duration(), 0);
  EXPECT_EQ(missing.NBNEVBs(), 1);
}

TEST(RunHistoryChannels, HistoriesByTime)
{
  RunHistory rh;
  const geo::OfflineChan c(3, 4);
  rh.SetChanInfo(c, 0.5f, 0.1f, 100);
  rh.SetChanInfo(c, 0.7f, 0.2f, 200);
  EXPECT_FLOAT_EQ(rh.Occupancy(c, 100), -6.f);
  EXPECT_FLOAT_EQ(rh.Occupancy(c, 150), 0.5f);
  EXPECT_FLOAT_EQ(rh.Occupancy(c, 1000), 0.7f);
  EXPECT_FLOAT_EQ(rh.Coincidence(c, 100), 0.f);
  EXPECT_FLOAT_EQ(rh.Occupancy(geo::OfflineChan(9, 9), 500), -6.f);
  rh.SetIsBad(c, true, 100);
  EXPECT_FALSE(rh.IsBad(c, 100));
  EXPECT_TRUE(rh.IsBad(c, 101));
  EXPECT_EQ(Captured([&] { rh.PrintChanInfo(); }), "3,4,0.5\n3,4,0.7\n");
}

TEST_F(RunHistoryData, InstallationRecordsOfTheFarDetector)
{
  RunHistory rh(12345, "FarDet");
  ASSERT_TRUE(rh.LoadDAQRunHistory());
  const auto apds = rh.PullAPDInfoFromDB();
  ASSERT_EQ(apds.count(1001), 1u);
  const onyx::dbi::APDInfo& first = apds.at(1001);
  EXPECT_EQ(first._sn, "0000001");
  EXPECT_EQ(first._batch, 2u);
  EXPECT_FLOAT_EQ(first._pixelGain[0], 50.f);   // "A", row 1, newest batch
  EXPECT_FLOAT_EQ(first._pixelGain[1], 100.f);  // the older batch's row is passed over
  EXPECT_FLOAT_EQ(first._pixelGain[8], 60.f);   // "B", row 1
  EXPECT_FLOAT_EQ(first._pixelGain[31], 70.f);  // "D", row 8
  EXPECT_EQ(apds.at(1001)._installed, 1356998400.0);
  ASSERT_EQ(apds.count(1004), 1u);
  EXPECT_EQ(apds.at(1004)._sn, "0000007");  // added an hour after the module's first APD
  EXPECT_FLOAT_EQ(apds.at(1004)._pixelGain[0], 5.f);

  const auto located = rh.PullFEBInfoFromDB(apds);
  ASSERT_EQ(located.size(), 2u);  // modules 1001 and 1007 have installed FEBs
  const auto& [loc, pair] = *located.begin();
  EXPECT_EQ(loc._diblock, 1u);
  EXPECT_EQ(loc._dcm, 1u);
  EXPECT_EQ(loc._feb, 5u);
  EXPECT_FLOAT_EQ(pair.first._slope, 0.02586f);  // a slope of 0 from the test stand
  EXPECT_FLOAT_EQ(pair.first._intercept, 1.25f);
  EXPECT_EQ(pair.second._sn, "0000001");
  EXPECT_FLOAT_EQ(located.rbegin()->second.first._slope, 0.0001f);  // a small slope stays
  std::ostringstream os;
  os << loc;
  EXPECT_EQ(os.str(), "dcm-2-1-1-5\n");
}

TEST(RunHistoryTimes, ShortTimeTextsAreSkipped)
{
  double t = -1;
  EXPECT_FALSE(onyx::dbi::TimestampToSeconds("2013-01-01", t));
  EXPECT_EQ(t, -1);
  EXPECT_TRUE(onyx::dbi::TimestampToSeconds("2013-01-01 01:00:00", t));
  EXPECT_EQ(t, 1357002000.0);
}
