// lem::MakePID: one matching identification per match list. The library's run summary reweights
// the matches; means and extrapolations of match properties (PIDCalculator) feed the optional
// classifiers (seven TMVA methods, two FANN networks, the decision forest); the record's value is the
// forest's output, optionally flattened through the histogram "conv".
#include <cfenv>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <doublefann.h>

#include "LEM/LEMInput.h"
#include "LEM/PIDDetails.h"
#include "LEM/PIDVariables.h"
#include "LEM/func/DecisionTree.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"

#include "TFile.h"
#include "TH1.h"
#include "TMVA/Reader.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

namespace {

// The names select the weight files and are also the keys for evaluation. Their order must match
// the output pointers in Classify.
const char* const kMethods[7] = {"BDTG", "BDT", "BDTD", "BDTMitFisher", "MLP", "BDTG_CC", "MLP_CC"};

// Runs f with floating-point exceptions held: the classifiers see the not-a-number means the
// identification can produce and compare them; the outputs are theirs, and the invalid-operation
// trap of the job stays on for everything else.
template <class F>
auto Held(F&& f) {
  // feholdexcept saves the environment, clears the flags and turns trapping off; fesetenv then
  // restores the saved state, which also drops the flags f raised.
  std::fenv_t env;
  feholdexcept(&env);
  auto r = f();
  fesetenv(&env);
  return r;
}

}  // namespace

// The constructor loads the classifiers once, beginRun gives the calculator its scales from the
// run's library summary, and produce uses both. beginRun must therefore come before the first
// event of a run.
class MakePID : public art::EDProducer {
 public:
  explicit MakePID(const fhicl::ParameterSet& pset);
  ~MakePID() override;
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

 private:
  // Fills only the outputs of the classifiers that were loaded; the others keep the values they
  // had in v.
  void Classify(PIDExtraVars& v, double totalGeV);

  std::string fMatchesLabel, fSummarizeLabel, fLibPath;
  bool fTrimMatchLists = false, fUseFitInput = false, fPositionalWeight = false;
  double fExpLength = 1, fExpPow = 1;
  std::unique_ptr<PIDCalculator> fCalc;

  std::unique_ptr<TMVA::Reader> fReader;
  // The reader keeps the addresses of these floats, so they must stay in place as long as it
  // lives, and Classify must write them before each evaluation.
  float fInputs[6] = {};
  float fSpectator = 0;  // bound to both spectators, never written
  // Raw handles from the FANN C library, released in the destructor. Both are loaded under the
  // same switch, so a non-null fANN means that fANNEnrich is set too.
  fann* fANN = nullptr;
  fann* fANNEnrich = nullptr;
  std::unique_ptr<dec::Forest> fForest;
  std::unique_ptr<TFile> fFlat;
  // Belongs to the file in fFlat, which must therefore stay open as long as the histogram is used.
  TH1* fFlatHist = nullptr;
};

MakePID::MakePID(const fhicl::ParameterSet& pset) : EDProducer(pset) {
  reconfigure(pset);
  produces<std::vector<PIDDetails>>();
  produces<art::Assns<PIDDetails, rb::Cluster>>();

  // The classifier files may live apart from the library (the road's are committed beside it,
  // not inside it); without "ClassifierPath" they are read from the library directory.
  const std::string libPath = pset.get<std::string>("LibraryPath");
  // ClassifierPath falls back to LibraryPath, but LibraryPath itself has to be present in the
  // configuration in either case.
  fLibPath = util::EnvExpansion(pset.get<std::string>("ClassifierPath", libPath)) + "/";
  if (pset.get<bool>("FillTMVAs")) {
    fReader = std::make_unique<TMVA::Reader>("");
    const char* names[6] = {"pidExtrap", "yexp", "qfracexp", "ediff", "calE", "enrichExp"};
    // TMVA matches variables by name and order with the weight files, and Classify copies the
    // values by position. This list, the training and PIDCalculator::Inputs must therefore change
    // together.
    for (int i = 0; i < 6; ++i) fReader->AddVariable(names[i], &fInputs[i]);
    fReader->AddSpectator("isSig", &fSpectator);
    fReader->AddSpectator("myW", &fSpectator);
    for (const char* m : kMethods)
      fReader->BookMVA(m, (fLibPath + "weights/TMVAClassification_" + m + ".weights.xml").c_str());
  }
  if (pset.get<bool>("FillANNs")) {
    const auto load = [&](const std::string& file, const char* cond) {
      fann* net = fann_create_from_file((fLibPath + file).c_str());
      if (!net)
        throw cet::exception("MakePID") << "\"" << cond << "\" failed: cannot load the network " << fLibPath << file;
      fann_print_connections(net);
      return net;
    };
    fANN = load("fann.net", "fANN");
    fANNEnrich = load("fann_enrich.net", "fANNEnrich");
  }
  // The networks, the reader, the forest and the flattening histogram are set up only in the
  // constructor; reconfigure does not load them again.
  if (pset.get<bool>("FillDecTree")) fForest.reset(dec::Forest::FromFile(fLibPath + "dectree.root"));
  if (pset.get<bool>("Flatten")) {
    const std::string file = fLibPath + "flatten.root";
    fFlat = std::make_unique<TFile>(file.c_str());
    if (fFlat->IsZombie()) throw cet::exception("MakePID") << "\"!fFlat->IsZombie()\" failed: cannot open " << file;
    fFlatHist = dynamic_cast<TH1*>(fFlat->Get("conv"));
    if (!fFlatHist) throw cet::exception("MakePID") << "\"fFlatHist\" failed: " << file << " holds no histogram \"conv\"";
  }
}

MakePID::~MakePID() {
  if (fANN) fann_destroy(fANN);
  if (fANNEnrich) fann_destroy(fANNEnrich);
}

void MakePID::reconfigure(const fhicl::ParameterSet& pset) {
  fTrimMatchLists = pset.get<bool>("TrimMatchLists");
  fUseFitInput = pset.get<bool>("UseFitInput");
  fPositionalWeight = pset.get<bool>("PositionalWeight");
  fExpLength = pset.get<double>("ExpLength");
  fExpPow = pset.get<double>("ExpPow");
  fMatchesLabel = pset.get<std::string>("MatchesLabel");
  fSummarizeLabel = pset.get<std::string>("SummarizeLabel");
  // The calculator is built from the three weighting settings, so a change of them needs a new
  // one. The new one has no run scales until beginRun calls SetScales.
  fCalc = std::make_unique<PIDCalculator>(fPositionalWeight, fExpLength, fExpPow);
}

void MakePID::beginRun(art::Run& run) {
  art::Handle<LibrarySummary> libsum;
  // The summary is read from the run and not the event, under the same label as the match lists,
  // so that the weights belong to the library that produced the matches.
  run.getByLabel(fMatchesLabel, libsum);
  if (libsum.failedToGet())
    throw cet::exception("MakePID") << "\"!libsum.failedToGet()\" failed: run " << run.run()
                                    << " holds no library summary under \"" << fMatchesLabel << "\"";
  const std::string warn = fCalc->SetScales(*libsum);
  if (!warn.empty()) mf::LogWarning("MakePID") << warn;
  std::cout << fCalc->ReweightedLine(*libsum) << std::flush;
}

void MakePID::Classify(PIDExtraVars& v, double totalGeV) {
  // One set of six numbers feeds every classifier, so networks, reader and forest judge the same
  // inputs.
  const std::array<double, 6> in = PIDCalculator::Inputs(v, totalGeV, fUseFitInput);
  if (fANN) {
    double x[6];
    std::copy(in.begin(), in.end(), x);
    // fann_run returns a pointer into the network's own output buffer, which the next run
    // overwrites, so the value is copied out at once.
    v.fFannId = Held([&] { return fann_run(fANN, x)[0]; });
    v.fFannIdEnrich = Held([&] { return fann_run(fANNEnrich, x)[0]; });
  }
  if (fReader) {
    // The reader was bound to floats, so the doubles are narrowed here; the networks and the
    // forest get the values as doubles.
    for (int i = 0; i < 6; ++i) fInputs[i] = float(in[i]);
    // Entry k receives the output of kMethods[k], for instance BDTMitFisher at position 3 goes to
    // fTMVABDTMF.
    double* out[7] = {&v.fTMVABDTG, &v.fTMVABDT, &v.fTMVABDTD, &v.fTMVABDTMF, &v.fTMVAMLP, &v.fTMVABDTG_CC,
                      &v.fTMVAMLP_CC};
    for (int k = 0; k < 7; ++k) *out[k] = Held([&] { return fReader->EvaluateMVA(kMethods[k]); });
  }
  // With fPIDExp at -1 the forest is not asked, and fDecTreePID keeps the value it had before; the
  // networks and the reader run regardless.
  if (fForest && v.fPIDExp != -1) {
    dec::Evt e;
    std::copy(in.begin(), in.end(), e.vars);
    v.fDecTreePID = Held([&] { return fForest->Classify(e); });
  }
}

void MakePID::produce(art::Event& evt) {
  auto pids = std::make_unique<std::vector<PIDDetails>>();
  auto assns = std::make_unique<art::Assns<PIDDetails, rb::Cluster>>();
  auto matchlists = evt.getValidHandle<std::vector<MatchList>>(fMatchesLabel);
  auto inputs = evt.getValidHandle<std::vector<LEMInput>>(fSummarizeLabel);
  // Inputs and match lists are paired by index, since the calorimetric energy for list k is read
  // from input k. Different sizes would make that pairing meaningless.
  if (inputs->size() != matchlists->size())
    throw cet::exception("MakePID") << "\"inputs->size() == matchlists->size()\" failed: " << inputs->size()
                                    << " inputs under \"" << fSummarizeLabel << "\", " << matchlists->size()
                                    << " match lists under \"" << fMatchesLabel << "\" in event " << evt.id();
  const art::FindManyP<rb::Cluster> sliceOf(matchlists, evt, fMatchesLabel);

  // Both branches below append exactly one record, so record k belongs to match list k even where
  // no identification could be computed.
  for (size_t k = 0; k < matchlists->size(); ++k) {
    const MatchList& list = (*matchlists)[k];
    const std::vector<art::Ptr<rb::Cluster>> slices = sliceOf.at(k);
    if (!(slices.empty() || slices.size() == 1))
      throw cet::exception("MakePID") << "\"slices.empty() || slices.size() == 1\" failed: match list " << k
                                      << " under \"" << fMatchesLabel << "\" has " << slices.size() << " slices";
    PIDExtraVars vars;
    // When Compute reports failure, the record holds only the value -1, without match list or
    // variables, and no classifier runs.
    if (!fCalc->Compute(list.matches, vars)) {
      pids->emplace_back(-1.);
    } else {
      Classify(vars, (*inputs)[k].totalGeV);
      double value = vars.fDecTreePID;
      // The forest's output is replaced by the content of the bin it falls in: an output in a bin
      // with content 0.7 is stored as 0.7, without interpolation between bins.
      if (fFlatHist) value = fFlatHist->GetBinContent(fFlatHist->FindBin(value));
      pids->emplace_back(value);
      PIDDetails& pid = pids->back();
      pid.matchList = list;
      // Trimming touches only the stored copy and comes after Compute, so the identification still
      // rests on the full list. The size test keeps an empty list empty, as resize(1) would add an
      // entry to it.
      if (fTrimMatchLists && pid.matchList.matches.size() > 1) pid.matchList.matches.resize(1);
      pid.vars = vars;
    }
    // Called right after the record was appended, while it is the last one in pids. A match list
    // without a slice gets a record but no association.
    if (slices.size() == 1) util::CreateAssn(*this, evt, *pids, slices[0], *assns);
  }
  evt.put(std::move(pids));
  evt.put(std::move(assns));
}

}  // namespace lem

DEFINE_ART_MODULE(lem::MakePID)
