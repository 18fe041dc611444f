// Networks trained with FANN (double precision) and exported: to TMVA's MLP layout (bias
// neuron last in every non-output layer), to ROOT's TMultiLayerPerceptron text weights (one
// bias per neuron) or saved as a FANN network file. FANN's sigmoid with steepness 0.5 is
// 1/(1 + e^-x) and its symmetric sigmoid with steepness 1 is tanh, so the exported networks
// compute exactly what FANN computes.
#include <cmath>
#include <cstdlib>
#include <memory>

#include <doublefann.h>

#include "TMultiLayerPerceptron.h"
#include "Trainer.h"
#include "WeightFileWriter.h"

namespace mvatrain::detail {
namespace {

struct FannDeleter {
  void operator()(fann* a) const { fann_destroy(a); }
};
using Fann = std::unique_ptr<fann, FannDeleter>;

struct TrainDeleter {
  void operator()(fann_train_data* d) const { fann_destroy_train(d); }
};

// An integer that is the whole of `text` (an optional sign included).
bool WholeInteger(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

// "N,N-1", "12", "2N+3" -> sizes (N = number of inputs).
std::vector<unsigned> HiddenLayers(const Recipe& r, const std::string& text, unsigned nin) {
  std::vector<unsigned> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string term = text.substr(start, end - start);
    const std::size_t n = term.find('N');
    long value = 0, factor = 1, offset = 0;
    bool ok;
    if (n == std::string::npos) {
      ok = WholeInteger(term, value);
    } else {
      ok = (n == 0 || WholeInteger(term.substr(0, n), factor)) && (n + 1 == term.size() || WholeInteger(term.substr(n + 1), offset));
      value = factor * static_cast<long>(nin) + offset;
    }
    if (!ok || value < 1 || value > 10000) {
      throw TrainError("recipe \"" + r.name + "\": HiddenLayers \"" + text + "\": \"" + term + "\" is not a layer size");
    }
    out.push_back(static_cast<unsigned>(value));
    start = end + 1;
  }
  return out;
}

struct Layout {
  std::vector<unsigned> sizes;  // inputs, hidden..., outputs
  fann_activationfunc_enum hidden = FANN_SIGMOID;
  double hiddenSteepness = 0.5;
  fann_activationfunc_enum output = FANN_LINEAR;
  double outputSteepness = 1.0;
};

Fann Create(const Layout& l, std::uint64_t seed, bool zero) {
  Fann ann(fann_create_standard_array(static_cast<unsigned>(l.sizes.size()), l.sizes.data()));
  if (!ann) throw TrainError("FANN could not create the network");
  fann_set_activation_function_hidden(ann.get(), l.hidden);
  fann_set_activation_steepness_hidden(ann.get(), l.hiddenSteepness);
  fann_set_activation_function_output(ann.get(), l.output);
  fann_set_activation_steepness_output(ann.get(), l.outputSteepness);
  fann_set_training_algorithm(ann.get(), FANN_TRAIN_RPROP);
  fann_set_train_error_function(ann.get(), FANN_ERRORFUNC_LINEAR);
  // FANN seeds rand() from the clock when it creates a network; reseed for reproducible files.
  std::srand(static_cast<unsigned>(seed));
  if (zero) {
    fann_randomize_weights(ann.get(), 0, 0);
  } else {
    fann_randomize_weights(ann.get(), -0.2, 0.2);
  }
  return ann;
}

// weights[l][i * n_{l+1} + j]: from neuron i of layer l (i = n_l: the bias) to neuron j of l+1.
std::vector<std::vector<double>> Weights(fann* ann) {
  const unsigned nl = fann_get_num_layers(ann);
  std::vector<unsigned> layers(nl), bias(nl);
  fann_get_layer_array(ann, layers.data());
  fann_get_bias_array(ann, bias.data());
  std::vector<unsigned> offset(nl + 1, 0);
  for (unsigned l = 0; l < nl; ++l) offset[l + 1] = offset[l] + layers[l] + bias[l];
  std::vector<std::vector<double>> w(nl - 1);
  for (unsigned l = 0; l + 1 < nl; ++l) w[l].assign(static_cast<std::size_t>(layers[l] + 1) * layers[l + 1], 0.0);
  std::vector<fann_connection> conn(fann_get_total_connections(ann));
  fann_get_connection_array(ann, conn.data());
  for (const fann_connection& c : conn) {
    unsigned l = 1;
    while (l < nl && c.to_neuron >= offset[l + 1]) ++l;
    const unsigned j = c.to_neuron - offset[l];
    const unsigned i = c.from_neuron - offset[l - 1];
    w[l - 1][static_cast<std::size_t>(i) * layers[l] + j] = c.weight;
  }
  return w;
}

void Fit(const Recipe& r, fann* ann, const std::vector<std::vector<double>>& inputs, const std::vector<Event>& train, int epochs) {
  const unsigned nin = fann_get_num_input(ann);
  std::unique_ptr<fann_train_data, TrainDeleter> data(fann_create_train(static_cast<unsigned>(inputs.size()), nin, 1));
  if (!data) throw TrainError("recipe \"" + r.name + "\": FANN could not allocate the training data");
  for (std::size_t e = 0; e < inputs.size(); ++e) {
    for (unsigned i = 0; i < nin; ++i) data->input[e][i] = inputs[e][i];
    data->output[e][0] = r.IsRegression() ? train[e].targets[0] : (train[e].signal ? 1.0 : 0.0);
  }
  for (int epoch = 0; epoch < epochs; ++epoch) fann_train_epoch(ann, data.get());
}

double Run(fann* ann, const std::vector<double>& in) {
  std::vector<fann_type> x(in.begin(), in.end());
  return fann_run(ann, x.data())[0];
}

std::string NetworkXml(const Layout& l, const std::vector<std::vector<double>>& w) {
  std::string s = "  <MVAPdfs/>\n  <Weights>\n    <Layout NLayers=\"" + std::to_string(l.sizes.size()) + "\">\n";
  for (std::size_t layer = 0; layer < l.sizes.size(); ++layer) {
    const bool last = layer + 1 == l.sizes.size();
    const unsigned n = l.sizes[layer] + (last ? 0 : 1);
    s += "      <Layer Index=\"" + std::to_string(layer) + "\" NNeurons=\"" + std::to_string(n) + "\">\n";
    for (unsigned i = 0; i < n; ++i) {
      if (last) {
        s += "        <Neuron NSynapses=\"0\"/>\n";
        continue;
      }
      const unsigned next = l.sizes[layer + 1];
      s += "        <Neuron NSynapses=\"" + std::to_string(next) + "\">";
      for (unsigned j = 0; j < next; ++j) s += (j ? " " : "") + D(w[layer][static_cast<std::size_t>(i) * next + j]);
      s += "</Neuron>\n";
    }
    s += "      </Layer>\n";
  }
  return s + "    </Layout>\n  </Weights>\n</MethodSetup>\n";
}

int Epochs(const Recipe& r, std::map<std::string, std::string>& effective) {
  const int n = std::atoi(EffectiveOption(effective, "NCycles", "500").c_str());
  if (n < 0) throw TrainError("recipe \"" + r.name + "\": NCycles must not be negative");
  return n;
}

// The layout of a ROOT layout string: inputs (with "@" flags), hidden sizes, outputs.
Layout RootLayout(const Recipe& r, std::vector<bool>& normalised) {
  TMultiLayerPerceptron parsed(r.layout.c_str());
  const std::vector<Int_t>& sizes = parsed.GetLayerSizes();
  if (sizes.size() < 2) throw TrainError("recipe \"" + r.name + "\": layout \"" + r.layout + "\" is not a network layout");
  if (static_cast<std::size_t>(sizes.front()) != r.variables.size()) {
    throw TrainError("recipe \"" + r.name + "\": layout \"" + r.layout + "\" has " + std::to_string(sizes.front()) + " inputs, the recipe " + std::to_string(r.variables.size()) + " variables");
  }
  if (sizes.back() != 1) throw TrainError("recipe \"" + r.name + "\": layout \"" + r.layout + "\" needs one output");
  Layout l;
  for (Int_t s : sizes) l.sizes.push_back(static_cast<unsigned>(s));
  normalised.clear();
  for (Int_t i = 0; i < sizes.front(); ++i) normalised.push_back(parsed.IsNormalised(i));
  if (!r.layout.empty() && r.layout.back() == '!') l.output = FANN_SIGMOID, l.outputSteepness = 0.5;
  return l;
}

Layout TmvaLayout(const Recipe& r, std::map<std::string, std::string>& effective, bool& outputSigmoid) {
  auto get = [&](const char* key, const char* fallback) { return EffectiveOption(effective, key, fallback); };
  Layout l;
  const unsigned nin = static_cast<unsigned>(r.variables.size());
  l.sizes.push_back(nin);
  for (unsigned h : HiddenLayers(r, get("HiddenLayers", "N,N-1"), nin)) l.sizes.push_back(h);
  l.sizes.push_back(r.IsRegression() ? static_cast<unsigned>(r.targets.size()) : 1u);
  const std::string type = get("NeuronType", "sigmoid");
  if (type == "sigmoid") {
    l.hidden = FANN_SIGMOID, l.hiddenSteepness = 0.5;
  } else if (type == "tanh") {
    l.hidden = FANN_SIGMOID_SYMMETRIC, l.hiddenSteepness = 1.0;
  } else if (type == "linear") {
    l.hidden = FANN_LINEAR, l.hiddenSteepness = 1.0;
  } else {
    throw TrainError("recipe \"" + r.name + "\": NeuronType \"" + type + "\" is not sigmoid, tanh or linear");
  }
  get("NeuronInputType", "sum");
  const std::string estimator = get("EstimatorType", r.IsRegression() ? "MSE" : "CE");
  outputSigmoid = !r.IsRegression() && estimator == "CE";
  if (outputSigmoid) l.output = FANN_SIGMOID, l.outputSteepness = 0.5;
  get("VarTransform", "Normalize");
  if (r.IsRegression() && r.targets.size() != 1) throw TrainError("recipe \"" + r.name + "\": an MLP regression has one target here");
  return l;
}

}  // namespace

void TrainNetwork(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& report, const std::string& extraInfo) {
  std::map<std::string, std::string> effective = r.options;
  const int epochs = Epochs(r, effective);
  auto raw = [](const Event& e) { return std::vector<double>(e.values.begin(), e.values.end()); };

  if (r.method == "MLP") {
    bool sigmoidOut = false;
    const Layout l = TmvaLayout(r, effective, sigmoidOut);
    Recipe withTransform = r;
    withTransform.options = effective;
    const TransformChoice transform = Transformations(withTransform, train, false);
    auto input = [&](const Event& e) {
      const std::vector<float> x = Apply(transform, e);
      return std::vector<double>(x.begin(), x.end());
    };
    std::vector<std::vector<double>> inputs;
    for (const Event& e : train) inputs.push_back(input(e));
    Fann ann = Create(l, r.seed, false);
    Fit(r, ann.get(), inputs, train, epochs);
    WriteText(r, r.output, Header(r, "MLP", {{"Training sample", extraInfo}, {"Training", "FANN RPROP, " + std::to_string(epochs) + " epochs"}}, effective, train, transform.xml) +
                               NetworkXml(l, Weights(ann.get())));
    for (const Event& e : train) report.trainOutputs.push_back(Run(ann.get(), input(e)));
    for (const Event& e : test) report.testOutputs.push_back(Run(ann.get(), input(e)));
    return;
  }

  if (r.method == "ROOTMLP") {
    std::vector<bool> normalised;
    const Layout l = RootLayout(r, normalised);
    const std::size_t nin = l.sizes.front();
    std::vector<std::pair<Float_t, Float_t>> norm(nin, {1.0f, 0.0f});
    for (std::size_t i = 0; i < nin; ++i) {
      if (!normalised[i]) continue;
      double sw = 0, m = 0, m2 = 0;
      for (const Event& e : train) sw += e.weight, m += e.weight * e.values[i], m2 += e.weight * e.values[i] * e.values[i];
      const double mean = sw > 0 ? m / sw : 0;
      const double rms = sw > 0 ? std::sqrt(std::max(0.0, m2 / sw - mean * mean)) : 0;
      // A constant input keeps scale 1: (x - mean) is then 0 for every training event.
      norm[i] = {static_cast<Float_t>(rms > 0 ? rms : 1.0), static_cast<Float_t>(mean)};
    }
    auto input = [&](const Event& e) {
      std::vector<double> x(nin);
      for (std::size_t i = 0; i < nin; ++i) x[i] = (static_cast<double>(e.values[i]) - norm[i].second) / norm[i].first;
      return x;
    };
    std::vector<std::vector<double>> inputs;
    for (const Event& e : train) inputs.push_back(input(e));
    Fann ann = Create(l, r.seed, false);
    Fit(r, ann.get(), inputs, train, epochs);
    const auto w = Weights(ann.get());
    TMultiLayerPerceptron mlp(r.layout.c_str());
    std::vector<Double_t> bias(nin, 0.0), synapses;
    for (std::size_t layer = 1; layer < l.sizes.size(); ++layer) {
      const unsigned n = l.sizes[layer], prev = l.sizes[layer - 1];
      for (unsigned j = 0; j < n; ++j) {
        bias.push_back(w[layer - 1][static_cast<std::size_t>(prev) * n + j]);
        for (unsigned i = 0; i < prev; ++i) synapses.push_back(w[layer - 1][static_cast<std::size_t>(i) * n + j]);
      }
    }
    if (!mlp.SetWeights(norm, {{1.0f, 0.0f}}, bias, synapses) || !mlp.DumpWeights(r.output.c_str())) {
      throw TrainError("recipe \"" + r.name + "\": cannot write \"" + r.output + "\"");
    }
    for (const Event& e : train) report.trainOutputs.push_back(Run(ann.get(), input(e)));
    for (const Event& e : test) report.testOutputs.push_back(Run(ann.get(), input(e)));
    return;
  }

  // A FANN network file on the raw inputs.
  Layout l;
  l.sizes.push_back(static_cast<unsigned>(r.variables.size()));
  for (unsigned h : HiddenLayers(r, EffectiveOption(effective, "HiddenLayers", "N+2"), l.sizes[0])) l.sizes.push_back(h);
  l.sizes.push_back(1);
  l.output = FANN_SIGMOID, l.outputSteepness = 0.5;
  std::vector<std::vector<double>> inputs;
  for (const Event& e : train) inputs.push_back(raw(e));
  Fann ann = Create(l, r.seed, false);
  Fit(r, ann.get(), inputs, train, epochs);
  if (fann_save(ann.get(), r.output.c_str()) != 0) throw TrainError("recipe \"" + r.name + "\": FANN cannot write \"" + r.output + "\"");
  for (const Event& e : train) report.trainOutputs.push_back(Run(ann.get(), raw(e)));
  for (const Event& e : test) report.testOutputs.push_back(Run(ann.get(), raw(e)));
}

void WriteZeroNetwork(const Recipe& r, const std::string& extraInfo) {
  std::map<std::string, std::string> effective = r.options;
  if (r.method == "ROOTMLP") {
    std::vector<bool> normalised;
    RootLayout(r, normalised);
    TMultiLayerPerceptron mlp(r.layout.c_str());  // all weights 0, normalisation "1 0"
    if (!mlp.DumpWeights(r.output.c_str())) throw TrainError("recipe \"" + r.name + "\": cannot write \"" + r.output + "\"");
    return;
  }
  if (r.method == "MLP") {
    bool sigmoidOut = false;
    Layout l = TmvaLayout(r, effective, sigmoidOut);
    effective["VarTransform"] = "None";
    std::vector<std::vector<double>> w;
    for (std::size_t layer = 0; layer + 1 < l.sizes.size(); ++layer) w.emplace_back(static_cast<std::size_t>(l.sizes[layer] + 1) * l.sizes[layer + 1], 0.0);
    WriteText(r, r.output, Header(r, "MLP", {{"Training sample", extraInfo}, {"Bootstrap", "zero weights: not trained"}}, effective, {}, "") + NetworkXml(l, w));
    return;
  }
  Layout l;
  l.sizes.push_back(static_cast<unsigned>(r.variables.size()));
  for (unsigned h : HiddenLayers(r, r.Option("HiddenLayers", "N+2"), l.sizes[0])) l.sizes.push_back(h);
  l.sizes.push_back(1);
  l.output = FANN_SIGMOID, l.outputSteepness = 0.5;
  Fann ann = Create(l, r.seed, true);
  if (fann_save(ann.get(), r.output.c_str()) != 0) throw TrainError("recipe \"" + r.name + "\": FANN cannot write \"" + r.output + "\"");
}

}  // namespace mvatrain::detail
