// TMultiLayerPerceptron: a feed-forward network built from a layout string and evaluated with
// weights from ROOT's text weight format (LoadWeights/DumpWeights). Training happens in the
// project's trainer (mva_train); this class only evaluates. The network order is ROOT's:
// neurons input, hidden layers, outputs; synapses by post-neuron, then pre-neuron.
#pragma once

#include <string>
#include <vector>

#include "RtypesCore.h"
#include "TNeuron.h"
#include "TObject.h"

class TTree;

class TMultiLayerPerceptron : public TObject {
 public:
  /// `layout`: "in1,@in2,...:h1:h2:...:out1,..." ("@" asks for input normalisation, a trailing
  /// "!" for a sigmoid or softmax output). `data` is only checked for the layout's branches;
  /// the selections and the external functions are accepted and unused.
  TMultiLayerPerceptron(const char* layout, TTree* data = nullptr, const char* training = "Entry$%2==0",
                        const char* test = "", TNeuron::ENeuronType type = TNeuron::kSigmoid,
                        const char* extF = "", const char* extD = "");
  ~TMultiLayerPerceptron() override;

  /// Reads ROOT's text weight format. A missing file, a missing section header or too few
  /// numbers: an Error line, false, and the previous weights stay.
  Bool_t LoadWeights(Option_t* filename = "");
  /// Writes the same format ("-" = standard output) with enough digits to reload exactly.
  Bool_t DumpWeights(Option_t* filename = "-") const;

  /// The value of output neuron `index` for the inputs `params` (one per input neuron); the
  /// output normalisation line is not applied (as ROOT's). An index past the outputs: 0 and
  /// an Error line.
  Double_t Evaluate(Int_t index, Double_t* params) const;

  // Stand-in extensions for the trainer and the tests.
  /// Neurons and synapses in network order.
  Int_t GetNeuronCount() const { return static_cast<Int_t>(fBias.size()); }
  Int_t GetSynapseCount() const { return static_cast<Int_t>(fWeights.size()); }
  /// Neurons per layer (inputs first).
  const std::vector<Int_t>& GetLayerSizes() const { return fLayers; }
  /// Whether input `i` was marked "@".
  Bool_t IsNormalised(Int_t i) const { return fNormalise.at(i); }
  /// Sets every number LoadWeights reads: (scale, offset) per input and per output, one bias
  /// per neuron, one weight per synapse. False (with an Error line) on a count mismatch.
  Bool_t SetWeights(const std::vector<std::pair<Float_t, Float_t>>& inputNorm,
                    const std::vector<std::pair<Float_t, Float_t>>& outputNorm,
                    const std::vector<Double_t>& neuronWeights, const std::vector<Double_t>& synapseWeights);

 private:
  std::vector<Int_t> fLayers;
  std::vector<std::string> fInputNames, fOutputNames;
  std::vector<bool> fNormalise;
  TNeuron::ENeuronType fHiddenType;
  TNeuron::ENeuronType fOutputType = TNeuron::kLinear;
  std::vector<std::pair<Float_t, Float_t>> fInputNorm, fOutputNorm;  // (scale, offset)
  std::vector<Double_t> fBias, fWeights;
  mutable std::vector<Double_t> fValues;
};
