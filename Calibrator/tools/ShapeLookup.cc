// Writes a pulse-shape timing lookup table: every sample triple of the table domain fitted with
// the library's own ADCShapeFit, in index order, as the tree "shape_lookup" (branches "offset"
// and "good"):
//   calib_shape_lookup OUTFILE nd|fd [THREADS]
// The fits run on THREADS threads (default: the hardware's, at most 8), each over a range of
// adc3 values; the tree is filled in index order afterwards.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Calibrator/func/ADCShapeFit.h"
#include "TFile.h"
#include "TTree.h"

int main(int argc, char** argv)
{
  using T = calib::ADCShapeFitTable;
  if (argc < 3 || (std::string(argv[2]) != "nd" && std::string(argv[2]) != "fd")) {
    std::cerr << "usage: calib_shape_lookup OUTFILE nd|fd [THREADS]\n";
    return 2;
  }
  const bool nd = std::string(argv[2]) == "nd";
  int threads = argc > 3 ? std::atoi(argv[3]) : int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  if (threads < 1) threads = 1;
  const double period = nd ? T::kNDPeriod : T::kFDPeriod;
  const double rise = (nd ? T::kNDRise : T::kFDRise) / period;
  const double fall = (nd ? T::kNDFall : T::kFDFall) / period;

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> offsets(T::kNumTableEntries);
  std::vector<uint8_t> goods(T::kNumTableEntries);
  auto work = [&](int first, int step) {
    for (int adc3 = first; adc3 < T::kADC3Max; adc3 += step)
      for (int adc1 = T::kADC1Min; adc1 < adc3; ++adc1)
        for (int adc2 = adc3 + T::kADC2RelMin; adc2 < adc3 + T::kADC2RelMax; ++adc2) {
          bool good = false;
          const int n = T::Index(adc1, adc2, adc3);
          offsets[n] = calib::ADCShapeFit(int16_t(adc1), int16_t(adc2), int16_t(adc3), rise, fall, good);
          goods[n] = good;
        }
  };
  // Interleaved adc3 values balance the threads (the work per adc3 grows with it).
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t, threads);
  for (std::thread& t : pool) t.join();
  const double fitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  TFile f(argv[1], "RECREATE", "", 1);
  if (f.IsZombie()) {
    std::cerr << "calib_shape_lookup: cannot write " << argv[1] << '\n';
    return 1;
  }
  auto* tree = new TTree("shape_lookup", nd ? "near-detector pulse shape" : "far-detector pulse shape");
  UChar_t offset = 0;
  Bool_t good = false;
  tree->Branch("offset", &offset);
  tree->Branch("good", &good);
  for (int n = 0; n < T::kNumTableEntries; ++n) {
    offset = offsets[n];
    good = goods[n] != 0;
    tree->Fill();
  }
  tree->Write();
  f.Close();
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "calib_shape_lookup: " << argv[1] << ": " << T::kNumTableEntries << " entries, fits " << fitSeconds
            << " s on " << threads << " threads, total " << total << " s\n";
  return 0;
}
