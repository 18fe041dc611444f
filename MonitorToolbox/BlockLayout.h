// The online monitor's shared-memory block: constants and the frame every client relies on
// (section order, offsets, sizes, header and footer words). The inner layout of each section
// between its header and footer is this library's own (docs/online-monitor.md).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace om {

inline constexpr uint32_t BLOCK_HEADER = 0xB7A40001;
inline constexpr uint32_t BLOCK_FOOTER = 0xB7A40002;
inline constexpr unsigned HISTO_NAME_SZ = 256;
inline constexpr int HISTO_NBINS_SZ = 0x400000;
inline constexpr unsigned NMAX_HISTOS = 8192;
inline constexpr unsigned NMAX_WATCHLIST = 64;

enum _det_types { kNEARDET = 1, kFARDET = 2, kROZI = 3 };
typedef _det_types Detector_t;

/// The process-shared lock of the block and who serves it.
struct ProcessResources {
  uint32_t header;
  uint32_t pad;
  pthread_mutex_t lock;  // robust and process-shared
  int32_t serverPid;
  uint32_t generation;   // counts publications
  uint32_t spare[2];
  uint32_t footer;
  uint32_t tail;
};

/// One name slot: the name, and where its histogram lies in the histogram section's bins area.
struct HistoName {
  char name[HISTO_NAME_SZ - 8];
  uint32_t offset;  // in floats from the start of the bins area
  uint32_t kind;    // 1 or 2 dimensions; 0 for a free slot
};

struct HistoList {
  uint32_t header;
  uint32_t count;
  uint32_t spare;
  HistoName names[NMAX_HISTOS];
  uint32_t footer;
};

/// Each published histogram in the bins area: its axes, then (nx + 2) x (ny + 2) floats, under-
/// and overflow included, x fastest.
struct HistoAxes {
  int32_t nx, ny;
  float xlo, xhi, ylo, yhi;
};
inline constexpr unsigned kAxesFloats = sizeof(HistoAxes) / sizeof(float);

struct Histogram {
  uint32_t header;
  uint32_t usedFloats;  // of the bins area
  char spare[792];
  float bins[HISTO_NBINS_SZ];
  uint32_t footer;
};

struct ChangeWatchList {
  uint32_t header;
  uint32_t contents[6];
  uint32_t footer;
};

struct WatchList {
  uint32_t header;
  uint32_t count;
  uint32_t spare;
  char entries[NMAX_WATCHLIST][16];
  uint32_t footer;
};

struct Block {
  uint32_t header;
  uint32_t pad;
  ProcessResources resources;
  HistoList histoList;
  Histogram histogram;
  ChangeWatchList changeWatchList;
  WatchList watchList;
  uint32_t footer;
};

static_assert(sizeof(pthread_mutex_t) <= 48, "the lock must fit its section");
static_assert(offsetof(Block, resources) == 0x8);
static_assert(offsetof(Block, resources) + offsetof(ProcessResources, footer) == 0x48);
static_assert(sizeof(ProcessResources) == 72);
static_assert(offsetof(Block, histoList) == 0x50);
static_assert(offsetof(Block, histoList) + offsetof(HistoList, footer) == 0x20005C);
static_assert(sizeof(HistoList) == 2097168);
static_assert(offsetof(Block, histogram) == 0x200060);
static_assert(offsetof(Block, histogram) + offsetof(Histogram, footer) == 0x1200380);
static_assert(sizeof(Histogram) == 16778020);
static_assert(offsetof(Block, changeWatchList) == 0x1200384);
static_assert(offsetof(Block, changeWatchList) + offsetof(ChangeWatchList, footer) == 0x12003A0);
static_assert(offsetof(Block, watchList) == 0x12003A4);
static_assert(offsetof(Block, watchList) + offsetof(WatchList, footer) == 0x12007B0);
static_assert(offsetof(Block, footer) == 0x12007B4);
static_assert(sizeof(Block) == 0x12007B8);

/// The twelve frame words in checking order: offset, expected word and its name.
struct FrameWord {
  std::size_t offset;
  uint32_t expected;
  const char* message;
};
inline constexpr FrameWord kFrameWords[12] = {
    {0x0, BLOCK_HEADER, "IPC header corrupted!"},
    {0x12007B4, BLOCK_FOOTER, "IPC footer corrupted!"},
    {0x8, BLOCK_HEADER, "ProcessResources header corrupted!"},
    {0x48, BLOCK_FOOTER, "ProcessResources footer corrupted!"},
    {0x50, BLOCK_HEADER, "HistoList header corrupted!"},
    {0x20005C, BLOCK_FOOTER, "HistoList footer corrupted!"},
    {0x200060, BLOCK_HEADER, "Histogram header corrupted!"},
    {0x1200380, BLOCK_FOOTER, "Histogram footer corrupted!"},
    {0x1200384, BLOCK_HEADER, "ChangeWatchList header corrupted!"},
    {0x12003A0, BLOCK_FOOTER, "ChangeWatchList footer corrupted!"},
    {0x12003A4, BLOCK_HEADER, "WatchList header corrupted!"},
    {0x12007B0, BLOCK_FOOTER, "WatchList footer corrupted!"},
};

}  // namespace om
