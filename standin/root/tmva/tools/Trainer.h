// mvatrain: the project's own trainer of the classifiers the reconstruction evaluates. It
// writes TMVA's XML weight files (BDT, kNN, MLP), ROOT's TMultiLayerPerceptron text weights
// and FANN network files, from in-memory samples or ROOT trees, as one recipe says
// (docs/classifiers.md). The same recipe, inputs and seed give a byte-identical file.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fhicl {
class ParameterSet;
}
class TTree;

namespace mvatrain {

/// Any refusal: the message names the recipe and the input at fault.
struct TrainError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// One input of the method: the expression text written into the file (and matched by the
/// reader), the tree branch it is read from, and its type ('F' float, 'I' int).
struct Variable {
  std::string expression;
  std::string branch;
  char type = 'F';
};

/// One training event.
struct Event {
  std::vector<float> values;   ///< one per variable, in recipe order
  std::vector<float> targets;  ///< regression targets
  bool signal = true;
  double weight = 1;
};

struct Recipe {
  std::string name;        ///< names the recipe in messages and in the file
  std::string method;      ///< "BDT", "KNN", "MLP" (TMVA XML), "ROOTMLP" (ROOT text), "FANN"
  std::string methodName;  ///< written into <MethodSetup Method="TYPE::name">
  std::vector<Variable> variables, spectators, targets;
  std::map<std::string, std::string> options;  ///< TMVA's option names
  std::string layout;      ///< ROOTMLP: the TMultiLayerPerceptron layout
  double trainFraction = 0.5;
  std::uint64_t seed = 1;
  std::string output;      ///< the weight file
  std::string report;      ///< ROOT file of the report ("" = none)
  std::size_t minEventsPerClass = 100;
  bool dropNonFinite = false;

  // Where the events come from (ReadEvents).
  std::vector<std::string> files;
  std::string tree;            ///< one tree, classes by `classBranch == signalValue`
  std::string signalTree, backgroundTree;
  std::string classBranch;
  long signalValue = 1;
  std::string weightBranch;

  bool IsRegression() const { return !targets.empty(); }
  /// The option's value, or `fallback`.
  std::string Option(const std::string& key, const std::string& fallback) const;
};

/// What training measured (printed and written to the report file).
struct Report {
  std::size_t trainSignal = 0, trainBackground = 0, testSignal = 0, testBackground = 0;
  std::size_t dropped = 0;
  double rocArea = 0;           ///< test sample (classification)
  double ksSignal = 0, ksBackground = 0;  ///< train/test Kolmogorov distance of the outputs
  double ksProbSignal = 1, ksProbBackground = 1;  ///< and its probability (Kolmogorov distribution)
  double bias = 0, resolution = 0;        ///< regression: mean and RMS of output - target (test)
  std::vector<Event> testEvents;
  std::vector<double> testOutputs;        ///< the trainer's own evaluation of testEvents
  std::vector<double> trainOutputs;
};

/// The recipe in `pset` (one recipe table); `source` names it in messages.
Recipe RecipeFromParameterSet(const fhicl::ParameterSet& pset, const std::string& source);
/// Every recipe of a recipe file: its top-level "recipe" table or its "recipes" sequence.
std::vector<Recipe> RecipesFromFile(const std::string& path);

/// Reads the events of the recipe's trees. Refuses missing or mistyped branches and
/// non-finite values (or drops them, counted in `dropped`, when the recipe says so).
std::vector<Event> ReadEvents(const Recipe& recipe, std::size_t* dropped = nullptr);

/// The events of one tree already open: the class from the recipe's class_branch
/// (`signal` = -1), or every event signal (1) or background (0). Refusals as ReadEvents;
/// `source` names the input in messages.
std::vector<Event> EventsFromTree(const Recipe& recipe, TTree& tree, int signal = -1, const std::string& source = "",
                                  std::size_t* dropped = nullptr);

/// Splits, trains, writes recipe.output (and the report file), prints the report.
Report Train(const Recipe& recipe, std::vector<Event> events);

/// Writes a valid, bookable file for the recipe without any training tree: kNN on a fixed
/// synthetic sample, BDT one shallow tree on a synthetic sample, a regression a constant, the
/// networks their layout with zero weights. Marked as bootstrap in the file.
void WriteBootstrap(const Recipe& recipe);

/// Area under the ROC curve of `outputs` (signal flags and weights alongside).
double RocArea(const std::vector<double>& outputs, const std::vector<Event>& events);

// Method back ends (one per file kind).
namespace detail {
void TrainBDT(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo);
void TrainKNN(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo);
void TrainNetwork(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo);
void WriteZeroNetwork(const Recipe& r, const std::string& extraInfo);
}  // namespace detail

}  // namespace mvatrain
