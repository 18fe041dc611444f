// libFuzzer target of the run and event list reader of RunEventFilter: each input is written
// as the list file of a one-event job, read with and without slice numbers. Configuration
// errors are expected; a crash, hang, leak or sanitizer report is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "art/Testing/TestJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/run_event_list_fuzz_" + std::to_string(::getpid()) + ".txt";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  for (const char* slices : {"false", "true"}) {
    const std::string config =
      "process_name: F source: { module_type: EmptyEvent maxEvents: 1 } physics: { filters: { f: { "
      "module_type: RunEventFilter EventFile: \"" + path + "\" Mode: 0 FilterSlice: " + slices +
      " SlicerLabel: \"slicer\" } } p: [f] trigger_paths: [p] }";
    try {
      art::test::TestJob job(config);
      job.run();
    } catch (const std::exception&) {
    }
  }
  return 0;
}
