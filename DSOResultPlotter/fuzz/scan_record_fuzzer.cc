// Scan result files are outside input: any text must give the maps or a message that the step
// is skipped, never a crash. The first byte picks the step (FEB masks, pixel masks, thresholds)
// and the detector; the rest is that step's CSV file, read by the program's own step function.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#define main scan_outcome_charter_main
#include "DSOResultPlotter/scan_outcome_charter.cc"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  // The step opens <dir>/<prefix><scan>.csv: a directory of this process in memory (/dev/shm).
  static const std::string dir = [] {
    char templ[] = "/dev/shm/scan-fuzz-XXXXXX";
    if (!::mkdtemp(templ)) std::abort();
    return std::string(templ);
  }();
  static const Step* const steps[] = {&kFEBStep, &kPixelStep, &kThresholdStep};
  static const int detectors[] = {om::kFARDET, om::kNEARDET, om::kROZI};
  const Step& step = *steps[data[0] % 3];
  const int det = detectors[(data[0] / 3) % 3];
  const std::string file = dir + "/" + step.filePrefix + "fuzz.csv";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  (void)RunStep(step, dir, "fuzz", det);
  std::remove(file.c_str());
  return 0;
}
