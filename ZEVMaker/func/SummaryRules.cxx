#include "ZEVMaker/func/SummaryRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "cetlib_except/exception.h"

namespace zev {

std::string DerivedFileName(const std::string& inputFile, const std::string& extension) {
  const size_t slash = inputFile.find_last_of('/');
  const std::string base = slash == std::string::npos ? inputFile : inputFile.substr(slash + 1);
  const size_t dotpos = base.find('.');
  if (dotpos == std::string::npos)
    throw cet::exception("ZEVMaker") << "dotpos != std::string::npos: the input file name \"" << inputFile
                                     << "\" has no '.' to cut the output name at\n";
  return base.substr(0, dotpos) + extension;
}

DiBlockMask ResolveDiBlockMask(int goodMask, int configuration) {
  DiBlockMask out;
  const int combined = goodMask & configuration;
  int mask = combined;
  if (combined == 0xFFFF) {
    mask = configuration;
    out.status = 0;
  } else if (combined == 0) {
    mask = configuration;
    out.status = 2;
  } else {
    out.status = 1;
  }
  out.mask = static_cast<unsigned short>(mask);
  const unsigned bits = static_cast<unsigned>(mask);
  if (bits != 0) {
    for (int b = 0; b < 32; ++b) {
      if (!(bits & (1u << b))) continue;
      if (out.first == 0) out.first = static_cast<unsigned short>(b + 1);
      out.last = static_cast<unsigned short>(b + 1);
    }
  }
  return out;
}

TimeFields BreakDownTime(std::uint32_t secondsSinceEpoch) {
  TimeFields f;
  const time_t t = secondsSinceEpoch;
  f.unixtime = static_cast<float>(t);
  std::tm tm{};
  localtime_r(&t, &tm);
  f.year = static_cast<unsigned short>(tm.tm_year + 1900);
  f.month = static_cast<unsigned short>(tm.tm_mon + 1);
  f.day = static_cast<unsigned short>(tm.tm_mday);
  f.doy = static_cast<unsigned short>(tm.tm_yday + 1);
  f.hour = static_cast<unsigned short>(tm.tm_hour + 1);
  f.minute = static_cast<unsigned short>(tm.tm_min);
  f.second = static_cast<unsigned short>(tm.tm_sec);
  return f;
}

unsigned LongestPlaneRun(const std::vector<bool>& planes) {
  unsigned best = 0, run = 0;
  for (bool hit : planes) {
    run = hit ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best >= 2 ? best : 0;
}

bool PassesNuePreselection(int ncell, double calE, double length2d, double fracmip) {
  auto within = [](double v, double lo, double hi) { return !std::isnan(v) && v > lo && v <= hi; };
  return ncell > 35 && ncell <= 135 && within(calE, 1.0, 3.0) && within(length2d, 45, 385) && within(fracmip, 0.15, 0.65);
}

void MarkRestrictedBox(std::map<std::string, std::string>& metadata, bool blindingEnabled) {
  const auto stream = metadata.find("online.stream");
  if (blindingEnabled || stream == metadata.end() || stream->second != "0") return;
  std::string& special = metadata["onyx.special"];
  special = special == "none" ? "restrictedbox" : special + "-restrictedbox";
}

bool IsSecretVariable(const std::string& name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  for (const char* word : {"PASS", "TOKEN", "SECRET", "KEY"})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

std::string EnvironmentText(char** environment) {
  std::string text;
  for (char** e = environment; e && *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos && IsSecretVariable(entry.substr(0, eq)))
      text += entry.substr(0, eq + 1) + "<redacted>\n";
    else
      text += entry + "\n";
  }
  return text;
}

std::string EnvironmentValue(char** environment, const std::string& name) {
  std::string value;
  for (char** e = environment; e && *e; ++e) {
    const std::string_view entry = *e;
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.compare(0, name.size(), name) == 0)
      value = entry.substr(name.size() + 1);
  }
  return value;
}

bool EssentiallyEqual(double a, double b, double tolerance) {
  if (std::isnan(a) || std::isnan(b)) return false;
  return a - tolerance <= b && b <= a + tolerance;
}

double SimpleOscProb(int ccnc, int pdg, int orig, double energy) {
  constexpr double L = 810, ldm = 0.00235, ss2t13 = 0.1, ss2t23 = 1.0, ssth23 = 0.5;
  const double sinTerm = std::sin(1.267 * ldm * L / energy);
  const double s = sinTerm * sinTerm;
  const int apdg = std::abs(pdg), aorig = std::abs(orig);
  const bool cc = ccnc == 0, nc = ccnc == 1;
  if (cc && apdg == 12 && aorig == 14) return ss2t13 * ssth23 * s;
  if (cc && apdg == 14 && aorig == 14) return 1 - ss2t23 * s;
  if (cc && apdg == 12 && aorig == 12) return 1 - ss2t13 * s;
  if (nc) return pdg == orig ? 1 : 0;
  if (cc && apdg == 14 && aorig == 12) return ss2t13 * ssth23 * s;
  return 0;
}

bool IsOutgoingLepton(int code, int nuPdg) {
  if (code == nuPdg) return true;
  const int sign = nuPdg < 0 ? -1 : 1;
  return nuPdg != 0 && code == sign * (std::abs(nuPdg) - 1);
}

bool NumuContained(int cosFwdCell, int cosBakCell, int kalFwdCell, int kalBakCell, unsigned minCellsFromEdge,
                   unsigned minPlane, unsigned maxPlane, unsigned dibfirst, unsigned diblast) {
  // Signed: an empty mask (dibfirst 0) must not wrap the front bound round.
  const long long front = (static_cast<long long>(dibfirst) - 1) * 64 + 1;
  const long long back = static_cast<long long>(diblast) * 64 - 2;
  return cosFwdCell > 0 && cosBakCell > 0 && kalFwdCell > 10 && kalBakCell > 10 && minCellsFromEdge > 1 &&
         static_cast<long long>(minPlane) > front && static_cast<long long>(maxPlane) < back;
}

}  // namespace zev
