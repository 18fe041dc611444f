// Training sample of the shower-identification networks: per slice with records, the record of
// its leading (most energetic) reclustered shower with the network inputs (LIDAssembly.h) and
// "type": 1 for an electron-neutrino CC slice whose leading shower is matched to the primary
// electron, 0 for muon-neutrino CC and NC slices; other slices are not written. Tree
// "trainTree_lid" in "OutputFile" (float branches, "type" int).
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"
#include "RecoQWShower/ShowerTruth.h"
#include "ShowerLID/LIDAssembly.h"
#include "ShowerLID/ShowerLID.h"
#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slid {

// Fills one tree entry per accepted slice, with the tree's branches bound to the fields fValues
// and fType. beginJob opens the file and binds the branches, analyze picks the leading record, has
// SliceType class the slice and overwrites those fields before each Fill, and endJob writes the
// tree and reports the counts. A slice that fails a test is skipped before the fields are touched.
class LIDAnnSampleWriter : public art::EDAnalyzer {
public:
  explicit LIDAnnSampleWriter(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fLIDLabel(p.get<std::string>("LIDLabel", "slid")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fMinPurity(p.get<double>("MinPurity", 0.5)),
      fOutputFile(util::EnvExpansion(p.get<std::string>("OutputFile")))
  {
  }

  void beginJob() override
  {
    // RECREATE replaces an existing file of that name.
    fFile = std::make_unique<TFile>(fOutputFile.c_str(), "RECREATE");
    if (fFile->IsZombie() || !fFile->IsOpen())
      throw cet::exception("FileNotOpen") << "LIDAnnSampleWriter: cannot write " << fOutputFile << "\n";
    fTree = new TTree("trainTree_lid", "shower identification inputs");
    fTree->SetDirectory(fFile.get());
    const auto& names = NetworkInputNames(true);
    // Sized before the branches are made, because each branch keeps the address of its element;
    // resizing fValues later would leave them dangling.
    fValues.assign(names.size(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) fTree->Branch(names[i].c_str(), &fValues[i], (names[i] + "/F").c_str());
    fTree->Branch("type", &fType, "type/I");
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindManyP<ShowerLID> lidsOf(slices, evt, art::InputTag(fLIDLabel));
    // Leaves events without the record associations, before getValidHandle below would throw for
    // absent records.
    if (!lidsOf.isValid()) return;
    const auto all = evt.getValidHandle<std::vector<ShowerLID>>(fLIDLabel);
    const art::FindOneP<rb::Shower> showerOf(all, evt, art::InputTag(fLIDLabel));
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const auto& lids = lidsOf.at(s);
      // The empty test also guards front() below.
      if ((*slices)[s].IsNoise() || lids.empty()) continue;
      art::Ptr<ShowerLID> lead = lids.front();
      // Strictly greater, so on equal energies the earlier record stays the lead.
      for (const auto& l : lids)
        if (l->ShowerEnergy() > lead->ShowerEnergy()) lead = l;
      const art::Ptr<rb::Shower> shower = showerOf.at(lead.key());
      if (shower.isNull()) continue;
      const int type = SliceType(*bt, (*slices)[s], *shower);
      if (type < 0) continue;
      const std::vector<double> in = NetworkInputs(*lead, true);
      // Relies on NetworkInputs giving values in the order and number of NetworkInputNames; both
      // get the same flag, true, so in[i] lands in the branch of name i.
      for (std::size_t i = 0; i < in.size(); ++i) fValues[i] = static_cast<float>(in[i]);
      fType = type;
      fTree->Fill();
      // The type serves as index here; -1 has already been skipped.
      ++fNWritten[type];
    }
  }

  void endJob() override
  {
    // Write goes to the current directory, so the file is made current first. Close then deletes
    // the tree with the file, and fTree must not be used afterwards.
    fFile->cd();
    fTree->Write();
    fFile->Close();
    std::cout << "LIDAnnSampleWriter: " << fNWritten[1] << " signal and " << fNWritten[0] << " background slices in "
              << fOutputFile << std::endl;
  }

private:
  /// 1, 0 or -1 (not written) as the header says.
  int SliceType(const cheat::BackTracker& bt, const rb::Cluster& slice, const rb::Shower& lead) const
  {
    const simb::MCTruth* truth = nullptr;
    const int type = qwshower::SliceTrainingClass(bt, slice, truth);
    // The slice is classed first because that call supplies the truth used in the electron match.
    // Only type 1 is matched: a signal slice whose lead fails gives -1 rather than becoming
    // background, while 0 is returned as it is.
    return type == 1 && !qwshower::IsPrimaryElectron(bt, lead, truth, fMinPurity) ? -1 : type;
  }

  std::string fLIDLabel, fSliceLabel;
  double fMinPurity;
  std::string fOutputFile;
  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;  // owned by fFile
  std::vector<float> fValues;
  int fType = 0;
  long fNWritten[2] = {};
};

}  // namespace slid

DEFINE_ART_MODULE(slid::LIDAnnSampleWriter)
