// The alignment figure of the split tracks: for every track of "SplitTracks" with sub-tracks in a
// block and in its neighbour, both sub-track lines are evaluated at their common boundary z and
// the neighbour's x minus the block's x is averaged over the tracks (both neighbours counted).
// Prints the mean, its error and the number of comparisons; fails when fewer than --min-pairs
// comparisons were made or the mean lies outside --expect +- --tolerance.
//
//   alignment_block_shift_figure --hist split_hist.root --block 6 --expect 1.0 --tolerance 0.2 --min-pairs 100
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

double XAt(double z, double z0, double x0, double z1, double x1) { return x0 + (z - z0) * (x1 - x0) / (z1 - z0); }

}  // namespace

int main(int argc, char** argv)
{
  std::string hist = "split_hist.root";
  int block = 6, minPairs = 100;
  double expect = 0, tolerance = 0.2;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--hist")
      hist = value;
    else if (key == "--block")
      block = std::atoi(value.c_str());
    else if (key == "--expect")
      expect = std::atof(value.c_str());
    else if (key == "--tolerance")
      tolerance = std::atof(value.c_str());
    else if (key == "--min-pairs")
      minPairs = std::atoi(value.c_str());
    else {
      std::cerr << "unknown option " << key << "\n";
      return 2;
    }
  }
  std::unique_ptr<TFile> f(TFile::Open(hist.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("split/SplitTracks")) : nullptr;
  if (!tree) {
    std::cerr << hist << ": no tree split/SplitTracks\n";
    return 1;
  }
  std::vector<int>* blocks = nullptr;
  std::vector<double>*sx0 = nullptr, *sz0 = nullptr, *sx1 = nullptr, *sz1 = nullptr;
  tree->SetBranchAddress("subtrk_Block", &blocks);
  tree->SetBranchAddress("subtrk_StartX", &sx0);
  tree->SetBranchAddress("subtrk_StartZ", &sz0);
  tree->SetBranchAddress("subtrk_StopX", &sx1);
  tree->SetBranchAddress("subtrk_StopZ", &sz1);
  double sum = 0, sum2 = 0;
  long n = 0, tracks = 0;
  for (Long64_t e = 0; e < tree->GetEntries(); ++e) {
    tree->GetEntry(e);
    long self = -1;
    for (std::size_t k = 0; k < blocks->size(); ++k)
      if ((*blocks)[k] == block) self = long(k);
    if (self < 0) continue;
    bool used = false;
    for (std::size_t k = 0; k < blocks->size(); ++k) {
      const int other = (*blocks)[k];
      if (other != block - 1 && other != block + 1) continue;
      const std::size_t lo = other < block ? k : std::size_t(self), hi = other < block ? std::size_t(self) : k;
      const double z = 0.5 * ((*sz1)[lo] + (*sz0)[hi]);
      const double xSelf = XAt(z, (*sz0)[self], (*sx0)[self], (*sz1)[self], (*sx1)[self]);
      const double xOther = XAt(z, (*sz0)[k], (*sx0)[k], (*sz1)[k], (*sx1)[k]);
      const double d = xOther - xSelf;
      if (!std::isfinite(d)) continue;
      sum += d;
      sum2 += d * d;
      ++n;
      used = true;
    }
    if (used) ++tracks;
  }
  const double mean = n > 0 ? sum / n : 0;
  const double rms = n > 1 ? std::sqrt(std::max(0.0, sum2 / n - mean * mean)) : 0;
  const double err = n > 1 ? rms / std::sqrt(double(n)) : 0;
  std::printf("block %d: neighbour minus block x at the boundaries = %.3f +- %.3f cm (rms %.2f cm, %ld comparisons "
              "on %ld tracks of %lld)\n",
              block, mean, err, rms, n, tracks, static_cast<long long>(tree->GetEntries()));
  if (n < minPairs) {
    std::printf("FAIL: fewer than %d comparisons\n", minPairs);
    return 1;
  }
  if (std::fabs(mean - expect) > tolerance) {
    std::printf("FAIL: expected %.2f +- %.2f cm\n", expect, tolerance);
    return 1;
  }
  std::printf("OK: within %.2f +- %.2f cm\n", expect, tolerance);
  return 0;
}
