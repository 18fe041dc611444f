#include "TMVA/Reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "Models.h"
#include "XmlTree.h"

namespace TMVA {
namespace Internal {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

/// Prints "<FATAL> <where> what" as one line on stderr and throws it as std::runtime_error.
[[noreturn]] void Fatal(const std::string& where, const std::string& what) {
  const std::string message = "<" + where + "> " + what;
  std::cerr << ("<FATAL> " + message + "\n") << std::flush;
  throw std::runtime_error(message);
}

/// Thrown inside booking; BookMVA adds the file name and turns it into a FATAL line.
struct BookError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(const Xml::Element& at, const std::string& what) {
  throw BookError("line " + std::to_string(at.line) + " <" + at.name + ">: " + what);
}

const Xml::Element& Need(const Xml::Element& parent, const char* child) {
  const Xml::Element* c = parent.Child(child);
  if (!c) Refuse(parent, std::string("no <") + child + "> element");
  return *c;
}

const std::string& NeedAttribute(const Xml::Element& e, const char* key) {
  const std::string* v = e.Attribute(key);
  if (!v) Refuse(e, std::string("no attribute ") + key);
  return *v;
}

double ToDouble(const Xml::Element& e, const std::string& text, const char* what) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, v);
  if (begin == end || ec != std::errc() || ptr != end) Refuse(e, std::string(what) + " '" + text + "' is not a number");
  return v;
}

double DoubleAttribute(const Xml::Element& e, const char* key) { return ToDouble(e, NeedAttribute(e, key), key); }

long IntAttribute(const Xml::Element& e, const char* key) {
  const double v = DoubleAttribute(e, key);
  if (v != std::floor(v) || std::fabs(v) > 1e15) Refuse(e, std::string(key) + " is not an integer");
  return static_cast<long>(v);
}

/// All whitespace-separated numbers of an element's text.
std::vector<double> Numbers(const Xml::Element& e) {
  std::vector<double> out;
  const char* p = e.text.data();
  const char* end = p + e.text.size();
  while (true) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p == end) break;
    const char* q = p;
    while (q < end && !std::isspace(static_cast<unsigned char>(*q))) ++q;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(p, q, v);
    if (ec != std::errc() || ptr != q) Refuse(e, "'" + std::string(p, q) + "' is not a number");
    out.push_back(v);
    p = q;
  }
  return out;
}

bool TrueOption(const std::string& v) {
  const std::string l = Lower(v);
  return l == "true" || l == "t" || l == "1" || l == "yes";
}

struct VariableInfo {
  std::string expression;
  char type = 'F';
};

std::vector<VariableInfo> ReadVariables(const Xml::Element& top, const char* section, const char* item) {
  std::vector<VariableInfo> out;
  const Xml::Element* list = top.Child(section);
  if (!list) return out;
  for (const auto& c : list->children) {
    if (c->name != item) continue;
    VariableInfo v;
    v.expression = NeedAttribute(*c, "Expression");
    if (const std::string* t = c->Attribute("Type"); t && !t->empty()) v.type = (*t)[0];
    out.push_back(v);
  }
  return out;
}

/// Parses "4.2.1 [262657]" into 40201; 0 when absent or unreadable (also when a part is out of
/// range: "4.237484741" must not overflow into some other release).
int ReleaseCode(const std::string& text) {
  int major = 0, minor = 0, patch = 0;
  if (std::sscanf(text.c_str(), "%4d.%3d.%3d", &major, &minor, &patch) < 2) return 0;
  if (major < 0 || minor < 0 || minor > 99 || patch < 0 || patch > 99) return 0;
  return major * 10000 + minor * 100 + patch;
}

// Releases before this compared a plain cut with '>' (docs/classifiers.md).
constexpr int kFirstReleaseWithInclusiveCut = 40100;

}  // namespace

class BookedMethod : public IMethod {
 public:
  const TString& GetName() const override { return fName; }
  const TString& GetMethodTypeName() const override { return fType; }
  Bool_t IsRegression() const override { return fRegression; }
  UInt_t GetNTargets() const override { return static_cast<UInt_t>(fNTargets); }

  TString fName, fType;
  std::string fTag, fFile;
  bool fRegression = false;
  int fNVar = 0, fNTargets = 0;
  std::vector<Transform> fTransforms;
  const NormalizeTransform* fTargetTransform = nullptr;  // the chain's Normalize, for targets

  enum class Kind { kForest, kKnn, kNetwork } fKind = Kind::kForest;
  Forest fForest;
  NearestNeighbours fKnn;
  Network fNetwork;

  // Per-call scratch (no allocation after the first evaluation).
  std::vector<float> fRaw, fInput, fOutput;
  std::vector<double> fScratch, fNetOut;
  long fNonFinite = 0;

  /// Fills fOutput with the regression targets of the prepared inputs.
  void Regress() {
    fOutput.assign(static_cast<std::size_t>(std::max(fNTargets, 1)), 0.0f);
    switch (fKind) {
      case Kind::kForest: fOutput[0] = static_cast<float>(fForest.Evaluate(fInput.data())); break;
      case Kind::kKnn: fKnn.Regress(fInput.data(), fOutput); break;
      case Kind::kNetwork:
        fNetwork.Evaluate(fInput.data(), fScratch, fNetOut);
        for (std::size_t t = 0; t < fOutput.size() && t < fNetOut.size(); ++t) fOutput[t] = static_cast<float>(fNetOut[t]);
        break;
    }
    if (fTargetTransform) {
      for (int t = 0; t < fNTargets; ++t) fOutput[t] = fTargetTransform->InvertTarget(t, fNVar, fOutput[t]);
    }
  }

  /// The classifier output of the prepared inputs.
  double Classify() {
    switch (fKind) {
      case Kind::kForest: return fForest.Evaluate(fInput.data());
      case Kind::kKnn: return fKnn.Classify(fInput.data());
      case Kind::kNetwork:
        fNetwork.Evaluate(fInput.data(), fScratch, fNetOut);
        return fNetOut[0];
    }
    return 0;
  }

  /// Transforms `raw` into the method's inputs. False for a non-finite input, or one that
  /// the transformations take out of float's range: the caller answers -999 (as TMVA's reader
  /// does for NaN), with one error line per method and the later cases counted.
  bool Prepare(const float* raw) {
    if (!Finite(raw, "is not a finite number")) return false;
    std::copy(raw, raw + fNVar, fInput.begin());
    for (const auto& t : fTransforms) t.Apply(fInput.data(), fNVar);
    return Finite(fInput.data(), "is out of range after the input transformations");
  }

  bool Finite(const float* x, const char* what) {
    for (int i = 0; i < fNVar; ++i) {
      if (!std::isfinite(x[i])) {
        if (fNonFinite++ == 0) {
          std::cerr << ("<ERROR> <Reader::EvaluateMVA> method \"" + fTag + "\": input variable " + std::to_string(i) + " " + what +
                        "; the output is -999 (further cases are counted, not printed)\n");
        }
        return false;
      }
    }
    return true;
  }
};

namespace {

void ReadTransformations(const Xml::Element& top, int nvar, int ntgt, int nclasses, BookedMethod& m) {
  const Xml::Element* list = top.Child("Transformations");
  if (!list) return;
  for (const auto& t : list->children) {
    if (t->name != "Transform") continue;
    const std::string& name = NeedAttribute(*t, "Name");
    Transform tr;
    if (name == "Normalize") {
      tr.kind = Transform::Kind::kNormalize;
      std::vector<const Xml::Element*> classes;
      for (const auto& c : t->children) {
        if (c->name == "Class") classes.push_back(c.get());
      }
      const Xml::Element* chosen = nullptr;
      for (const Xml::Element* c : classes) {
        if (IntAttribute(*c, "ClassIndex") == nclasses) chosen = c;
      }
      if (!chosen && classes.size() == 1) chosen = classes[0];
      if (!chosen) Refuse(*t, "no ranges for all classes (ClassIndex " + std::to_string(nclasses) + ")");
      const Xml::Element& ranges = Need(*chosen, "Ranges");
      const std::size_t n = static_cast<std::size_t>(nvar + ntgt);
      tr.normalize.min.assign(n, 0.0);
      tr.normalize.max.assign(n, 0.0);
      std::vector<bool> seen(n, false);
      for (const auto& r : ranges.children) {
        if (r->name != "Range") continue;
        const long idx = IntAttribute(*r, "Index");
        if (idx < 0 || static_cast<std::size_t>(idx) >= n) Refuse(*r, "range index " + std::to_string(idx) + " out of range");
        tr.normalize.min[idx] = DoubleAttribute(*r, "Min");
        tr.normalize.max[idx] = DoubleAttribute(*r, "Max");
        seen[idx] = true;
      }
      for (int i = 0; i < nvar; ++i) {
        if (!seen[i]) Refuse(ranges, "no range for variable " + std::to_string(i));
      }
      if (std::count(seen.begin(), seen.end(), true) == nvar) {
        tr.normalize.min.resize(nvar);  // targets not normalised
        tr.normalize.max.resize(nvar);
      }
    } else if (name == "Decorrelation") {
      tr.kind = Transform::Kind::kDecorrelation;
      std::vector<const Xml::Element*> matrices;
      for (const auto& c : t->children) {
        if (c->name == "Matrix") matrices.push_back(c.get());
      }
      const Xml::Element* chosen = nullptr;
      if (matrices.size() > static_cast<std::size_t>(nclasses)) {
        chosen = matrices[nclasses];
      } else if (matrices.size() == 1) {
        chosen = matrices[0];
      }
      if (!chosen) Refuse(*t, "no matrix for all classes");
      const long rows = IntAttribute(*chosen, "Rows"), cols = IntAttribute(*chosen, "Columns");
      if (rows != nvar || cols != nvar) Refuse(*chosen, "matrix is " + std::to_string(rows) + "x" + std::to_string(cols) + ", not " + std::to_string(nvar) + "x" + std::to_string(nvar));
      tr.decorrelation.n = nvar;
      tr.decorrelation.matrix = Numbers(*chosen);
      if (tr.decorrelation.matrix.size() != static_cast<std::size_t>(nvar * nvar)) Refuse(*chosen, "matrix holds " + std::to_string(tr.decorrelation.matrix.size()) + " numbers, not " + std::to_string(nvar * nvar));
    } else {
      Refuse(*t, "unsupported transformation '" + name + "'");
    }
    m.fTransforms.push_back(std::move(tr));
  }
  for (const auto& tr : m.fTransforms) {
    if (tr.kind == Transform::Kind::kNormalize && static_cast<int>(tr.normalize.min.size()) > nvar) m.fTargetTransform = &tr.normalize;
  }
}

void ReadNode(const Xml::Element& e, Forest& f, std::int32_t self, bool grad, bool yesNoLeaf, int nvar) {
  std::vector<const Xml::Element*> kids;
  for (const auto& c : e.children) {
    if (c->name == "Node") kids.push_back(c.get());
  }
  Forest::Node& node = f.nodes[self];
  if (kids.empty()) {
    node.var = Forest::kLeaf;
    if (grad) {
      node.leaf = static_cast<float>(DoubleAttribute(e, "res"));
    } else if (yesNoLeaf) {
      node.leaf = static_cast<float>(DoubleAttribute(e, "nType"));
    } else {
      node.leaf = static_cast<float>(DoubleAttribute(e, "purity"));
    }
    return;
  }
  if (kids.size() != 2) Refuse(e, "a node needs two daughters or none, has " + std::to_string(kids.size()));
  const long ncoef = e.Attribute("NCoef") ? IntAttribute(e, "NCoef") : 0;
  node.cut = static_cast<float>(DoubleAttribute(e, "Cut"));
  node.invert = IntAttribute(e, "cType") == 0;
  if (ncoef > 0) {
    if (ncoef != nvar + 1) Refuse(e, "NCoef " + std::to_string(ncoef) + " is not the number of variables + 1");
    node.var = 0;
    node.fisher = static_cast<std::int32_t>(f.fisherCoefficients.size());
    for (long i = 0; i < ncoef; ++i) {
      const std::string key = "fC" + std::to_string(i);
      f.fisherCoefficients.push_back(DoubleAttribute(e, key.c_str()));
    }
  } else {
    const long ivar = IntAttribute(e, "IVar");
    if (ivar < 0 || ivar >= nvar) Refuse(e, "IVar " + std::to_string(ivar) + " is not a variable index");
    node.var = static_cast<std::int32_t>(ivar);
  }
  const Xml::Element* left = nullptr;
  const Xml::Element* right = nullptr;
  for (const Xml::Element* k : kids) {
    const std::string* pos = k->Attribute("pos");
    if (pos && *pos == "l") left = k;
    if (pos && *pos == "r") right = k;
  }
  if (!left || !right) Refuse(e, "daughters need pos=\"l\" and pos=\"r\"");
  const auto l = static_cast<std::int32_t>(f.nodes.size());
  f.nodes.emplace_back();
  const auto r = static_cast<std::int32_t>(f.nodes.size());
  f.nodes.emplace_back();
  f.nodes[self].child[0] = l;  // `node` may dangle after emplace_back
  f.nodes[self].child[1] = r;
  ReadNode(*left, f, l, grad, yesNoLeaf, nvar);
  ReadNode(*right, f, r, grad, yesNoLeaf, nvar);
}

void ReadBDT(const Xml::Element& weights, const std::map<std::string, std::string>& options, int release, BookedMethod& m) {
  Forest& f = m.fForest;
  f.nvar = m.fNVar;
  f.regression = m.fRegression;
  f.strictCut = release > 0 && release < kFirstReleaseWithInclusiveCut;
  const auto boost = options.find("BoostType");
  const std::string type = boost == options.end() ? "AdaBoost" : boost->second;
  if (type == "AdaBoost") {
    f.boost = Forest::Boost::kAdaBoost;
  } else if (type == "Bagging") {
    f.boost = Forest::Boost::kBagging;
  } else if (type == "Grad") {
    f.boost = Forest::Boost::kGrad;
  } else {
    Refuse(weights, "unsupported BoostType '" + type + "'");
  }
  if (f.regression && f.boost != Forest::Boost::kGrad) Refuse(weights, "regression needs BoostType Grad");
  const auto yn = options.find("UseYesNoLeaf");
  const bool yesNoLeaf = yn == options.end() || TrueOption(yn->second);
  for (const auto& t : weights.children) {
    if (t->name != "BinaryTree") continue;
    if (const std::string* kind = t->Attribute("type"); kind && *kind != "DecisionTree") Refuse(*t, "unsupported tree type '" + *kind + "'");
    const Xml::Element* root = t->Child("Node");
    if (!root) Refuse(*t, "a tree without nodes");
    f.boostWeights.push_back(DoubleAttribute(*t, "boostWeight"));
    const auto self = static_cast<std::int32_t>(f.nodes.size());
    f.roots.push_back(self);
    f.nodes.emplace_back();
    ReadNode(*root, f, self, f.boost == Forest::Boost::kGrad, yesNoLeaf, m.fNVar);
  }
  const long ntrees = IntAttribute(weights, "NTrees");
  if (ntrees != static_cast<long>(f.roots.size())) Refuse(weights, "NTrees is " + std::to_string(ntrees) + " but " + std::to_string(f.roots.size()) + " trees follow");
  if (f.roots.empty()) Refuse(weights, "no trees");
  f.Flatten();
}

void ReadKNN(const Xml::Element& weights, const std::map<std::string, std::string>& options, BookedMethod& m) {
  auto opt = [&](const char* key, const char* dflt) {
    const auto it = options.find(key);
    return it == options.end() ? std::string(dflt) : it->second;
  };
  for (const char* unsupported : {"UseKernel", "Trim", "UseLDA"}) {
    if (TrueOption(opt(unsupported, "False"))) Refuse(weights, std::string("unsupported option ") + unsupported + " = " + opt(unsupported, ""));
  }
  NearestNeighbours& k = m.fKnn;
  k.nvar = m.fNVar;
  k.useWeight = TrueOption(opt("UseWeight", "True"));
  const std::string nk = opt("nkNN", "20");
  k.k = std::atoi(nk.c_str());
  if (k.k < 1) Refuse(weights, "nkNN '" + nk + "' is not a positive integer");
  const double scaleFrac = std::atof(opt("ScaleFrac", "0.8").c_str());
  const long nvar = IntAttribute(weights, "NVar");
  const long ntgt = weights.Attribute("NTgt") ? IntAttribute(weights, "NTgt") : 0;
  if (nvar != m.fNVar) Refuse(weights, "NVar " + std::to_string(nvar) + " is not the number of variables " + std::to_string(m.fNVar));
  if (m.fRegression && ntgt != m.fNTargets) Refuse(weights, "NTgt " + std::to_string(ntgt) + " is not the number of targets");
  k.ntgt = static_cast<int>(ntgt);
  for (const auto& e : weights.children) {
    if (e->name != "Event") continue;
    const long type = IntAttribute(*e, "Type");
    if (type != 1 && type != 2) Refuse(*e, "Type " + std::to_string(type) + " is neither 1 (signal) nor 2 (background)");
    const std::vector<double> v = Numbers(*e);
    if (static_cast<long>(v.size()) != nvar + ntgt) Refuse(*e, "holds " + std::to_string(v.size()) + " numbers, not " + std::to_string(nvar + ntgt));
    for (long i = 0; i < nvar; ++i) k.values.push_back(static_cast<float>(v[i]));
    for (long i = 0; i < ntgt; ++i) k.targets.push_back(static_cast<float>(v[nvar + i]));
    k.weight.push_back(static_cast<float>(DoubleAttribute(*e, "Weight")));
    k.signal.push_back(type == 1);
  }
  const long declared = IntAttribute(weights, "NEvents");
  if (declared != static_cast<long>(k.Size())) Refuse(weights, "NEvents is " + std::to_string(declared) + " but " + std::to_string(k.Size()) + " events follow");
  if (static_cast<long>(k.Size()) < k.k + 2) Refuse(weights, std::to_string(k.Size()) + " stored events are fewer than nkNN + 2 = " + std::to_string(k.k + 2));
  if (scaleFrac > 0 && k.Size() < 100) Refuse(weights, std::to_string(k.Size()) + " stored events are too few to scale the variables (ScaleFrac " + opt("ScaleFrac", "") + " needs at least 100)");
  k.Prepare(scaleFrac);
}

void ReadMLP(const Xml::Element& weights, const std::map<std::string, std::string>& options, BookedMethod& m) {
  auto opt = [&](const char* key, const char* dflt) {
    const auto it = options.find(key);
    return it == options.end() ? std::string(dflt) : it->second;
  };
  Network& n = m.fNetwork;
  const std::string type = opt("NeuronType", "sigmoid");
  if (type == "sigmoid") {
    n.hidden = Network::Activation::kSigmoid;
  } else if (type == "tanh") {
    n.hidden = Network::Activation::kTanh;
  } else if (type == "linear") {
    n.hidden = Network::Activation::kLinear;
  } else if (type == "radial") {
    n.hidden = Network::Activation::kRadial;
  } else {
    Refuse(weights, "unsupported NeuronType '" + type + "'");
  }
  if (opt("NeuronInputType", "sum") != "sum") Refuse(weights, "unsupported NeuronInputType '" + opt("NeuronInputType", "") + "'");
  n.outputSigmoid = !m.fRegression && opt("EstimatorType", "CE") == "CE";
  const Xml::Element& layout = Need(weights, "Layout");
  std::vector<const Xml::Element*> layers;
  for (const auto& l : layout.children) {
    if (l->name == "Layer") layers.push_back(l.get());
  }
  if (layers.size() < 2 || static_cast<long>(layers.size()) != IntAttribute(layout, "NLayers")) Refuse(layout, "NLayers does not match the layers that follow (at least 2)");
  for (std::size_t l = 0; l < layers.size(); ++l) {
    const bool last = l + 1 == layers.size();
    const long nn = IntAttribute(*layers[l], "NNeurons");
    if (nn < (last ? 1 : 2)) Refuse(*layers[l], "too few neurons");
    n.sizes.push_back(static_cast<int>(last ? nn : nn - 1));
  }
  if (n.sizes[0] != m.fNVar) Refuse(*layers[0], "the input layer has " + std::to_string(n.sizes[0]) + " neurons and a bias, not one per variable (" + std::to_string(m.fNVar) + ")");
  for (std::size_t l = 0; l + 1 < layers.size(); ++l) {
    const int nout = n.sizes[l + 1];
    std::vector<double> w;
    w.reserve(static_cast<std::size_t>(n.sizes[l] + 1) * nout);
    int count = 0;
    for (const auto& neuron : layers[l]->children) {
      if (neuron->name != "Neuron") continue;
      const std::vector<double> syn = Numbers(*neuron);
      if (static_cast<int>(syn.size()) != nout || IntAttribute(*neuron, "NSynapses") != nout) Refuse(*neuron, "needs " + std::to_string(nout) + " synapses");
      w.insert(w.end(), syn.begin(), syn.end());
      ++count;
    }
    if (count != n.sizes[l] + 1) Refuse(*layers[l], "holds " + std::to_string(count) + " neurons, not " + std::to_string(n.sizes[l] + 1));
    n.weights.push_back(std::move(w));
  }
  if (!m.fRegression && n.sizes.back() != 1) Refuse(*layers.back(), "a classifier needs one output neuron");
}

std::string ListText(const std::vector<std::string>& names) {
  std::string out = "(";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
  return out + ")";
}

}  // namespace
}  // namespace Internal

using Internal::BookedMethod;
using Internal::Fatal;

Reader::Reader(const TString& options, Bool_t verbose) : fVerbose(verbose) {
  std::string opts(options.Data());
  std::size_t start = 0;
  while (start <= opts.size()) {
    const std::size_t end = std::min(opts.find(':', start), opts.size());
    std::string word = Internal::Lower(opts.substr(start, end - start));
    word.erase(0, word.find_first_not_of(" \t"));
    word.erase(word.find_last_not_of(" \t") + 1);
    const bool negated = !word.empty() && word[0] == '!';
    const std::string key = negated ? word.substr(1) : word;
    if (key == "v") {
      fVerbose = !negated;
    } else if (key == "silent") {
      if (!negated) fVerbose = false;
    } else if (!key.empty() && key != "color") {
      Fatal("Reader::Reader", "unknown option '" + word + "' in \"" + opts + "\"");
    }
    start = end + 1;
  }
}

Reader::~Reader() = default;

void Reader::AddVariable(const TString& expression, Float_t* address) {
  if (!fMethods.empty()) Fatal("Reader::AddVariable", "variable \"" + std::string(expression.Data()) + "\" added after a method was booked; the booked methods would read the wrong inputs");
  fVariables.push_back({expression.Data(), address, nullptr});
}

void Reader::AddVariable(const TString& expression, Int_t* address) {
  if (!fMethods.empty()) Fatal("Reader::AddVariable", "variable \"" + std::string(expression.Data()) + "\" added after a method was booked; the booked methods would read the wrong inputs");
  fVariables.push_back({expression.Data(), nullptr, address});
}

void Reader::AddSpectator(const TString& expression, Float_t* address) {
  if (!fMethods.empty()) Fatal("Reader::AddSpectator", "spectator \"" + std::string(expression.Data()) + "\" added after a method was booked");
  fSpectators.push_back({expression.Data(), address, nullptr});
}

IMethod* Reader::BookMVA(const TString& methodTag, const TString& weightFile) {
  const std::string tag = methodTag.Data();
  const std::string file = weightFile.Data();
  if (fMethods.count(tag)) Fatal("Reader::BookMVA", "method tag \"" + tag + "\" is already booked (weight file \"" + file + "\")");
  auto m = std::make_unique<BookedMethod>();
  m->fTag = tag;
  m->fFile = file;
  try {
    std::unique_ptr<Internal::Xml::Element> doc = Internal::Xml::ParseFile(file);
    const Internal::Xml::Element& top = *doc;
    if (top.name != "MethodSetup") Internal::Refuse(top, "the root element is not <MethodSetup>");
    const std::string& method = Internal::NeedAttribute(top, "Method");
    const std::size_t sep = method.find("::");
    const std::string type = method.substr(0, sep);
    m->fType = type.c_str();
    m->fName = sep == std::string::npos ? type.c_str() : method.substr(sep + 2).c_str();

    int release = 0;
    if (const auto* info = top.Child("GeneralInfo")) {
      for (const auto& i : info->children) {
        const std::string* name = i->Attribute("name");
        if (name && *name == "TMVA Release") release = Internal::ReleaseCode(Internal::NeedAttribute(*i, "value"));
      }
    }
    std::map<std::string, std::string> options;
    if (const auto* opts = top.Child("Options")) {
      for (const auto& o : opts->children) {
        if (o->name != "Option") continue;
        std::string value = o->text;
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        options[Internal::NeedAttribute(*o, "name")] = value;
      }
    }

    // Inputs: TMVA's rule is the same expressions in the same order.
    const auto vars = Internal::ReadVariables(top, "Variables", "Variable");
    const auto specs = Internal::ReadVariables(top, "Spectators", "Spectator");
    const auto tgts = Internal::ReadVariables(top, "Targets", "Target");
    auto check = [&](const char* what, const std::vector<Internal::VariableInfo>& inFile, const std::vector<Binding>& bound) {
      bool same = inFile.size() == bound.size();
      for (std::size_t i = 0; same && i < bound.size(); ++i) same = inFile[i].expression == bound[i].expression;
      if (same) return;
      std::vector<std::string> a, b;
      for (const auto& v : inFile) a.push_back(v.expression);
      for (const auto& v : bound) b.push_back(v.expression);
      throw Internal::BookError(std::string("the ") + what + " of the file " + Internal::ListText(a) + " are not the reader's " + Internal::ListText(b));
    };
    check("variables", vars, fVariables);
    check("spectators", specs, fSpectators);
    m->fNVar = static_cast<int>(vars.size());
    if (m->fNVar == 0) throw Internal::BookError("no variables");
    if (m->fNVar > 256) throw Internal::BookError("more than 256 variables");
    m->fNTargets = static_cast<int>(tgts.size());

    int nclasses = 2;
    if (const auto* classes = top.Child("Classes")) nclasses = static_cast<int>(Internal::IntAttribute(*classes, "NClass"));
    const Internal::Xml::Element& weights = Internal::Need(top, "Weights");
    long analysis = weights.Attribute("AnalysisType") ? Internal::IntAttribute(weights, "AnalysisType") : -1;
    m->fRegression = analysis == 1 || (analysis == -1 && m->fNTargets > 0);
    if (analysis == 2 || (!m->fRegression && nclasses > 2)) Internal::Refuse(weights, "multiclass methods are not supported");
    if (m->fRegression && m->fNTargets == 0) Internal::Refuse(weights, "a regression without <Targets>");
    Internal::ReadTransformations(top, m->fNVar, m->fNTargets, nclasses, *m);

    if (type == "BDT") {
      m->fKind = BookedMethod::Kind::kForest;
      Internal::ReadBDT(weights, options, release, *m);
    } else if (type == "KNN") {
      m->fKind = BookedMethod::Kind::kKnn;
      Internal::ReadKNN(weights, options, *m);
    } else if (type == "MLP") {
      m->fKind = BookedMethod::Kind::kNetwork;
      Internal::ReadMLP(weights, options, *m);
    } else {
      Internal::Refuse(top, "unsupported method type '" + type + "'");
    }
  } catch (const Internal::Xml::XmlError& e) {
    Fatal("Reader::BookMVA", "weight file \"" + file + "\" (method \"" + tag + "\"): " + e.what());
  } catch (const Internal::BookError& e) {
    Fatal("Reader::BookMVA", "weight file \"" + file + "\" (method \"" + tag + "\"): " + e.what());
  }
  m->fInput.resize(static_cast<std::size_t>(m->fNVar));
  if (fVerbose) {
    std::cout << "<INFO> <Reader::BookMVA> booked \"" << tag << "\" of type " << m->fType.Data() << " from " << file << "\n";
  }
  IMethod* handle = m.get();
  fMethods.emplace(tag, std::move(m));
  return handle;
}

Internal::BookedMethod& Reader::Booked(const TString& methodTag, const char* caller) {
  const auto it = fMethods.find(methodTag.Data());
  if (it == fMethods.end()) {
    std::string known;
    for (const auto& [t, m] : fMethods) known += (known.empty() ? "\"" : ", \"") + t + "\"";
    Fatal(caller, "no method booked under tag \"" + std::string(methodTag.Data()) + "\" (booked: " + (known.empty() ? "none" : known) + ")");
  }
  return *it->second;
}

void Reader::GatherBound(Internal::BookedMethod& m) {
  m.fRaw.resize(fVariables.size());
  for (std::size_t i = 0; i < fVariables.size(); ++i) {
    m.fRaw[i] = fVariables[i].floatAddress ? *fVariables[i].floatAddress : static_cast<float>(*fVariables[i].intAddress);
  }
}

Double_t Reader::EvaluateMVA(const TString& methodTag, Double_t) {
  BookedMethod& m = Booked(methodTag, "Reader::EvaluateMVA");
  GatherBound(m);
  if (!m.Prepare(m.fRaw.data())) return -999;
  if (m.fRegression) {
    m.Regress();
    return m.fOutput[0];
  }
  return m.Classify();
}

Double_t Reader::EvaluateMVA(const std::vector<Float_t>& values, const TString& methodTag, Double_t) {
  BookedMethod& m = Booked(methodTag, "Reader::EvaluateMVA");
  if (static_cast<int>(values.size()) != m.fNVar) {
    Fatal("Reader::EvaluateMVA", "method \"" + m.fTag + "\" takes " + std::to_string(m.fNVar) + " values, " + std::to_string(values.size()) + " given");
  }
  if (!m.Prepare(values.data())) return -999;
  if (m.fRegression) {
    m.Regress();
    return m.fOutput[0];
  }
  return m.Classify();
}

const std::vector<Float_t>& Reader::EvaluateRegression(const TString& methodTag, Double_t) {
  BookedMethod& m = Booked(methodTag, "Reader::EvaluateRegression");
  if (!m.fRegression) Fatal("Reader::EvaluateRegression", "method \"" + m.fTag + "\" is a classifier, not a regression");
  GatherBound(m);
  if (!m.Prepare(m.fRaw.data())) {
    m.fOutput.assign(static_cast<std::size_t>(m.fNTargets), -999.0f);
    return m.fOutput;
  }
  m.Regress();
  return m.fOutput;
}

Float_t Reader::EvaluateRegression(UInt_t target, const TString& methodTag, Double_t aux) {
  const std::vector<Float_t>& all = EvaluateRegression(methodTag, aux);
  if (target >= all.size()) Fatal("Reader::EvaluateRegression", "target " + std::to_string(target) + " of method \"" + std::string(methodTag.Data()) + "\", which has " + std::to_string(all.size()));
  return all[target];
}

IMethod* Reader::FindMVA(const TString& methodTag) {
  const auto it = fMethods.find(methodTag.Data());
  return it == fMethods.end() ? nullptr : it->second.get();
}

}  // namespace TMVA
