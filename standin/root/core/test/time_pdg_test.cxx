// Time stamps against known epochs, the stopwatch's stop-on-read rule, and the particle table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "TDatabasePDG.h"
#include "TParticlePDG.h"
#include "TStopwatch.h"
#include "TString.h"
#include "TTimeStamp.h"

namespace {
// Runs a test body with a time zone far from UTC, to show UTC results do not depend on it.
struct FarTimeZone {
  FarTimeZone() {
    const char* tz = std::getenv("TZ");
    fSaved = tz ? tz : "";
    fHad = tz != nullptr;
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
  }
  ~FarTimeZone() {
    if (fHad)
      setenv("TZ", fSaved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string fSaved;
  bool fHad;
};
}  // namespace

TEST(TTimeStamp, CalendarFieldsOfKnownEpochs) {
  FarTimeZone zone;
  struct Case {
    UInt_t year, month, day, hour, min, sec;
    time_t epoch;
    Int_t weekday, yday;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, 0, 4, 1},
      {1999, 12, 31, 23, 59, 59, 946684799, 5, 365},
      {2000, 2, 29, 0, 0, 0, 951782400, 2, 60},
      {2025, 12, 21, 17, 48, 0, 1766339280, 7, 355},
      {2026, 3, 2, 9, 5, 3, 1772442303, 1, 61},
      {2038, 1, 19, 3, 14, 7, 2147483647, 2, 19},
  };
  for (const Case& c : cases) {
    const TTimeStamp fromFields(c.year, c.month, c.day, c.hour, c.min, c.sec);
    EXPECT_EQ(fromFields.GetSec(), c.epoch) << c.year;
    EXPECT_EQ(fromFields.GetNanoSec(), 0);
    const TTimeStamp ts(c.epoch, 0);
    UInt_t y, m, d, h, mi, s;
    EXPECT_EQ(ts.GetDate(kTRUE, 0, &y, &m, &d), c.year * 10000 + c.month * 100 + c.day);
    EXPECT_EQ(ts.GetTime(kTRUE, 0, &h, &mi, &s), c.hour * 10000 + c.min * 100 + c.sec);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(h, c.hour);
    EXPECT_EQ(mi, c.min);
    EXPECT_EQ(s, c.sec);
    EXPECT_EQ(ts.GetDayOfWeek(), c.weekday) << c.year;
    EXPECT_EQ(ts.GetDayOfYear(), c.yday) << c.year;
  }
}

TEST(TTimeStamp, NanosecondsOffsetsAndDoubles) {
  const TTimeStamp ts(2026, 3, 2, 9, 5, 3, 500000000);
  EXPECT_DOUBLE_EQ(ts.AsDouble(), 1772442303.5);
  UInt_t h, mi, s;
  ts.GetTime(kTRUE, 0, &h, &mi, &s);
  EXPECT_STREQ(Form("%.2d:%.2d:%2.9f", h, mi, s + ts.GetNanoSec() / 1e9), "09:05:3.500000000");
  EXPECT_EQ(TTimeStamp(10, -1).GetSec(), 9);
  EXPECT_EQ(TTimeStamp(10, -1).GetNanoSec(), 999999999);
  EXPECT_EQ(TTimeStamp(10, 1500000000).GetSec(), 11);
  EXPECT_EQ(TTimeStamp(20251221u, 174800u, 0u).GetSec(), 1766339280);
  EXPECT_EQ(TTimeStamp(25, 12, 21, 17, 48, 0).GetSec(), 1766339280);  // two-digit year
  // An offset shifts the fields by the same amount in both directions.
  const TTimeStamp shifted(2025, 12, 21, 18, 48, 0, 0, kTRUE, 3600);
  EXPECT_EQ(shifted.GetSec(), 1766339280);
  EXPECT_EQ(shifted.GetTime(kTRUE, 3600), 184800u);
  EXPECT_LT(TTimeStamp(5, 0), TTimeStamp(5, 1));
  const TTimeStamp now;
  EXPECT_GT(now.GetSec(), 1700000000);
}

TEST(TTimeStamp, TextForms) {
  FarTimeZone zone;
  const TTimeStamp ts(1766339280, 123456789);
  EXPECT_STREQ(ts.AsString(), "Sun, 21 Dec 2025 17:48:00 +0000 (GMT) +123456789 nsec");
  EXPECT_STREQ(TTimeStamp(1766339280, 5).AsString(""), "Sun, 21 Dec 2025 17:48:00 +0000 (GMT) +        5 nsec");
  EXPECT_STREQ(ts.AsString("c"), "2025-12-21 17:48:00.123456789Z");
  EXPECT_STREQ(ts.AsString("s"), "2025-12-21 17:48:00");
  EXPECT_STREQ(ts.AsString("ls"), "2025-12-22 07:48:00");  // UTC+14
}

TEST(TStopwatch, ReadingStopsARunningWatch) {
  TStopwatch watch;
  volatile double sink = 0;
  for (int i = 0; i < 200000; ++i) sink = sink + i * 1e-9;
  const double real = watch.RealTime();
  EXPECT_GT(real, 0);
  EXPECT_EQ(watch.RealTime(), real);  // stopped: the second read gives the same value
  EXPECT_GE(watch.CpuTime(), 0);
  watch.Continue();
  for (int i = 0; i < 200000; ++i) sink = sink + i * 1e-9;
  EXPECT_GT(watch.RealTime(), real);  // Continue accumulates
  watch.Start();                      // Start resets
  EXPECT_LT(watch.RealTime(), real + 1);
  watch.Reset();
  EXPECT_EQ(watch.RealTime(), 0);
}

TEST(TDatabasePDG, LooksUpByCodeAndName) {
  TDatabasePDG* pdg = TDatabasePDG::Instance();
  ASSERT_EQ(pdg, TDatabasePDG::Instance());
  struct Case {
    Int_t code;
    const char* name;
    double mass, charge;
  } cases[] = {
      {13, "mu-", 0.1056583755, -3}, {-13, "mu+", 0.1056583755, 3},   {11, "e-", 0.51099895e-3, -3},
      {-14, "nu_mu_bar", 0, 0},      {22, "gamma", 0, 0},             {211, "pi+", 0.13957039, 3},
      {-211, "pi-", 0.13957039, -3}, {111, "pi0", 0.1349768, 0},      {2212, "proton", 0.93827208816, 3},
      {-2212, "antiproton", 0.93827208816, -3}, {2112, "neutron", 0.93956542052, 0},
      {130, "K_L0", 0.497611, 0},    {-311, "K0_bar", 0.497611, 0},   {3334, "Omega-", 1.67245, -3},
      {-3122, "Lambda0_bar", 1.115683, 0}, {1000020040, "Alpha", 3.72737941, 6},
      {2224, "Delta++", 1.232, 6},   {1114, "Delta-", 1.232, -3},     {-2224, "Delta_bar--", 1.232, -6},
      {2114, "Delta0", 1.232, 0},    {-2214, "Delta_bar-", 1.232, -3},
  };
  for (const Case& c : cases) {
    TParticlePDG* p = pdg->GetParticle(c.code);
    ASSERT_NE(p, nullptr) << c.code;
    EXPECT_STREQ(p->GetName(), c.name);
    EXPECT_EQ(p->PdgCode(), c.code);
    EXPECT_DOUBLE_EQ(p->Mass(), c.mass) << c.name;
    EXPECT_DOUBLE_EQ(p->Charge(), c.charge) << c.name;
    EXPECT_EQ(pdg->GetParticle(c.name), p);
  }
  EXPECT_EQ(pdg->GetParticle(1234567), nullptr);
  EXPECT_EQ(pdg->GetParticle(0), nullptr);
  EXPECT_EQ(pdg->GetParticle("no-such-particle"), nullptr);
  EXPECT_EQ(pdg->GetParticle(13)->AntiParticle(), pdg->GetParticle(-13));
  EXPECT_EQ(pdg->GetParticle(22)->AntiParticle(), pdg->GetParticle(22));
  EXPECT_NEAR(pdg->GetParticle(13)->Lifetime(), 2.1969811e-6, 1e-10);
}
