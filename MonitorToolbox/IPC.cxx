#include "MonitorToolbox/IPC.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "TH1F.h"
#include "TDirectory.h"
#include "TH2F.h"
#include "cetlib_except/exception.h"

namespace om {

namespace {

/// Holds the block's lock for a scope; a holder that died leaves it consistent again.
class Locked {
public:
  explicit Locked(Block* b) : fLock(b ? &b->resources.lock : nullptr)
  {
    if (fLock && pthread_mutex_lock(fLock) == EOWNERDEAD) pthread_mutex_consistent(fLock);
  }
  ~Locked()
  {
    if (fLock) pthread_mutex_unlock(fLock);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

private:
  pthread_mutex_t* fLock;
};

void InitLock(pthread_mutex_t* m)
{
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
}

void WriteFrame(Block* b)
{
  b->header = b->resources.header = b->histoList.header = b->histogram.header = b->changeWatchList.header =
      b->watchList.header = BLOCK_HEADER;
  b->footer = b->resources.footer = b->histoList.footer = b->histogram.footer = b->changeWatchList.footer =
      b->watchList.footer = BLOCK_FOOTER;
}

}  // namespace

bool IPC::ValidHandle(const char* handle)
{
  if (!handle || std::strlen(handle) != kHdlSz - 1) return false;
  for (const char* c = handle; *c; ++c)
    if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

std::string IPC::ObjectName(const char* handle)
{
  // The prefix keeps test blocks apart from each other and from a running monitor; only the
  // handle's own characters and the prefix's [A-Za-z0-9_] reach the name.
  std::string prefix;
  if (const char* p = std::getenv("ONYX_OM_PREFIX"))
    for (const char* c = p; *c; ++c)
      if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_') prefix += *c;
  return "/onyx_om_" + prefix + handle;
}

IPC::IPC(int mode, const char* handle) : fMode(mode)
{
  if (!ValidHandle(handle)) {
    error = "the handle must be exactly 4 characters of A-Z, a-z or 0-9";
    return;
  }
  std::memcpy(fHandle, handle, kHdlSz);
  const std::string name = ObjectName(handle);
  fName = name;
  const bool server = mode == kIPC_SERVER;
  const int fd = shm_open(name.c_str(), server ? O_RDWR | O_CREAT : O_RDWR, 0600);
  if (fd < 0) {
    error = "no shared-memory block " + name + ": " + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (server && ftruncate(fd, sizeof(Block)) != 0) {
    error = "cannot size the block " + name + ": " + std::strerror(errno);
    close(fd);
    return;
  }
  if (fstat(fd, &st) != 0 || std::size_t(st.st_size) < sizeof(Block)) {
    error = "the block " + name + " is shorter than its frame (" + std::to_string(st.st_size) + " of " +
            std::to_string(sizeof(Block)) + " bytes)";
    close(fd);
    return;
  }
  void* p = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    error = "cannot map the block " + name + ": " + std::strerror(errno);
    return;
  }
  block = static_cast<Block*>(p);
  if (server) {
    std::memset(static_cast<void*>(block), 0, offsetof(Block, histogram));  // frame words, lock, names
    block->histogram.usedFloats = 0;
    std::memset(static_cast<void*>(&block->changeWatchList), 0, sizeof(Block) - offsetof(Block, changeWatchList));
    InitLock(&block->resources.lock);
    block->resources.serverPid = int32_t(getpid());
    WriteFrame(block);
  }
  status = 1;
}

IPC::~IPC()
{
  if (block) munmap(block, sizeof(Block));
}

void IPC::ResetAllLocks()
{
  if (block) InitLock(&block->resources.lock);
}

bool IPC::Publish(const TH1& h)
{
  if (!block) return false;
  const int dim = h.GetDimension();
  if (dim != 1 && dim != 2) return false;
  const std::size_t len = std::strlen(h.GetName());
  if (len == 0 || len >= sizeof(HistoName::name)) return false;
  HistoAxes axes{h.GetNbinsX(), dim == 2 ? h.GetNbinsY() : 0,
                 float(h.GetXaxis()->GetXmin()), float(h.GetXaxis()->GetXmax()),
                 float(dim == 2 ? h.GetYaxis()->GetXmin() : 0), float(dim == 2 ? h.GetYaxis()->GetXmax() : 0)};
  const std::size_t cells = std::size_t(axes.nx + 2) * std::size_t(dim == 2 ? axes.ny + 2 : 1);
  Locked lock(block);
  CheckCounts();
  HistoList& list = block->histoList;
  Histogram& area = block->histogram;
  if (area.usedFloats + kAxesFloats + cells > std::size_t(HISTO_NBINS_SZ)) return false;
  uint32_t slot = list.count;
  for (uint32_t i = 0; i < list.count; ++i)
    if (std::strcmp(list.names[i].name, h.GetName()) == 0) slot = i;  // replaced: the old bins stay unused
  if (slot == NMAX_HISTOS) return false;
  HistoName& n = list.names[slot];
  std::memcpy(n.name, h.GetName(), len + 1);
  n.offset = area.usedFloats;
  n.kind = uint32_t(dim);
  std::memcpy(&area.bins[area.usedFloats], &axes, sizeof(axes));
  float* bins = &area.bins[area.usedFloats + kAxesFloats];
  for (std::size_t c = 0; c < cells; ++c) bins[c] = float(h.GetBinContent(int(c)));
  area.usedFloats += uint32_t(kAxesFloats + cells);
  if (slot == list.count) ++list.count;
  ++block->resources.generation;
  return true;
}

void IPC::CheckCounts() const
{
  // The counts come from whichever process wrote the block: checked before any is used as an index.
  const HistoList& list = block->histoList;
  if (list.count > NMAX_HISTOS)
    Damaged(offsetof(Block, histoList) + offsetof(HistoList, count),
            "a name count of " + std::to_string(list.count) + ", more than its " + std::to_string(NMAX_HISTOS) +
                " slots");
  const Histogram& area = block->histogram;
  if (area.usedFloats > uint32_t(HISTO_NBINS_SZ))
    Damaged(offsetof(Block, histogram) + offsetof(Histogram, usedFloats),
            "a used-float count of " + std::to_string(area.usedFloats) + ", more than its bins area of " +
                std::to_string(HISTO_NBINS_SZ));
}

void IPC::Damaged(std::size_t offset, const std::string& what) const
{
  char at[32];
  std::snprintf(at, sizeof at, "0x%zX", offset);
  throw cet::exception("IPC") << "the monitor block " << fName << " is damaged at offset " << at << ": " << what;
}

template <class H>
H* IPC::Request(const char* name, uint32_t kind)
{
  if (!block || !name) return nullptr;
  Locked lock(block);
  CheckCounts();
  const HistoList& list = block->histoList;
  const Histogram& area = block->histogram;
  const uint64_t used = area.usedFloats;  // at most HISTO_NBINS_SZ now
  for (uint32_t i = 0; i < list.count; ++i) {
    const HistoName& n = list.names[i];
    if (n.kind != kind || strncmp(n.name, name, sizeof(n.name)) != 0) continue;
    const std::size_t slot = offsetof(Block, histoList) + offsetof(HistoList, names) + i * sizeof(HistoName);
    if (uint64_t(n.offset) + kAxesFloats > used)
      Damaged(slot + offsetof(HistoName, offset), "the entry of \"" + std::string(name) + "\" starts at float " +
                                                      std::to_string(n.offset) + ", past the " +
                                                      std::to_string(used) + " used");
    const std::size_t axesAt = offsetof(Block, histogram) + offsetof(Histogram, bins) + n.offset * sizeof(float);
    HistoAxes axes;
    std::memcpy(&axes, &area.bins[n.offset], sizeof(axes));
    // Published axes have at least one bin each (ROOT histograms do); ny is 0 for 1-D.
    if (axes.nx < 1 || (kind == 2 ? axes.ny < 1 : axes.ny != 0))
      Damaged(axesAt, "the axes of \"" + std::string(name) + "\" give " + std::to_string(axes.nx) + " x " +
                          std::to_string(axes.ny) + " bins");
    // In 64 bits: two int32 counts plus their under- and overflow cannot overflow the product.
    const uint64_t cells = (uint64_t(axes.nx) + 2) * (kind == 2 ? uint64_t(axes.ny) + 2 : 1);
    if (n.offset + uint64_t(kAxesFloats) + cells > used)
      Damaged(axesAt, "the " + std::to_string(cells) + " bins of \"" + std::string(name) + "\" end past the " +
                          std::to_string(used) + " used floats");
    const std::string title(n.name, strnlen(n.name, sizeof(n.name)));
    H* h;
    {
      TDirectory::TContext none(nullptr);
      if constexpr (std::is_same_v<H, TH2F>)
        h = new TH2F(title.c_str(), title.c_str(), axes.nx, axes.xlo, axes.xhi, axes.ny, axes.ylo, axes.yhi);
      else
        h = new TH1F(title.c_str(), title.c_str(), axes.nx, axes.xlo, axes.xhi);
    }
    h->SetDirectory(nullptr);
    const float* bins = &area.bins[n.offset + kAxesFloats];
    for (std::size_t c = 0; c < cells; ++c) h->SetBinContent(int(c), bins[c]);
    return h;
  }
  return nullptr;
}

TH1F* IPC::RequestTH1F(const char* name) { return Request<TH1F>(name, 1); }
TH2F* IPC::RequestTH2F(const char* name) { return Request<TH2F>(name, 2); }

}  // namespace om
