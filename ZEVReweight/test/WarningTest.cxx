// The process-wide warning of RetrieveGHEP: exactly the first ten calls of the process warn, on
// stream "ZEVReweight" at warning priority with the message service's location prefix, the tenth
// also saying it is the last; shared by every object. Its own program, so that no earlier call in
// the process has used up the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorRecords.h"
#include "Messenger/Messenger.h"
#include "ZEVReweight/ZEVReweight.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(ZEVReweightWarning, ExactlyTheFirstTenCallsOfTheProcessWarn) {
  genie::Messenger* messenger = genie::Messenger::Instance();
  messenger->SetPriorityLevel("ZEVReweight", pWARN);
  const zev::SRGenerator g = zevtest::QuasiElastic();
  for (int call = 1; call <= 13; ++call) {
    cafrwgt::ZEVReweight rw;  // a new object each time: the count belongs to the process
    messenger->StartCapture();
    rw.RetrieveGHEP(g);
    const std::string said = Joined(messenger->StopCapture());
    if (call > 10) {
      EXPECT_EQ(said, "") << "call " << call;
      continue;
    }
    EXPECT_NE(said.find("RetrieveGHEP(simb::MCTruth,simb::GTruth) is not correctly setting KinePhaseSpace_t in "
                        "SetDiffXSec()\nAt the time of the conversion to R-2_8_0 (2013-05-01) this is not critical\n"
                        "But it should be fixed"),
              std::string::npos)
        << "call " << call << ": " << said;
    EXPECT_NE(said.find("<RetrieveGHEP ("), std::string::npos) << said;  // the location prefix
    EXPECT_EQ(said.find("... last of such messages") != std::string::npos, call == 10) << "call " << call << ": " << said;
  }
}

}  // namespace
