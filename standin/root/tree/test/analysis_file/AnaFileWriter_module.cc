// Test writer of an analysis summary file, laid out and written in the same order as the
// production summary producer writes it: file opened "RECREATE" with compression 1, the three
// totals histograms, the record tree (one split branch "rec", friend "spillTree"), the spill
// tree's fifteen leaf-list branches, the "env" strings at creation; at end of job the totals, the
// whole file, then the "metadata" strings, and no Close: the runtime's exit-time close completes
// the file.
//
// Keys: fileName (empty: derived from the first input file, cut before its first '.', plus
// fileExtension), fileExtension, sourceLabel (the source's int "records" per event), spillLabel
// (sumdata::SpillData of data events), livetimePerSubrun (seconds added at each end of subrun),
// dataTier, metadataKeys/metadataValues (the job metadata, in any order), trapInvalid (the FP invalid-operation trap is on while
// records and spill entries are filled), killedAfterEndJob (the process ends at once after the
// end-of-job writing, as if killed: no exit-time close).
#include <fenv.h>

#include <cassert>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AnaRecord.h"
#include "SummaryData/SpillData.h"
#include "TFile.h"
#include "TH1D.h"
#include "TObjString.h"
#include "TTimeStamp.h"
#include "TTree.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Handle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

extern char** environ;

namespace anatest {

namespace {

/// The file outlives the module on purpose (it is closed by the exit-time clean-up of open
/// files); the pointer stays reachable from here until then.
TFile* gAnalysisFile = nullptr;

/// Turns the FP invalid-operation trap on for its lifetime when asked.
class InvalidTrap {
 public:
  explicit InvalidTrap(bool on) : fOn(on) {
    if (fOn) feenableexcept(FE_INVALID);
  }
  ~InvalidTrap() {
    if (fOn) fedisableexcept(FE_INVALID);
  }
  InvalidTrap(const InvalidTrap&) = delete;
  InvalidTrap& operator=(const InvalidTrap&) = delete;

 private:
  bool fOn;
};

std::string EnvValue(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

}  // namespace

class AnaFileWriter : public art::EDProducer {
 public:
  explicit AnaFileWriter(const fhicl::ParameterSet& ps)
      : fFileName(ps.get<std::string>("fileName")),
        fFileExtension(ps.get<std::string>("fileExtension", ".ana.root")),
        fSourceLabel(ps.get<std::string>("sourceLabel", "source")),
        fSpillLabel(ps.get<std::string>("spillLabel", "spill")),
        fLivetimePerSubrun(ps.get<double>("livetimePerSubrun", 0)),
        fDataTier(ps.get<std::string>("dataTier")),
        fTrapInvalid(ps.get<bool>("trapInvalid", false)),
        fKilledAfterEndJob(ps.get<bool>("killedAfterEndJob", false)) {
    const auto keys = ps.get<std::vector<std::string>>("metadataKeys", {});
    const auto values = ps.get<std::vector<std::string>>("metadataValues", {});
    if (keys.size() != values.size())
      throw art::Exception(art::errors::Configuration) << "AnaFileWriter: metadataKeys and metadataValues differ in length\n";
    for (size_t i = 0; i < keys.size(); ++i) fMetadata[keys[i]] = values[i];
  }

  void beginJob() override {
    if (!fFileName.empty()) InitializeOutfile();
  }

  void respondToOpenInputFile(const art::FileBlock& fb) override {
    if (fFile) return;
    const std::string& in = fb.fileName();
    std::string base = in.substr(in.find_last_of('/') + 1);
    const size_t dotpos = base.find('.');
    if (dotpos == std::string::npos)
      throw art::Exception(art::errors::Configuration) << "AnaFileWriter: input file name " << in << " has no '.'\n";
    fFileName = base.substr(0, dotpos) + fFileExtension;
    InitializeOutfile();
  }

  void produce(art::Event& evt) override {
    fTotalEvents += 1;
    fIsRealData = evt.isRealData();
    art::Handle<int> records;
    evt.getByLabel(fSourceLabel, "records", records);
    const int n = records.isValid() ? *records : 0;

    InvalidTrap trap(fTrapInvalid);
    FillSpill(evt);
    for (int i = 0; i < n; ++i) {
      rec = new StandardRecord;
      FillRecord(*rec, ++fRecordsWritten);
      rec->hdr.run = evt.run();
      rec->hdr.subrun = evt.subRun();
      rec->hdr.evt = evt.event();
      rec->hdr.ismc = !evt.isRealData();
      recTree->Fill();
      delete rec;
      rec = nullptr;
    }
  }

  void endSubRun(art::SubRun&) override { fTotalLivetime += fLivetimePerSubrun; }

  void endJob() override {
    if (!fFile) return;  // no input and no name: nothing was opened
    fFile->cd();
    hPOT->Fill(0.5, fTotalPOT);
    hEvents->Fill(0.5, fTotalEvents);
    hLivetime->Fill(0.5, fTotalLivetime);
    hPOT->Write();
    hEvents->Write();
    hLivetime->Write();
    fFile->Write();
    std::map<std::string, std::string> meta = fMetadata;
    meta["data_tier"] = fDataTier;
    meta["file_type"] = fIsRealData ? "importedDetector" : "importedSimulated";
    AddMetadataToFile(meta);
    if (fKilledAfterEndJob) std::_Exit(3);
  }

 private:
  void InitializeOutfile() {
    assert(!fFile);
    assert(!fFileName.empty());
    mf::LogInfo("AnaFileWriter") << "Output filename is " << fFileName;
    fFile = new TFile(fFileName.c_str(), "RECREATE", "", 1);
    gAnalysisFile = fFile;
    hPOT = new TH1D("TotalPOT", "TotalPOT;; POT", 1, 0, 1);
    hEvents = new TH1D("TotalEvents", "TotalEvents;; Events", 1, 0, 1);
    hLivetime = new TH1D("TotalLivetime", "TotalLiveTime;;Seconds", 1, 0, 1);

    recTree = new TTree("recTree", "records", 99);
    rec = new StandardRecord;
    recTree->Branch("rec", "anatest::StandardRecord", &rec, 32000, 99);
    delete rec;
    rec = nullptr;

    spillTree = new TTree("spillTree", "spills", 99);
    spillTree->Branch("run", &fRun, "run/i");
    spillTree->Branch("subrun", &fSubrun, "subrun/i");
    spillTree->Branch("evt", &fEvt, "evt/i");
    spillTree->Branch("isgoodspill", &fIsgoodspill, "isgoodspill/O");
    spillTree->Branch("spilltimesec", &fSpilltimesec, "spillsimtesec/l");
    spillTree->Branch("spilltimensec", &fSpilltimensec, "spilltimensec/l");
    spillTree->Branch("gpsspilltimesec", &fGpsspilltimesec, "gpsspilltimesec/l");
    spillTree->Branch("gpsspilltimensec", &fGpsspilltimensec, "gpsspilltimensec/l");
    spillTree->Branch("deltaspilltimensec", &fDeltaspilltimensec, "deltaspilltimensec/L");
    spillTree->Branch("spillpot", &fSpillpot, "spillpot/D");
    spillTree->Branch("hornI", &fHornI, "hornI/D");
    spillTree->Branch("posx", &fPosx, "posx/D");
    spillTree->Branch("posy", &fPosy, "posy/D");
    spillTree->Branch("widthx", &fWidthx, "widthx/D");
    spillTree->Branch("widthy", &fWidthy, "widthy/D");
    recTree->AddFriend("spillTree");

    fTotalPOT = fTotalEvents = fTotalLivetime = 0;

    std::string envText;
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
      const std::string entry = *e;
      envText += entry + "\n";
      const size_t eq = entry.find('=');
      if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    std::string cmd;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    for (std::string arg; std::getline(cmdline, arg, '\0');) cmd += arg + " ";

    fFile->mkdir("env")->cd();
    const std::pair<const char*, std::string> strings[] = {
        {"user", EnvValue(env, "USER")},
        {"hostname", EnvValue(env, "HOSTNAME")},
        {"pwd", EnvValue(env, "PWD")},
        {"publiccontext", EnvValue(env, "SRT_PUBLIC_CONTEXT")},
        {"privatecontext", EnvValue(env, "SRT_PRIVATE_CONTEXT")},
        {"date", TTimeStamp().AsString("")},
        {"cmd", cmd},
        {"output", fFileName},
        {"env", envText},
    };
    for (const auto& [key, value] : strings) TObjString(value.c_str()).Write(key);
  }

  void FillSpill(const art::Event& evt) {
    fIsgoodspill = false;
    fSpilltimesec = fSpilltimensec = fGpsspilltimesec = fGpsspilltimensec = 0;
    fDeltaspilltimensec = 0;
    fSpillpot = fHornI = fPosx = fPosy = fWidthx = fWidthy = 0;
    if (!evt.isRealData()) {
      fIsgoodspill = true;
    } else {
      art::Handle<sumdata::SpillData> spill;
      if (!evt.getByLabel(fSpillLabel, "", spill)) {
        mf::LogError("AnaFileWriter") << "Spill Data not found for real data event";
      } else {
        fIsgoodspill = spill->goodbeam;
        fSpilltimesec = spill->spilltimesec;
        fSpilltimensec = spill->spilltimensec;
        fGpsspilltimesec = spill->gpsspilltimesec;
        fGpsspilltimensec = spill->gpsspilltimensec;
        fDeltaspilltimensec = spill->deltaspilltimensec;
        fSpillpot = spill->spillpot * 1e12;
        fHornI = spill->hornI;
        fPosx = spill->posx;
        fPosy = spill->posy;
        fWidthx = spill->widthx;
        fWidthy = spill->widthy;
        if (fIsgoodspill) fTotalPOT += fSpillpot;
      }
    }
    fRun = evt.run();
    fSubrun = evt.subRun();
    fEvt = evt.event();
    spillTree->Fill();
  }

  void AddMetadataToFile(const std::map<std::string, std::string>& meta) {
    fFile->mkdir("metadata")->cd();
    for (const auto& [key, value] : meta) TObjString(value.c_str()).Write(key.c_str());
  }

  std::string fFileName, fFileExtension, fSourceLabel, fSpillLabel;
  double fLivetimePerSubrun;
  std::string fDataTier;
  bool fTrapInvalid;
  bool fKilledAfterEndJob;
  std::map<std::string, std::string> fMetadata;

  bool fIsRealData = false;
  double fTotalPOT = 0, fTotalEvents = 0, fTotalLivetime = 0;
  unsigned fRecordsWritten = 0;
  TFile* fFile = nullptr;
  TTree* recTree = nullptr;
  TH1D *hPOT = nullptr, *hEvents = nullptr, *hLivetime = nullptr;
  StandardRecord* rec = nullptr;
  TTree* spillTree = nullptr;
  UInt_t fRun = 0, fSubrun = 0, fEvt = 0;
  Bool_t fIsgoodspill = false;
  ULong64_t fSpilltimesec = 0, fSpilltimensec = 0, fGpsspilltimesec = 0, fGpsspilltimensec = 0;
  Long64_t fDeltaspilltimensec = 0;
  Double_t fSpillpot = 0, fHornI = 0, fPosx = 0, fPosy = 0, fWidthx = 0, fWidthy = 0;
};

}  // namespace anatest

DEFINE_ART_MODULE(anatest::AnaFileWriter)
