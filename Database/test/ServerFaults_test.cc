// The conditions server failing under a job: unreachable at the start, shut down between two
// queries, frozen while a query waits. Each must end the query within a bounded time with a
// message naming the server and the table, never wait without end. The server is this test's
// own (Database/test/pg_server.sh), so that stopping it disturbs no other test.
#include "Database/cxx/include/Table.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using onyx::dbi::Table;

namespace {

const std::string kDir = "/tmp/onyxpg-faults-" + std::to_string(::getpid());

int Server(const std::string& command)
{
  const std::string fixtures = std::getenv("ONYX_CONDITIONS_FIXTURES");
  return std::system(("sh " PG_SERVER_SCRIPT " " + command + " " + kDir +
                      (command == "start" ? " " + fixtures + "/conditions.sql " + fixtures + "/hardware.sql" : "") +
                      " >/dev/null")
                         .c_str());
}

/// The server's processes: the postmaster (first line of postmaster.pid) and its children.
std::vector<pid_t> ServerProcesses()
{
  std::ifstream in(kDir + "/data/postmaster.pid");
  pid_t master = 0;
  in >> master;
  std::vector<pid_t> all{master};
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    pid_t ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == master) all.push_back(std::stoi(name));
  }
  return all;
}

struct Outcome {
  bool loaded;
  double seconds;
  std::string said;
};

Outcome Load(Table& t)
{
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = t.LoadFromDB();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {ok, s, testing::internal::GetCapturedStderr()};
}

std::unique_ptr<Table> Runs()
{
  auto runs = std::make_unique<Table>("RunHistory/tables/Runs.xml");
  runs->SetDetector("FarDet");
  runs->SetValidityRange("run", 12345);
  runs->SetDBHost(kDir + "/sock");
  runs->SetDBName("conditions");
  runs->SetUser("onyx");
  runs->SetIgnoreEnvVar(true);
  return runs;
}

}  // namespace

TEST(ConditionsServerFaults, UnreachableAtTheStart)
{
  const auto runs = Runs();  // no server started on this socket
  const Outcome o = Load(*runs);
  EXPECT_FALSE(o.loaded);
  EXPECT_LT(o.seconds, 15);
  EXPECT_NE(o.said.find("Table FarDet.runs: cannot connect"), std::string::npos) << o.said;
  EXPECT_NE(o.said.find(kDir + "/sock"), std::string::npos) << o.said;
}

TEST(ConditionsServerFaults, StoppedOrFrozenInTheMiddleOfAJob)
{
  ::setenv("ONYX_DB_QUERY_TIMEOUT", "3", 1);
  struct Case {
    const char* name;
    bool freeze;  // else shut down
    const char* cause;
  };
  for (const Case& c : {Case{"shut down", false, ""}, Case{"frozen", true, "no answer within 3 s"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Server("start"), 0);
    const auto runs = Runs();
    Outcome o = Load(*runs);
    ASSERT_TRUE(o.loaded) << o.said;
    ASSERT_EQ(runs->NRow(), 1);
    const std::vector<pid_t> server = ServerProcesses();
    if (c.freeze)
      for (pid_t p : server) ::kill(p, SIGSTOP);
    else
      ASSERT_EQ(std::system(("sh -c 'for d in /usr/lib/postgresql/*/bin; do [ -x $d/pg_ctl ] && b=$d; done; "
                             "if [ $(id -u) = 0 ]; then runuser -u postgres -- $b/pg_ctl -D " + kDir +
                             "/data -m immediate -w stop; else $b/pg_ctl -D " + kDir + "/data -m immediate -w stop; fi' >/dev/null")
                                .c_str()),
                0);
    o = Load(*runs);
    EXPECT_FALSE(o.loaded);
    EXPECT_LT(o.seconds, 15);
    EXPECT_NE(o.said.find("FarDet.runs"), std::string::npos) << o.said;
    EXPECT_NE(o.said.find(kDir + "/sock"), std::string::npos) << o.said;
    EXPECT_NE(o.said.find(c.cause), std::string::npos) << o.said;
    if (c.freeze)
      for (pid_t p : server) ::kill(p, SIGCONT);
    // A later query after a shutdown connects afresh and is refused at once, naming the server.
    if (!c.freeze) {
      o = Load(*runs);
      EXPECT_FALSE(o.loaded);
      EXPECT_NE(o.said.find("cannot connect"), std::string::npos) << o.said;
    }
    Server("stop");
  }
}
