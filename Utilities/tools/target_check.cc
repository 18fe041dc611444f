// target_check: the validations' judgement (Utilities/func/TargetCheck.h) for shell scripts.
//   target_check NAME FIGURE ERROR OP GOAL
//   target_check NAME --efficiency PASS TOTAL OP GOAL
// Prints the verdict line; exit 0 met or within 2σ, 1 missed, 2 bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "Utilities/func/TargetCheck.h"

namespace {

constexpr const char* kUsage =
  "usage: target_check NAME FIGURE ERROR OP GOAL\n"
  "       target_check NAME --efficiency PASS TOTAL OP GOAL\n"
  "  OP is >= or <=; exit 0 met or within 2 sigma, 1 missed, 2 bad arguments\n";

int Bad(const std::string& message)
{
  std::fprintf(stderr, "target_check: %s\n%s", message.c_str(), kUsage);
  return 2;
}

/// The whole of `text` as a finite number, or nothing.
std::optional<double> Number(const char* text)
{
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace

int main(int argc, char** argv)
{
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
    const std::optional<double> x = Number(args[i]);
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
