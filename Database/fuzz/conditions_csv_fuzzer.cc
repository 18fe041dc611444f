// libFuzzer target of the conditions CSV reader: each input is written as the CSV file of a
// table with columns of every kind (ChannelInfo/ChanRateState.xml plus a run table) and loaded
// with a validity selection, so rows reach the selection code. A false return with a message is
// expected; a crash, hang, leak or sanitizer report is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Database/cxx/include/Table.h"

#ifndef ONYX_SOURCE_DIR
#error "ONYX_SOURCE_DIR must name the source tree (for the table definitions)"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const std::string path = "/tmp/conditions_csv_fuzz_" + std::to_string(::getpid()) + ".csv";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::streambuf* saved = std::cerr.rdbuf();
  std::ostringstream sink;  // the reader names each bad line on stderr: not output to keep
  std::cerr.rdbuf(sink.rdbuf());
  for (const char* def : {ONYX_SOURCE_DIR "/ChannelInfo/ChanRateState.xml", ONYX_SOURCE_DIR "/RunHistory/tables/Runs.xml"}) {
    try {
      onyx::dbi::Table t(def);
      t.SetDetector(2);
      t.SetValidityRange("run", 1000, 200000);
      if (t.LoadFromCSV(path)) {
        for (int i = 0; i < t.NRow() && i < 100; ++i) (void)t.GetRow(i);
      }
    } catch (const std::exception&) {
    }
  }
  std::cerr.rdbuf(saved);
  return 0;
}
