// template_match_check: matches held-out trials against a packed library and prints the
// library-match energy resolution against a constant estimator, and how often the exhaustive and
// the two-stage searches agree on the best match.
//
//   template_match_check --library DIR --trials FILE [--trials FILE ...] [--heads] [--self]
//                        [--require-better]
//
// The trials are read from library event trees ("makelib/tree") under the weighting recorded in
// DIR/library-info.txt. --self: the trial files are the library's own trees; each trial of
// non-zero weight must find an image identical to itself first (energy ~ 0, qfrac 1), searched in
// its own sample class (enriched for lem_hist_enrich.root). --require-better: exit 1 unless the
// match RMS is below the constant estimator's.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/FindMatches.h"

#include "TFile.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

// The weight falls with the rank i, counted from 0: it is 1 for the best match, exp(-1) = 0.37 at
// i = 10 and exp(-4) = 0.02 at i = 20.
constexpr double kRankScale = 10;  // L of the rank weight exp(-(i/L)^P)
constexpr double kRankPower = 2;   // P

// Reads pairs of words separated by white space; a repeated key keeps its last value. Keys that
// Run depends on are checked here, so its lookups with at() find them.
std::map<std::string, std::string> ReadInfo(const std::string& dir) {
  std::ifstream in(dir + "/library-info.txt");
  if (!in) throw cet::exception("LEM") << "cannot read " << dir << "/library-info.txt";
  std::map<std::string, std::string> kv;
  std::string k, v;
  while (in >> k >> v) kv[k] = v;
  for (const char* need : {"charge-power", "decay-rate", "plane-scale", "cell-scale", "decay-power", "exp-mode", "base"})
    if (!kv.count(need)) throw cet::exception("LEM") << dir << "/library-info.txt has no \"" << need << "\" line";
  return kv;
}

// Running sums for a mean and an RMS, both 0 while nothing has been added.
struct Stats {
  double sum = 0, sum2 = 0;
  int n = 0;
  void Add(double x) {
    sum += x;
    sum2 += x * x;
    ++n;
  }
  double Mean() const { return n ? sum / n : 0; }
  // The RMS is taken about zero and not about the mean, so a bias counts as well as the spread:
  // 0.1 and 0.3 have mean 0.2 and RMS sqrt(0.05) = 0.22.
  double RMS() const { return n ? std::sqrt(sum2 / n) : 0; }
};

// Returns the exit status: 0 for success, 1 when the self check or the required comparison fails.
int Run(const std::string& dir, const std::vector<std::string>& trialFiles, bool useHeads, bool self, bool requireBetter) {
  const auto info = ReadInfo(dir);
  // These settings are static and shared by all events and distance maps, so they are set before
  // the library is opened and the trials are read. Trials weighted differently from the library
  // would give match energies that mean nothing.
  lem::EventSummary::fgChargePower = std::stod(info.at("charge-power"));
  lem::EventSummary::fgDecayRate = std::stod(info.at("decay-rate"));
  lem::DistanceMap::SetPlaneScale(std::stod(info.at("plane-scale")));
  lem::DistanceMap::SetCellScale(std::stod(info.at("cell-scale")));
  lem::DistanceMap::SetDecayPower(std::stod(info.at("decay-power")));
  lem::DistanceMap::SetExpMode(info.at("exp-mode") == "1");
  // Base 0 lets strtoull accept both decimal and 0x notation.
  char* base = reinterpret_cast<char*>(std::strtoull(info.at("base").c_str(), nullptr, 0));

  lem::FindMatchesAlg exhaustive(lem::Library::FromMMapAt(dir + "/map.bin", base, false, ""), nullptr);
  std::unique_ptr<lem::FindMatchesAlg> twoStage;
  if (useHeads)
    twoStage = std::make_unique<lem::FindMatchesAlg>(lem::Library::FromMMapAt(dir + "/map.bin", base, false, ""),
                                                     lem::Heads::FromMMap(dir, false));
  const lem::Library& lib = *exhaustive.GetLibrary();
  // The constant estimator is the weighted mean trueEVis of the main library; enriched events are
  // left out, just as the resolution test searches only the main class. With weights 1 and 3 at 2
  // and 4 GeV it is 14/4 = 3.5 GeV.
  double wsum = 0, wE = 0;
  for (unsigned i = 0; i < lib.NEvents(); ++i)
    if (!lib.Event(int(i)).enrich) {
      wsum += lib.Event(int(i)).weight;
      wE += lib.Event(int(i)).weight * lib.Event(int(i)).trueEVis;
    }
  const double constE = wsum > 0 ? wE / wsum : 0;

  Stats match, constant;
  int read = 0, agree = 0, compared = 0, selfChecked = 0, selfFailed = 0;
  for (const std::string& f : trialFiles) {
    TFile file(f.c_str());
    auto* tree = dynamic_cast<TTree*>(file.Get("makelib/tree"));
    if (!tree) throw cet::exception("LEM") << f << " holds no tree \"makelib/tree\"";
    // Each file brings its own tree, so the reading has to be set up again before the first
    // FromTree.
    lem::EventSummary::InitFromTree(tree);
    // The sample class is taken from the path as given on the command line.
    const bool enrichFile = f.find("enrich") != std::string::npos;
    for (int i = 0; i < int(tree->GetEntries()); ++i) {
      const lem::EventSummary s = lem::EventSummary::FromTree(tree, i, self && enrichFile);
      ++read;
      lem::MatchableEvent trial(s);
      // Trials without hits or without positive self-energy count as read but enter no comparison.
      if (s.nhits == 0 || trial.selfEnergy <= 0) continue;
      if (self) {
        // Enriched trials are taken with weight 1, the others with their survival probability;
        // those of weight zero are not required to find themselves.
        if ((enrichFile ? 1 : lem::Library::SimpleSurvivalProb(s)) == 0) continue;
        const auto m = exhaustive.FindMatches(trial, 1, enrichFile ? 1 : 0);
        ++selfChecked;
        // An empty result is a failure too. The tolerances allow for rounding, since an identical
        // image should give energy 0 and a charge fraction of 1.
        if (m.empty() || std::abs(m[0].energy) > 1e-4 || std::abs(m[0].qfrac - 1) > 1e-5) {
          ++selfFailed;
          std::cout << f << " entry " << i << ": best match energy " << (m.empty() ? -1 : m[0].energy) << ", qfrac "
                    << (m.empty() ? -1 : m[0].qfrac) << "\n";
        }
        continue;
      }
      const auto m = exhaustive.FindMatches(trial, lem::kMaxNumMatches, 0);
      if (twoStage) {
        const auto t = twoStage->FindMatches(trial, lem::kMaxNumMatches, 0);
        ++compared;
        // The two searches hold separate Library objects, so event pointers cannot be compared
        // directly; their offsets from the start of each event array can. Trials where either list
        // is empty count as compared but not as agreeing.
        if (!m.empty() && !t.empty() && m[0].evt - lib.Events() == t[0].evt - twoStage->GetLibrary()->Events()) ++agree;
      }
      // Only charged-current trials above 0.5 GeV enter the resolution, which divides by the true
      // energy. The agreement count above is taken before this cut and so covers more trials.
      if (s.ccnc != 0 || s.trueEVis <= 0.5 || m.empty()) continue;
      double num = 0, den = 0;
      for (size_t k = 0; k < m.size(); ++k) {
        // Library weight and rank weight multiply, so a low-ranked match counts little even when
        // its library weight is large.
        const double w = m[k].evt->weight * std::exp(-std::pow(double(k) / kRankScale, kRankPower));
        num += w * m[k].evt->trueEVis;
        den += w;
      }
      if (den <= 0) continue;
      // Relative error: an estimate of 2.2 GeV for a true 2.0 GeV gives 0.1. Both estimators are
      // filled for the same trials, so their RMS values can be compared.
      match.Add((num / den - s.trueEVis) / s.trueEVis);
      constant.Add((constE - s.trueEVis) / s.trueEVis);
    }
  }
  std::cout << std::fixed << std::setprecision(4);
  std::cout << "library: " << lib.NEvents() << " events (" << lib.Summary() << ")\n";
  if (self) {
    std::cout << "self matches: " << (selfChecked - selfFailed) << " of " << selfChecked
              << " trials of non-zero weight find themselves first\n";
    // A run in which no trial could be checked fails as well. This return comes before the
    // resolution report, so --require-better has no effect together with --self.
    return selfFailed == 0 && selfChecked > 0 ? 0 : 1;
  }
  std::cout << "trials: " << read << " read, " << match.n << " CC with trueEVis > 0.5 GeV\n"
            << "match energy: weighted mean trueEVis of the best " << lem::kMaxNumMatches
            << " main-library matches, weights w * exp(-(i/L)^P), L = " << kRankScale << ", P = " << kRankPower << "\n"
            << "match resolution (E_match - E_true)/E_true: mean " << match.Mean() << ", RMS " << match.RMS() << "\n"
            << "constant estimator " << constE << " GeV: mean " << constant.Mean() << ", RMS " << constant.RMS() << "\n";
  if (twoStage)
    std::cout << "exhaustive and two-stage best match agree: " << agree << " of " << compared << "\n";
  // The count is tested because an empty Stats has an RMS of 0, which could otherwise pass for a
  // perfect resolution.
  if (requireBetter && !(match.n > 0 && match.RMS() < constant.RMS())) {
    std::cout << "the match RMS is not below the constant estimator's\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Exit status 2 means a wrong command line; 1 means an exception or a failed check in Run.
int main(int argc, char** argv) {
  std::string dir;
  std::vector<std::string> trials;
  bool heads = false, self = false, better = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last on the line fails this test and ends in the
    // usage message.
    if (a == "--library" && i + 1 < argc)
      dir = argv[++i];
    else if (a == "--trials" && i + 1 < argc)
      trials.push_back(argv[++i]);
    else if (a == "--heads")
      heads = true;
    else if (a == "--self")
      self = true;
    else if (a == "--require-better")
      better = true;
    else {
      std::cerr << "usage: template_match_check --library DIR --trials FILE [--trials FILE ...] [--heads] [--self] "
                   "[--require-better]\n";
      return 2;
    }
  }
  if (dir.empty() || trials.empty()) {
    std::cerr << "template_match_check: --library and --trials are required\n";
    return 2;
  }
  try {
    // Errors thrown while opening files or parsing the recorded numbers end up in the handler
    // below and give status 1.
    return Run(dir, trials, heads, self, better);
  } catch (const std::exception& e) {
    std::cerr << "template_match_check: " << e.what() << "\n";
    return 1;
  }
}
