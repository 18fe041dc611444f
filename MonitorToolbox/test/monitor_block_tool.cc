// Test tool for the online monitor's block (not a deliverable):
//   monitor_block_tool serve HANDLE [NAME ...]   creates the block and publishes the named test
//                                               histograms: histo1ds (3 bins: 1, 2, 3), histo1db
//                                               (5 bins: 10..50), histo2ds (2 x 3: 10 i + j),
//                                               hsito2db (1 x 2)
//   monitor_block_tool damage HANDLE OFFSET ...  writes 0xDEADBEEF at each frame offset (hex)
//   monitor_block_tool swap HANDLE               swaps every header and footer word of the frame
//   monitor_block_tool lock HANDLE               takes the block's lock and exits holding it
//   monitor_block_tool short HANDLE              creates an object shorter than the frame
//   monitor_block_tool remove HANDLE             removes the block
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "MonitorToolbox/IPC.h"
#include "TH1F.h"
#include "TDirectory.h"
#include "TH2F.h"

namespace {

int Serve(om::IPC& ipc, int n, char** names)
{
  for (int i = 0; i < n; ++i) {
    const std::string name = names[i];
    TDirectory::TContext none(nullptr);
    if (name == "histo1ds" || name == "histo1db") {
      const int bins = name == "histo1ds" ? 3 : 5;
      TH1F h(name.c_str(), name.c_str(), bins, 0, bins);
      for (int b = 1; b <= bins; ++b) h.SetBinContent(b, name == "histo1ds" ? b : 10 * b);
      if (!ipc.Publish(h)) return 1;
    }
    else if (name == "histo2ds" || name == "hsito2db") {
      const int nx = name == "histo2ds" ? 2 : 1, ny = name == "histo2ds" ? 3 : 2;
      TH2F h(name.c_str(), name.c_str(), nx, 0, nx, ny, 0, ny);
      for (int x = 1; x <= nx; ++x)
        for (int y = 1; y <= ny; ++y) h.SetBinContent(x, y, 10 * (x - 1) + (y - 1));
      if (!ipc.Publish(h)) return 1;
    }
    else {
      std::cerr << "unknown test histogram " << name << "\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3) {
    std::cerr << "usage: monitor_block_tool serve|damage|swap|lock|short|remove HANDLE ...\n";
    return 2;
  }
  const std::string what = argv[1];
  const char* handle = argv[2];
  if (what == "remove") return shm_unlink(om::IPC::ObjectName(handle).c_str()) == 0 ? 0 : 1;
  if (what == "short") {
    const int fd = shm_open(om::IPC::ObjectName(handle).c_str(), O_RDWR | O_CREAT, 0600);
    return fd >= 0 && ftruncate(fd, 4096) == 0 ? 0 : 1;
  }
  om::IPC ipc(what == "serve" ? om::kIPC_SERVER : om::kIPC_CLIENT, handle);
  if (!ipc.block) {
    std::cerr << ipc.error << "\n";
    return 1;
  }
  auto* base = reinterpret_cast<unsigned char*>(ipc.block);
  if (what == "serve") return Serve(ipc, argc - 3, argv + 3);
  if (what == "damage") {
    for (int i = 3; i < argc; ++i) {
      const uint32_t bad = 0xDEADBEEF;
      std::memcpy(base + std::strtoul(argv[i], nullptr, 16), &bad, sizeof(bad));
    }
    return 0;
  }
  if (what == "swap") {
    for (const om::FrameWord& w : om::kFrameWords) {
      const uint32_t other = w.expected == om::BLOCK_HEADER ? om::BLOCK_FOOTER : om::BLOCK_HEADER;
      std::memcpy(base + w.offset, &other, sizeof(other));
    }
    return 0;
  }
  if (what == "lock") return pthread_mutex_lock(&ipc.block->resources.lock) == 0 ? 0 : 1;
  std::cerr << "unknown action " << what << "\n";
  return 2;
}
