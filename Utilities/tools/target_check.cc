// target_check: the validations' judgement (Utilities/func/TargetCheck.h) for shell scripts.
//   target_check NAME FIGURE ERROR OP GOAL
//   target_check NAME --efficiency PASS TOTAL OP GOAL
//   target_check NAME --median FILE OP GOAL
//   target_check NAME --quantile Q FILE OP GOAL
//   target_check NAME --at-rejection R SIGNAL_FILE BACKGROUND_FILE [OP GOAL]
// FILE: one number per line (blank lines and lines starting with '#' skipped), for pooling the
// values that several jobs of a full-size validation wrote. The score files of --at-rejection
// take "nan" and "inf" too (a NaN score never passes, target::EfficiencyAtRejection).
// Prints the verdict line; exit 0 met or within 2σ, 1 missed, 2 bad arguments. --at-rejection
// prints the cut's line after it (alone, exit 0, without OP GOAL):
//   NAME: cut C passes P of N signal (E) and B of M background (rejection X)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utilities/func/TargetCheck.h"

namespace {

constexpr const char* kUsage =
  "usage: target_check NAME FIGURE ERROR OP GOAL\n"
  "       target_check NAME --efficiency PASS TOTAL OP GOAL\n"
  "       target_check NAME --median FILE OP GOAL\n"
  "       target_check NAME --quantile Q FILE OP GOAL\n"
  "       target_check NAME --at-rejection R SIGNAL_FILE BACKGROUND_FILE [OP GOAL]\n"
  "  OP is >= or <=; exit 0 met or within 2 sigma, 1 missed, 2 bad arguments\n";

int Bad(const std::string& message)
{
  std::fprintf(stderr, "target_check: %s\n%s", message.c_str(), kUsage);
  return 2;
}

/// The numbers of `path`, one per line (NaN and infinities too when `scores`); false (with
/// `error` naming the file and line) on a bad one.
bool ReadValues(const std::string& path, std::vector<double>& values, std::string& error, bool scores = false)
{
  std::ifstream in(path);
  if (!in) {
    error = "FILE '" + path + "' cannot be read";
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos || line[b] == '#') continue;
    const std::size_t e = line.find_last_not_of(" \t\r");
    const std::string field = line.substr(b, e - b + 1);
    std::optional<double> x = target::FiniteNumber(field.c_str());
    if (!x && scores) {
      char* end = nullptr;
      const double y = std::strtod(field.c_str(), &end);
      if (*end == '\0') x = y;
    }
    if (!x) {
      error = path + ":" + std::to_string(n) + ": '" + field + "' is not " + (scores ? "a score" : "a finite number");
      return false;
    }
    values.push_back(*x);
  }
  return true;
}

/// --at-rejection: args R SIGNAL_FILE BACKGROUND_FILE [OP GOAL].
int AtRejection(const std::string& name, int nargs, char** args)
{
  if (nargs != 3 && nargs != 5) return Bad("expected 5 or 7 arguments, got " + std::to_string(nargs + 2));
  const std::optional<double> r = target::FiniteNumber(args[0]);
  if (!r || *r < 0 || *r > 1) return Bad("R '" + std::string(args[0]) + "' is not a number in [0, 1]");
  std::optional<double> goal;
  std::string op;
  if (nargs == 5) {
    op = args[3];
    if (op != ">=" && op != "<=") return Bad("OP '" + op + "' is not >= or <=");
    goal = target::FiniteNumber(args[4]);
    if (!goal) return Bad("GOAL '" + std::string(args[4]) + "' is not a finite number");
  }
  std::vector<double> signal, background;
  std::string error;
  if (!ReadValues(args[1], signal, error, true) || !ReadValues(args[2], background, error, true)) return Bad(error);
  const target::RejectionCut c = target::EfficiencyAtRejection(signal, background, *r);
  bool failed = false;
  if (goal) {
    const target::Verdict v = target::Judge(name, c.efficiency,
                                            target::EfficiencyError(double(c.signalPass), double(c.signalTotal)), op, *goal);
    std::printf("%s\n", v.line.c_str());
    failed = v.failed;
  }
  std::printf("%s: cut %s passes %ld of %ld signal (%.4f) and %ld of %ld background (rejection %.4f)\n", name.c_str(),
              target::detail::Shortest(c.cut).c_str(), c.signalPass, c.signalTotal, c.efficiency, c.backgroundPass,
              c.backgroundTotal, c.rejection);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
  const std::string mode = argc >= 3 ? argv[2] : "";
  if (mode == "--at-rejection") {
    if (std::string(argv[1]).empty()) return Bad("NAME is empty");
    return AtRejection(argv[1], argc - 3, argv + 3);
  }
  if (mode == "--median" || mode == "--quantile") {
    const bool median = mode == "--median";
    if (argc != (median ? 6 : 7))
      return Bad("expected " + std::string(median ? "5" : "6") + " arguments, got " + std::to_string(argc - 1));
    const std::string name = argv[1];
    if (name.empty()) return Bad("NAME is empty");
    char** args = argv + 3;
    double q = 0.5;
    if (!median) {
      const std::optional<double> x = target::FiniteNumber(args[0]);
      if (!x || *x < 0 || *x > 1) return Bad("Q '" + std::string(args[0]) + "' is not a number in [0, 1]");
      q = *x;
      ++args;
    }
    const std::string op = args[1];
    if (op != ">=" && op != "<=") return Bad("OP '" + op + "' is not >= or <=");
    const std::optional<double> goal = target::FiniteNumber(args[2]);
    if (!goal) return Bad("GOAL '" + std::string(args[2]) + "' is not a finite number");
    std::vector<double> values;
    std::string error;
    if (!ReadValues(args[0], values, error)) return Bad(error);
    const double figure = target::Quantile(values, q);
    const double err = median ? target::MedianError(values) : target::QuantileError(values, q);
    const target::Verdict v = target::Judge(name, figure, err, op, *goal);
    std::printf("%s (%zu values)\n", v.line.c_str(), values.size());
    return v.failed ? 1 : 0;
  }

  const bool efficiency = argc >= 3 && std::string(argv[2]) == "--efficiency";
  if (argc != (efficiency ? 7 : 6))
    return Bad("expected " + std::string(efficiency ? "6" : "5") + " arguments, got " + std::to_string(argc - 1));
  const std::string name = argv[1];
  if (name.empty()) return Bad("NAME is empty");

  // Argument names in the order they follow NAME (and --efficiency).
  const char* const plain[] = {"FIGURE", "ERROR", "OP", "GOAL"};
  const char* const eff[] = {"PASS", "TOTAL", "OP", "GOAL"};
  const char* const* names = efficiency ? eff : plain;
  char** args = argv + (efficiency ? 3 : 2);
  double value[4] = {};
  for (int i = 0; i < 4; ++i) {
    if (i == 2) continue;
    const std::optional<double> x = target::FiniteNumber(args[i]);
    if (!x) return Bad(std::string(names[i]) + " '" + args[i] + "' is not a finite number");
    value[i] = *x;
  }
  const std::string op = args[2];
  if (op != ">=" && op != "<=") return Bad("OP '" + op + "' is not >= or <=");

  double figure = value[0], error = value[1];
  if (efficiency) {
    const double pass = value[0], total = value[1];
    if (pass < 0 || pass != std::floor(pass)) return Bad("PASS '" + std::string(args[0]) + "' is not a count");
    if (total < 0 || total != std::floor(total)) return Bad("TOTAL '" + std::string(args[1]) + "' is not a count");
    if (pass > total) return Bad("PASS " + std::string(args[0]) + " is above TOTAL " + args[1]);
    figure = total > 0 ? pass / total : std::nan("");
    error = target::EfficiencyError(pass, total);
  } else if (error < 0) {
    return Bad("ERROR '" + std::string(args[1]) + "' is negative");
  }

  const target::Verdict v = target::Judge(name, figure, error, op, value[3]);
  std::printf("%s\n", v.line.c_str());
  return v.failed ? 1 : 0;
}
