// The electronics model without a framework job: common parameters, noise maker, front-end
// algorithms on hand-made traces, and the shaped pulse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ReadoutSim/CommonParameters.h"
#include "ReadoutSim/FPGAAlgorithms.h"
#include "ReadoutSim/NoiseMaker.h"
#include "ReadoutSim/func/ASICPulse.h"

#include "CLHEP/Random/JamesRandom.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "DAQDataFormats/DataFormatException.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

// A small window: 200 ticks of 62.5 ns, digitised every 4 ticks, look-back 3.
const char* kTable = R"(
  Clocktick: 62.5 NumClockticksInSpill: 200 NumClockticksPerDigitization: 4 ADCMaxPE: 1000.
  APDExcessNoiseFactor: 2.5 ASICBaselineInADCCounts: 400. UseDBThresholds: false
  UseRandomThresholds: false ThresholdFile: "" ASICRiseTime: 380. ASICFallTime: 7000.
  NumNormSamples: 20000 VoltageNoiseDensity: 2.0 DetectorCapacitance: 10.0 LeakageCurrent: 0.01
  Gain: 100. FPGA_DCS_LookbackSamples: 3
  FPGAAlgorithm: "DualCorrelatedSampling" FPGA_DCS_RetriggerThreshold: 0.5
  FPGA_DCS_NanosliceVersion: 3 FPGA_DCS_ThresholdADC: 40.
  FPGA_MatchedFiltering_BaselineTime: -750. FPGA_MatchedFiltering_EndTime: 2000.
  FPGA_MatchedFiltering_ThresholdMatchValue: 40.
)";

fhicl::ParameterSet Table(const std::string& extra = "")
{
  return fhicl::ParameterSet::make(std::string(kTable) + extra);
}

TEST(CommonParameters, EveryKeyIsRequired)
{
  for (const char* key : {"Clocktick", "NumClockticksInSpill", "NumClockticksPerDigitization", "ADCMaxPE",
                          "APDExcessNoiseFactor", "ASICBaselineInADCCounts", "UseDBThresholds", "UseRandomThresholds",
                          "ThresholdFile", "ASICRiseTime", "ASICFallTime"}) {
    SCOPED_TRACE(key);
    try {
      rsim::CommonParameters p(Table(std::string(key) + ": @erase"));
      ADD_FAILURE() << "accepted without " << key;
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
  }
}

TEST(NoiseMaker, InitialisesOnceOnTheFirstValue)
{
  rsim::NoiseMaker noise(Table());
  CLHEP::HepJamesRandom engine(3), reference(3);
  CLHEP::RandGaussQ gauss(engine, 0, 1), refGauss(reference, 0, 1);
  EXPECT_TRUE(noise.NeedsInit());
  testing::internal::CaptureStderr();
  noise.GetNoise(gauss);
  noise.GetNoise(gauss);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(noise.NeedsInit());
  for (const char* line : {"rsim::NoiseMaker Initializing...", "equivalent noise charge (current) = ",
                           "equivalent noise charge (voltage) = ", "nominal threshold (4*sigma_dcs) = "}) {
    const std::size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << " twice";
  }
  // Initialisation draws 4 x NumNormSamples Gaussians, then each value two more.
  for (int i = 0; i < 4 * 20000 + 4; ++i) refGauss.fire();
  EXPECT_EQ(gauss.fire(), refGauss.fire());
  const double threshold = noise.GetNominalThreshold();
  EXPECT_GT(threshold, 0);
  noise.GetNoise(gauss);
  EXPECT_EQ(noise.GetNominalThreshold(), threshold);
}

// A run of n values continues the single values' sequence and state and gives them bit for bit,
// initialisation included, whatever runs precede it.
TEST(NoiseMaker, RunOfValuesAsSingleValues)
{
  rsim::NoiseMaker single(Table()), run(Table());
  CLHEP::HepJamesRandom es(17), er(17);
  CLHEP::RandGaussQ gs(es, 0, 1), gr(er, 0, 1);
  for (int n : {1, 0, 1100, 7, 275}) {
    SCOPED_TRACE(n);
    std::vector<double> values(static_cast<std::size_t>(n) + 1, -1);
    run.GetNoise(gr, values.data(), n);
    for (int k = 0; k < n; ++k) ASSERT_EQ(values[k], single.GetNoise(gs)) << k;
    EXPECT_EQ(values[n], -1);
  }
  EXPECT_EQ(gr.fire(), gs.fire());  // as many draws
}

TEST(NoiseMaker, ZeroParametersSilenceTheirComponent)
{
  struct Case {
    const char* name;
    std::string extra;
    bool currentZero, voltageZero;
  };
  for (const Case& c : {Case{"no leakage current", "LeakageCurrent: 0", true, false},
                        Case{"no capacitance", "DetectorCapacitance: 0", false, true},
                        Case{"no voltage noise", "VoltageNoiseDensity: 0", false, true}}) {
    SCOPED_TRACE(c.name);
    rsim::NoiseMaker noise(Table(c.extra));
    CLHEP::HepJamesRandom engine(5);
    CLHEP::RandGaussQ gauss(engine, 0, 1);
    noise.Init(gauss);
    double current = 0, voltage = 0;
    for (int i = 0; i < 100; ++i) {
      current += std::fabs(noise.GetCurrentNoise(gauss));
      voltage += std::fabs(noise.GetVoltageNoise(gauss));
    }
    EXPECT_EQ(current == 0, c.currentZero);
    EXPECT_EQ(voltage == 0, c.voltageZero);
  }
}

TEST(NoiseMaker, SamplingAndCorrelation)
{
  rsim::NoiseMaker noise(Table());
  std::vector<double> out{1, 2};
  noise.ApplyDCS({1, 2, 3}, out);  // exactly L values
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(rsim::NoiseMaker::GetRMS(out), 0);
  noise.ApplyDCS({1, 2, 4, 8, 16}, out);
  EXPECT_EQ(out, (std::vector<double>{7, 14}));
  // The current component's fall time (7 us) is much longer than the read time (1.5 us): successive
  // values are strongly correlated.
  CLHEP::HepJamesRandom engine(9);
  CLHEP::RandGaussQ gauss(engine, 0, 1);
  noise.Init(gauss);
  double sxy = 0, sxx = 0, last = noise.GetCurrentNoise(gauss);
  for (int i = 0; i < 20000; ++i) {
    const double v = noise.GetCurrentNoise(gauss);
    sxy += v * last;
    sxx += v * v;
    last = v;
  }
  EXPECT_GT(sxy / sxx, 0.7);
  EXPECT_THROW(rsim::NoiseMaker(Table("NumNormSamples: 3")), cet::exception);
}

// Finishing the digitisation ticks alone gives them the values (and draws) of the whole trace,
// whatever the tick offset, and leaves the other ticks untouched.
TEST(DigitiseTrace, TicksOnlyAsTheWholeTrace)
{
  const rsim::CommonParameters p(Table());
  for (int offset : {0, 1, 3}) {
    SCOPED_TRACE(offset);
    std::vector<double> whole(200), ticks(200);
    for (int k = 0; k < 200; ++k) whole[k] = ticks[k] = k % 7 == 0 ? 5000 : 30.7 * (k % 5) - 600 * (k % 11 == 0);
    rsim::NoiseMaker na(Table()), nb(Table());
    CLHEP::HepJamesRandom ea(11), eb(11);
    CLHEP::RandGaussQ ga(ea, 0, 1), gb(eb, 0, 1);
    rsim::DigitiseTrace(whole.data(), p, offset, 1.5, na, ga);
    const std::vector<double> before = ticks;
    rsim::DigitiseTrace(ticks.data(), p, offset, 1.5, nb, gb, true);
    for (int k = 0; k < 200; ++k) {
      if (k % 4 == offset)
        EXPECT_EQ(ticks[k], whole[k]) << k;
      else
        EXPECT_EQ(ticks[k], before[k]) << k;
    }
    EXPECT_EQ(ga.fire(), gb.fire());  // as many draws
  }
}

// A trace of baseline 400 plus steps of v on ticks at ... until - 1.
std::vector<double> Trace(std::vector<std::tuple<int, int, double>> steps)
{
  std::vector<double> t(200, 400);
  for (auto [at, until, v] : steps)
    for (int k = at; k < until; ++k) t[k] += v;
  return t;
}

TEST(DualCorrelatedSampling, DigitsOfHandMadeTraces)
{
  struct Case {
    const char* name;
    int version;
    std::vector<std::tuple<int, int, double>> steps;
    std::vector<int> tdcs;           // 4 x peak tick of each digit
    std::vector<int16_t> firstADCs;  // ADC samples of the first digit
  };
  // Threshold 40, re-arm below 20; digitisation ticks 0, 4, 8, ... (first tick 0), look-back 12
  // ticks. A step of 100 at tick 50 (seen first at tick 52): difference 100 at ticks 40 .. 48.
  const std::vector<Case> cases = {
    {"version 0: the peak difference", 0, {{50, 100, 100}}, {4 * 40}, {100}},
    {"version 3: three samples before the trigger", 3, {{50, 100, 100}}, {4 * 40}, {400, 400, 400, 500}},
    {"difference equal to the threshold does not trigger", 3, {{50, 100, 40}}, {}, {}},
    {"two close pulses: one digit at the larger peak", 3, {{50, 100, 60}, {58, 100, 60}}, {4 * 48}, {400, 460, 460, 520}},
    // d = 20 = R x T on ticks 52 .. 60 keeps the channel armed, so the later pulse joins the digit.
    {"difference equal to the re-arm level does not re-arm", 3, {{50, 200, 100}, {62, 200, 20}, {74, 200, 150}},
     {4 * 64}, {520, 520, 520, 670}},
    {"just below the re-arm level re-arms", 3, {{50, 200, 100}, {62, 200, 19}, {74, 200, 150}}, {4 * 40, 4 * 64},
     {400, 400, 400, 500}},
    {"a pulse still high at the window's end gives none", 3, {{190, 200, 100}}, {}, {}},
    {"a constant trace gives none", 3, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rsim::FPGA_DualCorrelatedSampling dcs(Table("FPGA_DCS_NanosliceVersion: " + std::to_string(c.version)));
    const std::vector<double> trace = Trace(c.steps);
    const auto digits = dcs.ASICToDigits(trace.data(), 0);
    std::vector<int> tdcs;
    for (const auto& d : digits) tdcs.push_back(d.TDC());
    EXPECT_EQ(tdcs, c.tdcs);
    if (!digits.empty()) {
      EXPECT_EQ(digits[0].fADC, c.firstADCs);
      EXPECT_EQ(digits[0].Version(), c.version);
    }
  }
  rsim::FPGA_DualCorrelatedSampling bad(Table("FPGA_DCS_NanosliceVersion: 1"));
  const std::vector<double> flat = Trace({});
  EXPECT_THROW(bad.ASICToDigits(flat.data(), 0), daqdataformats::DataFormatException);
}

TEST(FrontEndAlgorithms, MatchedFilterDumpAndFactory)
{
  // A perfect-curve pulse of amplitude 200 at tick 80: the matched filter finds one digit near 200.
  const rsim::ASICPulse pulse(62.5, 200, 4, 380, 7000, false);
  std::vector<double> trace(200, 400);
  pulse.Add(trace.data(), 80 * 62.5, 200, 0);
  rsim::FPGA_MatchedFiltering mf(Table());
  auto digits = mf.ASICToDigits(trace.data(), 0);
  ASSERT_EQ(digits.size(), 1u);
  EXPECT_NEAR(digits[0].ADC(), 200, 20);
  EXPECT_EQ(digits[0].NADC(), 1u);
  // Re-arming needs the amplitude below 0.67 T, whatever the dual-correlated-sampling level says.
  rsim::FPGA_MatchedFiltering mfLow(Table("FPGA_DCS_RetriggerThreshold: 0.99"));
  EXPECT_EQ(mfLow.ASICToDigits(trace.data(), 0).size(), 1u);
  const std::vector<double> flat(200, 400);
  EXPECT_TRUE(mf.ASICToDigits(flat.data(), 0).empty());

  rsim::FPGA_DumpASICOutput dump(Table("UseDBThresholds: true"));
  EXPECT_TRUE(dump.ASICToDigits(trace.data(), 0).empty());
  EXPECT_EQ(dump.ThresholdADC(), 0);

  EXPECT_NE(dynamic_cast<rsim::FPGA_DualCorrelatedSampling*>(rsim::CreateFPGAAlgorithm(Table()).get()), nullptr);
  EXPECT_NE(dynamic_cast<rsim::FPGA_MatchedFiltering*>(
              rsim::CreateFPGAAlgorithm(Table("FPGAAlgorithm: \"FPGA_MatchedFiltering\"")).get()),
            nullptr);
  try {
    rsim::CreateFPGAAlgorithm(Table("FPGAAlgorithm: \"Other\""));
    ADD_FAILURE();
  }
  catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown FPGA algorithm"), std::string::npos);
  }
  try {
    rsim::FPGA_DualCorrelatedSampling both(Table("UseDBThresholds: true UseRandomThresholds: true"));
    ADD_FAILURE();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "Configuration");
  }
}

TEST(ASICPulse, ShapeWindowAndScale)
{
  const int N = 2000, D = 8;
  const rsim::ASICPulse pulse(62.5, N, D, 380, 7000, false);
  struct Case {
    const char* name;
    double time;
    int offset;
    int firstTick;  // first tick that gets light, -1 none
    int lastTick;   // last tick that gets light
  };
  const double sevenFall = 7 * 7000;
  const std::vector<Case> cases = {
    {"signal before the first digitisation tick", -100, 3, 3, static_cast<int>((-100 + sevenFall) / 62.5) - 1},
    {"signal inside the window", 10000, 5, 165, static_cast<int>((10000 + sevenFall) / 62.5) - 1},
    {"signal after the window", N * 62.5 + 10, 0, -1, -1},
    {"signal far beyond the window", 1e15, 0, -1, -1},
    {"pulse over before the window", -sevenFall - 1, 0, -1, -1},
    {"time not a number", std::nan(""), 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> t(N, 0);
    pulse.Add(t.data(), c.time, 1, c.offset);
    int first = -1, last = -1;
    for (int k = 0; k < N; ++k)
      if (t[k] != 0) {
        if (first < 0) first = k;
        last = k;
        EXPECT_EQ((k - c.offset) % D, 0) << k;
        EXPECT_LE(t[k], 1.0 + 1e-12);  // the perfect curve peaks at 1
      }
    EXPECT_EQ(first, c.firstTick);
    if (c.lastTick >= 0) {
      EXPECT_LE(last, c.lastTick);
      EXPECT_GT(last, c.lastTick - D);
    }
  }
  // A digitisation tick on the maximum reaches the full amplitude; pulses add.
  const double tMax = 380 * std::log((380. + 7000) / 380);
  std::vector<double> t(N, 0);
  pulse.Add(t.data(), 800 * 62.5 - tMax, 4.095, 0);
  pulse.Add(t.data(), 800 * 62.5 - tMax, 4.095, 0);
  EXPECT_NEAR(t[800], 2 * 4.095, 1e-9);
}

}  // namespace
