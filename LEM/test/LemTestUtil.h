// Small images for the matching tests: events from (plane, cell, charge) lists and seeded
// random libraries, built without charge weighting.
#pragma once

#include <random>
#include <tuple>
#include <vector>

#include "LEM/func/EventSummary.h"

namespace lemtest {

using HitSpec = std::tuple<int, int, double>;  // image plane, image cell, charge

/// Charge weighting off while alive (restored afterwards).
struct RawCharges {
  RawCharges() : power(lem::EventSummary::fgChargePower), decay(lem::EventSummary::fgDecayRate) {
    lem::EventSummary::fgChargePower = 1;
    lem::EventSummary::fgDecayRate = 0;
  }
  ~RawCharges() {
    lem::EventSummary::fgChargePower = power;
    lem::EventSummary::fgDecayRate = decay;
  }
  double power, decay;
};

inline lem::EventSummary Summary(const std::vector<HitSpec>& layout, std::vector<int> pdgs = {}) {
  RawCharges raw;
  std::vector<lem::LiteHit> hs;
  for (auto [p, c, q] : layout) hs.emplace_back(p, c, q, 0);
  return lem::EventSummary(hs, -1, pdgs);
}

inline lem::MatchableEvent Event(const std::vector<HitSpec>& layout) { return lem::MatchableEvent(Summary(layout)); }

/// A shower-like random image of about nHits hits around (64 + 20, 128), with truth.
inline lem::MatchableEvent RandomEvent(std::mt19937& rng, int nHits, int id) {
  std::uniform_int_distribution<int> len(4, 60), spread(1, 12), dcell(-40, 40);
  std::uniform_real_distribution<double> q(5, 200), u(0, 1);
  const int L = len(rng), s = spread(rng), c0 = 128 + dcell(rng) / 4;
  const double slope = (u(rng) - 0.5) * 2;
  std::vector<HitSpec> layout;
  for (int k = 0; k < nHits; ++k) {
    const int p = 64 + int(u(rng) * L);
    int c = c0 + int(slope * (p - 64)) + int((u(rng) - 0.5) * 2 * s);
    c = std::max(0, std::min(255, c));
    layout.emplace_back(p, c, q(rng));
  }
  lem::MatchableEvent ev(Summary(layout, {13, 211}));
  ev.id = id;
  ev.trueEVis = 0.5 + 3 * u(rng);
  ev.ccnc = id % 3 == 0;
  ev.pdg = id % 2 ? 12 : 14;
  ev.origPdg = 14;
  ev.enrich = id % 7 == 6;
  ev.weight = id % 11 == 10 ? 0 : 0.25 + u(rng);
  return ev;
}

inline std::vector<lem::MatchableEvent> RandomEvents(unsigned seed, int n, int nHits = 30) {
  std::mt19937 rng(seed);
  std::vector<lem::MatchableEvent> evs;
  for (int i = 0; i < n; ++i) evs.push_back(RandomEvent(rng, nHits, i));
  return evs;
}

}  // namespace lemtest

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace lemtest {

/// Runs f in a forked child; returns what f returned ("" for success), the text of an exception
/// it threw, or how the child ended when it did not return.
inline std::string InChild(const std::function<std::string()>& f, int* signal = nullptr) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    std::string r;
    try {
      r = f();
    } catch (const std::exception& e) {
      r = std::string("exception: ") + e.what();
    }
    (void)!write(fd[1], r.data(), r.size());
    _exit(0);
  }
  close(fd[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (WIFSIGNALED(status)) return out + "child killed by signal " + std::to_string(WTERMSIG(status));
  return out;
}

/// A fresh address range of len bytes that is free now: successive ranges from the bottom of a
/// large hole the kernel found, each checked free (and released again) before it is handed out.
inline char* FreeRange(size_t len) {
  static uintptr_t next = 0;
  const size_t step = (len + (64UL << 20)) & ~size_t((1UL << 20) - 1);
  for (int tries = 0;; ++tries) {
    if (!next || tries % 64 == 63) {
      const size_t hole = 64UL << 30;
      void* p = mmap(nullptr, hole, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      munmap(p, hole);
      next = (reinterpret_cast<uintptr_t>(p) + (1UL << 20)) & ~uintptr_t((1UL << 20) - 1);
    }
    char* at = reinterpret_cast<char*>(next);
    next += step;
    void* r = mmap(at, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (r == MAP_FAILED) continue;
    munmap(r, len);
    if (r == at) return at;
  }
}

/// A private temporary directory, removed with the object.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/lem_test_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& f) const { return path + "/" + f; }
  std::string path;
};

}  // namespace lemtest
