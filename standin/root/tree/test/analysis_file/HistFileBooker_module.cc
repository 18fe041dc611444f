// Test analyzer for the histogram file of the file service: books, in its own directory, every
// kind of object the system's analyzers book, at construction (histograms of four classes, a
// graph with errors, a 28-column ntuple, a tree with every branch style), per event (a
// same-named copy at the second event), at end of run ("perrun_<run>") and at end of job ("final",
// "gend"), plus a clone and a scratch tree made outside the service, which stay out of the file.
// Key: scale (multiplies the filled values, so two instances differ).
#include <string>
#include <vector>

#include "AnaRecord.h"
#include "HistFileContent.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH3F.h"
#include "TNtuple.h"
#include "TTree.h"
#include "TVector3.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace anatest {

class HistFileBooker : public art::EDAnalyzer {
 public:
  explicit HistFileBooker(const fhicl::ParameterSet& ps) : fScale(ps.get<double>("scale")) {
    art::ServiceHandle<art::TFileService> tfs;
    fH1F = tfs->make<TH1F>("h1f", "booked in the constructor;x;entries", 10, 0., 10.);
    fH1F->GetXaxis()->SetBinLabel(1, "first");
    fH1D = tfs->make<TH1D>("h1d", "doubles", 4, -2., 2.);
    fH2D = tfs->make<TH2D>("h2d", "two", 3, 0., 3., 2, 0., 2.);
    fH3F = tfs->make<TH3F>("h3f", "three", 2, 0., 2., 2, 0., 2., 2, 0., 2.);
    fGraph = tfs->makeAndRegister<TGraphErrors>("gerr", "points with errors", histfile::kEvents);
    fNtuple = tfs->make<TNtuple>("nt28", "28 columns", histfile::NtupleColumns().c_str());

    fTree = tfs->make<TTree>("styles", "every branch style");
    fTree->Branch("hdr", &fRow.hdr, "run/I:eff/F:len/D:ok/O", histfile::kBufferSize);
    fTree->Branch("planeDedx", fRow.planeDedx, "planeDedx[2]/D", histfile::kBufferSize);
    fTree->Branch("nhits", &fRow.nhits, "nhits/I", histfile::kBufferSize);
    fTree->Branch("cellIdx", fRow.cellIdx, "cellIdx[nhits]/s", histfile::kBufferSize);
    fTree->Branch("partIdx", fRow.partIdx, "partIdx[nhits]/b", histfile::kBufferSize);
    fTree->Branch("good", &fRow.good, histfile::kBufferSize);
    fTree->Branch("offset", &fRow.offset, histfile::kBufferSize);
    fTree->Branch("vf", &fRow.vf, histfile::kBufferSize);
    fTree->Branch("trackStartPos", &fRow.start, histfile::kBufferSize, 99);
    fEnd = &fRow.end;
    fTree->Branch("trackEndPos", &fEnd, histfile::kBufferSize, 99);
    fRecord = &fRow.record;
    fTree->Branch("fCellSummary", "anatest::SRHeader", &fRecord, histfile::kBufferSize, 99);
  }

  ~HistFileBooker() override {
    delete fStray;
    delete fScratch;
  }
  HistFileBooker(const HistFileBooker&) = delete;
  HistFileBooker& operator=(const HistFileBooker&) = delete;

  void analyze(const art::Event&) override {
    const int n = ++fEvents;  // event numbers restart in each run
    fH1F->Fill(n + 0.5, fScale);
    fH1F->Fill(-1.0);          // underflow
    fH1F->Fill(20.0, fScale);  // overflow
    fH1D->Fill(-3.0 + n, 0.5 * fScale);
    fH2D->Fill(5.0, 5.0, fScale);  // overflow in x and y
    fH2D->Fill(0.5, 1.5);
    fH3F->Fill(-1.0, 1.0, 5.0);
    fH3F->Fill(0.5, 0.5, 0.5, fScale);
    fGraph->SetPoint(n - 1, n, fScale * n);
    fGraph->SetPointError(n - 1, 0.5, 0.25 * n);
    Float_t columns[histfile::kColumns];
    for (int c = 0; c < histfile::kColumns; ++c) columns[c] = histfile::NtupleValue(fScale, n, c);
    fNtuple->Fill(columns);
    for (int r = 0; r < histfile::kRowsPerEvent; ++r) {
      histfile::FillRow(fRow, fScale, (n - 1) * histfile::kRowsPerEvent + r);
      fTree->Fill();
    }
    if (n == 1) {
      // Made outside the file service: they must stay in memory, not land in the histogram file.
      fStray = static_cast<TH1F*>(fH1F->Clone("stray_clone"));
      fScratch = new TTree("trainTree_shape", "scratch, never filled");
    }
    if (n == 2) {
      art::ServiceHandle<art::TFileService> tfs;
      tfs->make<TH1F>(*fH1F)->SetTitle("copy at the second event");
    }
  }

  void endRun(const art::Run& r) override {
    art::ServiceHandle<art::TFileService> tfs;
    const std::string name = "perrun_" + std::to_string(r.run());
    tfs->make<TH1D>(name.c_str(), "booked at end of run", 2, 0., 2.)->Fill(0.5, double(r.run()));
  }

  void endJob() override {
    art::ServiceHandle<art::TFileService> tfs;
    tfs->make<TH1D>("final", "booked at end of job", 1, 0., 1.)->Fill(0.5, fScale);
    auto* g = tfs->makeAndRegister<TGraph>("gend", "graph at end of job", 2);
    g->SetPoint(0, 1., 2. * fScale);
    g->SetPoint(1, 3., 4. * fScale);
  }

 private:
  double fScale;
  int fEvents = 0;
  TH1F* fH1F;
  TH1D* fH1D;
  TH2D* fH2D;
  TH3F* fH3F;
  TGraphErrors* fGraph;
  TNtuple* fNtuple;
  TTree* fTree;
  histfile::Row fRow;
  TH1F* fStray = nullptr;
  TTree* fScratch = nullptr;
  TVector3* fEnd = nullptr;
  SRHeader* fRecord = nullptr;
};

}  // namespace anatest

DEFINE_ART_MODULE(anatest::HistFileBooker)
