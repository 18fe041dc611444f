// The monitor's block is written by another process: whatever it holds, a client's requests must
// give a histogram, none, or cet::exception "IPC", never read outside the block. The input is laid
// into a block made by a server here, as that other process would have written it: the name count
// and the used-float count, the first four name slots (name, offset, kind) and the start of the
// bins area. The frame words and the lock are left as the server made them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "MonitorToolbox/IPC.h"
#include "TH1F.h"
#include "TH2F.h"
#include "cetlib_except/exception.h"

namespace {

constexpr std::size_t kSlots = 4;

struct Blocks {
  Blocks()
  {
    ::setenv("ONYX_OM_PREFIX", ("fuzz" + std::to_string(::getpid())).c_str(), 1);
    server = std::make_unique<om::IPC>(om::kIPC_SERVER, "FZ00");
    client = std::make_unique<om::IPC>(om::kIPC_CLIENT, "FZ00");
    if (!server->block || !client->block) std::abort();
    // The mappings stay; the name goes at once, so that no block outlives the process.
    ::shm_unlink(om::IPC::ObjectName("FZ00").c_str());
  }
  std::unique_ptr<om::IPC> server, client;
  // What the last input and its publication wrote, cleared before the next input (rather than
  // all 2 MB of names and up to 16 MB of bins each time).
  std::size_t dirtyFloats = 0;                     // the input's bins, from the start of the area
  std::size_t publishedAt = 0, publishedFloats = 0;  // the publication's axes and bins
  std::size_t publishedSlot = 0;                   // its name slot when past the input's slots
};

template <class T>
T Take(const uint8_t*& p, const uint8_t* end)
{
  T v{};
  const std::size_t n = std::min<std::size_t>(sizeof(T), std::size_t(end - p));
  std::memcpy(&v, p, n);
  p += n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Blocks b;
  om::Block& w = *b.server->block;
  std::memset(w.histoList.names, 0, kSlots * sizeof(om::HistoName));
  std::memset(&w.histoList.names[b.publishedSlot], 0, sizeof(om::HistoName));
  std::memset(w.histogram.bins, 0, b.dirtyFloats * sizeof(float));
  std::memset(&w.histogram.bins[b.publishedAt], 0, b.publishedFloats * sizeof(float));
  b.publishedSlot = b.publishedAt = b.publishedFloats = 0;

  const uint8_t *p = data, *end = data + size;
  w.histoList.count = Take<uint32_t>(p, end);
  w.histogram.usedFloats = Take<uint32_t>(p, end);
  for (std::size_t i = 0; i < kSlots && p < end; ++i) w.histoList.names[i] = Take<om::HistoName>(p, end);
  const std::size_t binBytes = std::min<std::size_t>(std::size_t(end - p), sizeof(w.histogram.bins));
  std::memcpy(w.histogram.bins, p, binBytes);
  b.dirtyFloats = (binBytes + sizeof(float) - 1) / sizeof(float);

  om::IPC& r = *b.client;
  const om::HistoName* names = r.block->histoList.names;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const std::string name(names[i].name, strnlen(names[i].name, sizeof(names[i].name)));
    try {
      std::unique_ptr<TH1F> h1(r.RequestTH1F(name.c_str()));
      std::unique_ptr<TH2F> h2(r.RequestTH2F(name.c_str()));
      if (h1) (void)h1->Integral();
      if (h2) (void)h2->Integral();
    } catch (const cet::exception&) {
    }
  }
  // A publication into the same block reads its counts too. It writes its axes and bins at the
  // used-float count and its name at the name count, or over a slot of its name (only the
  // input's slots can hold one).
  const std::size_t count = w.histoList.count, used = w.histogram.usedFloats;
  try {
    TH1F h("fuzz_published", "", 3, 0., 3.);
    h.SetDirectory(nullptr);
    if (r.Publish(h)) {
      b.publishedSlot = count < om::NMAX_HISTOS ? count : 0;
      b.publishedAt = used;
      b.publishedFloats = r.block->histogram.usedFloats - used;
    }
  } catch (const cet::exception&) {
  }
  return 0;
}
