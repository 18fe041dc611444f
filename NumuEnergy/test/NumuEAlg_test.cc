// The energy estimator on the generated far and near detectors: range and hadronic calibration
// functions, track choice, the slice estimates and the near-detector region split.
#include "NumuEnergy/NumuEAlg.h"

#include <cmath>

#include <gtest/gtest.h>

#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "fhiclcpp/ParameterSet.h"

namespace numue {

// Opens single steps of the estimator to the tests, so that each can be checked without a full
// estimate. The members only forward and add no logic. NumuBench.cc defines a class of the same
// name with other members, so the two files must not share a program.
class NumuEAlgTestAccess {
public:
  // Returns the index of the chosen track in t, or -1 if none qualifies, and hands the length back
  // through len.
  static int Longest(const NumuEAlg& a, const std::vector<art::Ptr<rb::Track>>& t, double& len)
  {
    return a.LongestTrack(t, len);
  }
  static double HadEQE(const NumuEAlg& a, double c) { return a.HadEQE(c); }
  static double HadENonQE(const NumuEAlg& a, double c) { return a.HadENonQE(c); }
  static double NDHadEQE(const NumuEAlg& a, double c) { return a.NDHadEQE(c); }
  static double NDHadENonQE(const NumuEAlg& a, double c) { return a.NDHadENonQE(c); }
  static void NDTrackLength(const NumuEAlg& a, const art::Ptr<rb::Track>& t, double* act, double* cat, double* x,
                            double* y)
  {
    a.NDTrackLength(t, act, cat, x, y);
  }
  // Lets a test build a track exactly at the length limit without copying a number that depends on
  // the geometry.
  static double MaxTrkLen(const NumuEAlg& a) { return a.fMaxTrkLen; }
};

}  // namespace numue

namespace {

using namespace numutest;
using numue::NumuEAlg;
using numue::NumuEAlgTestAccess;

// With pidMethod left at false the estimates work without muon-identification records, which the
// events of these tests don't contain.
fhicl::ParameterSet AlgConfig(bool pidMethod = false)
{
  return fhicl::ParameterSet::make(std::string("PIDModuleLabel: remid PIDMethod: ") + (pidMethod ? "true" : "false") +
                                   " TMVApath: \"" ONYX_WEIGHTS_DIR "\"");
}

// The same four values as the cleanup table in Modules_test.cc, so both tests run the clean-up
// under equal conditions.
fhicl::ParameterSet CleanUpConfig()
{
  return fhicl::ParameterSet::make("MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003");
}

TVector3 Beam() { return Geom().TarnBeamDirection(); }

// Compares the calibration curves with fixed numbers, including the points where one piece gives
// way to the next. For 100 cm the range curve gives 0.0019056 × 100 + 0.150468 = 0.341028. A
// length of zero or less gives 0 and not the offset 0.150468, and the inverse maps energies up to
// that offset back to 0.
TEST(NumuEAlg, CalibrationFunctions)
{
  InEvent(kFar, [](const art::Event&) {
    const NumuEAlg alg(AlgConfig());
    // f is a plain function pointer, so a case can be a lambda without captures or one of the
    // static members of the access class. Each function therefore has to fit the form of one
    // estimator and one number.
    struct Case {
      const char* what;
      double (*f)(const NumuEAlg&, double);
      double x, expect;
    } cases[] = {
      {"muon range, zero length", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 0, 0},
      {"muon range, negative", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, -10, 0},
      {"muon range, 100 cm", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 100, 0.341028},
      {"muon range, first break", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 317.721, 0.7559171376},
      {"muon range, below first break", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 317.721 - 1e-9, 0.7559171376},
      {"muon range, second break", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 539.019, 1.19569380108},
      {"muon range, third break", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 1012.83, 2.16146276238},
      {"muon range, below third break", [](const NumuEAlg& a, double x) { return a.MuonEFromTrackLength(x); }, 1012.83 - 1e-9, 2.16146276238},
      {"inverse at the offset", [](const NumuEAlg& a, double x) { return a.ActiveTrackLengthFromMuonE(x); }, 0.150468, 0},
      {"inverse below the offset", [](const NumuEAlg& a, double x) { return a.ActiveTrackLengthFromMuonE(x); }, 0.1, 0},
      {"catcher only, 100 cm", [](const NumuEAlg& a, double x) { return a.NDMuonEInCatcherOnly(x); }, 100, 0.743635},
      {"catcher only, 0 cm", [](const NumuEAlg& a, double x) { return a.NDMuonEInCatcherOnly(x); }, 0, 0},
      {"transition plane adds 49.75 cm", [](const NumuEAlg& a, double x) { return a.NDMuonEInActiveAndPiddle(x); }, 100, 0.0019056 * 149.75 + 0.150468},
      {"HadEQE -0.01", NumuEAlgTestAccess::HadEQE, -0.01, 0},
      {"HadEQE 0", NumuEAlgTestAccess::HadEQE, 0, 0.0534636},
      {"HadEQE 0.5", NumuEAlgTestAccess::HadEQE, 0.5, 0.8056111},
      {"HadEQE 1.0", NumuEAlgTestAccess::HadEQE, 1.0, 1.6736111},
      {"HadENonQE 0", NumuEAlgTestAccess::HadENonQE, 0, 0.232125},
      {"HadENonQE 0.5", NumuEAlgTestAccess::HadENonQE, 0.5, 0.8930504},
      {"HadENonQE 1.0", NumuEAlgTestAccess::HadENonQE, 1.0, 1.7251504},
      {"NDHadEQE 0.5", NumuEAlgTestAccess::NDHadEQE, 0.5, 0.8098423},
      {"NDHadENonQE 0.5", NumuEAlgTestAccess::NDHadENonQE, 0.5, 0.9075875},
    };
    // The tolerance of 2e-4 also bounds the jump allowed at a break: the cases 1e-9 below a break
    // expect the same value as the break itself.
    for (const Case& c : cases) EXPECT_NEAR(c.f(alg, c.x), c.expect, 2e-4) << c.what;
    // Round trip through both directions. The lengths include the three breaks and at least one
    // point in each of the four pieces, so an inverse that picks the wrong piece is noticed. Zero
    // is left out because the curve jumps there.
    for (const double len : {1.0, 100.0, 317.721, 400.0, 539.019, 800.0, 1012.83, 3000.0})
      EXPECT_NEAR(alg.ActiveTrackLengthFromMuonE(alg.MuonEFromTrackLength(len)), len, 1e-6) << len;
  });
}

TEST(NumuEAlg, LongestTrackChoice)
{
  InEvent(kFar, [](const art::Event&) {
    const NumuEAlg alg(AlgConfig());
    HitStore hits;
    TrackStore store;
    const TVector3 a(0, 0, 100);
    const auto t1 = store.Add(StraightTrack(hits, a, a + TVector3(0, 0, 300)));
    // The end is shifted by 1 cm in y, so the length is √(300² + 1²) ≈ 300.0017 cm against 300 cm
    // for t1. The choice has to react to that small a difference.
    const auto t2 = store.Add(StraightTrack(hits, a, a + TVector3(0, 300, 0).Unit() * 1 + TVector3(0, 0, 300)));
    const auto twoD = store.Add(rb::Track(art::PtrVector<rb::CellHit>(), geo::kX, 0, 100, 0, 1));
    rb::Track longTrack(art::PtrVector<rb::CellHit>(), a, TVector3(0, 0, 1));
    // The length equals the limit exactly, which tests that the limit itself is excluded.
    longTrack.AppendTrajectoryPoint(a + TVector3(0, 0, NumuEAlgTestAccess::MaxTrkLen(alg)));
    const auto tooLong = store.Add(longTrack);
    double len = 0;
    // The second entry is a copy of t1 with the same length, so only a strict comparison keeps
    // index 0.
    EXPECT_EQ(NumuEAlgTestAccess::Longest(alg, {t1, store.Add(*t1)}, len), 0) << "equal lengths: the first";
    len = 0;
    EXPECT_EQ(NumuEAlgTestAccess::Longest(alg, {tooLong, t1}, len), 1) << "as long as the diagonal: never";
    len = 0;
    EXPECT_EQ(NumuEAlgTestAccess::Longest(alg, {twoD}, len), -1) << "two-view tracks never count";
    len = 0;
    EXPECT_EQ(NumuEAlgTestAccess::Longest(alg, {t1, t2}, len), 1);
    EXPECT_DOUBLE_EQ(len, t2->TotalLength());
  });
}

TEST(NumuEAlg, FarSliceEstimates)
{
  InEvent(kFar, [](const art::Event& evt) {
    NumuEAlg alg(AlgConfig());
    murem::TrackCleanUpAlg cleanUp(CleanUpConfig());
    HitStore hits;
    TrackStore tracks;
    // The 9 matches the ProductID(9) used for the slice Ptrs below.
    TrackStore slices(9);

    // The chosen track holds every slice hit: no vertex energy, CalCCE = 1.81134 x track energy.
    const auto trk = tracks.Add(StraightTrack(hits, TVector3(10, 20, 500), TVector3(40, 60, 1500)));
    // A copy of the track serves as the slice, which works because a Track can be used as a
    // Cluster. Slice and track then share the same hits, which leaves nothing for the hadronic
    // part.
    const auto slice = slices.Add(rb::Track(*trk));
    const numue::NumuE rec = alg.FDEnergy({trk}, trk->AllCells(), art::Ptr<rb::Cluster>(art::ProductID(9), &*slice, 0),
                                          evt, &cleanUp);
    EXPECT_FLOAT_EQ(rec.HadCalE(), 0);
    EXPECT_FLOAT_EQ(rec.CalCCE(), static_cast<float>(1.81134 * trk->TotalGeV()));
    EXPECT_FLOAT_EQ(rec.E(), rec.CalCCE());
    EXPECT_FLOAT_EQ(rec.UCCCE(), -1);
    // 999 is the value for no crossing of the transition plane, which the far-detector estimate
    // never sets.
    EXPECT_FLOAT_EQ(rec.NDTrkTranX(), 999);

    // Only two-view tracks: default record, formula energy 0 with the error untouched, -1 per track.
    const auto twoD = tracks.Add(rb::Track(art::PtrVector<rb::CellHit>(), geo::kX, 0, 100, 0, 1));
    const numue::NumuE none = alg.FDEnergy({twoD}, trk->AllCells(),
                                           art::Ptr<rb::Cluster>(art::ProductID(9), &*slice, 0), evt, &cleanUp);
    EXPECT_FLOAT_EQ(none.E(), 0);
    EXPECT_FLOAT_EQ(none.CalCCE(), -1);
    // An arbitrary start value. It must still be there afterwards, so a caller can't rely on error
    // being written when no track qualifies.
    double error = 42;
    EXPECT_FLOAT_EQ(alg.QEFormulaEnergy({twoD}, trk->AllCells(), error, evt).E(), 0);
    EXPECT_EQ(error, 42);

    // The two-view track sits in the middle and the same track is given twice, which shows that
    // results keep the input order and that one track's result doesn't affect the next.
    const auto e = alg.MuonEnergies({trk, twoD, trk});
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NEAR(e[0].E(), alg.MuonEFromTrackLength(trk->TotalLength()), 1e-6);
    EXPECT_FLOAT_EQ(e[1].E(), -1);
    EXPECT_FLOAT_EQ(e[2].E(), e[0].E());
  });
}

TEST(NumuEAlg, QuasiElasticFormula)
{
  InEvent(kFar, [](const art::Event& evt) {
    NumuEAlg alg(AlgConfig());
    HitStore hits;
    TrackStore tracks;
    struct Case {
      double cosT, muonE, energy, error;
    } cases[] = {{1.0, 1.0, 1.02418, 0.09348}, {0.9, 2.0, 2.59182, 0.50820}};
    for (const Case& c : cases) {
      // A direction at angle acos(cosT) to the beam, in the beam's y-z plane.
      const TVector3 beam = Beam(), perp = beam.Cross(TVector3(1, 0, 0)).Unit();
      const TVector3 dir = c.cosT * beam + std::sqrt(1 - c.cosT * c.cosT) * perp;
      const TVector3 a(0, 0, 50);
      // Chooses the length whose range energy is the wanted muon energy, so the estimator recovers
      // muonE from the track. For 1 GeV the length falls between the breaks at 317.721 cm (0.756
      // GeV) and 539.019 cm (1.196 GeV).
      const double len = alg.ActiveTrackLengthFromMuonE(c.muonE);
      const auto trk = tracks.Add(StraightTrack(hits, a, a + len * dir.Unit()));
      double error = 0;
      const rb::Energy e = alg.QEFormulaEnergy({trk}, trk->AllCells(), error, evt);
      EXPECT_NEAR(e.E(), c.energy, 2e-5) << c.cosT;
      EXPECT_NEAR(error, c.error, 2e-5) << c.cosT;
    }
  });
}

TEST(NumuEAlg, NearDetectorRegions)
{
  InEvent(kNear, [](const art::Event& evt) {
    NumuEAlg alg(AlgConfig());
    murem::TrackCleanUpAlg cleanUp(CleanUpConfig());
    HitStore hits;
    TrackStore tracks;
    const double zT = alg.NDTransitionZPos();
    // The tracks below are placed relative to this position, so the test stops here if the
    // geometry has no transition plane.
    ASSERT_GT(zT, 0);
    ASSERT_GE(alg.NDTransitionPlane(), 0);

    // Entirely upstream of the transition plane: no catcher, 999, the offset in CalCCE.
    const auto up = tracks.Add(StraightTrack(hits, TVector3(0, 0, 100), TVector3(10, 10, zT - 200)));
    const numue::NumuE rec = alg.NDEnergy({up}, up->AllCells(), art::Ptr<rb::Cluster>(art::ProductID(9), &*up, 0),
                                          evt, &cleanUp);
    EXPECT_FLOAT_EQ(rec.NDTrkLenCat(), 0);
    EXPECT_FLOAT_EQ(rec.NDTrkCalCat(), 0);
    EXPECT_FLOAT_EQ(rec.NDTrkCalTran(), 0);
    EXPECT_FLOAT_EQ(rec.NDTrkTranX(), 999);
    EXPECT_FLOAT_EQ(rec.NDTrkTranY(), 999);
    EXPECT_NEAR(rec.NDTrkLenAct(), up->TotalLength(), 1e-3);
    // The offset 0.985003 is added even without hadronic energy, so CalCCE isn't simply
    // proportional to the track energy here.
    EXPECT_NEAR(rec.CalCCE(), 0.900903 * rec.NDTrkCalAct() + 0.985003, 1e-5);

    // Crossing the transition: the crossing segment is split at zT, the crossing point reported.
    const auto cross = tracks.Add(StraightTrack(hits, TVector3(0, 0, zT - 100), TVector3(0, 50, zT + 100)));
    // The start values of -1 differ from each expected result, so an output that isn't written
    // shows up.
    double act = -1, cat = -1, x = -1, y = -1;
    NumuEAlgTestAccess::NDTrackLength(alg, cross, &act, &cat, &x, &y);
    EXPECT_NEAR(act, cross->TotalLength() / 2, 1e-6);
    EXPECT_NEAR(cat, cross->TotalLength() / 2, 1e-6);
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 25, 1e-6);

    // All points beyond the transition: only a catcher length, 999 kept.
    const auto inCatcher = tracks.Add(StraightTrack(hits, TVector3(0, 0, zT + 10), TVector3(0, 0, zT + 110)));
    // The four variables still hold the results of the crossing track; getting 0 for act and 999
    // for x shows that the function resets its outputs itself.
    NumuEAlgTestAccess::NDTrackLength(alg, inCatcher, &act, &cat, &x, &y);
    EXPECT_DOUBLE_EQ(act, 0);
    EXPECT_NEAR(cat, 100, 1e-9);
    EXPECT_EQ(x, 999);

    // Starts in the catcher and turns back upstream: both regions seen but no crossing pair;
    // nothing is added for the crossing (no division by a zero segment), 999 kept.
    rb::Track back(art::PtrVector<rb::CellHit>(), TVector3(0, 0, zT + 50), TVector3(0, 0, 1));
    back.AppendTrajectoryPoint(TVector3(0, 0, zT + 80));
    back.AppendTrajectoryPoint(TVector3(0, 0, zT + 20));
    back.AppendTrajectoryPoint(TVector3(0, 0, zT - 40));
    back.AppendTrajectoryPoint(TVector3(0, 0, zT - 60));
    const auto turning = tracks.Add(back);
    NumuEAlgTestAccess::NDTrackLength(alg, turning, &act, &cat, &x, &y);
    // A segment is counted in the region where it ends. The steps from +50 to +80 and from +80 to
    // +20 give 30 + 60 in the catcher; the step from +20 to -40 counts in full as active, and with
    // the one from -40 to -60 gives 60 + 20.
    EXPECT_NEAR(act, 60 + 20, 1e-9);
    EXPECT_NEAR(cat, 30 + 60, 1e-9);
    EXPECT_EQ(x, 999);
    EXPECT_EQ(y, 999);

    // Categories of the region split.
    numue::MuonType type = numue::kFDMuon;
    // The arguments are the active and catcher lengths, then the calibrated energies in the active
    // part, the transition plane and the catcher. The energies decide the category, not the
    // lengths.
    EXPECT_GT(alg.NDMuonEFromTrackLength(100, 50, 1, 0, 0, &type), 0);
    EXPECT_EQ(type, numue::kNDActiveMuon) << "all energy active, though the trajectory reaches the catcher";
    EXPECT_EQ(alg.NDMuonEFromTrackLength(100, 0, 0, 0, 0, &type), 0) << "no calibrated energy";
    alg.NDMuonEFromTrackLength(0, 50, 0, 0, 1, &type);
    EXPECT_EQ(type, numue::kNDCatcherMuon);
    alg.NDMuonEFromTrackLength(100, 50, 1, 0, 1, &type);
    EXPECT_EQ(type, numue::kNDActCatMuon);
    // Energy in the transition plane and none in the catcher marks a muon that stopped at the
    // transition.
    alg.NDMuonEFromTrackLength(100, 0, 1, 1, 0, &type);
    EXPECT_EQ(type, numue::kNDPiddleMuon);
  });
}

TEST(NumuEAlg, MissingWeightFileNamesTheFile)
{
  InEvent(kFar, [](const art::Event&) {
    try {
      // The weight files are opened by the constructor, so a wrong path fails here and not at the
      // first estimate. The file name is appended directly to TMVApath, which is why the path has
      // to end with a slash.
      NumuEAlg alg(fhicl::ParameterSet::make("PIDModuleLabel: remid PIDMethod: false TMVApath: \"/nonexistent/\""));
      // FAIL returns from the enclosing function, which is allowed here because the lambda returns
      // nothing.
      FAIL() << "no exception";
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "NumuEAlg");
      EXPECT_NE(std::string(e.what()).find("/nonexistent/UC_Eres_BDTG.weights.xml"), std::string::npos) << e.what();
    }
  });
}

}  // namespace
