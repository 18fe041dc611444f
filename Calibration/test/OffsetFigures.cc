// Test support: the fixture figures of the DCM timing chain. Compares the constants file with
// the DCM clock skews the fixture injected (or with zero), over the DCMs with at least
// --min-segments track segments, and reports the median fitted fibre speed of the fibre study's
// tree. Prints one line per figure; exits 1 when a figure is outside its bound.
//
//   calib_offset_figures --consts FILE [--skews FILE] --hist FILE --min-segments N --ref-dcm D
//                        --time-sigma S [--fiber-speed V] [--tolerance T (0.3 ns)]
//                        [--baseline FILE] [--fixed-bound 1] [--min-dcms N]
// With --baseline the expectation is the baseline file's delay plus the injected skew (the loop
// check: the same events with and without skews); --fixed-bound drops the 4 sigma allowance;
// --min-dcms (1) is the number of DCMs that must reach --min-segments.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TFile.h"
#include "TTree.h"

namespace {

struct Row {
  double offset = 0, sigma = 0;
  int stats = 0;
};

// channel (diblock * 1000 + DCM) -> row of a file in the constants file's form.
std::map<int, Row> ReadCsv(const std::string& name)
{
  std::ifstream in(name);
  if (!in) {
    std::cerr << "calib_offset_figures: cannot read \"" << name << "\"\n";
    std::exit(2);
  }
  std::map<int, Row> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    Row r;
    int channel = 0;
    long tv = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf,%d,%d,%ld", &r.offset, &r.sigma, &r.stats, &channel, &tv) != 5) {
      std::cerr << "calib_offset_figures: \"" << name << "\" line " << n << " is not offset,sigma,stats,channel,tv\n";
      std::exit(2);
    }
    rows[channel] = r;
  }
  return rows;
}

int Absolute(int channel) { return 12 * (channel / 1000 - 1) + channel % 1000; }

}  // namespace

int main(int argc, char** argv)
{
  std::map<std::string, std::string> opt;
  for (int i = 1; i + 1 < argc; i += 2) opt[argv[i]] = argv[i + 1];
  for (const char* need : {"--consts", "--hist", "--min-segments", "--ref-dcm", "--time-sigma"})
    if (!opt.count(need)) {
      std::cerr << "calib_offset_figures: missing " << need << "\n";
      return 2;
    }
  const std::map<int, Row> consts = ReadCsv(opt["--consts"]);
  const std::map<int, Row> skews = opt.count("--skews") ? ReadCsv(opt["--skews"]) : std::map<int, Row>{};
  const std::map<int, Row> baseline = opt.count("--baseline") ? ReadCsv(opt["--baseline"]) : std::map<int, Row>{};
  const bool fixedBound = opt.count("--fixed-bound") && opt["--fixed-bound"] != "0";
  const int minDCMs = opt.count("--min-dcms") ? std::atoi(opt["--min-dcms"].c_str()) : 1;
  const int minSegments = std::atoi(opt["--min-segments"].c_str());
  const int ref = std::atoi(opt["--ref-dcm"].c_str());
  const double tolerance = opt.count("--tolerance") ? std::atof(opt["--tolerance"].c_str()) : 0.3;
  double refSkew = 0;
  for (const auto& [ch, r] : skews)
    if (Absolute(ch) == ref) refSkew = r.offset;

  int used = 0, bad = 0;
  double sum2 = 0, worst = 0;
  int worstDCM = 0;
  for (const auto& [ch, r] : consts) {
    if (r.stats < minSegments || Absolute(ch) == ref) continue;
    const auto s = skews.find(ch);
    const auto b = baseline.find(ch);
    const double expected = (s == skews.end() ? 0 : s->second.offset) - refSkew + (b == baseline.end() ? 0 : b->second.offset);
    const double diff = r.offset - expected, bound = fixedBound ? tolerance : std::max(tolerance, 4 * r.sigma);
    ++used;
    sum2 += diff * diff;
    if (std::fabs(diff) > bound) {
      ++bad;
      std::cout << "calib_offset_figures: DCM " << Absolute(ch) << " (channel " << ch << "): delay " << r.offset
                << " ns, expected " << expected << " ns, sigma " << r.sigma << " ns, " << r.stats << " segments\n";
    }
    if (std::fabs(diff) > std::fabs(worst)) {
      worst = diff;
      worstDCM = Absolute(ch);
    }
  }
  std::cout << "calib_offset_figures: fixture TimeSigma " << opt["--time-sigma"] << " ns; " << used
            << " DCMs with at least " << minSegments << " segments; RMS of (delay - injected) "
            << (used ? std::sqrt(sum2 / used) : 0) << " ns; worst " << worst << " ns (DCM " << worstDCM << "); " << bad
            << " outside " << (fixedBound ? "" : "max(") << tolerance << " ns" << (fixedBound ? "" : ", 4 sigma)") << "\n";

  int status = (bad == 0 && used >= minDCMs) ? 0 : 1;
  if (used < minDCMs)
    std::cout << "calib_offset_figures: " << used << " DCMs reach " << minSegments << " segments, fewer than " << minDCMs << "\n";

  if (opt["--hist"] == "-") return status;
  std::unique_ptr<TFile> f(TFile::Open(opt["--hist"].c_str()));
  TTree* tree = f && !f->IsZombie() ? f->Get<TTree>("fibercal/FiberCalib") : nullptr;
  if (!tree) {
    std::cerr << "calib_offset_figures: no tree fibercal/FiberCalib in \"" << opt["--hist"] << "\"\n";
    return 2;
  }
  float speed = 0;
  tree->SetBranchAddress("fiberspeed", &speed);
  std::vector<float> speeds;
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    speeds.push_back(speed);
  }
  std::sort(speeds.begin(), speeds.end());
  const double median = speeds.empty() ? 0 : speeds[speeds.size() / 2];
  std::cout << "calib_offset_figures: " << speeds.size() << " fibre fits, median fibre speed " << median << " cm/ns";
  if (opt.count("--fiber-speed")) {
    const double want = std::atof(opt["--fiber-speed"].c_str());
    const bool ok = std::fabs(median - want) <= 0.01 * want;
    std::cout << " (model " << want << ", within 1 %: " << (ok ? "yes" : "NO") << ")";
    if (!ok) status = 1;
  }
  std::cout << "\n";
  return status;
}
