// Writes the files that JSROOT checks (test/jsroot/verify.mjs): each file X.root comes with
// X.expect.json saying what an independent reader must find in it.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "JsrootExpect.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1.h"
#include "TH2.h"
#include "TH3.h"
#include "TMatrixD.h"
#include "TNtuple.h"
#include "TProfile.h"
#include "TObjString.h"
#include "TTree.h"
#include "TVector3.h"

namespace {

void WriteStrings() {
  Expectation e;
  {
    TFile f("strings.root", "RECREATE", "", 1);
    TDirectory* env = f.mkdir("env");
    env->cd();
    const char* names[] = {"user", "hostname", "pwd"};
    for (const char* n : names) {
      TObjString(Form("value of %s", n)).Write(n);
      e.Key("env", n, 1, "TObjString");
      e.Object(std::string("env/") + n, "TObjString").Str("fString", Form("value of %s", n));
    }
    std::string big(300000, 'x');
    for (size_t i = 0; i < big.size(); i += 77) big[i] = '\n';
    TObjString(big.c_str()).Write("multiline");
    e.Key("env", "multiline", 1, "TObjString");
    e.Object("env/multiline", "TObjString").Str("fString", big);
    f.cd();
    e.Key("", "env", 1, "TDirectory");
    TObjString("1").Write("total");
    TObjString("2").Write("total");
    e.Key("", "total", 1, "TObjString");
    e.Key("", "total", 2, "TObjString");
    e.Object("total;1", "TObjString").Str("fString", "1");
    e.Object("total", "TObjString").Str("fString", "2");
  }
  e.Save("strings.expect.json");
}

// Trees of every branch style, read by JSROOT entry by entry.
void WriteTrees() {
  Expectation e;
  const int n = 700;
  {
    TFile f("trees.root", "RECREATE", "", 1);
    TDirectory* dir = f.mkdir("makelib");
    dir->cd();
    auto* t = new TTree("tree", "all branch styles");
#pragma pack(push, 1)
    struct {
      Int_t run;
      Float_t eff;
      Double_t len;
      Bool_t ok;
    } s{};
#pragma pack(pop)
    UChar_t offset = 0;
    Bool_t good = false;
    Int_t nhits = 0;
    UShort_t cellIdx[8] = {};
    Double_t planeDedx[2] = {};
    ULong64_t sec = 0;
    Long64_t delta = 0;
    std::vector<float> vf;
    std::vector<std::vector<int>> vvi;
    t->Branch("hdr", &s, "run/I:eff/F:len/D:ok/O", 1600);
    t->Branch("offset", &offset, 1600);
    t->Branch("good", &good, 1600);
    t->Branch("nhits", &nhits, "nhits/I", 1600);
    t->Branch("cellIdx", cellIdx, "cellIdx[nhits]/s", 1600);
    t->Branch("planeDedx", planeDedx, "planeDedx[2]/D", 1600);
    t->Branch("spilltimesec", &sec, "spillsimtesec/l", 1600);
    t->Branch("deltaspilltimensec", &delta, "deltaspilltimensec/L", 1600);
    t->Branch("vf", &vf, 1600);
    t->Branch("vvi", &vvi, 1600);
    TVector3 start;
    t->Branch("trackStartPos", &start, 1600, 99);
    std::vector<double> xs, zs, offs, goods, nh, pd, secs, deltas;
    std::vector<std::string> cells, vfs, vvis, hdrs;
    for (int i = 0; i < n; ++i) {
      s = {i, 0.25f * float(i % 4), 1.5 * i, i % 2 == 1};
      offset = UChar_t(i % 200);
      good = i % 3 == 0;
      nhits = i % 9;
      std::vector<double> c;
      for (int k = 0; k < nhits; ++k) c.push_back(cellIdx[k] = UShort_t(60000 + i + k));
      planeDedx[0] = i;
      planeDedx[1] = -0.5 * i;
      sec = 1400000000ull + ULong64_t(i);
      delta = -Long64_t(i) * 1000;
      vf.assign(size_t(i % 4), 0.5f * float(i));
      vvi.assign(size_t(i % 3), std::vector<int>(size_t(i % 2 + 1), -i));
      start.SetXYZ(i, 2.0 * i, -0.5 * i);
      t->Fill();
      xs.push_back(i);
      zs.push_back(-0.5 * i);
      hdrs.push_back("{\"run\":" + JsonNumber(i) + ",\"eff\":" + JsonNumber(0.25 * (i % 4)) + ",\"len\":" +
                     JsonNumber(1.5 * i) + ",\"ok\":" + (i % 2 == 1 ? "true" : "false") + "}");
      offs.push_back(offset); goods.push_back(good); nh.push_back(nhits);
      pd.push_back(planeDedx[1]); secs.push_back(double(sec)); deltas.push_back(double(delta));
      cells.push_back(JsonArray(c));
      vfs.push_back(JsonArray(std::vector<double>(vf.begin(), vf.end())));
      std::vector<std::string> inner;
      for (const auto& v : vvi) inner.push_back(JsonArray(std::vector<double>(v.begin(), v.end())));
      vvis.push_back(JsonArray(inner));
    }
    t->Write();
    e.Key("", "makelib", 1, "TDirectory");
    e.Key("makelib", "tree", 1, "TTree");
    e.TreeAt("makelib/tree", n)
        .Raw("hdr", JsonArray(hdrs))
        .Branch("offset", offs).Branch("good", goods).Branch("nhits", nh).Raw("cellIdx", JsonArray(cells))
        .Branch("spilltimesec", secs).Branch("deltaspilltimensec", deltas)
        .Raw("vf", JsonArray(vfs)).Raw("vvi", JsonArray(vvis))
        .Branch("trackStartPos.fX", xs).Branch("trackStartPos.fZ", zs);
    f.cd();
    auto* nt = new TNtuple("occ", "occupancy", "plane:cell:adc");
    std::vector<double> adc;
    for (int i = 0; i < 50; ++i) {
      nt->Fill(i, i % 7, 0.5 * i);
      adc.push_back(0.5 * i);
    }
    nt->Write();
    e.Key("", "occ", 1, "TNtuple");
    e.TreeAt("occ", 50).Branch("adc", adc);
  }
  e.Save("trees.expect.json");
}

// Histograms, a graph with errors and a matrix, as the file service and tools write them.
void WriteHists() {
  Expectation e;
  {
    TFile f("hists.root", "RECREATE", "", 1);
    TH1::SetDefaultSumw2(kTRUE);
    auto* h1 = new TH1F("h1", "one;x;entries", 5, 0, 5);
    h1->Fill(-2);
    h1->Fill(1.5, 3);
    h1->Fill(9);
    h1->GetXaxis()->SetBinLabel(2, "two");
    auto* h2 = new TH2D("h2", "two", 2, 0, 2, 2, 0, 2);
    h2->Fill(0.5, 1.5, 2);
    auto* h3 = new TH3F("h3", "three", 1, 0, 1, 1, 0, 1, 1, 0, 1);
    h3->Fill(0.5, 0.5, 0.5);
    h3->Fill(5, 5, 5);
    auto* p = new TProfile("prof", "profile", 2, 0, 2);
    p->Fill(0.5, 3);
    p->Fill(0.5, 5);
    TGraphErrors g(2);
    g.SetName("mu");
    g.SetTitle("curve");
    g.SetPoint(0, 1, 2);
    g.SetPoint(1, 3, 4);
    g.SetPointError(0, 0.5, 0.25);
    g.SetPointError(1, 0.5, 0.75);
    g.Write();
    TMatrixD m(2, 2);
    m(0, 0) = 1;
    m(0, 1) = 2;
    m(1, 0) = 3;
    m(1, 1) = 4;
    m.Write("mat_0");
    f.Write();
    TH1::SetDefaultSumw2(kFALSE);
  }
  for (const char* k : {"mu", "mat_0", "h1", "h2", "h3", "prof"}) {
    const char* cls = std::string(k) == "mu" ? "TGraphErrors" : std::string(k) == "mat_0" ? "TMatrixT<double>"
                      : std::string(k) == "h1" ? "TH1F" : std::string(k) == "h2" ? "TH2D" : std::string(k) == "h3" ? "TH3F" : "TProfile";
    e.Key("", k, 1, cls);
  }
  e.Object("h1", "TH1F")
      .Num("fEntries", 3).Num("fTsumw", 3).Num("fTsumwx", 4.5)
      .Arr("fArray", std::vector<double>{1, 0, 3, 0, 0, 0, 1})
      .Arr("fSumw2", std::vector<double>{1, 0, 9, 0, 0, 0, 1})
      .Num("fXaxis.fNbins", 5).Str("fXaxis.fTitle", "x").Str("fXaxis.fLabels.arr.0.fString", "two")
      .Num("fXaxis.fLabels.arr.0.fUniqueID", 2);
  e.Object("h2", "TH2D").Num("fEntries", 1).Num("fArray.9", 2).Num("fTsumwy", 3);
  e.Object("h3", "TH3F").Num("fEntries", 2).Num("fArray.13", 1).Num("fArray.26", 1);
  e.Object("prof", "TProfile").Num("fBinEntries.1", 2).Num("fArray.1", 8);
  e.Object("mu", "TGraphErrors").Num("fNpoints", 2).Arr("fX", std::vector<double>{1, 3})
      .Arr("fY", std::vector<double>{2, 4}).Arr("fEY", std::vector<double>{0.25, 0.75}).Str("fTitle", "curve");
  e.Object("mat_0", "TMatrixT<double>").Num("fNrows", 2).Arr("fElements", std::vector<double>{1, 2, 3, 4});
  e.Save("hists.expect.json");
}

}  // namespace

int main() {
  WriteHists();
  WriteStrings();
  WriteTrees();
  std::printf("test files written\n");
  return 0;
}
