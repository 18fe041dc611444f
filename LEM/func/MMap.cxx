#include "LEM/func/MMap.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "LEM/func/EventSummary.h"

#include "cetlib_except/exception.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace lem {

namespace {

constexpr long kSysPage = 4096;

/// One fixed range of the registry.
struct FixedRange {
  char* base = nullptr;
  long length = 0;      // bytes in use (the file's length)
  long reserved = 0;    // bytes of address space held
  dev_t dev = 0;
  ino_t ino = 0;
  std::string file;
  int users = 0;
  bool onDemand = false;
};
std::vector<FixedRange>& Registry() {
  static auto* r = new std::vector<FixedRange>();
  return *r;
}

// ---- on-demand state read by the signal handler: fixed arrays, no allocation there ----
constexpr int kMaxOnDemand = 32;
struct OnDemandRange {
  char* base;
  long length;
  long nChunks;
  int fd;
  uint8_t* mapped;  // one byte per chunk
};
OnDemandRange gOnDemand[kMaxOnDemand];
volatile int gNumOnDemand = 0;
struct Slot {
  int range;
  long chunk;
};
Slot* gRing = nullptr;  // FIFO of mapped chunks, sized for every chunk of every range
long gRingCap = 0, gRingHead = 0, gRingCount = 0;
long long gMemoryLimit = 0;

[[noreturn]] void HandlerFail(const char* cond) {
  const char pre[] = "LEM on-demand paging: failed condition ";
  (void)!write(2, pre, sizeof pre - 1);
  (void)!write(2, cond, strlen(cond));
  (void)!write(2, "\n", 1);
  abort();
}

void RestoreDefault() {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
}

bool Reserve(char* addr, long len, bool overExisting) {
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (overExisting ? MAP_FIXED : MAP_FIXED_NOREPLACE);
  void* r = mmap(addr, size_t(len), PROT_NONE, flags, -1, 0);
  if (r == MAP_FAILED) return false;
  if (r != addr) {  // a kernel without MAP_FIXED_NOREPLACE took it as a hint
    munmap(r, size_t(len));
    return false;
  }
  return true;
}

void Evict(long slot) {
  const Slot s = gRing[slot];
  OnDemandRange& r = gOnDemand[s.range];
  if (!Reserve(r.base + s.chunk * kPageSize, kPageSize, true)) HandlerFail("ret != (void*)-1");
  r.mapped[s.chunk] = 0;
}

void OnDemandHandler(int, siginfo_t* si, void*) {
  if (si->si_signo != SIGSEGV) HandlerFail("si->si_signo == 11");
  char* addr = static_cast<char*>(si->si_addr);
  int idx = -1;
  for (int i = 0; i < gNumOnDemand; ++i)
    if (addr >= gOnDemand[i].base && addr < gOnDemand[i].base + gOnDemand[i].length) {
      if (idx != -1) HandlerFail("mappingIdx == -1");
      idx = i;
    }
  if (idx < 0) {  // not ours: fault again as an ordinary segmentation fault
    RestoreDefault();
    return;
  }
  OnDemandRange& r = gOnDemand[idx];
  const long chunk = (addr - r.base) / kPageSize;
  if (r.mapped[chunk]) {  // a write to read-only data, or a protection fault we did not cause
    RestoreDefault();
    return;
  }
  if (gMemoryLimit > 0)
    while (gRingCount > 0 && (long long)(gRingCount)*kPageSize >= gMemoryLimit) {
      Evict(gRingHead);
      gRingHead = (gRingHead + 1) % gRingCap;
      --gRingCount;
    }
  char* at = r.base + chunk * kPageSize;
  void* ret = mmap(at, size_t(kPageSize), PROT_READ, MAP_SHARED | MAP_FIXED, r.fd, off_t(chunk * kPageSize));
  if (ret == MAP_FAILED || ret != at) HandlerFail("ret != (void*)-1");
  r.mapped[chunk] = 1;
  gRing[(gRingHead + gRingCount) % gRingCap] = Slot{idx, chunk};
  ++gRingCount;
}

/// The /proc/self/maps lines overlapping [a, a + len).
std::string MapsLines(const char* a, long len) {
  std::ifstream maps("/proc/self/maps");
  std::string line, out;
  while (std::getline(maps, line)) {
    unsigned long lo = 0, hi = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) != 2) continue;
    if (lo < (unsigned long)(a + len) && hi > (unsigned long)a) out += "\n  " + line;
  }
  return out.empty() ? "\n  (no /proc/self/maps line: the kernel refused the address)" : out;
}

struct OpenedFile {
  int fd;
  struct stat st;
};
OpenedFile OpenForReading(const std::string& fname) {
  OpenedFile f;
  f.fd = open(fname.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) throw cet::exception("LEM") << "cannot open " << fname << " for reading (f): " << std::strerror(errno);
  if (fstat(f.fd, &f.st) != 0 || !S_ISREG(f.st.st_mode)) {
    close(f.fd);
    throw cet::exception("LEM") << "cannot open " << fname << " for reading (f): not a regular file";
  }
  return f;
}

FixedRange* Find(const char* addr) {
  for (FixedRange& r : Registry())
    if (r.base == addr) return &r;
  return nullptr;
}

const FixedRange* Overlapping(const char* a, long len) {
  for (const FixedRange& r : Registry())
    if (a < r.base + r.reserved && r.base < a + len) return &r;
  return nullptr;
}

long RoundUp(long n, long to) { return (n + to - 1) / to * to; }

// ---- preload locks ----
std::vector<int>& HeldDoneLocks() {
  static auto* v = new std::vector<int>();
  return *v;
}

/// Opens a lock file without following links or truncating; -1 with a warning on failure.
int OpenLock(const std::string& name) {
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0)
    std::cerr << "LEM warning: cannot open lock file " << name << " (" << std::strerror(errno)
              << "); preloading without coordination\n";
  return fd;
}

int FlockRetry(int fd, int op) {
  int r;
  while ((r = flock(fd, op)) != 0 && errno == EINTR) {
  }
  return r;
}

void Preload(const char* addr, long len) {
  const volatile char* p = addr;
  uint8_t sum = 0;
  const long every = std::max(1L, len / 409600);
  for (long off = 0; off < len; off += kSysPage) {
    sum = uint8_t(sum + uint8_t(p[off]));
    if ((off / kSysPage) % every == 0) std::cout << off * 100 / len << "%" << std::endl;
  }
  std::cout << "Fully loaded: " << int(int8_t(sum)) << std::endl;
}

}  // namespace

long MMapFileAtAddress(const std::string& fname, void* addrv, bool touchAll, const std::string& lockName) {
  char* addr = static_cast<char*>(addrv);
  int lockFd = -1;
  if (touchAll && !lockName.empty()) {
    const int done = OpenLock(lockName + ".done");
    if (done >= 0) {
      const bool nobodyDone = FlockRetry(done, LOCK_EX | LOCK_NB) == 0;
      close(done);
      if (nobodyDone) {  // nobody holds a preloaded copy: read from disk one job at a time
        lockFd = OpenLock(lockName);
        if (lockFd >= 0 && FlockRetry(lockFd, LOCK_EX) != 0) {
          close(lockFd);
          lockFd = -1;
        }
      }
    }
  }

  // A failure below must not leave the exclusive preload lock held: other jobs would wait on it.
  struct LockGuard {
    int& fd;
    ~LockGuard() {
      if (fd >= 0) close(fd);
    }
  } guard{lockFd};
  OpenedFile f = OpenForReading(fname);
  const long len = long(f.st.st_size);
  FixedRange* existing = Find(addr);
  if (existing && !existing->onDemand && existing->dev == f.st.st_dev && existing->ino == f.st.st_ino &&
      existing->length == len) {
    close(f.fd);
    ++existing->users;
  } else {
    if (existing && existing->users > 0) {
      close(f.fd);
      throw cet::exception("LEM") << "cannot map " << fname << " at " << static_cast<void*>(addr) << ": "
                                  << existing->file << " is mapped there and still in use";
    }
    if (existing) {  // ours, without users: replace it
      munmap(existing->base, size_t(existing->reserved));
      Registry().erase(Registry().begin() + (existing - Registry().data()));
    }
    if (const FixedRange* o = Overlapping(addr, RoundUp(std::max(len, 1L), kSysPage))) {
      close(f.fd);
      throw cet::exception("LEM") << "cannot map " << fname << " at " << static_cast<void*>(addr)
                                  << ": overlaps " << o->file << " at " << static_cast<void*>(o->base);
    }
    if (reinterpret_cast<uintptr_t>(addr) % kSysPage != 0) {
      close(f.fd);
      throw cet::exception("LEM") << "cannot map " << fname << " at " << static_cast<void*>(addr)
                                  << ": not a multiple of 4096";
    }
    void* ret = len > 0 ? mmap(addr, size_t(len), PROT_READ, MAP_SHARED | MAP_FIXED_NOREPLACE, f.fd, 0) : addr;
    const int err = errno;
    close(f.fd);
    if (ret == MAP_FAILED || ret != addr) {
      if (ret != MAP_FAILED) munmap(ret, size_t(len));
      throw cet::exception("LEM") << "mapping " << fname << " at " << static_cast<void*>(addr)
                                  << " failed: ret != (void*)-1 (" << (ret == MAP_FAILED ? std::strerror(err) : "placed elsewhere")
                                  << "); occupied by:" << MapsLines(addr, len);
    }
    FixedRange r;
    r.base = addr;
    r.length = len;
    r.reserved = len > 0 ? RoundUp(len, kSysPage) : 0;
    r.dev = f.st.st_dev;
    r.ino = f.st.st_ino;
    r.file = fname;
    r.users = 1;
    Registry().push_back(r);
  }
  if (!touchAll) return len;

  Preload(addr, len);
  if (!lockName.empty()) {
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
    const int done = OpenLock(lockName + ".done");
    if (done >= 0) {
      if (FlockRetry(done, LOCK_SH) == 0)
        HeldDoneLocks().push_back(done);  // held until the process ends
      else
        close(done);
    }
  }
  return len;
}

void ReleaseFixedMapping(const void* addr, bool unmap) {
  FixedRange* r = Find(static_cast<const char*>(addr));
  if (!r || r->onDemand || r->users == 0) return;
  if (--r->users == 0 && unmap) {
    if (r->reserved) munmap(r->base, size_t(r->reserved));
    Registry().erase(Registry().begin() + (r - Registry().data()));
  }
}

void CreateOnDemandMapping(const std::string& fname, const char* basec) {
  char* base = const_cast<char*>(basec);
  if (long(base) % (4 * 1024) != 0)
    throw cet::exception("LEM") << "on-demand mapping of " << fname << " at " << static_cast<void*>(base)
                                << ": failed long(base)%(4*1024) == 0";
  OpenedFile f = OpenForReading(fname);
  const long len = long(f.st.st_size);
  if (FixedRange* e = Find(base); e && e->onDemand && e->dev == f.st.st_dev && e->ino == f.st.st_ino) {
    close(f.fd);
    return;  // already registered
  }
  const long reserved = RoundUp(std::max(len, 1L), kPageSize);
  if (const FixedRange* o = Overlapping(base, reserved)) {
    close(f.fd);
    throw cet::exception("LEM") << "on-demand mapping of " << fname << " at " << static_cast<void*>(base)
                                << " overlaps " << o->file << " at " << static_cast<void*>(o->base);
  }
  if (gNumOnDemand >= kMaxOnDemand) {
    close(f.fd);
    throw cet::exception("LEM") << "on-demand mapping of " << fname << ": more than " << kMaxOnDemand << " ranges";
  }
  if (!Reserve(base, reserved, false)) {
    const int err = errno;
    close(f.fd);
    throw cet::exception("LEM") << "reserving " << reserved << " bytes at " << static_cast<void*>(base) << " for "
                                << fname << " failed: ret != (void*)-1 (" << std::strerror(err)
                                << "); occupied by:" << MapsLines(base, reserved);
  }
  const long nChunks = reserved / kPageSize;
  // Grow the chunk FIFO here, never in the handler.
  const long cap = gRingCap + nChunks;
  Slot* ring = new Slot[size_t(cap)];
  for (long i = 0; i < gRingCount; ++i) ring[i] = gRing[(gRingHead + i) % gRingCap];
  delete[] gRing;
  gRing = ring;
  gRingCap = cap;
  gRingHead = 0;
  gOnDemand[gNumOnDemand] = OnDemandRange{base, len, nChunks, f.fd, new uint8_t[size_t(nChunks)]()};
  ++gNumOnDemand;

  FixedRange r;
  r.base = base;
  r.length = len;
  r.reserved = reserved;
  r.dev = f.st.st_dev;
  r.ino = f.st.st_ino;
  r.file = fname;
  r.users = 1;
  r.onDemand = true;
  Registry().push_back(r);

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnDemandHandler;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, nullptr);
}

void SetOnDemandMemoryLimit(long limit_mb) { gMemoryLimit = (long long)limit_mb << 20; }
long long OnDemandMemoryLimit() { return gMemoryLimit; }
long OnDemandMappedChunks() { return gRingCount; }

bool OnDemandChunkMapped(const void* p) {
  const char* a = static_cast<const char*>(p);
  for (int i = 0; i < gNumOnDemand; ++i)
    if (a >= gOnDemand[i].base && a < gOnDemand[i].base + gOnDemand[i].nChunks * kPageSize)
      return gOnDemand[i].mapped[(a - gOnDemand[i].base) / kPageSize];
  return false;
}

long FixedRangeOf(const void* p, const char** base, std::string* file) {
  const char* a = static_cast<const char*>(p);
  for (const FixedRange& r : Registry())
    if (a >= r.base && a < r.base + r.length) {
      if (base) *base = r.base;
      if (file) *file = r.file;
      return r.length;
    }
  return 0;
}

void CheckRecordArrays(const EventSummary& ev) {
  const char* rec = reinterpret_cast<const char*>(&ev);
  for (const FixedRange& r : Registry()) {
    if (rec < r.base || rec >= r.base + r.length) continue;
    const char* end = r.base + r.length;
    const char* h = reinterpret_cast<const char*>(ev.hits);
    const char* p = reinterpret_cast<const char*>(ev.partPdgs);
    const bool hitsOk = ev.nhits == 0 || (h >= r.base && h <= end && long(ev.nhits) * 8 <= end - h);
    const bool partsOk = ev.nParts == 0 || (p >= r.base && p <= end && long(ev.nParts) * 4 <= end - p);
    if (!hitsOk || !partsOk)
      throw cet::exception("LEM") << r.file << ": the record at offset " << (rec - r.base) << " points its "
                                  << (hitsOk ? "particle codes" : "hits") << " outside the file";
    // The packer aligns every array; a misaligned one is a damaged file, and reading it undefined.
    const bool hitsAligned = ev.nhits == 0 || reinterpret_cast<uintptr_t>(h) % alignof(LiteHit) == 0;
    const bool partsAligned = ev.nParts == 0 || reinterpret_cast<uintptr_t>(p) % alignof(int) == 0;
    if (!hitsAligned || !partsAligned)
      throw cet::exception("LEM") << r.file << ": the record at offset " << (rec - r.base) << " points its "
                                  << (hitsAligned ? "particle codes" : "hits") << " at a misaligned address";
    // The one bool of the record: anything but 0 or 1 there is a damaged file, and would be
    // undefined wherever a match's flag is read.
    unsigned char flag;
    std::memcpy(&flag, &ev.enrich, 1);
    if (flag > 1)
      throw cet::exception("LEM") << r.file << ": the record at offset " << (rec - r.base) << " has the enrich byte "
                                  << int(flag) << " (0 or 1 expected)";
    return;
  }
}

}  // namespace lem
