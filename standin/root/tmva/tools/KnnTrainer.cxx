// k nearest neighbours: the training events are the model; the file stores them with their
// type and weight, and the search options under TMVA's names.
#include <cstdlib>

#include "Models.h"
#include "Trainer.h"
#include "WeightFileWriter.h"

namespace mvatrain::detail {

void TrainKNN(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo) {
  std::map<std::string, std::string> effective = r.options;
  auto get = [&](const char* key, const char* fallback) { return EffectiveOption(effective, key, fallback); };
  const int k = std::atoi(get("nkNN", "20").c_str());
  const double scaleFrac = std::atof(get("ScaleFrac", "0.8").c_str());
  const std::string useWeight = get("UseWeight", "True");
  for (const char* off : {"UseKernel", "Trim", "UseLDA"}) {
    const std::string v = get(off, "False");
    if (IsTrue(v)) throw TrainError("recipe \"" + r.name + "\": kNN option " + off + " = " + v + " is not supported");
  }
  get("VarTransform", "None");
  if (k < 1) throw TrainError("recipe \"" + r.name + "\": nkNN must be a positive integer");
  if (train.size() < static_cast<std::size_t>(k) + 2) throw TrainError("recipe \"" + r.name + "\": " + std::to_string(train.size()) + " training events are fewer than nkNN + 2");
  if (scaleFrac > 0 && train.size() < 100) throw TrainError("recipe \"" + r.name + "\": ScaleFrac > 0 needs at least 100 training events");

  const TransformChoice transform = Transformations(r, train, false);
  const int nvar = static_cast<int>(r.variables.size());
  const int ntgt = static_cast<int>(r.targets.size());
  TMVA::Internal::NearestNeighbours model;
  model.nvar = nvar;
  model.ntgt = ntgt;
  model.k = k;
  model.useWeight = IsTrue(useWeight);

  std::string weights = "  <MVAPdfs/>\n  <Weights NEvents=\"" + std::to_string(train.size()) + "\" NVar=\"" + std::to_string(nvar) +
                        "\" NTgt=\"" + std::to_string(ntgt) + "\">\n";
  for (const Event& e : train) {
    const std::vector<float> x = Apply(transform, e);
    const float w = static_cast<float>(e.weight);
    weights += std::string("    <Event Type=\"") + (e.signal ? "1" : "2") + "\" Weight=\"" + F(w) + "\">";
    for (int i = 0; i < nvar; ++i) weights += (i ? " " : "") + F(x[i]);
    for (int t = 0; t < ntgt; ++t) weights += " " + F(e.targets[t]);
    weights += "</Event>\n";
    model.values.insert(model.values.end(), x.begin(), x.end());
    model.targets.insert(model.targets.end(), e.targets.begin(), e.targets.end());
    model.weight.push_back(w);
    model.signal.push_back(e.signal);
  }
  weights += "  </Weights>\n</MethodSetup>\n";
  model.Prepare(scaleFrac);
  WriteText(r, r.output, Header(r, "KNN", {{"Training sample", extraInfo}}, effective, train, transform.xml) + weights);

  std::vector<float> out;
  auto evaluate = [&](const Event& e) {
    const std::vector<float> x = Apply(transform, e);
    if (!r.IsRegression()) return model.Classify(x.data());
    model.Regress(x.data(), out);
    return static_cast<double>(out[0]);
  };
  for (const Event& e : train) report.trainOutputs.push_back(evaluate(e));
  for (const Event& e : test) report.testOutputs.push_back(evaluate(e));
}

}  // namespace mvatrain::detail
