// The robust line fit on digits of the tiny far detector: seed weights, the annealed weight and
// box penalty, the segment's z range, orientation and the errors of bad ranges and thin views.
#include "TrackFit/RLFit.h"

#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "TrackFit/test/TrackFindTestEnv.h"
#include "cetlib_except/exception.h"

namespace {

using tftest::Geom;

class RLFitTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    static bool added = false;
    art::ServiceRegistry& reg = tftest::Services();
    if (!added) reg.add(std::make_unique<cmap::CMap>(fhicl::ParameterSet(), reg.activityRegistry()));
    added = true;
  }
  art::Ptr<rawdata::RawDigit> Digit(unsigned int plane, unsigned int cell)
  {
    fDigits.emplace_back(daqchannelmap::DAQChannelMap::encodeLChan(Geom().DetId(), plane, cell), 0,
                         std::vector<int16_t>{100}, 0);
    return art::Ptr<rawdata::RawDigit>(art::ProductID(9), &fDigits.back(), fDigits.size() - 1);
  }
  /// Every plane's cell nearest the line through a and b.
  std::vector<art::Ptr<rawdata::RawDigit>> Line(TVector3 a, TVector3 b)
  {
    std::vector<art::Ptr<rawdata::RawDigit>> d;
    for (unsigned int p = 0; p < Geom().NPlanes(); ++p) {
      const TVector3 at = a + ((tftest::PlaneZ(p) - a.Z()) / (b.Z() - a.Z())) * (b - a);
      d.push_back(Digit(p, tftest::CellAt(p, tftest::IsX(p) ? at.X() : at.Y())));
    }
    return d;
  }
  std::deque<rawdata::RawDigit> fDigits;
};

TEST_F(RLFitTest, FitsALineAndOrientsIt)
{
  const TVector3 a(-40, 60, 3), b(50, -50, 100);
  const auto digits = Line(a, b);
  trk::RLFit fit(digits, 0, static_cast<uint32_t>(digits.size() - 1));
  EXPECT_EQ(fit.fXhit.size() + fit.fYhit.size(), digits.size());
  fit.Fit();
  fit.AssumeDownGoing();
  const TVector3 d(fit.fX2 - fit.fX1, fit.fY2 - fit.fY1, fit.fZ2 - fit.fZ1);
  EXPECT_LT(d.Angle(b - a), 0.05);
  EXPECT_GT(fit.fY1, fit.fY2);
  // Already going down: nothing changes.
  const std::vector<double> before{fit.fX1, fit.fY1, fit.fZ1, fit.fX2, fit.fY2, fit.fZ2};
  fit.AssumeDownGoing();
  EXPECT_EQ(before, std::vector<double>({fit.fX1, fit.fY1, fit.fZ1, fit.fX2, fit.fY2, fit.fZ2}));
  EXPECT_NEAR(fit.CosThetaCosmic(), -d.Unit().Y(), 1e-9);
  EXPECT_GT(fit.fDOF, 10);
}

TEST_F(RLFitTest, SeedWeightsAndTheFirstHitInTheRange)
{
  auto digits = Line(TVector3(10, 10, 20), TVector3(12, 12, 100));
  // An x-view digit far from every other x hit, before the others in the list, at the first
  // x plane: its seed stays 1e-9 when no y hit lies within 30 cm in z.
  const unsigned int px = tftest::IsX(0) ? 0 : 1;
  std::vector<art::Ptr<rawdata::RawDigit>> list{Digit(px, tftest::CellAt(px, -110))};
  for (const auto& d : digits)
    if (daqchannelmap::DAQChannelMap::getPlane(d->Channel()) >= 8) list.push_back(d);
  trk::RLFit fit(list, 0, static_cast<uint32_t>(list.size() - 1));
  ASSERT_FALSE(fit.fWx.empty());
  EXPECT_EQ(fit.fWx[0], 1e-9);
  EXPECT_GT(fit.fWx[1], 1);
  fit.Fit();
  EXPECT_LT(fit.fWx[0], 1e-3);
  EXPECT_LE(fit.fZ1, fit.fZx[0]);
  EXPECT_GE(fit.fZ2, fit.fZx[0]);
}

TEST_F(RLFitTest, AnnealedWeightAndBoxPenalty)
{
  // x hits on one cell column, two extra hits one cell either side of it in one plane: the line
  // stays on the column by symmetry, so those two sit at d = (cell pitch)^2 from it.
  const unsigned int px = tftest::IsX(0) ? 0 : 1, c = 32;
  std::vector<art::Ptr<rawdata::RawDigit>> list;
  for (unsigned int p = px; p < Geom().NPlanes(); p += 2) list.push_back(Digit(p, c));
  list.push_back(Digit(px + 6, c - 1));
  list.push_back(Digit(px + 6, c + 1));
  for (unsigned int p = 1 - px; p < Geom().NPlanes(); p += 2) list.push_back(Digit(p, 20));
  const double pitch = tftest::CellCenter(px + 6, c + 1).X() - tftest::CellCenter(px + 6, c).X();
  const double d = pitch * pitch, t = 10;
  struct Case {
    const char* name;
    double boxOvershoot;  // how far the y line lies above the box's top
  };
  for (const Case& k : {Case{"inside the box", 0}, Case{"y line 5 cm above the box", 5}}) {
    trk::RLFit fit(list, 0, static_cast<uint32_t>(list.size() - 1));
    // Step 1 at R = d: the two side hits weigh (1 + e^(-R/T)) / 2.
    fit.SetRTSchedule({0, d}, {0, t});
    // The y hits lie on one cell row: the y line is level at that row's y.
    if (k.boxOvershoot > 0) fit.fBoxYhi = tftest::CellCenter(1 - px, 20).Y() - k.boxOvershoot;
    fit.Fit();
    const std::size_t n = fit.fWx.size();
    const double expected = (1 + std::exp(-d / t)) / 2 * std::exp(-k.boxOvershoot / t);
    EXPECT_NEAR(fit.fWx[n - 2], expected, 1e-6) << k.name;
    EXPECT_NEAR(fit.fWx[n - 1], expected, 1e-6) << k.name;
  }
}

TEST_F(RLFitTest, BadRangesAndThinViews)
{
  const auto digits = Line(TVector3(0, 0, 2), TVector3(5, 5, 100));
  const auto size = static_cast<uint32_t>(digits.size());
  struct Case {
    uint32_t first, last;
  };
  for (const Case c : {Case{0, size}, Case{5, 4}, Case{size, size + 3}}) {
    try {
      trk::RLFit fit(digits, c.first, c.last);
      ADD_FAILURE() << c.first << ".." << c.last << " accepted";
    }
    catch (const cet::exception& e) {
      const std::string what = e.what();
      for (uint32_t v : {c.first, c.last, size})
        EXPECT_NE(what.find(std::to_string(v)), std::string::npos) << what;
    }
  }
  // One digit of one view: the fit throws "Geo".
  trk::RLFit thin(digits, 0, 2);
  EXPECT_TRUE(thin.fXhit.size() < 2 || thin.fYhit.size() < 2);
  try {
    thin.Fit();
    ADD_FAILURE() << "a view of one hit was fitted";
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "Geo");
  }
  EXPECT_DEATH(trk::RLFit(digits, 0, size - 1).SetRTSchedule({0, 36}, {0}), "r.size\\(\\) == t.size\\(\\)");
}

}  // namespace
