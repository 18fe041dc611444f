// The fixed mass network: three pinned input vectors (any change of the constants or of the
// layer arithmetic moves them), each a positive mass; both calls agree and an output other
// than 0 is 0. The network corrects the photon prongs' energy scale (fitted on reconstructed
// pairs, docs/energy-scale.md), so it is not the two-photon formula of the prong energies.
#include <gtest/gtest.h>


#include "CalibrationUtil/NNfunction.h"

namespace {

TEST(NNfunction, PinnedInputs)
{
  struct Case {
    double in[4];  // E1, E2, slice energy (GeV), opening angle (rad)
    double value;
  } cases[] = {{{0.3, 0.2, 0.6, 0.6}, 0.161416282296},
               {{0.135, 0.135, 0.3, 1.0}, 0.145561477441},
               {{0.8, 0.1, 1.2, 0.4}, 0.158904892236}};
  const NNfunction nn;
  for (Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_NEAR(nn.Value(0, c.in[0], c.in[1], c.in[2], c.in[3]), c.value, 1e-9);
    EXPECT_EQ(nn.Value(0, c.in), nn.Value(0, c.in[0], c.in[1], c.in[2], c.in[3]));
    EXPECT_GT(nn.Value(0, c.in), 0);
    EXPECT_EQ(nn.Value(1, c.in), 0);
  }
}

}  // namespace
