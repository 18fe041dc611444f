// The interaction generator at energies where a channel's table has a cross section but the bound
// nucleon's kinematics do not open (a far-detector job once stopped at 0.117449 GeV on chlorine):
// the draw reports the channel closed and makes nothing, every other draw makes its interaction;
// damaged tables and impossible requests are framework errors naming what is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "CLHEP/Random/MTwistEngine.h"
#include "Lite/InteractionGenerator.h"
#include "cetlib_except/exception.h"

namespace {

using genie::lite::Channel;
using genie::lite::GeneratedInteraction;
using genie::lite::InteractionGenerator;
using genie::lite::ModelParameters;

// The far detector's nuclei, tables up to 20 GeV as its default flux makes them.
const InteractionGenerator& FarTables() {
  static const InteractionGenerator gen(ModelParameters(), {14, -14, 12, -12},
                                        {{1, 1}, {6, 12}, {7, 14}, {8, 16}, {17, 35}, {22, 48}}, 20.0);
  return gen;
}

int TargetIndex(int Z) {
  const auto& targets = FarTables().Targets();
  for (size_t t = 0; t < targets.size(); ++t)
    if (targets[t][0] == Z) return static_cast<int>(t);
  return -1;
}

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "InteractionGenerator");
    return e.what();
  }
  ADD_FAILURE() << "no cet::exception";
  return {};
}

TEST(InteractionGenerator, ChannelClosedOnTheBoundNucleonMakesNoInteraction) {
  // Energies between the free nucleon's threshold (where the tables start) and the bound one's:
  // the failing job's energy, energies from runs of the generator that stopped the same way (all
  // closed by energy conservation), and carbon just above that bound, where the kinematics exist
  // in a sliver of the Fermi sea that no attempt finds.
  struct Case {
    int probe, Z;
    double E;
    int draws;
  };
  const Case cases[] = {{14, 17, 0.117449, 200}, {14, 6, 0.117449, 200}, {14, 22, 0.129258, 200},
                        {-14, 17, 0.135748, 200}, {-14, 8, 0.123916, 200}, {14, 6, 0.1297, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE("probe " + std::to_string(c.probe) + " Z " + std::to_string(c.Z) + " E " + std::to_string(c.E));
    const int t = TargetIndex(c.Z);
    ASSERT_GE(t, 0);
    CLHEP::MTwistEngine rng(400001);
    const int draws = c.draws;
    int closed = 0;
    for (int i = 0; i < draws; ++i) {
      GeneratedInteraction gi;
      bool made = false;
      ASSERT_NO_THROW(made = FarTables().Generate(rng, c.probe, c.E, t, gi));
      if (made) {
        ASSERT_GE(gi.leptonIndex, 0);
        EXPECT_GT(gi.particles.size(), 2u);
        EXPECT_NEAR(gi.probeP4.E(), c.E, 1e-12);
        continue;
      }
      ++closed;
      // Only a CC channel can be closed there, and nothing is left to keep.
      EXPECT_EQ(gi.channel, Channel::kQE);
      EXPECT_TRUE(gi.cc);
      EXPECT_TRUE(gi.particles.empty());
    }
    // Closed as often as the channel's share of the tables' cross section at E.
    const double share =
        FarTables().ChannelXSec(c.probe, t, c.E, Channel::kQE, true) / FarTables().TotalXSec(c.probe, t, c.E);
    EXPECT_GT(closed, 0);
    EXPECT_NEAR(double(closed) / draws, share, 4 * std::sqrt(share * (1 - share) / draws) + 1.0 / draws);
  }
}

TEST(InteractionGenerator, OpenChannelsAreMadeAboveTheBoundThreshold) {
  // Carbon CC quasi-elastic scattering opens near 0.13 GeV; above it every draw is made.
  CLHEP::MTwistEngine rng(5);
  for (double E : {0.15, 0.3, 2.0}) {
    for (int i = 0; i < 100; ++i) {
      GeneratedInteraction gi;
      EXPECT_TRUE(FarTables().Generate(rng, 14, E, TargetIndex(6), gi)) << E;
    }
  }
}

TEST(InteractionGenerator, ImpossibleRequestsAndDamagedTablesAreFrameworkErrors) {
  CLHEP::MTwistEngine rng(1);
  GeneratedInteraction gi;
  struct Request {
    int probe;
    double E;
    std::string says;
  };
  const Request requests[] = {{14, 0.01, "no interaction possible for probe 14 at 0.01 GeV on 1000060120"},
                              {14, 0, "probe 14 energy 0 GeV"},
                              {14, std::nan(""), "probe 14 energy nan GeV"},
                              {16, 2.0, "no cross-section table for probe 16"}};
  for (const Request& r : requests) {
    const std::string what = Message([&] { FarTables().Generate(rng, r.probe, r.E, TargetIndex(6), gi); });
    EXPECT_NE(what.find(r.says), std::string::npos) << what;
  }
  ModelParameters bad;
  bad.MaCCQE = std::nan("");
  const std::string what = Message([&] { InteractionGenerator gen(bad, {14}, {{6, 12}}, 20.0); });
  EXPECT_NE(what.find("damaged cross-section table of probe 14, CC quasi-elastic on neutrons"), std::string::npos)
      << what;
}

}  // namespace
