// Framework-free rules of the summary producer: the output naming, the diblock mask of a record
// header, the time fields, the longest run of planes, the metadata's restricted-box mark and the
// environment snapshot with its secrets removed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zev {

/// Output name derived from an input file: base name cut before its first '.', plus
/// `extension`. Throws cet::exception "ZEVMaker" ("dotpos != std::string::npos") when the base
/// name has no dot.
std::string DerivedFileName(const std::string& inputFile, const std::string& extension);

struct DiBlockMask {
  unsigned short mask = 0;
  unsigned short status = 0;  ///< 0: all good (configuration), 1: combined, 2: combined empty (configuration)
  unsigned short first = 0;   ///< lowest set bit + 1, 0 for an empty mask
  unsigned short last = 0;    ///< highest set bit + 1, 0 for an empty mask
};
DiBlockMask ResolveDiBlockMask(int goodMask, int configuration);

struct TimeFields {
  float unixtime = 0;
  unsigned short year = 0, month = 0, day = 0, doy = 0, hour = 0, minute = 0, second = 0;
};
/// Broken down in the process's local time zone; hour runs 1 to 24.
TimeFields BreakDownTime(std::uint32_t secondsSinceEpoch);

/// Longest run of consecutive planes among the flagged ones (planes[p] true when plane p has a
/// hit); 0 when no two flagged planes are neighbours.
unsigned LongestPlaneRun(const std::vector<bool>& planes);

/// The electron-neutrino preselection: 35 < ncell <= 135, 1.0 < calE <= 3.0 GeV,
/// 45 < longest two-view discrete track <= 385 cm, 0.15 < MIP fraction <= 0.65; a NaN fails.
bool PassesNuePreselection(int ncell, double calE, double length2d, double fracmip);

/// With "online.stream" "0" and blinding off, "onyx.special" v becomes v + "-restrictedbox"
/// ("none" becomes "restrictedbox", absent becomes "-restrictedbox"); otherwise nothing changes.
void MarkRestrictedBox(std::map<std::string, std::string>& metadata, bool blindingEnabled);

/// A variable whose name holds PASS, TOKEN, SECRET or KEY (any case) is not copied into a file.
bool IsSecretVariable(const std::string& name);
/// Every entry of `environment` ("NAME=value", null-terminated array) followed by a newline, the
/// value of each secret variable replaced by "<redacted>".
std::string EnvironmentText(char** environment);
/// The value of variable `name` in `environment`: of the last entry of that name, as the C library
/// takes the first; empty when there is none.
std::string EnvironmentValue(char** environment, const std::string& name);

/// |a - b| <= tolerance, both ends included; false when either is NaN.
bool EssentiallyEqual(double a, double b, double tolerance);

/// Two-flavour oscillation weight of a beam neutrino as produced at its source: `ccnc` 0 charged,
/// 1 neutral current, `pdg` the interacting neutrino's code, `orig` its code at production,
/// `energy` in GeV (baseline 810 km, dm2 0.00235 eV2, sin2(2th13) 0.1, sin2(2th23) 1).
double SimpleOscProb(int ccnc, int pdg, int orig, double energy);

/// True when a generator particle of code `code` is the outgoing lepton of an incoming neutrino
/// of code `nuPdg`: the same code (neutral current) or the charged lepton of the same sign
/// (|code| = |nuPdg| - 1), so an antineutrino's charged lepton counts too.
bool IsOutgoingLepton(int code, int nuPdg);

/// Muon-neutrino containment: both cosmic-track ends and more than ten cells at both Kalman-track
/// ends, more than one cell from the plane ends, and the planes strictly inside the live diblocks
/// `dibfirst`..`diblast` (64 planes each) by more than one plane at the front, two at the back.
bool NumuContained(int cosFwdCell, int cosBakCell, int kalFwdCell, int kalBakCell, unsigned minCellsFromEdge,
                   unsigned minPlane, unsigned maxPlane, unsigned dibfirst, unsigned diblast);

}  // namespace zev
