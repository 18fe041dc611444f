// The identity flavour mixer loaded as a library by file name and made by the mixer factory from
// its registered name: the probability table and its log lines.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <memory>
#include <string>

#include "FluxDrivers/GFlavorMixerFactory.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

TEST(GFlavorOsc, LoadedByFileNameAndIdentityTable) {
  auto& factory = genie::flux::GFlavorMixerFactory::Instance();
  EXPECT_FALSE(factory.IsKnownFlavorMixer("evgen::GFlavorOsc"));
  void* lib = dlopen(OSCILLATION_WEIGHTS_LIBRARY, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  std::unique_ptr<genie::flux::GFlavorMixerI> mixer(factory.GetFlavorMixer("evgen::GFlavorOsc"));
  ASSERT_NE(mixer, nullptr);
  struct Case {
    int from, to;
    double prob;
  } cases[] = {{14, 14, 1}, {14, 12, 0}, {14, -14, 0}, {-12, -12, 1}, {16, -16, 0}, {2212, 11, 1}, {12, 2212, 0}};
  for (double e : {0.5, 2.0, 30.0})
    for (double l : {1.0, 810e3})
      for (const Case& c : cases) EXPECT_EQ(mixer->Probability(c.from, c.to, e, l), c.prob) << c.from << "->" << c.to;
}

TEST(GFlavorOsc, NewEnergyOrDistanceIsLoggedBeforeTheRequest) {
  void* lib = dlopen(OSCILLATION_WEIGHTS_LIBRARY, RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  std::unique_ptr<genie::flux::GFlavorMixerI> mixer(
      genie::flux::GFlavorMixerFactory::Instance().GetFlavorMixer("evgen::GFlavorOsc"));
  ASSERT_NE(mixer, nullptr);
  mf::MessageCapture capture;
  mixer->Probability(14, 14, 2.0, 810.0);
  mixer->Probability(14, 12, 2.0, 810.0);
  mixer->Probability(14, 12, 2.5, 810.0);
  std::vector<std::string> lines;
  for (const auto& m : capture.messages()) lines.push_back(m.text);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[0].find(" new energy 2 or distance 810"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("saw 14 => 14 E=2 dist=810 prob=1"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("saw 14 => 12 E=2 dist=810 prob=0"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(" new energy 2.5"), std::string::npos) << lines[3];
}
