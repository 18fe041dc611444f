#include "TMultiLayerPerceptron.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "TError.h"
#include "TTree.h"

namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

}  // namespace

TMultiLayerPerceptron::TMultiLayerPerceptron(const char* layout, TTree* data, const char*, const char*,
                                             TNeuron::ENeuronType type, const char*, const char*)
    : fHiddenType(type) {
  const std::string text = layout ? layout : "";
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() < 2 || parts.front().empty() || parts.back().empty()) {
    ::Error("TMultiLayerPerceptron::TMultiLayerPerceptron", "layout \"%s\" needs inputs and outputs separated by ':'", text.c_str());
    return;
  }
  for (std::string in : Split(parts.front(), ',')) {
    const bool norm = !in.empty() && in[0] == '@';
    if (norm) in.erase(0, 1);
    fInputNames.push_back(in);
    fNormalise.push_back(norm);
  }
  std::string outs = parts.back();
  if (!outs.empty() && outs.back() == '!') {
    outs.pop_back();
    fOutputType = TNeuron::kSigmoid;
  }
  fOutputNames = Split(outs, ',');
  if (fOutputType == TNeuron::kSigmoid && fOutputNames.size() > 1) fOutputType = TNeuron::kSoftmax;
  fLayers.push_back(static_cast<Int_t>(fInputNames.size()));
  for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
    char* end = nullptr;
    const long n = std::strtol(parts[i].c_str(), &end, 10);
    if (parts[i].empty() || *end != '\0' || n <= 0 || n > 100000) {
      ::Error("TMultiLayerPerceptron::TMultiLayerPerceptron", "hidden layer \"%s\" of layout \"%s\" is not a positive integer", parts[i].c_str(), text.c_str());
      fLayers.clear();
      return;
    }
    fLayers.push_back(static_cast<Int_t>(n));
  }
  fLayers.push_back(static_cast<Int_t>(fOutputNames.size()));
  if (data) {
    for (const auto* names : {&fInputNames, &fOutputNames}) {
      for (const std::string& name : *names) {
        if (!data->GetBranch(name.c_str())) {
          ::Error("TMultiLayerPerceptron::TMultiLayerPerceptron", "\"%s\" of the layout is not a branch of tree \"%s\"", name.c_str(), data->GetName());
        }
      }
    }
  }
  std::size_t neurons = 0, synapses = 0;
  for (std::size_t l = 0; l < fLayers.size(); ++l) {
    neurons += fLayers[l];
    if (l > 0) synapses += static_cast<std::size_t>(fLayers[l]) * fLayers[l - 1];
  }
  fInputNorm.assign(fInputNames.size(), {1.0f, 0.0f});
  fOutputNorm.assign(fOutputNames.size(), {1.0f, 0.0f});
  fBias.assign(neurons, 0.0);
  fWeights.assign(synapses, 0.0);
  fValues.assign(neurons, 0.0);
}

TMultiLayerPerceptron::~TMultiLayerPerceptron() = default;

Bool_t TMultiLayerPerceptron::SetWeights(const std::vector<std::pair<Float_t, Float_t>>& inputNorm,
                                         const std::vector<std::pair<Float_t, Float_t>>& outputNorm,
                                         const std::vector<Double_t>& neuronWeights,
                                         const std::vector<Double_t>& synapseWeights) {
  if (inputNorm.size() != fInputNorm.size() || outputNorm.size() != fOutputNorm.size() ||
      neuronWeights.size() != fBias.size() || synapseWeights.size() != fWeights.size()) {
    ::Error("TMultiLayerPerceptron::SetWeights", "the network has %zu inputs, %zu outputs, %zu neurons and %zu synapses",
          fInputNorm.size(), fOutputNorm.size(), fBias.size(), fWeights.size());
    return kFALSE;
  }
  fInputNorm = inputNorm;
  fOutputNorm = outputNorm;
  fBias = neuronWeights;
  fWeights = synapseWeights;
  return kTRUE;
}

Bool_t TMultiLayerPerceptron::LoadWeights(Option_t* filename) {
  const std::string name = filename ? filename : "";
  std::ifstream in(name);
  if (name.empty() || !in) {
    ::Error("TMultiLayerPerceptron::LoadWeights", "cannot open weight file \"%s\"", name.c_str());
    return kFALSE;
  }
  if (fLayers.empty()) {
    ::Error("TMultiLayerPerceptron::LoadWeights", "the network has no valid layout; \"%s\" not read", name.c_str());
    return kFALSE;
  }
  std::string problem;
  auto header = [&](const char* expected) {
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (line == expected) return true;
      problem = std::string("found \"") + line + "\" where \"" + expected + "\" was expected";
      return false;
    }
    problem = std::string("the file ends before \"") + expected + "\"";
    return false;
  };
  auto pairs = [&](std::vector<std::pair<Float_t, Float_t>>& out, const char* what) {
    for (auto& [scale, offset] : out) {
      if (!(in >> scale >> offset)) {
        problem = std::string("too few numbers in the ") + what + " normalisation";
        return false;
      }
    }
    return true;
  };
  auto numbers = [&](std::vector<Double_t>& out, const char* what) {
    for (auto& v : out) {
      if (!(in >> v)) {
        problem = std::string("too few ") + what + " weights (" + std::to_string(out.size()) + " expected)";
        return false;
      }
    }
    in >> std::ws;
    return true;
  };
  auto inputNorm = fInputNorm, outputNorm = fOutputNorm;
  auto bias = fBias, weights = fWeights;
  const bool ok = header("#input normalization") && pairs(inputNorm, "input") && header("#output normalization") &&
                  pairs(outputNorm, "output") && header("#neurons weights") && numbers(bias, "neuron") &&
                  header("#synapses weights") && numbers(weights, "synapse");
  if (!ok) {
    ::Error("TMultiLayerPerceptron::LoadWeights", "weight file \"%s\": %s; the weights are not loaded", name.c_str(), problem.c_str());
    return kFALSE;
  }
  fInputNorm = std::move(inputNorm);
  fOutputNorm = std::move(outputNorm);
  fBias = std::move(bias);
  fWeights = std::move(weights);
  return kTRUE;
}

Bool_t TMultiLayerPerceptron::DumpWeights(Option_t* filename) const {
  const std::string name = filename ? filename : "-";
  std::ostringstream out;
  out.precision(std::numeric_limits<Float_t>::max_digits10);
  out << "#input normalization\n";
  for (const auto& [scale, offset] : fInputNorm) out << scale << " " << offset << "\n";
  out << "#output normalization\n";
  for (const auto& [scale, offset] : fOutputNorm) out << scale << " " << offset << "\n";
  out.precision(std::numeric_limits<Double_t>::max_digits10);
  out << "#neurons weights\n";
  for (Double_t b : fBias) out << b << "\n";
  out << "#synapses weights\n";
  for (Double_t w : fWeights) out << w << "\n";
  if (name == "-") {
    std::cout << out.str() << std::flush;
    return kTRUE;
  }
  std::ofstream file(name);
  file << out.str();
  file.close();
  if (!file) {
    ::Error("TMultiLayerPerceptron::DumpWeights", "cannot write weight file \"%s\"", name.c_str());
    return kFALSE;
  }
  return kTRUE;
}

Double_t TMultiLayerPerceptron::Evaluate(Int_t index, Double_t* params) const {
  if (fLayers.empty()) return 0;
  if (index < 0 || index >= fLayers.back()) {
    ::Error("TMultiLayerPerceptron::Evaluate", "no output %d: the network has %d", index, fLayers.back());
    return 0;
  }
  Double_t* v = fValues.data();
  for (Int_t i = 0; i < fLayers[0]; ++i) {
    const auto [scale, offset] = fInputNorm[i];
    // An infinite input becomes NaN: inf times a zero weight would raise the invalid-operation
    // trap, NaN propagates quietly to the output.
    v[i] = !std::isfinite(params[i]) ? std::numeric_limits<Double_t>::quiet_NaN()
           : scale != 0             ? (params[i] - offset) / scale
                                    : params[i] - offset;
  }
  std::size_t first = 0, synapse = 0;
  const std::size_t nlayers = fLayers.size();
  for (std::size_t l = 1; l < nlayers; ++l) {
    const std::size_t prev = first, nprev = fLayers[l - 1];
    first += nprev;
    const bool output = l + 1 == nlayers;
    const TNeuron::ENeuronType type = output ? fOutputType : fHiddenType;
    for (Int_t j = 0; j < fLayers[l]; ++j) {
      Double_t sum = fBias[first + j];
      for (std::size_t i = 0; i < nprev; ++i) sum += fWeights[synapse++] * v[prev + i];
      v[first + j] = type == TNeuron::kSoftmax ? sum : TNeuron::Activation(type, sum);
    }
    if (type == TNeuron::kSoftmax) {
      // Shifted by the largest sum so no exponential overflows; NaN is never compared.
      Double_t top = 0;
      bool any = false, nan = false;
      for (Int_t j = 0; j < fLayers[l]; ++j) {
        const Double_t x = v[first + j];
        if (std::isnan(x)) {
          nan = true;
        } else if (!any || x > top) {
          top = x;
          any = true;
        }
      }
      Double_t total = 0;
      for (Int_t j = 0; j < fLayers[l]; ++j) total += nan ? 0.0 : std::exp(v[first + j] - top);
      for (Int_t j = 0; j < fLayers[l]; ++j) {
        v[first + j] = nan ? std::numeric_limits<Double_t>::quiet_NaN() : std::exp(v[first + j] - top) / total;
      }
    }
  }
  return v[first + index];
}
