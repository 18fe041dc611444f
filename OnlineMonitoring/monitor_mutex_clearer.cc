// monitor_mutex_clearer [handle]: attaches to the online monitor's block of a four-character
// handle, reports every damaged header or footer word of its frame and resets its locks.
#include <cstdint>
#include <cstring>
#include <iostream>

#include "MonitorToolbox/IPC.h"

int main(int argc, char** argv)
{
  if (argc != 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
    std::cout << "Usage:\n"
              << "%  monitor_mutex_clearer [handle]\n"
              << "where [handle] is a 4-character shared memory block handle (ROZI, FD00, FD01, ...)\n"
              << std::endl;
    return 0;
  }
  om::IPC ipc(om::kIPC_CLIENT, argv[1]);
  if (!ipc.block) {
    // Nothing to check or reset without a mapped block.
    std::cerr << "monitor_mutex_clearer: handle \"" << argv[1] << "\": " << ipc.error << std::endl;
    return 1;
  }
  const auto* base = reinterpret_cast<const unsigned char*>(ipc.block);
  for (const om::FrameWord& w : om::kFrameWords) {
    uint32_t word;
    std::memcpy(&word, base + w.offset, sizeof(word));
    if (word != w.expected) std::cerr << w.message << std::endl;
  }
  if (ipc.status != 0) ipc.ResetAllLocks();
  return 0;
}
