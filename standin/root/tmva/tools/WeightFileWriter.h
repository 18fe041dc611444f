// Writing TMVA's XML weight-file layout: the header sections every method shares and the
// input transformations. Numbers are written with enough digits to read back exactly.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Models.h"
#include "Trainer.h"

namespace mvatrain::detail {

/// Shortest text that reads back as the same float / double.
std::string F(float v);
std::string D(double v);
/// The text with &, <, > and " escaped for an attribute or element.
std::string Escape(const std::string& text);

/// Everything from the XML declaration through </Transformations> for a method of `type`
/// ("BDT", "KNN", "MLP"); `info` are extra GeneralInfo entries; `options` the effective options.
std::string Header(const Recipe& r, const std::string& type, const std::vector<std::pair<std::string, std::string>>& info,
                   const std::map<std::string, std::string>& options, const std::vector<Event>& train,
                   const std::string& transformations);

/// The <Transformations> section for the recipe's VarTransform ("None", "Normalize"/"N",
/// "Decorrelate"/"D"), computed on `train`, and the transformation the reader will apply.
struct TransformChoice {
  std::string xml;
  std::vector<TMVA::Internal::Transform> chain;
  bool normalisedTargets = false;
  /// The Normalize step that carries the target ranges, or nullptr.
  const TMVA::Internal::NormalizeTransform* Targets() const { return normalisedTargets ? &chain.back().normalize : nullptr; }
};
TransformChoice Transformations(const Recipe& r, const std::vector<Event>& train, bool normalizeTargets);

/// The values of `e` after the chain.
std::vector<float> Apply(const TransformChoice& t, const Event& e);

/// The value of `key` in `effective`, which first gets `fallback` when it lacks the key (so the
/// file lists every option the method used).
const std::string& EffectiveOption(std::map<std::string, std::string>& effective, const char* key, const char* fallback);
/// TMVA's spelling of true ("True", "true", "T", "1").
bool IsTrue(const std::string& value);

/// Writes `text` to `path` (creating its directory); throws TrainError naming the recipe.
void WriteText(const Recipe& r, const std::string& path, const std::string& text);

/// The recipe's GeneralInfo description of its sample.
std::string SampleDescription(const Recipe& r, std::size_t nsig, std::size_t nbkg);

}  // namespace mvatrain::detail
