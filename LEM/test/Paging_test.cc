// Fixed-address mappings: on-demand chunks under memory limits, stray accesses, the registry,
// preloading and the lock protocol between jobs. Each case runs in a forked child at an address
// it found free, with lock files in a private directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "LEM/func/MMap.h"
#include "LEM/test/LemTestUtil.h"

#include "cetlib_except/exception.h"

using namespace lem;

namespace {

constexpr long kMiB = 1L << 20;

/// A file of n bytes whose byte i is (i / 4096) % 251.
void MakeFile(const std::string& path, long n) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> page(4096);
  for (long off = 0; off < n; off += 4096) {
    std::fill(page.begin(), page.end(), char((off / 4096) % 251));
    out.write(page.data(), std::streamsize(std::min(4096L, n - off)));
  }
}

char ReadAt(const char* base, long off) { return *static_cast<const volatile char*>(base + off); }

TEST(OnDemand, ChunksArriveAsTouchedAndLeaveOldestFirst) {
  struct Case {
    const char* what;
    long limitMb;
    std::vector<long> reads;          // offsets in MiB
    std::vector<long> mappedAfter;    // chunk numbers mapped at the end
  } cases[] = {
      {"first read maps chunk 0", 0, {0}, {0}},
      {"read at 23 MiB maps chunk 2 only", 0, {23}, {2}},
      {"no limit never unmaps", 0, {0, 12, 23, 1}, {0, 1, 2}},
      {"20 MiB keeps the last two", 20, {0, 11, 21}, {1, 2}},
      {"an evicted chunk comes back", 20, {0, 11, 21, 1}, {0, 2}},
      {"eviction by age, not by use", 20, {0, 11, 1, 21}, {1, 2}},
  };
  for (const Case& c : cases) {
    const std::string r = lemtest::InChild([&] {
      lemtest::TempDir dir;
      MakeFile(dir / "f.bin", 25 * kMiB);
      char* base = lemtest::FreeRange(40 * kMiB);
      SetOnDemandMemoryLimit(c.limitMb);
      CreateOnDemandMapping(dir / "f.bin", base);
      for (long mb : c.reads)
        if (ReadAt(base, mb * kMiB) != char((mb * kMiB / 4096) % 251)) return std::string("wrong byte");
      std::string got;
      for (long k = 0; k < 3; ++k)
        if (OnDemandChunkMapped(base + k * kPageSize)) got += std::to_string(k);
      std::string want;
      for (long k : c.mappedAfter) want += std::to_string(k);
      return got == want ? std::string() : "mapped chunks " + got + ", want " + want;
    });
    EXPECT_EQ(r, "") << c.what;
  }
}

TEST(OnDemand, LimitIsSixtyFourBit) {
  EXPECT_EQ(lemtest::InChild([] {
              SetOnDemandMemoryLimit(5000);
              return OnDemandMemoryLimit() == 5000LL * 1048576 ? std::string() : std::to_string(OnDemandMemoryLimit());
            }),
            "");
}

TEST(OnDemand, StrayAccessesDieAsSegmentationFaults) {
  struct Case {
    const char* what;
    void (*access)(char* base);
  } cases[] = {
      {"read outside every range", [](char*) { ReadAt(reinterpret_cast<char*>(lemtest::FreeRange(kMiB)), 0); }},
      {"write into a mapped chunk", [](char* base) {
         ReadAt(base, 0);
         *static_cast<volatile char*>(base) = 1;
       }},
  };
  for (const Case& c : cases) {
    int sig = 0;
    const std::string r = lemtest::InChild(
        [&] {
          lemtest::TempDir dir;
          MakeFile(dir / "f.bin", kMiB);
          char* base = lemtest::FreeRange(20 * kMiB);
          CreateOnDemandMapping(dir / "f.bin", base);
          c.access(base);
          return std::string("survived");
        },
        &sig);
    EXPECT_EQ(sig, SIGSEGV) << c.what << ": " << r;
  }
}

TEST(OnDemand, RegistrationRules) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              MakeFile(dir / "a.bin", 3 * kMiB);
              MakeFile(dir / "b.bin", 3 * kMiB);
              char* base = lemtest::FreeRange(60 * kMiB);
              CreateOnDemandMapping(dir / "a.bin", base);
              CreateOnDemandMapping(dir / "a.bin", base);  // again: nothing happens
              ReadAt(base, 0);
              if (OnDemandMappedChunks() != 1) return std::string("re-registration changed the chunks");
              const struct {
                const char* what;
                const char* base;
                const char* message;
              } refused[] = {
                  {"overlapping range", base + 4096, "overlaps"},
                  {"unaligned base", base + 20 * kMiB + 1, "long(base)%(4*1024) == 0"},
              };
              for (const auto& c : refused) try {
                  CreateOnDemandMapping(dir / "b.bin", c.base);
                  return std::string(c.what) + " accepted";
                } catch (const cet::exception& e) {
                  if (std::string(e.what()).find(c.message) == std::string::npos) return std::string(e.what());
                }
              try {
                CreateOnDemandMapping(dir / "missing.bin", base + 30 * kMiB);
                return std::string("missing file accepted");
              } catch (const cet::exception& e) {
                if (std::string(e.what()).find("missing.bin") == std::string::npos) return std::string(e.what());
              }
              return std::string();
            }),
            "");
}

TEST(WholeFile, RegistrySharesTheSameFileAndRefusesOthers) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              MakeFile(dir / "a.bin", 100000);
              MakeFile(dir / "b.bin", 100000);
              char* base = lemtest::FreeRange(kMiB);
              if (MMapFileAtAddress(dir / "a.bin", base, false, "") != 100000) return std::string("length");
              MMapFileAtAddress(dir / "a.bin", base, false, "");  // shared: one more user
              try {
                MMapFileAtAddress(dir / "b.bin", base, false, "");
                return std::string("another file mapped over a live one");
              } catch (const cet::exception& e) {
                const std::string m = e.what();
                if (m.find("b.bin") == std::string::npos || m.find("a.bin") == std::string::npos) return m;
              }
              ReleaseFixedMapping(base, false);
              ReleaseFixedMapping(base, false);
              MMapFileAtAddress(dir / "b.bin", base, false, "");  // no users left: replaced
              if (ReadAt(base, 0) != 0) return std::string("content");
              // Memory this code does not own is never replaced.
              char* other = lemtest::FreeRange(kMiB);
              void* foreign = mmap(other, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
              if (foreign != other) return std::string("setup");
              try {
                MMapFileAtAddress(dir / "a.bin", other, false, "");
                return std::string("mapped over foreign memory");
              } catch (const cet::exception& e) {
                const std::string m = e.what();
                if (m.find("ret != (void*)-1") == std::string::npos || m.find("occupied by") == std::string::npos) return m;
              }
              try {
                MMapFileAtAddress(dir / "none.bin", other + kMiB, false, "");
                return std::string("missing file mapped");
              } catch (const cet::exception& e) {
                if (std::string(e.what()).find("(f)") == std::string::npos) return std::string(e.what());
              }
              return std::string();
            }),
            "");
}

TEST(WholeFile, PreloadProgressAndLocks) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              MakeFile(dir / "small.bin", 5 * 4096 + 10);
              const std::string lock = dir / "pre.lock";
              // Without touchAll no lock file is made.
              MMapFileAtAddress(dir / "small.bin", lemtest::FreeRange(kMiB), false, lock);
              if (std::filesystem::exists(lock) || std::filesystem::exists(lock + ".done")) return std::string("lock made");
              testing::internal::CaptureStdout();
              MMapFileAtAddress(dir / "small.bin", lemtest::FreeRange(kMiB), true, lock);
              const std::string out = testing::internal::GetCapturedStdout();
              // A file below 409600 bytes: a line for every page. Bytes 0..5 of the pages sum to 15.
              if (out != "0%\n19%\n39%\n59%\n79%\n99%\nFully loaded: 15\n") return out;
              if (!std::filesystem::exists(lock + ".done")) return std::string("no .done");
              return std::string();
            }),
            "");
}

TEST(WholeFile, UnsafeLockFilesAreNotFollowed) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              MakeFile(dir / "f.bin", 8192);
              MakeFile(dir / "victim", 100);
              const std::string lock = dir / "l.lock";
              std::filesystem::create_symlink(dir / "victim", lock + ".done");
              testing::internal::CaptureStderr();
              testing::internal::CaptureStdout();
              MMapFileAtAddress(dir / "f.bin", lemtest::FreeRange(kMiB), true, lock);
              const std::string out = testing::internal::GetCapturedStdout();
              const std::string err = testing::internal::GetCapturedStderr();
              if (err.find("l.lock.done") == std::string::npos) return "no warning: " + err;
              if (out.find("Fully loaded") == std::string::npos) return "no preload: " + out;
              if (std::filesystem::file_size(dir / "victim") != 100) return std::string("victim changed");
              return std::string();
            }),
            "");
}

/// True once some process waits for a lock on the file's inode (a "->" line of /proc/locks).
bool SomeoneWaitsOn(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string ino = ":" + std::to_string(st.st_ino) + " ";
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos && line.find(ino) != std::string::npos) return true;
  return false;
}

template <class F>
bool Eventually(F f) {
  for (int k = 0; k < 2000; ++k) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

/// A job in a child: preloads `file` under `lock`, writes "done" to `report`, then waits for a
/// byte on `release` before ending (holding its shared ".done" lock until then).
pid_t StartJob(const std::string& file, const std::string& lock, int report, int release) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Only the two job pipes: an inherited result pipe would keep the test's reader waiting.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != report && fd != release) close(fd);
    (void)!std::freopen("/dev/null", "w", stdout);
    MMapFileAtAddress(file, lemtest::FreeRange(kMiB), true, lock);
    (void)!write(report, "d", 1);
    char b;
    (void)!read(release, &b, 1);
    _exit(0);
  }
  return pid;
}

TEST(WholeFile, ThreeJobLockChoreography) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              MakeFile(dir / "lib.bin", 3 * 4096);
              const std::string lock = dir / "lib.lock";
              // This process plays a first job caught in its preload: it holds the exclusive lock.
              const int first = open(lock.c_str(), O_RDWR | O_CREAT, 0666);
              flock(first, LOCK_EX);
              int rep[2], rel[2];
              if (pipe(rep) || pipe(rel)) return std::string("pipe");
              const pid_t second = StartJob(dir / "lib.bin", lock, rep[1], rel[0]);
              if (!Eventually([&] { return SomeoneWaitsOn(lock); })) return std::string("second job did not wait");
              close(first);  // the first job finishes its preload
              char b;
              if (read(rep[0], &b, 1) != 1) return std::string("second job did not finish");
              // The second job now holds ".done": a third job skips the wait even while the exclusive
              // lock is taken again.
              const int again = open(lock.c_str(), O_RDWR);
              flock(again, LOCK_EX);
              const pid_t third = StartJob(dir / "lib.bin", lock, rep[1], rel[0]);
              if (read(rep[0], &b, 1) != 1) return std::string("third job did not finish");
              (void)!write(rel[1], "xx", 2);
              int status = 0;
              waitpid(second, &status, 0);
              waitpid(third, &status, 0);
              close(again);
              return std::string();
            }),
            "");
}

}  // namespace
