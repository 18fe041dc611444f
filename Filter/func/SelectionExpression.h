// The expression languages of the two event filters: the summary-variable filter's table of 311
// record-style names with its translation into numbered formula parameters, the event-variable
// filter's seventeen names, the checked compilation of a translated text, and the small value
// helpers both filters share (vector packing, the per-slice value slots).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TFormula;
class TVector3;

namespace filter {

/// Name -> value; the summary-variable filter's per-slice table in its original form.
using valMap = std::unordered_map<std::string, double>;

/// Number of names of the summary-variable table.
inline constexpr std::size_t kNumSummaryNames = 311;

/// The 311 names, in category order.
const std::array<std::string_view, kNumSummaryNames>& SummaryNames();

/// Every name of the table mapped to a quiet NaN (a single-precision NaN widened).
extern const valMap ZEVFilterMap;

/// Position of `name` in SummaryNames(), or -1 for a word that is no table name.
int SummaryNameIndex(std::string_view name);

/// The result of translating a summary-variable expression.
struct SummaryTranslation {
  std::string text;                   ///< the working text handed to the formula
  std::vector<std::string> exprVars;  ///< table names found, in parameter order
  std::vector<std::string> log;       ///< the warnings of the translation, in order
  bool nullExpression = false;        ///< the expression was empty and became "1"
  /// Names found without regard to letter case but spelt differently in the text: (as written,
  /// the table's spelling).
  std::vector<std::pair<std::string, std::string>> caseMismatches;
};

/// Translates `expression`: every table name, longest first, sought without regard to letter
/// case; a found name gets the next parameter number and its exact occurrences become "[k]".
SummaryTranslation TranslateSummaryExpression(const std::string& expression);

/// True when some name of `exprVars` contains `category` (case-sensitive, any position).
bool IsActiveCategory(const std::vector<std::string>& exprVars, std::string_view category);

/// The seventeen names of the event-variable filter, in index order.
const std::array<std::string_view, 17>& EventNames();

/// Replaces every occurrence of each event name (longest first, textually, case-sensitive) by
/// "[index]"; an empty expression becomes "1".
std::string TranslateEventExpression(const std::string& expression);

/// Compiles `text` as TFormula "form". The formula must be valid and use no variable (x, y, z,
/// t); otherwise throws cet::exception of `category` naming `expression`, `text`, the formula's
/// own message and, when given, `hint`.
std::unique_ptr<TFormula> CompileSelection(const std::string& text, const std::string& expression,
                                           const std::string& category, const std::string& hint = "");

/// x + 1e5 y + 1e10 z, evaluated as x + (y * 100000) + ((z * 100000) * 100000).
double PackVector(double x, double y, double z);
double PackVector(const TVector3& v);

/// The summary-variable filter's own preselection window: 35 < ncell <= 135, 0.5 < calE <= 1.5
/// GeV, 45 < two-view track length <= 385 cm, 0.15 < MIP fraction <= 0.65; a NaN fails.
bool PassesFilterPreselection(double ncell, double calE, double length2d, double fracmip);

/// Signed distance of (x, y, z) to the nearest face of the box x in [-W, W], y in [-H, H],
/// z in [0, L]: the smallest per-axis distance, negated when the point lies outside.
double EdgeDistance(double x, double y, double z, double halfWidth, double halfHeight, double length);

/// The fiducial test of one steep track of the event-variable filter: the higher end (the stop on
/// equal y) inside the detector's box (bounds included), and start and stop differing in both x
/// and y. `detId` 1 and 3 use the near box, 2 the far box; another id throws cet::exception
/// "Filter" quoting "Unknown detector".
bool VertexInFiducial(int detId, const TVector3& start, const TVector3& stop);

/// The per-slice values read by an expression: one slot per table name, of which only the
/// expression's own are reset each slice (no other slot is ever read).
class SliceValues {
 public:
  explicit SliceValues(const std::vector<std::string>& exprVars);
  /// Every slot the expression reads becomes NaN.
  void Reset();
  /// Writes the value of a table name; a name that is no table name is a programming error.
  void Set(std::string_view name, double value);
  /// The value of a table name (NaN when not written since the last Reset, for used names).
  double Get(std::string_view name) const;
  /// The value of parameter k (name k of exprVars).
  double Parameter(std::size_t k) const { return fSlots[fUsed[k]]; }
  std::size_t NParameters() const { return fUsed.size(); }

 private:
  std::array<double, kNumSummaryNames> fSlots{};
  std::vector<int> fUsed;
};

}  // namespace filter
