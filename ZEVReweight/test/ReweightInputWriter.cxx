// Writes the input files of the summary_reweight checks: reweight_input.root, an analysis-file
// record tree of three records (one without generator records, one quasi-elastic interaction,
// one Delta resonance followed by a quasi-elastic one), and no_records.root, a file without
// "recTree".
#include <cstdio>

#include "GeneratorRecords.h"
#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TH1D.h"
#include "TTree.h"

int main() {
  {
    TFile f("reweight_input.root", "RECREATE", "", 1);
    auto* tree = new TTree("recTree", "records", 99);
    zev::StandardRecord* rec = nullptr;
    tree->Branch("rec", "zev::StandardRecord", &rec, 32000, 99);
    for (unsigned i = 0; i < 3; ++i) {
      rec = new zev::StandardRecord;
      rec->hdr.run = 1;
      rec->hdr.subrun = 2;
      rec->hdr.evt = 3 + i;
      rec->hdr.subevt = static_cast<unsigned short>(1 + i % 2);
      rec->hdr.ismc = true;
      if (i == 1) rec->mc.gen = {zevtest::QuasiElastic()};
      if (i == 2) rec->mc.gen = {zevtest::DeltaResonance(), zevtest::QuasiElastic(1.5)};
      rec->mc.ngen = short(rec->mc.gen.size());
      tree->Fill();
      delete rec;
    }
    rec = nullptr;
    f.Write();
    f.Close();
  }
  {
    TFile f("no_records.root", "RECREATE", "", 1);
    new TH1D("TotalPOT", "TotalPOT;; POT", 1, 0, 1);
    f.Write();
    f.Close();
  }
  std::printf("wrote reweight_input.root and no_records.root\n");
  return 0;
}
