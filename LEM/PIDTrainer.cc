// template_pid_trainer: the classifier files of the matching identification, from the training
// trees written by lem::PIDTrainingTree. Into DIR it writes
//   weights/TMVAClassification_{BDTG,BDT,BDTD,BDTMitFisher,MLP,BDTG_CC,MLP_CC}.weights.xml
//   fann.net (inputs 1-4), fann_enrich.net (inputs 1-6)   (double-precision FANN)
//   dectree.root (the decision forest), flatten.root ("conv", the forest's output flattened)
// Usage:
//   template_pid_trainer --tree FILE [--tree FILE ...] --out DIR --use-fit-input 0|1
//       [--trees N] [--seed S] [--tree-path DIR/NAME] [--parallel 0|1]
// "--use-fit-input" must equal the identification job's "UseFitInput": it chooses the first input.
// The _CC methods train against charged-current background only. Records without a match
// (pidExp -1) are left out; weights are the records' oscillation weights ("myW").
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "LEM/PIDVariables.h"
#include "LEM/func/DecisionTree.h"
#include "Trainer.h"

#include "TFile.h"
#include "TH1F.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

/// One training record: the six inputs (the first as chosen), label, charged current, weight.
struct Record {
  // Order is fixed: pidFit or pidExp, then yexp, qfracexp, ediff, calE, enrichExp. It must match
  // kNames in MakeRecipe, and since jobs with fewer inputs take a prefix, moving an entry changes
  // what the four-input network trains on.
  double in[6];
  bool isSig, isCC;
  double weight;
};

// Returns 2 for the caller to pass on as exit status, so a wrong command line differs from a
// failed training, which gives 1.
int Usage() {
  std::cerr << "usage: template_pid_trainer --tree FILE [--tree FILE ...] --out DIR --use-fit-input 0|1\n"
               "           [--trees N] [--seed S] [--tree-path DIR/NAME] [--parallel 0|1]\n";
  return 2;
}

// The whole string has to be a decimal number: "12x" stops at the x and throws, as does an empty
// value. "-3" passes, so ranges are left to main.
long Number(const std::string& key, const std::string& v) {
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end) throw cet::exception("LEM") << "--" << key << ": \"" << v << "\" is not a number";
  return n;
}

// Collects the matched entries of all files into one list, in file and entry order. An unreadable
// file, a missing tree or a missing branch throws instead of being skipped, so a training never
// runs on part of the requested sample.
std::vector<Record> ReadRecords(const std::vector<std::string>& files, const std::string& path, bool useFit) {
  std::vector<Record> out;
  for (const std::string& f : files) {
    TFile file(f.c_str());
    if (file.IsZombie()) throw cet::exception("LEM") << "cannot open the training tree file " << f;
    TTree* t = dynamic_cast<TTree*>(file.Get(path.c_str()));
    if (!t) throw cet::exception("LEM") << f << " holds no tree \"" << path << "\"";
    double pidFit = 0, pidExp = 0, in[6] = {}, w = 0;
    int isSig = 0, isCC = 0;
    // Both forms of the first input are bound to their own variables and in[0] to none; the choice
    // between them is made per entry below.
    const std::pair<const char*, double*> doubles[] = {{"pidFit", &pidFit}, {"pidExp", &pidExp}, {"yexp", &in[1]},
                                                       {"qfracexp", &in[2]}, {"ediff", &in[3]},  {"calE", &in[4]},
                                                       {"enrichExp", &in[5]}, {"myW", &w}};
    // ROOT reports a branch it cannot bind by a negative code only. Unchecked, the variable would
    // keep its initial 0 and be trained on as if it were data.
    for (const auto& [name, addr] : doubles)
      if (t->SetBranchAddress(name, addr) < 0) throw cet::exception("LEM") << f << ": no branch \"" << name << "\"";
    for (const auto& [name, addr] : {std::pair<const char*, int*>{"isSig", &isSig}, {"isCC", &isCC}})
      if (t->SetBranchAddress(name, addr) < 0) throw cet::exception("LEM") << f << ": no branch \"" << name << "\"";
    for (long i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      // Tested on pidExp even when the fit is the first input, so both settings of useFit select
      // the same records.
      if (pidExp == -1) continue;  // no match: every variable is -1
      Record r;
      std::copy(in, in + 6, r.in);
      // Has to follow the copy, which brings along the unbound in[0], still 0.
      r.in[0] = useFit ? pidFit : pidExp;
      r.isSig = isSig != 0;
      r.isCC = isCC != 0;
      r.weight = w;
      out.push_back(r);
    }
  }
  return out;
}

// Describes one training without running it. The inputs are the first nInputs entries of kNames,
// so 4 gives pidExtrap to ediff and 6 adds calE and enrichExp. The first is called pidExtrap
// whichever form ReadRecords put there, so the output does not tell the two apart.
mvatrain::Recipe MakeRecipe(const std::string& method, const std::string& name, const std::string& output,
                            int nInputs, std::map<std::string, std::string> options, uint64_t seed) {
  static const char* const kNames[6] = {"pidExtrap", "yexp", "qfracexp", "ediff", "calE", "enrichExp"};
  mvatrain::Recipe r;
  r.name = "lem_" + name;
  r.method = method;
  r.methodName = name;
  for (int v = 0; v < nInputs; ++v) r.variables.push_back({kNames[v], kNames[v], 'F'});
  // TMVA weight files list their spectators and a TMVA reader must declare the same ones, so
  // changing this list also affects whoever reads the files.
  if (method != "FANN") r.spectators = {{"isSig", "isSig", 'F'}, {"myW", "myW", 'F'}};
  r.options = std::move(options);
  r.seed = seed;
  r.output = output;
  r.minEventsPerClass = 5;  // test-sized samples hold a few tens of records per class
  r.dropNonFinite = true;   // means without weight are not a number
  return r;
}

// Turns the records into the trainer's events, keeping the first nInputs values of each. With
// ccBackgroundOnly a record with isSig false and isCC false is dropped, one with isSig false and
// isCC true stays, and signal always stays.
std::vector<mvatrain::Event> Events(const std::vector<Record>& recs, int nInputs, bool ccBackgroundOnly) {
  std::vector<mvatrain::Event> out;
  for (const Record& r : recs) {
    if (ccBackgroundOnly && !r.isSig && !r.isCC) continue;
    mvatrain::Event e;
    e.values.assign(r.in, r.in + nInputs);
    e.signal = r.isSig;
    e.weight = r.weight;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

// Parses the options, reads the records once, trains the TMVA methods and networks on them, then
// the forest, and finally derives the flattening histogram from the forest's output. Exit status
// is 0 on success, 1 on an exception and 2 on a usage error.
int main(int argc, char** argv) {
  std::vector<std::string> trees;
  std::string out, path = "lempidtree/tree";
  // -1 stands for "not given" and is refused below, so the choice of first input has no silent
  // default.
  int useFit = -1;
  long nTrees = 50, seed = 1, parallel = 1;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      // Each option takes one value. rfind gives 0 when the argument starts with "--", so a
      // trailing "--out" is reported as lacking its value and a bare "foo" as unexpected.
      if (i + 1 >= argc || a.rfind("--", 0) != 0) {
        std::cerr << "template_pid_trainer: " << (a.rfind("--", 0) ? "unexpected argument " : "no value for ") << a
                  << "\n";
        return Usage();
      }
      // The next argument is taken as the value whatever it looks like, and i moves past it.
      const std::string v = argv[++i];
      if (a == "--tree") trees.push_back(v);
      else if (a == "--out") out = v;
      else if (a == "--tree-path") path = v;
      else if (a == "--use-fit-input") useFit = int(Number("use-fit-input", v));
      else if (a == "--trees") nTrees = Number("trees", v);
      else if (a == "--seed") seed = Number("seed", v);
      else if (a == "--parallel") parallel = Number("parallel", v);
      else {
        std::cerr << "template_pid_trainer: unknown option " << a << "\n";
        return Usage();
      }
    }
    // The lower limits matter because both numbers are cast to unsigned types later, where a
    // negative one would wrap to a huge value.
    if (trees.empty() || out.empty() || (useFit != 0 && useFit != 1) || nTrees < 1 || seed < 1) return Usage();

    const std::vector<Record> recs = ReadRecords(trees, path, useFit == 1);
    long nSig = 0;
    for (const Record& r : recs) nSig += r.isSig;
    std::cout << "template_pid_trainer: " << recs.size() << " records with matches (" << nSig << " signal) from "
              << trees.size() << " file(s)" << std::endl;
    // Done before any training because the outputs go into these directories; this creates DIR
    // itself too, and existing directories are accepted.
    std::filesystem::create_directories(out + "/weights");

    // The seven TMVA methods and the two networks.
    const std::string w = out + "/weights/TMVAClassification_";
    const std::map<std::string, std::string> grad = {{"BoostType", "Grad"}, {"Shrinkage", "0.1"}, {"NTrees", "200"}},
                                             ada = {{"BoostType", "AdaBoost"}, {"NTrees", "200"}},
                                             mlp = {{"HiddenLayers", "N+5"}, {"NeuronType", "tanh"},
                                                    {"VarTransform", "Normalize"}, {"EstimatorType", "CE"}};
    // Takes the map by value, so the variants get their extra option while ada stays unchanged for
    // the plain BDT.
    auto with = [](std::map<std::string, std::string> m, const char* k, const char* v) {
      m[k] = v;
      return m;
    };
    // nInputs repeats the number given to MakeRecipe. The two must agree, or the events would
    // carry a different number of values than the recipe names.
    struct Job {
      mvatrain::Recipe recipe;
      int nInputs;
      bool ccOnly;
    };
    const uint64_t s = uint64_t(seed);
    // BDTG_CC and MLP_CC use the same options and seed as BDTG and MLP; only the last flag, which
    // selects their background, differs.
    const Job jobs[] = {
        {MakeRecipe("BDT", "BDTG", w + "BDTG.weights.xml", 6, grad, s), 6, false},
        {MakeRecipe("BDT", "BDT", w + "BDT.weights.xml", 6, ada, s), 6, false},
        {MakeRecipe("BDT", "BDTD", w + "BDTD.weights.xml", 6, with(ada, "VarTransform", "Decorrelate"), s), 6, false},
        {MakeRecipe("BDT", "BDTMitFisher", w + "BDTMitFisher.weights.xml", 6, with(ada, "UseFisherCuts", "True"), s), 6,
         false},
        {MakeRecipe("MLP", "MLP", w + "MLP.weights.xml", 6, mlp, s), 6, false},
        {MakeRecipe("BDT", "BDTG_CC", w + "BDTG_CC.weights.xml", 6, grad, s), 6, true},
        {MakeRecipe("MLP", "MLP_CC", w + "MLP_CC.weights.xml", 6, mlp, s), 6, true},
        {MakeRecipe("FANN", "fann", out + "/fann.net", 4, {{"HiddenLayers", "8"}}, s), 4, false},
        {MakeRecipe("FANN", "fann_enrich", out + "/fann_enrich.net", 6, {{"HiddenLayers", "8"}}, s), 6, false},
    };
    // Jobs run one after another, each on its own freshly built event list. An exception from one
    // skips the remaining jobs and the forest.
    for (const Job& j : jobs) mvatrain::Train(j.recipe, Events(recs, j.nInputs, j.ccOnly));

    // The forest (seeded, so a rerun gives the same trees), then its output flattened over the
    // weighted signal: "conv" holds the signal weight fraction at or below each bin's upper edge.
    std::vector<lem::dec::Evt> evts;
    std::vector<lem::PIDRecord> figures;
    for (const Record& r : recs) {
      // The recipes' dropNonFinite does not reach the forest, which is trained outside them, so
      // records with a non-finite input or weight are removed here.
      bool finite = std::isfinite(r.weight);
      for (double v : r.in) finite = finite && std::isfinite(v);
      if (!finite) continue;
      lem::dec::Evt e;
      std::copy(r.in, r.in + 6, e.vars);
      e.isSig = r.isSig;
      // ccnc is the reverse of isCC: 0 for charged current, 1 for neutral current. The figures
      // below turn it back with ccnc == 0.
      e.ccnc = r.isCC ? 0 : 1;
      e.weight = r.weight;
      evts.push_back(e);
    }
    if (evts.empty()) throw cet::exception("LEM") << "no record with finite inputs to train the forest on";
    const lem::dec::Forest forest = lem::dec::Forest::Train(evts, unsigned(nTrees), parallel != 0, uint64_t(seed));
    forest.ToFile(out + "/dectree.root");

    TH1F cdf("conv_fill", "", 100, 0, 1);
    double sigW = 0;
    for (const lem::dec::Evt& e : evts) {
      const double o = forest.Classify(e);
      // Filled before the background is skipped, since the figures need both classes. The -1 and 0
      // take the places of the mean match energy and true energy, which ReadRecords does not read.
      figures.push_back({o, e.isSig, e.weight, e.ccnc == 0, -1, 0});
      if (!e.isSig) continue;
      cdf.Fill(o, e.weight);
      // Counts all signal weight, including outputs that land in cdf's underflow or overflow, so
      // it is the full denominator of the fractions below.
      sigW += e.weight;
    }
    TFile flat((out + "/flatten.root").c_str(), "RECREATE");
    // Created while flat is the current directory, so ROOT attaches it to that file, which deletes
    // it on Close; hence no delete here.
    TH1F* conv = new TH1F("conv", "forest output flattened over the weighted signal", 100, 0, 1);
    double below = cdf.GetBinContent(0);  // outputs under 0 (none from the forest) flatten to 0
    conv->SetBinContent(0, 0);
    // Running sum over the bins. With signal weight 1 at output 0.005 and 3 at 0.025, sigW is 4
    // and bins 1, 2 and 3 get 0.25, 0.25 and 1; an empty bin repeats the value before it. Without
    // signal weight the bins are 0, which avoids dividing by zero.
    for (int b = 1; b <= 100; ++b) {
      below += cdf.GetBinContent(b);
      conv->SetBinContent(b, sigW > 0 ? below / sigW : 0);
    }
    // ROOT's upper edge is exclusive, so an output of exactly 1 falls into overflow bin 101, which
    // has to be set for it to flatten to 1.
    conv->SetBinContent(101, 1);
    // Must precede Close, after which conv no longer exists.
    conv->Write();
    flat.Close();

    std::cout << "template_pid_trainer: forest of " << forest.fTrees.size() << " trees (seed " << seed
              << ") on the training records:\n"
              << lem::FiguresText(lem::ComputeFigures(figures)) << "template_pid_trainer: wrote " << out << std::endl;
  } catch (const mvatrain::TrainError& e) {
    std::cerr << "template_pid_trainer: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    // Also reached by a malformed number from Number, which therefore ends with status 1 and its
    // own message, not with the usage text.
    std::cerr << "template_pid_trainer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
