// Makes the shower builder's dE/dx library files from its own records (made with "RecoPID" off):
// a record counts when the back-tracker matches it to a primary particle of "PrimaryPdg" with at
// least "MinPurity" of its energy (a neutral pion's photons count for the pion). Every counted
// record fills "OutputFile"; with "ModeFiles" (four names: QE, RES, DIS, COH) it also fills the
// file of its neutrino's interaction mode. With "AddFiles" (library files of earlier runs) their
// tables are added to "OutputFile"'s: a job without events merges files. Files are written into "OutputDir"
// at the end of the job.
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/ShowerTruth.h"
#include "RecoQWShower/func/DedxLibraryFiller.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshower {

class ShowerDedxLibraryMaker : public art::EDAnalyzer {
public:
  explicit ShowerDedxLibraryMaker(const fhicl::ParameterSet& p)
      : art::EDAnalyzer(p),
        fShowerLabel(p.get<std::string>("ShowerLabel", "recoqwshower")),
        fPrimaryPdg(p.get<int>("PrimaryPdg")),
        fMinPurity(p.get<double>("MinPurity", 0.5)),
        fOutputDir(util::EnvExpansion(p.get<std::string>("OutputDir", ""))),
        fOutputFile(p.get<std::string>("OutputFile")),
        fModeFiles(p.get<std::vector<std::string>>("ModeFiles", {})),
        fAddFiles(p.get<std::vector<std::string>>("AddFiles", {}))
  {
    if (!fModeFiles.empty() && fModeFiles.size() != 4)
      throw cet::exception("Configuration") << "ShowerDedxLibraryMaker: \"ModeFiles\" needs the four files of the QE, "
                                            << "RES, DIS and COH electrons, not " << fModeFiles.size() << " names\n";
    if (!fOutputDir.empty() && fOutputDir.back() != '/') fOutputDir += '/';
    const int bins = p.get<int>("Bins", 200);
    const double maxDedx = p.get<double>("MaxDedx", 0.1);
    if (bins < 1 || !(maxDedx > 0))
      throw cet::exception("Configuration") << "ShowerDedxLibraryMaker: \"Bins\" " << bins << " and \"MaxDedx\" "
                                            << maxDedx << " must be positive\n";
    fAll = std::make_unique<DedxLibraryFiller>(bins, maxDedx);
    for (std::size_t m = 0; m < fModeFiles.size(); ++m) fByMode[m] = std::make_unique<DedxLibraryFiller>(bins, maxDedx);
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    const auto showers = evt.getValidHandle<std::vector<QWShower>>(fShowerLabel);
    fNRecords += showers->size();
    if (!bt->HaveTruthInfo()) return;
    for (const QWShower& rec : *showers) {
      const ShowerMatch match = MatchShower(*bt, rec);
      if (!match.primary || std::abs(match.primary->PdgCode()) != fPrimaryPdg || match.purity < fMinPurity) continue;
      fAll->Fill(rec);
      if (fModeFiles.empty()) continue;
      const int mode = InteractionMode(*bt, *match.primary);
      if (mode >= 0 && mode < 4) fByMode[mode]->Fill(rec);
    }
  }

  void endJob() override
  {
    std::cout << "ShowerDedxLibraryMaker: " << fNRecords << " records, " << fAll->NFilled() << " matched to a primary of PDG "
              << fPrimaryPdg << " with purity >= " << fMinPurity << "\n";
    for (const std::string& name : fAddFiles) {
      const std::string path = util::EnvExpansion(name);
      fAll->Add(path);
      std::cout << "ShowerDedxLibraryMaker: added the tables of " << path << "\n";
    }
    Write(*fAll, fOutputFile);
    for (std::size_t m = 0; m < fModeFiles.size(); ++m) Write(*fByMode[m], fModeFiles[m]);
  }

private:
  void Write(const DedxLibraryFiller& filler, const std::string& name) const
  {
    const std::string path = fOutputDir + name;
    filler.Write(path);
    std::cout << "ShowerDedxLibraryMaker: wrote " << path << " from " << filler.NFilled() << " showers" << std::endl;
  }

  std::string fShowerLabel;
  int fPrimaryPdg;
  double fMinPurity;
  std::string fOutputDir, fOutputFile;
  std::vector<std::string> fModeFiles;
  std::vector<std::string> fAddFiles;
  std::unique_ptr<DedxLibraryFiller> fAll;
  std::array<std::unique_ptr<DedxLibraryFiller>, 4> fByMode;
  std::size_t fNRecords = 0;
};

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::ShowerDedxLibraryMaker)
