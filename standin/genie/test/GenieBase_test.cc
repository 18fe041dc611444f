// The message service, the event record's slot positions and copies, and the mixer factory.
#include <gtest/gtest.h>

#include <memory>

#include "EVGCore/EventRecord.h"
#include "FluxDrivers/GFlavorMixerFactory.h"
#include "Messenger/Messenger.h"

namespace {

TEST(Messenger, LevelsAreReadBackAndUnknownStreamsTakeTheDefault) {
  genie::Messenger* msg = genie::Messenger::Instance();
  const std::pair<const char*, log4cpp::Priority::Value> levels[] = {
      {"PDG", 400}, {"ReW", 400}, {"Spline", 400}, {"GENIEReweight", 400}, {"Target", 300}};
  for (const auto& [stream, level] : levels) msg->SetPriorityLevel(stream, level);
  for (const auto& [stream, level] : levels) EXPECT_EQ(msg->PriorityLevel(stream), level) << stream;
  EXPECT_EQ(msg->PriorityLevel("NeverUsedStream"), msg->DefaultPriorityLevel());
  EXPECT_EQ((*msg)("AnotherNewStream").getPriority(), msg->DefaultPriorityLevel());
}

TEST(Messenger, CapturesLinesAtOrAboveTheStreamPriority) {
  genie::Messenger* msg = genie::Messenger::Instance();
  msg->SetPriorityLevel("CaptureTest", pWARN);
  msg->StartCapture();
  LOG("CaptureTest", pWARN) << "first " << 1;
  LOG("CaptureTest", pINFO) << "below the level";
  LOG("CaptureTest", pERROR) << "second";
  const auto lines = msg->StopCapture();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("WARN CaptureTest : [s] <", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("> : first 1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("TestBody ("), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("second"), std::string::npos);
  LOG("CaptureTest", pERROR) << "not captured";
  EXPECT_TRUE(msg->StopCapture().empty());
}

genie::EventRecord MakeRecord(int targetPdg, bool withHitNucleon) {
  genie::EventRecord rec;
  const TLorentzVector zero;
  rec.AddParticle(genie::GHepParticle(14, genie::kIStInitialState, -1, -1, 2, 2, TLorentzVector(0, 0, 2, 2), zero));
  rec.AddParticle(genie::GHepParticle(targetPdg, genie::kIStInitialState, -1, -1, -1, -1, zero, zero));
  if (withHitNucleon)
    rec.AddParticle(genie::GHepParticle(2112, genie::kIStNucleonTarget, 1, -1, -1, -1, zero, zero));
  rec.AddParticle(genie::GHepParticle(13, genie::kIStStableFinalState, 0, -1, -1, -1, zero, zero));
  return rec;
}

TEST(GHepRecord, SlotPositionsOfProbeTargetHitNucleonAndLepton) {
  struct Case {
    const char* what;
    int target;
    bool hitNucleon;
    int targetPos, hitPos, leptonPos;
  } cases[] = {
      {"carbon with a struck neutron", 1000060120, true, 1, 2, 3},
      {"free proton target", 1000010010, false, -1, 1, 2},
      {"free proton by its particle code", 2212, false, -1, 1, 2},
      {"nucleus without a struck nucleon", 1000260560, false, 1, -1, 2},
  };
  for (const Case& c : cases) {
    const genie::EventRecord rec = MakeRecord(c.target, c.hitNucleon);
    EXPECT_EQ(rec.ProbePosition(), 0) << c.what;
    EXPECT_EQ(rec.TargetNucleusPosition(), c.targetPos) << c.what;
    EXPECT_EQ(rec.HitNucleonPosition(), c.hitPos) << c.what;
    EXPECT_EQ(rec.FinalStatePrimaryLeptonPosition(), c.leptonPos) << c.what;
  }
  const genie::EventRecord empty;
  EXPECT_EQ(empty.ProbePosition(), -1);
  EXPECT_EQ(empty.TargetNucleusPosition(), -1);
  EXPECT_EQ(empty.HitNucleonPosition(), -1);
}

TEST(GHepRecord, SlotConstructionAndDeepCopyOfTheSummary) {
  genie::EventRecord rec;
  rec.Resize(2);
  ASSERT_EQ(rec.GetEntries(), 2);
  genie::GHepParticle* p =
      rec.SetParticle(1, genie::GHepParticle(211, genie::kIStStableFinalState, 0, -1, 5, 6, {}, {}));
  p->SetRescatterCode(3);
  EXPECT_EQ(rec.Particle(1)->Pdg(), 211);
  EXPECT_EQ(rec.Particle(1)->FirstDaughter(), 5);  // links kept as given
  EXPECT_EQ(rec.Particle(1)->RescatterCode(), 3);
  EXPECT_FALSE(rec.Particle(1)->PolzIsSet());
  EXPECT_EQ(rec.Particle(2), nullptr);
  EXPECT_EQ(rec.Particle(-1), nullptr);
  EXPECT_THROW(rec.SetParticle(2, genie::GHepParticle()), std::out_of_range);

  auto* summary = new genie::Interaction(genie::InitialState(1000060120, 14),
                                         genie::ProcessInfo(genie::kScQuasiElastic, genie::kIntWeakCC));
  summary->KinePtr()->SetQ2(0.5, true);
  rec.AttachSummary(summary);
  rec.SetDiffXSec(2.5, genie::kPSNull);
  genie::EventRecord copy = rec;
  ASSERT_NE(copy.Summary(), nullptr);
  EXPECT_NE(copy.Summary(), rec.Summary());
  EXPECT_EQ(copy.Summary()->Kine().Q2(true), 0.5);
  EXPECT_EQ(copy.Summary()->InitState().Tgt().Z(), 6);
  EXPECT_EQ(copy.Summary()->InitState().Tgt().A(), 12);
  EXPECT_EQ(copy.DiffXSec(), 2.5);
}

TEST(Kinematics, SelectedValuesAreKeptApartFromRunningOnes) {
  genie::Kinematics k;
  k.SetW(1.2);
  k.SetW(1.5, true);
  EXPECT_EQ(k.W(), 1.2);
  EXPECT_EQ(k.W(true), 1.5);
  EXPECT_EQ(k.x(true), 0);  // never set
}

TEST(GFlavorMixerFactory, BuiltInsRegistrationOrderDuplicatesAndUnknownNames) {
  auto& factory = genie::flux::GFlavorMixerFactory::Instance();
  ASSERT_GE(factory.AvailableFlavorMixers().size(), 2u);
  EXPECT_EQ(factory.AvailableFlavorMixers()[0], "identity");
  EXPECT_EQ(factory.AvailableFlavorMixers()[1], "swap");
  bool status = true;
  EXPECT_FALSE(factory.RegisterCreator("swap", [] () -> genie::flux::GFlavorMixerI* { return nullptr; }, &status));
  EXPECT_FALSE(status);
  EXPECT_EQ(factory.GetFlavorMixer("no-such-mixer"), nullptr);

  std::unique_ptr<genie::flux::GFlavorMixerI> swap(factory.GetFlavorMixer("swap"));
  std::unique_ptr<genie::flux::GFlavorMixerI> identity(factory.GetFlavorMixer("identity"));
  ASSERT_TRUE(swap && identity);
  const struct {
    int from, to;
    double swapP, identityP;
  } cases[] = {{14, 12, 1, 0}, {14, 14, 0, 1}, {-14, -12, 1, 0}, {12, 12, 1, 1}, {-12, -12, 1, 1}, {14, -12, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(swap->Probability(c.from, c.to, 2.0, 810e3), c.swapP) << c.from << "->" << c.to;
    EXPECT_EQ(identity->Probability(c.from, c.to, 2.0, 810e3), c.identityP) << c.from << "->" << c.to;
  }
}

}  // namespace
