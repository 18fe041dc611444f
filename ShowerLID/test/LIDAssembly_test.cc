// The networks' inputs carry what their names (the training tree's branches) say.
#include "ShowerLID/LIDAssembly.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LIDAssembly, NetworkInputsFollowTheirNames)
{
  slid::ShowerLID lid(11, 0);
  // Distinct values, so an input read from the wrong member shows.
  lid.SetEGLLL(1), lid.SetEGLLT(2), lid.SetEMuLLL(3), lid.SetEMuLLT(4), lid.SetEPi0LLL(5), lid.SetEPi0LLT(6);
  lid.SetEPLLL(7), lid.SetEPLLT(8), lid.SetENLLL(9), lid.SetENLLT(10), lid.SetEPiLLL(11), lid.SetEPiLLT(12);
  lid.SetPi0mass(0.13f), lid.SetShowerEFrac(0.75f), lid.SetShowerEnergy(2.5f), lid.SetShowerDepEnergy(2.0f);
  lid.SetVertexEnergy(0.2f), lid.SetGap(14), lid.SetCosTheta(0.5f), lid.SetNueEnergy(3.5f);
  const std::map<std::string, float> expected = {
    {"egLLL", 1},    {"egLLT", 2},      {"emuLLL", 3},  {"emuLLT", 4},  {"epi0LLL", 5},      {"epi0LLT", 6},
    {"epLLL", 7},    {"epLLT", 8},      {"enLLL", 9},   {"enLLT", 10},  {"epiLLL", 11},      {"epiLLT", 12},
    {"pi0mass", 0.13f}, {"shE", 0.75f}, {"vtxgev", 0.2f}, {"gap", 14}, {"costheta", 0.5f}, {"nuE", 3.5f}};
  for (bool withE : {false, true}) {
    const auto& names = slid::NetworkInputNames(withE);
    const std::vector<double> in = slid::NetworkInputs(lid, withE);
    ASSERT_EQ(in.size(), names.size()) << withE;
    EXPECT_EQ(names.size(), withE ? 18u : 17u);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto it = expected.find(names[i]);
      ASSERT_NE(it, expected.end()) << names[i];
      EXPECT_EQ(in[i], double(it->second)) << names[i] << (withE ? " (with energy)" : "");
    }
  }
}

}  // namespace
