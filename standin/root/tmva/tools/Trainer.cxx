#include "Trainer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>

#include "WeightFileWriter.h"
#include "cetlib/filepath_maker.h"
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/exception.h"
#include "TFile.h"
#include "TH1D.h"
#include "TLeaf.h"
#include "TBranch.h"
#include "TTree.h"

namespace mvatrain {

std::string Recipe::Option(const std::string& key, const std::string& fallback) const {
  const auto it = options.find(key);
  return it == options.end() ? fallback : it->second;
}

// ---------------------------------------------------------------------------
// Recipes

namespace {

std::vector<Variable> Variables(const fhicl::ParameterSet& p, const char* key) {
  std::vector<Variable> out;
  for (const auto& v : p.get<std::vector<fhicl::ParameterSet>>(key, {})) {
    Variable var;
    var.expression = v.get<std::string>("expression");
    var.branch = v.get<std::string>("branch", var.expression);
    const std::string type = v.get<std::string>("type", "F");
    if (type != "F" && type != "I") throw TrainError(std::string(key) + " \"" + var.expression + "\": type \"" + type + "\" is not F or I");
    var.type = type[0];
    out.push_back(var);
  }
  return out;
}

}  // namespace

Recipe RecipeFromParameterSet(const fhicl::ParameterSet& p, const std::string& source) {
  Recipe r;
  try {
    r.name = p.get<std::string>("name", source);
    r.method = p.get<std::string>("method");
    if (r.method != "BDT" && r.method != "KNN" && r.method != "MLP" && r.method != "ROOTMLP" && r.method != "FANN") {
      throw TrainError("method \"" + r.method + "\" is not BDT, KNN, MLP, ROOTMLP or FANN");
    }
    r.methodName = p.get<std::string>("method_name", r.method);
    r.output = p.get<std::string>("output");
    r.report = p.get<std::string>("report", "");
    r.variables = Variables(p, "variables");
    if (r.variables.size() > 256) throw TrainError("more than 256 variables (the reader's limit)");
    r.spectators = Variables(p, "spectators");
    r.targets = Variables(p, "targets");
    if (r.variables.empty()) throw TrainError("no variables");
    r.layout = p.get<std::string>("layout", "");
    if (r.method == "ROOTMLP" && r.layout.empty()) throw TrainError("method ROOTMLP needs a layout");
    if (p.has_key("options")) {
      const auto opts = p.get<fhicl::ParameterSet>("options");
      for (const std::string& k : opts.get_names()) r.options[k] = opts.get<std::string>(k);
    }
    r.trainFraction = p.get<double>("train_fraction", 0.5);
    if (!(r.trainFraction > 0 && r.trainFraction <= 1)) throw TrainError("train_fraction must be in (0, 1]");
    r.seed = p.get<std::uint64_t>("seed", 1);
    r.minEventsPerClass = p.get<std::size_t>("min_events_per_class", 100);
    r.dropNonFinite = p.get<bool>("drop_nonfinite", false);
    if (p.has_key("input")) {
      const auto in = p.get<fhicl::ParameterSet>("input");
      r.files = in.get<std::vector<std::string>>("files");
      r.tree = in.get<std::string>("tree", "");
      r.signalTree = in.get<std::string>("signal_tree", "");
      r.backgroundTree = in.get<std::string>("background_tree", "");
      r.classBranch = in.get<std::string>("class_branch", "");
      r.signalValue = in.get<long>("signal_value", 1);
      r.weightBranch = in.get<std::string>("weight_branch", "");
      const bool one = !r.tree.empty(), two = !r.signalTree.empty() || !r.backgroundTree.empty();
      if (one == two) throw TrainError("input needs either tree (with class_branch) or signal_tree and background_tree");
      if (two && (r.signalTree.empty() || r.backgroundTree.empty())) throw TrainError("input needs both signal_tree and background_tree");
      if (one && r.classBranch.empty() && r.targets.empty()) throw TrainError("input with one tree needs class_branch (signal when class_branch == signal_value)");
    }
  } catch (const TrainError& e) {
    throw TrainError("recipe \"" + (r.name.empty() ? source : r.name) + "\" (" + source + "): " + e.what());
  } catch (const fhicl::exception& e) {
    throw TrainError("recipe \"" + (r.name.empty() ? source : r.name) + "\" (" + source + "): " + e.what());
  }
  return r;
}

std::vector<Recipe> RecipesFromFile(const std::string& path) {
  fhicl::ParameterSet top;
  try {
    std::unique_ptr<cet::filepath_maker> maker;
    if (std::getenv("FHICL_FILE_PATH")) {
      maker = std::make_unique<cet::filepath_lookup_after1>("FHICL_FILE_PATH");
    } else {
      maker = std::make_unique<cet::filepath_maker>();
    }
    top = fhicl::ParameterSet::make(path, *maker);
  } catch (const std::exception& e) {
    throw TrainError("recipe file \"" + path + "\": " + e.what());
  }
  std::vector<Recipe> out;
  if (top.has_key("recipe")) out.push_back(RecipeFromParameterSet(top.get<fhicl::ParameterSet>("recipe"), path));
  if (top.has_key("recipes")) {
    const auto list = top.get<std::vector<fhicl::ParameterSet>>("recipes");
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(RecipeFromParameterSet(list[i], path + " recipes[" + std::to_string(i) + "]"));
  }
  if (out.empty()) throw TrainError("recipe file \"" + path + "\" has neither \"recipe\" nor \"recipes\"");
  return out;
}

// ---------------------------------------------------------------------------
// Reading trees

namespace {

struct Column {
  const Variable* var;
  float f = 0;
  Int_t i = 0;
  float Value() const { return var->type == 'I' ? static_cast<float>(i) : f; }
};

void Bind(const Recipe& r, const std::string& file, TTree& tree, const std::string& branch, char type, void* address) {
  TBranch* b = tree.GetBranch(branch.c_str());
  if (!b) throw TrainError("recipe \"" + r.name + "\": input \"" + file + "\" tree \"" + tree.GetName() + "\" has no branch \"" + branch + "\"");
  TLeaf* leaf = b->GetLeaf(branch.c_str());
  const char code = leaf ? leaf->GetTypeCode() : 0;
  if (code != type) {
    throw TrainError("recipe \"" + r.name + "\": input \"" + file + "\" branch \"" + branch + "\" is of type '" + std::string(1, code ? code : '?') +
                     "', the recipe reads '" + std::string(1, type) + "'");
  }
  if (type == 'F') {
    tree.SetBranchAddress(branch.c_str(), static_cast<Float_t*>(address));
  } else {
    tree.SetBranchAddress(branch.c_str(), static_cast<Int_t*>(address));
  }
}

void ReadTree(const Recipe& r, const std::string& file, TTree& tree, int fixedClass, std::vector<Event>& out, std::size_t& dropped) {
  std::vector<Column> vars, tgts;
  for (const auto& v : r.variables) vars.push_back({&v});
  for (const auto& v : r.targets) tgts.push_back({&v});
  for (auto* cols : {&vars, &tgts}) {
    for (auto& c : *cols) Bind(r, file, tree, c.var->branch, c.var->type, c.var->type == 'I' ? static_cast<void*>(&c.i) : static_cast<void*>(&c.f));
  }
  Int_t cls = 0;
  Float_t weight = 1;
  if (fixedClass < 0 && !r.classBranch.empty()) Bind(r, file, tree, r.classBranch, 'I', &cls);
  if (!r.weightBranch.empty()) Bind(r, file, tree, r.weightBranch, 'F', &weight);
  const Long64_t n = tree.GetEntries();
  for (Long64_t entry = 0; entry < n; ++entry) {
    tree.GetEntry(entry);
    Event e;
    for (const auto& c : vars) e.values.push_back(c.Value());
    for (const auto& c : tgts) e.targets.push_back(c.Value());
    e.signal = fixedClass >= 0 ? fixedClass == 1 : (r.classBranch.empty() || cls == r.signalValue);
    e.weight = weight;
    bool finite = std::isfinite(e.weight);
    std::string bad = finite ? "" : r.weightBranch;
    for (std::size_t k = 0; finite && k < e.values.size(); ++k) {
      if (!std::isfinite(e.values[k])) finite = false, bad = r.variables[k].branch;
    }
    for (std::size_t k = 0; finite && k < e.targets.size(); ++k) {
      if (!std::isfinite(e.targets[k])) finite = false, bad = r.targets[k].branch;
    }
    if (!finite) {
      if (!r.dropNonFinite) {
        throw TrainError("recipe \"" + r.name + "\": input \"" + file + "\" entry " + std::to_string(entry) + ": branch \"" + bad +
                         "\" is not a finite number (set drop_nonfinite: true to drop such events)");
      }
      ++dropped;
      continue;
    }
    out.push_back(std::move(e));
  }
}

}  // namespace

std::vector<Event> EventsFromTree(const Recipe& r, TTree& tree, int signal, const std::string& source, std::size_t* droppedOut) {
  std::vector<Event> out;
  std::size_t dropped = 0;
  ReadTree(r, source.empty() ? std::string("tree ") + tree.GetName() : source, tree, signal, out, dropped);
  if (droppedOut) *droppedOut = dropped;
  return out;
}

std::vector<Event> ReadEvents(const Recipe& r, std::size_t* droppedOut) {
  if (r.files.empty()) throw TrainError("recipe \"" + r.name + "\": no input files");
  std::vector<Event> out;
  std::size_t dropped = 0;
  for (const std::string& file : r.files) {
    std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
    if (!f || !f->IsOpen()) throw TrainError("recipe \"" + r.name + "\": cannot open input \"" + file + "\"");
    auto tree = [&](const std::string& name) {
      TTree* t = dynamic_cast<TTree*>(f->Get(name.c_str()));
      if (!t) throw TrainError("recipe \"" + r.name + "\": input \"" + file + "\" has no tree \"" + name + "\"");
      return t;
    };
    if (!r.tree.empty()) {
      ReadTree(r, file, *tree(r.tree), -1, out, dropped);
    } else {
      ReadTree(r, file, *tree(r.signalTree), 1, out, dropped);
      ReadTree(r, file, *tree(r.backgroundTree), 0, out, dropped);
    }
  }
  if (dropped) std::cout << "mva_train: recipe \"" << r.name << "\": dropped " << dropped << " events with non-finite values\n";
  if (droppedOut) *droppedOut = dropped;
  return out;
}

// ---------------------------------------------------------------------------
// Figures of merit

double RocArea(const std::vector<double>& outputs, const std::vector<Event>& events) {
  // Probability that a signal event scores above a background event (ties count half).
  std::vector<std::size_t> order(outputs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return outputs[a] < outputs[b]; });
  double bkgBelow = 0, area = 0, sig = 0, bkg = 0;
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    double s = 0, b = 0;
    while (j < order.size() && outputs[order[j]] == outputs[order[i]]) {
      (events[order[j]].signal ? s : b) += events[order[j]].weight;
      ++j;
    }
    area += s * (bkgBelow + 0.5 * b);
    bkgBelow += b;
    sig += s;
    bkg += b;
    i = j;
  }
  return sig > 0 && bkg > 0 ? area / (sig * bkg) : 0.5;
}

namespace {

// The largest distance between the two samples' cumulative distributions.
double Kolmogorov(std::vector<double> a, std::vector<double> b) {
  if (a.empty() || b.empty()) return 0;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::size_t i = 0, j = 0;
  double d = 0;
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] <= x) ++i;
    while (j < b.size() && b[j] <= x) ++j;
    d = std::max(d, std::fabs(static_cast<double>(i) / a.size() - static_cast<double>(j) / b.size()));
  }
  return d;
}

// Probability of a distance at least `d` between samples of n1 and n2 events.
double KolmogorovProbability(double d, std::size_t n1, std::size_t n2) {
  if (n1 == 0 || n2 == 0) return 1;
  const double ne = static_cast<double>(n1) * n2 / (n1 + n2);
  const double z = (std::sqrt(ne) + 0.12 + 0.11 / std::sqrt(ne)) * d;
  if (z < 0.2) return 1;
  double sum = 0, sign = 1;
  for (int k = 1; k <= 100; ++k) {
    const double term = std::exp(-2.0 * k * k * z * z);
    sum += sign * term;
    sign = -sign;
    if (term < 1e-12) break;
  }
  return std::clamp(2 * sum, 0.0, 1.0);
}

std::vector<double> OfClass(const std::vector<double>& v, const std::vector<Event>& e, bool signal) {
  std::vector<double> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (e[i].signal == signal) out.push_back(v[i]);
  }
  return out;
}

void WriteReportFile(const Recipe& r, const Report& rep, const std::vector<Event>& train) {
  TFile file(r.report.c_str(), "RECREATE");
  if (!file.IsOpen()) throw TrainError("recipe \"" + r.name + "\": cannot write the report \"" + r.report + "\"");
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (double v : rep.trainOutputs) lo = std::min(lo, v), hi = std::max(hi, v);
  for (double v : rep.testOutputs) lo = std::min(lo, v), hi = std::max(hi, v);
  if (!(hi > lo)) lo -= 1, hi += 1;
  auto fill = [&](const char* name, const std::vector<double>& v, const std::vector<Event>& e, int cls) {
    TH1D* h = new TH1D(name, name, 100, lo, hi);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (cls < 0 || e[i].signal == (cls == 1)) h->Fill(v[i], e[i].weight);
    }
    h->Write();
  };
  if (r.IsRegression()) {
    fill("output_train", rep.trainOutputs, train, -1);
    fill("output_test", rep.testOutputs, rep.testEvents, -1);
  } else {
    fill("output_train_signal", rep.trainOutputs, train, 1);
    fill("output_train_background", rep.trainOutputs, train, 0);
    fill("output_test_signal", rep.testOutputs, rep.testEvents, 1);
    fill("output_test_background", rep.testOutputs, rep.testEvents, 0);
  }
  file.Write();
  file.Close();
}

void Dispatch(const Recipe& r, const std::vector<Event>& train, const std::vector<Event>& test, Report& rep, const std::string& info) {
  if (r.method == "BDT") {
    detail::TrainBDT(r, train, test, rep, info);
  } else if (r.method == "KNN") {
    detail::TrainKNN(r, train, test, rep, info);
  } else {
    detail::TrainNetwork(r, train, test, rep, info);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Training

Report Train(const Recipe& r, std::vector<Event> events) {
  if (r.variables.empty() || r.variables.size() > 256) {
    throw TrainError("recipe \"" + r.name + "\": " + std::to_string(r.variables.size()) + " variables (1 to 256 are possible)");
  }
  for (const Event& e : events) {
    if (e.values.size() != r.variables.size() || e.targets.size() != r.targets.size()) {
      throw TrainError("recipe \"" + r.name + "\": an event has " + std::to_string(e.values.size()) + " values and " + std::to_string(e.targets.size()) +
                       " targets, the recipe " + std::to_string(r.variables.size()) + " and " + std::to_string(r.targets.size()));
    }
  }
  Report rep;
  // Non-finite values: refused, or dropped and counted.
  std::vector<Event> kept;
  for (std::size_t i = 0; i < events.size(); ++i) {
    Event& e = events[i];
    bool finite = std::isfinite(e.weight);
    for (float v : e.values) finite = finite && std::isfinite(v);
    for (float v : e.targets) finite = finite && std::isfinite(v);
    if (finite) {
      kept.push_back(std::move(e));
    } else if (r.dropNonFinite) {
      ++rep.dropped;
    } else {
      throw TrainError("recipe \"" + r.name + "\": event " + std::to_string(i) + " has a non-finite value (set drop_nonfinite: true to drop such events)");
    }
  }
  // Deterministic split per class (regression: one class).
  std::mt19937_64 rng(r.seed);
  std::vector<Event> train, test;
  for (int cls = 1; cls >= 0; --cls) {
    std::vector<std::size_t> idx;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (r.IsRegression() ? cls == 1 : kept[i].signal == (cls == 1)) idx.push_back(i);
    }
    for (std::size_t i = idx.size(); i > 1; --i) std::swap(idx[i - 1], idx[rng() % i]);
    const std::size_t ntrain = r.trainFraction >= 1 ? idx.size() : static_cast<std::size_t>(std::llround(r.trainFraction * idx.size()));
    if (!r.IsRegression() && idx.size() < r.minEventsPerClass) {
      throw TrainError("recipe \"" + r.name + "\": " + std::to_string(idx.size()) + (cls ? " signal" : " background") + " events are fewer than " +
                       std::to_string(r.minEventsPerClass) + " (min_events_per_class)");
    }
    for (std::size_t k = 0; k < idx.size(); ++k) (k < ntrain ? train : test).push_back(kept[idx[k]]);
  }
  if (r.IsRegression() && train.size() < r.minEventsPerClass) {
    throw TrainError("recipe \"" + r.name + "\": " + std::to_string(train.size()) + " training events are fewer than " + std::to_string(r.minEventsPerClass));
  }
  for (const Event& e : train) (e.signal ? rep.trainSignal : rep.trainBackground)++;
  for (const Event& e : test) (e.signal ? rep.testSignal : rep.testBackground)++;
  const std::string info = detail::SampleDescription(r, rep.trainSignal, rep.trainBackground);
  rep.testEvents = test;
  Dispatch(r, train, test, rep, info);

  std::cout << "mva_train: recipe \"" << r.name << "\" -> " << r.output << "\n";
  if (r.IsRegression()) {
    double sum = 0, sum2 = 0;
    for (std::size_t i = 0; i < test.size(); ++i) {
      const double d = rep.testOutputs[i] - test[i].targets[0];
      sum += d;
      sum2 += d * d;
    }
    const double n = static_cast<double>(std::max<std::size_t>(test.size(), 1));
    rep.bias = sum / n;
    rep.resolution = std::sqrt(std::max(0.0, sum2 / n - rep.bias * rep.bias));
    std::printf("  events: %zu train, %zu test\n  test bias %.6g, resolution %.6g\n", train.size(), test.size(), rep.bias, rep.resolution);
  } else {
    rep.rocArea = RocArea(rep.testOutputs, test);
    rep.ksSignal = Kolmogorov(OfClass(rep.trainOutputs, train, true), OfClass(rep.testOutputs, test, true));
    rep.ksBackground = Kolmogorov(OfClass(rep.trainOutputs, train, false), OfClass(rep.testOutputs, test, false));
    rep.ksProbSignal = KolmogorovProbability(rep.ksSignal, rep.trainSignal, rep.testSignal);
    rep.ksProbBackground = KolmogorovProbability(rep.ksBackground, rep.trainBackground, rep.testBackground);
    std::printf("  signal: %zu train, %zu test; background: %zu train, %zu test\n", rep.trainSignal, rep.testSignal, rep.trainBackground, rep.testBackground);
    std::printf("  test ROC area %.4f; train/test Kolmogorov distance signal %.4f (probability %.3g), background %.4f (probability %.3g)\n",
                rep.rocArea, rep.ksSignal, rep.ksProbSignal, rep.ksBackground, rep.ksProbBackground);
  }
  if (rep.dropped) std::printf("  dropped %zu events with non-finite values\n", rep.dropped);
  std::fflush(stdout);
  if (!r.report.empty()) WriteReportFile(r, rep, train);
  return rep;
}

// ---------------------------------------------------------------------------
// Bootstrap

void WriteBootstrap(const Recipe& recipe) {
  Recipe r = recipe;
  if (r.variables.empty() || r.variables.size() > 256) {
    throw TrainError("recipe \"" + r.name + "\": " + std::to_string(r.variables.size()) + " variables (1 to 256 are possible)");
  }
  const std::string mark = "bootstrap: synthetic sample, not trained on data";
  if (r.method == "MLP" || r.method == "ROOTMLP" || r.method == "FANN") {
    detail::WriteZeroNetwork(r, mark);
    return;
  }
  // A fixed synthetic sample: signal around +0.5, background around -0.5 in every variable;
  // regression targets 0.
  const std::size_t nvar = r.variables.size();
  const int k = std::atoi(r.Option("nkNN", "20").c_str());
  const std::size_t n = std::max<std::size_t>(static_cast<std::size_t>(std::max(k, 1)) + 2, 100);
  std::mt19937_64 rng(12345);
  std::vector<Event> sample;
  for (std::size_t i = 0; i < 2 * n; ++i) {
    Event e;
    e.signal = i % 2 == 0;
    for (std::size_t v = 0; v < nvar; ++v) {
      const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
      e.values.push_back(static_cast<float>((e.signal ? 0.5 : -0.5) + (u - 0.5)));
    }
    e.targets.assign(r.targets.size(), static_cast<float>(i % 10));  // the regression learns the constant mean
    sample.push_back(e);
  }
  r.trainFraction = 1;
  r.minEventsPerClass = 0;
  if (r.method == "BDT") {
    r.options["NTrees"] = "1";
    r.options["MaxDepth"] = "2";
    if (r.IsRegression()) r.options["NTrees"] = "1", r.options["MaxDepth"] = "1", r.options["Shrinkage"] = "0";
  }
  std::vector<Event> none;
  Report rep;
  if (r.method == "KNN") {
    r.options.emplace("ScaleFrac", "0");
    detail::TrainKNN(r, sample, none, rep, mark);
  } else {
    detail::TrainBDT(r, sample, none, rep, mark);
  }
}

}  // namespace mvatrain
