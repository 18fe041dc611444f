// Message facility: layout, thresholds, debug suppression (without formatting), configuration.
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Counts how often it is formatted.
struct Counted {
  int* fCount;
};
std::ostream& operator<<(std::ostream& os, Counted const& c)
{
  ++*c.fCount;
  return os << "counted";
}

int evaluations = 0;
int expensive()
{
  ++evaluations;
  return 1;
}

// Each test starts from the default configuration, outside any module.
class MessageFacility : public ::testing::Test {
protected:
  void SetUp() override
  {
    mf::EndMessageFacility();
    mf::SetDebug(false);
    mf::SetModuleName("");
  }
  void TearDown() override { SetUp(); }
  void configure(std::string const& text) { mf::StartMessageFacility(fhicl::ParameterSet::make(text)); }
};

TEST_F(MessageFacility, LayoutOfEveryStream)
{
  mf::MessageCapture capture;
  mf::SetDebug(true);
  mf::SetModuleName("calhit");
  mf::LogInfo("Geometry") << "loaded " << 896 << " planes";
  mf::LogWarning("BackTracker") << "no truth\n";
  mf::LogError("ZEVMaker") << "bad";
  mf::LogSystem("Framework") << "stop";
  mf::LogDebug("Slicer", "dir/Slicer4D_module.cc", 12) << "detail";
  mf::LogVerbatim("Summary") << "plain";
  mf::LogPrint("Summary") << "print";
  mf::LogProblem("Summary") << "problem";
  mf::LogAbsolute("Summary") << "absolute";
  mf::LogTrace("Summary") << "trace";
  mf::SetModuleName("");
  mf::LogInfo("Job") << "outside modules";
  EXPECT_EQ(capture.formatted(),
            "%MSG-i Geometry: calhit\nloaded 896 planes\n%MSG\n"
            "%MSG-w BackTracker: calhit\nno truth\n%MSG\n"
            "%MSG-e ZEVMaker: calhit\nbad\n%MSG\n"
            "%MSG-s Framework: calhit\nstop\n%MSG\n"
            "%MSG-d Slicer: calhit Slicer4D_module.cc:12\ndetail\n%MSG\n"
            "plain\nprint\nproblem\nabsolute\ntrace\n"
            "%MSG-i Job:\noutside modules\n%MSG\n");
  ASSERT_EQ(capture.messages().size(), 11u);
  EXPECT_EQ(capture.messages()[1].severity, mf::ELwarning);
  EXPECT_EQ(capture.messages()[1].category, "BackTracker");
  EXPECT_EQ(capture.messages()[1].text, "no truth\n");
  EXPECT_EQ(capture.messages()[1].module, "calhit");
}

TEST_F(MessageFacility, DebugIsOffByDefaultAndNotFormatted)
{
  mf::MessageCapture capture;
  int formatted = 0;
  evaluations = 0;
  mf::LogDebug("Cat") << Counted{&formatted};
  mf::LogTrace("Cat") << Counted{&formatted};
  LOG_DEBUG("Cat") << expensive() << Counted{&formatted};
  LOG_TRACE("Cat") << expensive();
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(evaluations, 0) << "LOG_DEBUG operands must not be evaluated";
  EXPECT_TRUE(capture.messages().empty());
  mf::LogInfo("Cat") << Counted{&formatted};
  EXPECT_EQ(formatted, 1);
}

TEST_F(MessageFacility, DebugSwitchAndEnvironmentEnableEveryModule)
{
  mf::MessageCapture capture;
  mf::SetModuleName("slicer");
  mf::SetDebug(true);  // --debug
  LOG_DEBUG("Cat") << "by switch";
  mf::SetDebug(false);
  LOG_DEBUG("Cat") << "dropped";
  ::setenv("MF_DEBUG", "1", 1);
  mf::SetDebug(false);  // the environment still asks for debug
  LOG_DEBUG("Cat") << "by environment";
  ::setenv("MF_DEBUG", "0", 1);
  mf::SetDebug(false);
  LOG_DEBUG("Cat") << "dropped";
  ::unsetenv("MF_DEBUG");
  ASSERT_EQ(capture.messages().size(), 2u);
  EXPECT_EQ(capture.messages()[0].text, "by switch");
  EXPECT_EQ(capture.messages()[1].text, "by environment");
}

TEST_F(MessageFacility, DebugModulesSelectModules)
{
  configure("debugModules: [calhit]");
  mf::MessageCapture capture;
  mf::SetModuleName("slicer");
  LOG_DEBUG("Cat") << "from slicer";
  mf::SetModuleName("calhit");
  LOG_DEBUG("Cat") << "from calhit";
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_EQ(capture.messages()[0].text, "from calhit");
  configure("debugModules: [\"*\"]");
  mf::SetModuleName("slicer");
  mf::LogDebug("Cat") << "any module";
  EXPECT_EQ(capture.messages().size(), 2u);
}

TEST_F(MessageFacility, ThresholdsPerDestination)
{
  auto const dir = std::filesystem::temp_directory_path() / ("mf_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto const warnings = (dir / "warnings.log").string();
  auto const all = (dir / "all.log").string();
  configure("destinations: { w: { type: file filename: \"" + warnings + "\" threshold: WARNING }"
            "                a: { type: file filename: \"" + all + "\" threshold: DEBUG } }"
            "debugModules: [\"*\"]");
  EXPECT_TRUE(mf::isDebugEnabled());
  int formatted = 0;
  mf::LogDebug("C") << "d";
  mf::LogInfo("C") << "i";
  mf::LogWarning("C") << "w";
  configure("destinations: { w: { type: file filename: \"" + warnings + "\" threshold: ERROR append: true } }");
  mf::LogWarning("C") << Counted{&formatted};  // below every threshold: not formatted
  mf::LogError("C") << "e";
  EXPECT_EQ(formatted, 0);
  mf::EndMessageFacility();
  auto slurp = [](std::string const& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  EXPECT_EQ(slurp(warnings), "%MSG-w C:\nw\n%MSG\n%MSG-e C:\ne\n%MSG\n");
  EXPECT_EQ(slurp(all), "%MSG-d C:\nd\n%MSG\n%MSG-i C:\ni\n%MSG\n%MSG-w C:\nw\n%MSG\n");
  std::filesystem::remove_all(dir);
}

TEST_F(MessageFacility, BadConfigurationIsAClearError)
{
  struct Case {
    char const* config;
    char const* text;
  } const cases[] = {
    {"destinations: { x: { type: printer } }",
     "services.message.destinations.x.type: unknown destination type \"printer\""},
    {"destinations: { x: { type: cout threshold: LOUD } }",
     "services.message.destinations.x.threshold: unknown threshold \"LOUD\""},
    {"destinations: { x: { type: file filename: \"/nonexistent/dir/x.log\" } }",
     "services.message.destinations.x: can't open log file \"/nonexistent/dir/x.log\""},
    {"destinations: { x: { threshold: INFO } }", "can't find key \"services.message.destinations.x.type\""},
    {"debugModules: calhit", "key \"services.message.debugModules\""},
  };
  for (auto const& c : cases) {
    try {
      // As the framework passes it: the job's services.message table.
      auto const job = fhicl::ParameterSet::make(std::string("services: { message: { ") + c.config + " } }");
      mf::StartMessageFacility(job.get<fhicl::ParameterSet>("services.message"));
      ADD_FAILURE() << "no error for " << c.config;
    }
    catch (cet::exception const& e) {
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
    }
  }
}

TEST_F(MessageFacility, NonExclusiveCaptureLeavesDestinationsAlone)
{
  mf::MessageCapture outer(mf::ELwarning, false);
  mf::LogInfo("C") << "below the capture threshold";
  mf::LogError("C") << "recorded";
  ASSERT_EQ(outer.messages().size(), 1u);
  EXPECT_EQ(outer.messages()[0].severity, mf::ELerror);
}

} // namespace
