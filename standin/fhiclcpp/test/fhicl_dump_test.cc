// fhicl-dump: the resolved configuration in FHiCL syntax on stdout, the error and a non-zero
// status for a bad file.
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct Run {
  int status;
  std::string out;  // stdout and stderr together
};

Run dump(std::string const& args)
{
  std::string const command = std::string(FHICL_DUMP) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  Run r{-1, {}};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  int const status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class FhiclDump : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir = fs::temp_directory_path() / ("fhicl_dump_" + std::to_string(::getpid()));
    fs::create_directories(fDir);
    ::setenv("FHICL_FILE_PATH", fDir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string write(std::string const& name, std::string const& text)
  {
    std::ofstream(fDir / name) << text;
    return (fDir / name).string();
  }
  fs::path fDir;
};

TEST_F(FhiclDump, PrintsTheResolvedConfiguration)
{
  write("common.fcl", "BEGIN_PROLOG\nstd_hit: { module_type: CalHit Gain: 1.50 }\nEND_PROLOG\n");
  write("job.fcl", R"(#include "common.fcl"
process_name: Reco
physics: {
  producers: { calhit: @local::std_hit }
  p1: [calhit]
  trigger_paths: [p1]
  paths: [[1, 2], []]
}
physics.producers.calhit.Gain: 2
services: {}
)");
  auto const r = dump("job.fcl");  // found on FHICL_FILE_PATH
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, R"(physics: {
   p1: ["calhit"]
   paths: [
      [1, 2],
      []
   ]
   producers: {
      calhit: {
         Gain: 2
         module_type: "CalHit"
      }
   }
   trigger_paths: ["p1"]
}
process_name: "Reco"
services: {}
)");
  // The output is FHiCL that reads back to the same configuration.
  EXPECT_EQ(fhicl::ParameterSet::make(r.out).to_string(),
            R"(physics:{p1:["calhit"] paths:[[1,2],[]] producers:{calhit:{Gain:2 module_type:"CalHit"}} trigger_paths:["p1"]} process_name:"Reco" services:{})");
}

TEST_F(FhiclDump, BadFilesExitNonZeroWithTheError)
{
  auto const bad = write("bad.fcl", "a: 1\nb: {\n  c: [1, 2\n}\n");
  struct Case {
    std::string args;
    int status;
    std::string text;
  } const cases[] = {
    {"bad.fcl", 1, bad + ":4:1: expected ',' or ']' in the sequence opened at " + bad + ":3:6, found '}'"},
    {"absent.fcl", 1, "can't find configuration file \"absent.fcl\""},
    {fDir.string(), 1, "can't open configuration file \"" + fDir.string() + "\""},
    {"", 2, "Usage: fhicl-dump"},
    {"--bogus x.fcl", 2, "unknown option --bogus"},
  };
  for (auto const& c : cases) {
    auto const r = dump(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.args << ": " << r.out;
  }
}

} // namespace
