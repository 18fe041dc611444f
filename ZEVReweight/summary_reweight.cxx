// summary_reweight: generator weights of the records of an analysis file.
//
//   summary_reweight [--all-interactions] FILE KNOB=SIGMA[,KNOB=SIGMA...] [...]
//
// Each knob argument configures one reweighting engine: knob labels by name (fReweightMaCCQE,
// ...) with their shift in standard deviations. For every record of the file's "recTree" one
// line: run, subrun, event, slice index (hdr.subevt) and one weight per engine. A record without
// generator records weighs 1 for every engine. --all-interactions weighs each record by all its
// interactions (each times its visible-energy fraction) instead of its first one.
// Exit status: 0 done, 1 a file or record that cannot be read, 2 a bad command line.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"
#include "ZEVReweight/ZEVReweight.h"
#include "cetlib_except/exception.h"

namespace {

int Usage(const std::string& why) {
  std::fprintf(stderr, "summary_reweight: %s\nusage: summary_reweight [--all-interactions] FILE KNOB=SIGMA[,KNOB=SIGMA...] ...\n",
               why.c_str());
  return 2;
}

/// Knob names in label order (label i + 1 is kNames[i]), as the reweighting library spells them.
bool LabelFromName(const std::string& name, rwgt::EReweightLabel& label) {
  static const char* const kNames[] = {
    "fReweightMaNCEL",
    "fReweightEtaNCEL",
    "fReweightNormCCQE",
    "fReweightNormCCQEenu",
    "fReweightMaCCQEshape",
    "fReweightMaCCQE",
    "fReweightVecCCQEshape",
    "fReweightNormCCRES",
    "fReweightMaCCRESshape",
    "fReweightMvCCRESshape",
    "fReweightMaCCRES",
    "fReweightMvCCRES",
    "fReweightNormNCRES",
    "fReweightMaNCRESshape",
    "fReweightMvNCRESshape",
    "fReweightMaNCRES",
    "fReweightMvNCRES",
    "fReweightMaCOHpi",
    "fReweightR0COHpi",
    "fReweightRvpCC1pi",
    "fReweightRvpCC2pi",
    "fReweightRvpNC1pi",
    "fReweightRvpNC2pi",
    "fReweightRvnCC1pi",
    "fReweightRvnCC2pi",
    "fReweightRvnNC1pi",
    "fReweightRvnNC2pi",
    "fReweightRvbarpCC1pi",
    "fReweightRvbarpCC2pi",
    "fReweightRvbarpNC1pi",
    "fReweightRvbarpNC2pi",
    "fReweightRvbarnCC1pi",
    "fReweightRvbarnCC2pi",
    "fReweightRvbarnNC1pi",
    "fReweightRvbarnNC2pi",
    "fReweightAhtBY",
    "fReweightBhtBY",
    "fReweightCV1uBY",
    "fReweightCV2uBY",
    "fReweightAhtBYshape",
    "fReweightBhtBYshape",
    "fReweightCV1uBYshape",
    "fReweightCV2uBYshape",
    "fReweightNormDISCC",
    "fReweightRnubarnuCC",
    "fReweightDISNuclMod",
    "fReweightNC",
    "fReweightAGKY_xF1pi",
    "fReweightAGKY_pT1pi",
    "fReweightFormZone",
    "fReweightMFP_pi",
    "fReweightMFP_N",
    "fReweightFrCEx_pi",
    "fReweightFrElas_pi",
    "fReweightFrInel_pi",
    "fReweightFrAbs_pi",
    "fReweightFrPiProd_pi",
    "fReweightFrCEx_N",
    "fReweightFrElas_N",
    "fReweightFrInel_N",
    "fReweightFrAbs_N",
    "fReweightFrPiProd_N",
    "fReweightCCQEPauliSupViaKF",
    "fReweightCCQEMomDistroFGtoSF",
    "fReweightBR1gamma",
    "fReweightBR1eta",
    "fReweightTheta_Delta2Npi",
  };
  static_assert(std::size(kNames) == rwgt::kNReweightLabels - 1);
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (name == kNames[i]) {
      label = rwgt::EReweightLabel(i + 1);
      return true;
    }
  }
  return false;
}

struct Knob {
  rwgt::EReweightLabel label;
  double sigma;
};

/// The knobs of one engine, "name=sigma,name=sigma"; false with `error` set on bad text.
bool ParseEngine(const std::string& text, std::vector<Knob>& knobs, std::string& error) {
  size_t begin = 0;
  while (begin <= text.size()) {
    const size_t end = std::min(text.find(',', begin), text.size());
    const std::string item = text.substr(begin, end - begin);
    const size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "knob \"" + item + "\" needs a shift: NAME=SIGMA";
      return false;
    }
    const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    rwgt::EReweightLabel label;
    if (!LabelFromName(name, label)) {
      error = "unknown knob name \"" + name + "\"";
      return false;
    }
    char* rest = nullptr;
    const double sigma = std::strtod(value.c_str(), &rest);
    if (value.empty() || *rest != '\0') {
      error = "knob " + name + ": shift \"" + value + "\" is not a number";
      return false;
    }
    knobs.push_back({label, sigma});
    begin = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool allInteractions = false;
  if (!args.empty() && args[0] == "--all-interactions") {
    allInteractions = true;
    args.erase(args.begin());
  }
  if (args.size() < 2) return Usage("a file and at least one engine's knobs are needed");

  cafrwgt::ZEVReweight rw;
  if (allInteractions) rw.WgtMultiNeutrino();
  for (size_t e = 1; e < args.size(); ++e) {
    std::vector<Knob> knobs;
    std::string error;
    if (!ParseEngine(args[e], knobs, error)) return Usage(error);
    for (const Knob& k : knobs) rw.AddReweightValue(k.label, k.sigma, unsigned(e - 1));
  }
  rw.Configure(-1);

  const std::string& path = args[0];
  TFile file(path.c_str());
  if (file.IsZombie()) {
    std::fprintf(stderr, "summary_reweight: cannot read file %s\n", path.c_str());
    return 1;
  }
  auto* tree = file.Get<TTree>("recTree");
  zev::StandardRecord* rec = nullptr;
  if (!tree || tree->SetBranchAddress("rec", &rec) != 0) {
    std::fprintf(stderr, "summary_reweight: %s has no tree \"recTree\" of summary records\n", path.c_str());
    return 1;
  }
  std::printf("# run subrun evt subevt");
  for (unsigned e = 0; e < rw.NReweights(); ++e) std::printf(" w%u", e);
  std::printf("\n");
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    if (tree->GetEntry(i) <= 0 || !rec) {
      std::fprintf(stderr, "summary_reweight: %s: record %lld cannot be read\n", path.c_str(), (long long)i);
      return 1;
    }
    std::vector<double> weights;
    try {
      weights = rw.CalcWeightVector(rec->mc.gen);
    } catch (const cet::exception& e) {
      std::fprintf(stderr, "summary_reweight: %s: record %lld (run %u, subrun %u, event %u): %s", path.c_str(),
                   (long long)i, rec->hdr.run, rec->hdr.subrun, rec->hdr.evt, e.what());
      return 1;
    }
    std::printf("%u %u %u %u", rec->hdr.run, rec->hdr.subrun, rec->hdr.evt, unsigned(rec->hdr.subevt));
    for (double w : weights) std::printf(" %.9g", w);
    std::printf("\n");
  }
  return 0;
}
