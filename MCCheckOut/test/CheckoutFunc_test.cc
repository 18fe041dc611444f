// The framework-free pieces of the checkout studies: the two-body reconstruction on exact
// quasi-elastic kinematics and its refusals, the point-line distance and the containment-radius
// walk against the specified step-by-step scan.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MCCheckOut/func/ShowerShape.h"
#include "MCCheckOut/func/TwoBody.h"
#include "MCCheckOut/test/QEKinematics.h"

namespace {

mcchk::TwoBodyLeg Leg(const double* p4, double mass)
{
  mcchk::TwoBodyLeg leg;
  const double p = std::sqrt(p4[0] * p4[0] + p4[1] * p4[1] + p4[2] * p4[2]);
  leg.mass = 1000 * mass;
  leg.energy = 1000 * p4[3];
  leg.momentum = 1000 * p;
  for (int k = 0; k < 3; ++k) leg.dir[k] = p > 0 ? p4[k] / p : 0;
  return leg;
}

TEST(TwoBody, RecoversExactQuasiElasticKinematics)
{
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  const double tilted[3] = {0.6, 0, 0.8}, tiltedPerp[3] = {0, 1, 0};
  struct Case {
    double el, theta;
    const double *axis, *perp;
  };
  for (const Case c : {Case{1.0, 0.3, z, x}, Case{0.5, 0.9, z, x}, Case{2.0, 0.1, tilted, tiltedPerp}}) {
    const chktest::QEEvent q = chktest::MakeQE(c.el, c.theta, c.axis, c.perp);
    mcchk::TwoBodyResult r;
    ASSERT_TRUE(mcchk::ReconstructTwoBody(Leg(q.lepton, chktest::kMuonMass), Leg(q.proton, chktest::kProtonMass), r));
    // The scan's 0.001 steps in cos(theta) bound the energy and angle errors.
    EXPECT_NEAR(r.cosBest, std::cos(c.theta), 0.002) << c.theta;
    EXPECT_NEAR(r.enuLepton / 1000, q.enu, 0.01 * q.enu) << c.theta;
    EXPECT_NEAR(r.enuProton / 1000, q.enu, 0.01 * q.enu) << c.theta;
    ASSERT_TRUE(r.haveDirection);
    const double n = std::sqrt(r.dir[0] * r.dir[0] + r.dir[1] * r.dir[1] + r.dir[2] * r.dir[2]);
    const double cosAngle = (r.dir[0] * c.axis[0] + r.dir[1] * c.axis[1] + r.dir[2] * c.axis[2]) / n;
    EXPECT_GT(cosAngle, std::cos(2 * M_PI / 180)) << c.theta;
  }
}

TEST(TwoBody, RefusesTinyMomentaAndParallelLegsHaveNoDirection)
{
  const double slow[4] = {0, 0, 1e-9, chktest::kMuonMass};
  const double proton[4] = {0, 0, 0.5, std::hypot(0.5, chktest::kProtonMass)};
  mcchk::TwoBodyResult r;
  r.cosBest = 7;  // untouched on refusal
  EXPECT_FALSE(mcchk::ReconstructTwoBody(Leg(slow, chktest::kMuonMass), Leg(proton, chktest::kProtonMass), r));
  EXPECT_FALSE(mcchk::ReconstructTwoBody(Leg(proton, chktest::kProtonMass), Leg(slow, chktest::kMuonMass), r));
  EXPECT_EQ(r.cosBest, 7);

  // Lepton and proton along one line (parallel, then back to back): the energies are still
  // estimated, but there is no plane to put the neutrino in.
  const double muon[4] = {0, 0, 1.0, std::hypot(1.0, chktest::kMuonMass)};
  const double back[4] = {0, 0, -0.5, std::hypot(0.5, chktest::kProtonMass)};
  for (const double* p : {proton, back}) {
    ASSERT_TRUE(mcchk::ReconstructTwoBody(Leg(muon, chktest::kMuonMass), Leg(p, chktest::kProtonMass), r));
    EXPECT_FALSE(r.haveDirection);
    EXPECT_TRUE(std::isfinite(r.enuLepton));
    for (double d : r.dir) EXPECT_EQ(d, 0);
  }
}

TEST(ShowerShape, PointLineDistance)
{
  struct Case {
    float p[3], a[3], b[3], expected;
  };
  const std::vector<Case> cases = {
      {{3, 0, 5}, {0, 0, 0}, {0, 0, 10}, 3},  // off the axis
      {{0, 4, -5}, {0, 0, 0}, {0, 0, 1}, 4},  // behind A: the line, not the segment
      {{0, 0, 7}, {0, 0, 0}, {0, 0, 1}, 0},   // on the line
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0},   // on A
      {{3, 4, 0}, {0, 0, 0}, {0, 0, 0}, 5},   // A = B: the distance to that point
  };
  for (const Case& c : cases) {
    const float d = mcchk::PointLineDistance(c.p[0], c.p[1], c.p[2], c.a[0], c.a[1], c.a[2], c.b[0], c.b[1], c.b[2]);
    EXPECT_NEAR(d, c.expected, 1e-5) << c.p[0] << " " << c.p[1] << " " << c.p[2];
  }
}

/// The containment scan as the study states it: radii 0, 0.1, ... in single precision.
float SteppedRadius(const std::vector<mcchk::AxisDeposit>& deposits)
{
  double total = 0;
  for (const auto& d : deposits) total += d.edep;
  float radius = 0;
  for (float r = 0; r < 100; r += 0.1f) {
    double contained = 0;
    for (const auto& d : deposits)
      if (d.distance < r) contained += d.edep;
    if (contained / total > 0.9) break;
    radius = r;
  }
  return radius;
}

TEST(ShowerShape, ContainmentRadiusMatchesTheSteppedScan)
{
  // The accumulated radii themselves, where strictly-less decides.
  std::vector<float> steps;
  for (float r = 0; r < 100; r += 0.1f) steps.push_back(r);
  const std::vector<std::vector<mcchk::AxisDeposit>> cases = {
      {{0.05f, 1}, {0.15f, 1}, {0.25f, 1}, {0.35f, 1}, {0.45f, 1}, {0.55f, 1}, {0.65f, 1}, {0.75f, 1}, {0.85f, 1},
       {5.0f, 1}},
      {{steps[3], 9}, {steps[20], 1}},       // 90 % exactly at a step: not exceeded there
      {{steps[3], 9.01f}, {steps[20], 0.99f}},  // just above 90 % once step 3 is passed
      {{0, 1}},                               // everything at the axis
      {{150, 1}, {200, 1}},                   // never contained below 100 cm
      {{2.0f, 0.3f}, {2.0f, 0.3f}, {2.0f, 0.3f}, {30, 0.1f}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::vector<mcchk::AxisDeposit> deposits = cases[i];
    EXPECT_EQ(mcchk::ContainmentRadius(deposits, 0.9), SteppedRadius(cases[i])) << "case " << i;
  }
  std::vector<mcchk::AxisDeposit> far = cases[4];
  EXPECT_EQ(mcchk::ContainmentRadius(far, 0.9), steps.back());
}

}  // namespace
