// Bad-channel files are outside input: any text must give entries or a BadChanError.
#include "BadChanList/ChannelStates.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/badchan-fuzz-" + std::to_string(::getpid()) + ".txt";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  try {
    const auto entries = chaninfo::ReadBadChanFile(path);
    chaninfo::ChannelStates states;
    chaninfo::MarkEntriesForRun(entries, 13000, states);
  } catch (const chaninfo::BadChanError&) {
  }
  return 0;
}
