// Jobs whose machine fails under them: a job killed (SIGKILL) while writing its event file and its
// histogram file, and a job whose output disk fills (RLIMIT_FSIZE with SIGXFSZ ignored, so that
// writes fail with EFBIG). The remains must never read as complete: a file is either refused as
// not closed, naming it, or read as of its last complete write with a warning saying so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

namespace fs = std::filesystem;

struct Job {
  pid_t pid = -1;
  std::string log;
};

/// Starts `art` with `args`, its output in `log`; `fileSizeLimit` > 0 limits the size of every
/// file it writes, with SIGXFSZ ignored.
Job Start(const std::vector<std::string>& args, const std::string& log, rlim_t fileSizeLimit = 0)
{
  Job job{-1, log};
  job.pid = ::fork();
  if (job.pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (fileSizeLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(ART_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ART_PROGRAM, argv.data());
    ::_exit(127);
  }
  return job;
}

/// The job's exit status (128 + signal when killed), waiting at most `seconds`; -1 on timeout
/// (the job is then killed).
int Wait(const Job& job, int seconds)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(job.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(job.pid, SIGKILL);
      ::waitpid(job.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Text(const std::string& path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uintmax_t SizeOf(const std::string& path)
{
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

/// Opens `path` as a reader would; returns whether it opened, with what it printed in `said`.
bool Opens(const std::string& path, std::string& said)
{
  testing::internal::CaptureStderr();
  std::unique_ptr<TFile> f(TFile::Open(path.c_str(), "READ"));
  said = testing::internal::GetCapturedStderr();
  return f != nullptr;
}

const std::string kJob = std::string(FAULT_JOBS) + "/fault_load.fcl";
const std::string kRead = std::string(ART_JOBS) + "/read_any.fcl";

}  // namespace

TEST(JobFaults, KilledWhileWritingLeavesFilesRefusedAsNotClosed)
{
  for (const char* f : {"killed.root", "killed_hist.root"}) fs::remove(f);
  const Job job = Start({"-c", kJob, "-o", "killed.root", "-T", "killed_hist.root"}, "killed.log");
  // Killed once both files hold written baskets, not only their headers.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((SizeOf("killed.root") < 300000 || SizeOf("killed_hist.root") < 100000) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(job.pid, SIGKILL);
  ASSERT_EQ(Wait(job, 30), 128 + SIGKILL) << Text(job.log);
  ASSERT_GE(SizeOf("killed.root"), 300000u) << Text(job.log);

  for (const std::string f : {"killed.root", "killed_hist.root"}) {
    std::string said;
    EXPECT_FALSE(Opens(f, said)) << f;
    EXPECT_NE(said.find("file " + f + " is incomplete: it was not closed"), std::string::npos) << said;
  }
  // A job reading the remains stops, naming the file.
  const Job reader = Start({"-c", kRead, "-s", "killed.root"}, "killed_read.log");
  EXPECT_NE(Wait(reader, 60), 0);
  const std::string out = Text(reader.log);
  EXPECT_NE(out.find("killed.root is incomplete: it was not closed"), std::string::npos) << out;
}

// A file written whole by TFile::Write during the job, then left by a job that dies: the reader
// takes the objects of that write, and says that it does.
TEST(JobFaults, FlushedFileLeftOpenReadsAsOfItsLastWriteWithAWarning)
{
  const std::string path = "flushed.root", remains = "flushed_remains.root";
  {
    TFile out(path.c_str(), "RECREATE");
    auto* tree = new TTree("t", "entries");  // the file's, deleted when it closes
    double x = 0;
    tree->Branch("x", &x);
    std::uint64_t state = 1;
    auto fill = [&](int n) {
      for (int i = 0; i < n; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        x = double(state >> 11);
        tree->Fill();
      }
    };
    fill(1000);
    out.Write();
    fill(400000);  // past the writer's 1 MB buffer, so that the disk holds more than that write
    tree->FlushBaskets();
    fs::copy_file(path, remains, fs::copy_options::overwrite_existing);  // what a SIGKILL would leave
    out.Close();
  }
  std::string said;
  ASSERT_TRUE(Opens(path, said)) << said;
  EXPECT_EQ(said, "");  // closed: no warning
  testing::internal::CaptureStderr();
  std::unique_ptr<TFile> f(TFile::Open(remains.c_str(), "READ"));
  said = testing::internal::GetCapturedStderr();
  ASSERT_NE(f, nullptr) << said;
  EXPECT_NE(said.find("file " + remains + " was not closed by the program that wrote it"), std::string::npos) << said;
  auto* t = f->Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), 1000);
}

struct FullDiskCase {
  const char* name;
  std::string config;
  std::vector<std::string> outputs;  // -o / -T arguments
  const char* failing;               // the file named in the job's error
  rlim_t limit;                      // bytes per file
};

TEST(JobFaults, FullDiskEndsTheJobNamingTheFileAndLeavesNothingReadingAsComplete)
{
  const std::string small = std::string(FAULT_JOBS) + "/fault_load_small.fcl";
  const FullDiskCase cases[] = {
      {"both", kJob, {"-o", "full.root", "-T", "full_hist.root"}, "full.root", 400000},
      {"histograms only", kJob, {"-T", "full_hist_only.root"}, "full_hist_only.root", 400000},
      {"event file, at its close", small, {"-o", "full_at_close.root"}, "full_at_close.root", 2048},
      {"histogram file, at the end of the job", small, {"-T", "full_hist_at_end.root"}, "full_hist_at_end.root", 2048},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-c", c.config};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    for (std::size_t i = 1; i < c.outputs.size(); i += 2) fs::remove(c.outputs[i]);
    const Job job = Start(args, std::string("full_") + std::to_string(&c - cases) + ".log", c.limit);
    const int status = Wait(job, 120);
    const std::string out = Text(job.log);
    EXPECT_GT(status, 0) << out;
    EXPECT_LT(status, 128) << out;  // an error, not SIGXFSZ
    EXPECT_NE(out.find(c.failing), std::string::npos) << out;
    EXPECT_NE(out.find("File too large"), std::string::npos) << out;
    for (std::size_t i = 1; i < c.outputs.size(); i += 2) {
      std::string said;
      const bool opened = Opens(c.outputs[i], said);
      EXPECT_TRUE(!opened || said.find("was not closed") != std::string::npos) << c.outputs[i] << ": " << said;
      if (!opened) EXPECT_NE(said.find(c.outputs[i]), std::string::npos) << said;
    }
  }
}
