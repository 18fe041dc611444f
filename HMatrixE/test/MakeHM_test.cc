// The building study in an in-process job of 1000 events of planted cheated hits: the inverse
// printed from the 999th scored event on, chi-squares that do not drift, an event without energy
// in planes 12-19 left out and counted, and the constructor's banner.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MCCheater/SimHit.h"
#include "art/Testing/TestJob.h"

namespace {

cheat::SimHit Hit(unsigned short plane, unsigned short cell, double e) {
  cheat::SimHit h;
  h.SetPlane(plane);
  h.SetCell(cell);
  h.SetTotE(e);
  return h;
}

/// Blocks of standard output that start with `marker`, one per event.
int Count(const std::string& text, const std::string& marker) {
  int n = 0;
  for (std::size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p + 1)) ++n;
  return n;
}

TEST(MakeHMJob, InverseFromThe999thEventAndStableChiSquares) {
  art::test::TestJob job(R"(process_name: T
services.TFileService: { fileName: "makehm_test.root" }
physics: { analyzers: { makehm: { module_type: MakeHM SimHitListLabel: "mccheater" } } e: [makehm] })");
  for (unsigned n = 1; n <= 1000; ++n) {
    std::vector<cheat::SimHit> hits = {Hit(2, 30, 0.2), Hit(14, 31, 0.5), Hit(15, 49, 0.25), Hit(30, 10, 0.3),
                                       Hit(60, 1, 0.1)};
    // Event 500 has no energy in planes 12-19: left out.
    if (n == 500) hits = {Hit(2, 30, 0.2), Hit(30, 10, 0.3)};
    // Vary the deposit a little so the averaged matrix becomes invertible.
    hits[0].SetTotE(0.2 + 0.01 * (n % 7));
    if (hits.size() > 2) hits[2].SetTotE(0.25 + 0.02 * (n % 5));
    job.addEvent({1, 1, n}).put("mccheater", "", "Sim", std::make_unique<std::vector<cheat::SimHit>>(hits));
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  job.run();
  const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(out, " Long E fractions "), 999);
  // Scored events 999 (event 1000): the only ones with the inverse.
  EXPECT_EQ(Count(out, "After Long Matrix Inversion "), 1);
  EXPECT_EQ(Count(out, "After Trans Matrix Inversion "), 1);
  EXPECT_NE(out.find(" Matrix Mij after 998 events"), std::string::npos);
  const std::size_t at998 = out.find(" Matrix Mij after 998 events"), at999 = out.find(" Matrix Mij after 999 events");
  const std::size_t inv = out.find("After Long Matrix Inversion ");
  EXPECT_GT(inv, at999);
  EXPECT_LT(at998, at999);
  // The same deposit scores the same at the start and at the end of the job.
  const auto chiOf = [&](std::size_t from) {
    const std::size_t p = out.find(" Long Chi-squared of this shower = ", from);
    return out.substr(p, out.find('\n', p) - p);
  };
  EXPECT_EQ(chiOf(out.find(" Matrix Mij after 7 events")), chiOf(out.find(" Matrix Mij after 986 events")));  // events 7 and 987
  EXPECT_NE(err.find("*     MakeHM Version Number 1          *"), std::string::npos) << err.substr(0, 2000);
  EXPECT_NE(err.find("1 events without energy, or without energy in planes 12-19, were left out"), std::string::npos);
}

}  // namespace
