// The file service's histogram file written by the two-analyzer job (hists.root in the working
// directory): every object of both module directories reads back with the values the analyzers
// filled, same-named objects as cycles ;1/;2. The last test writes what the C++ reader read as
// the expectation JSROOT must meet (hists.expect.json).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "../../../io/test/JsrootExpect.h"
#include "AnaRecord.h"
#include "HistFileContent.h"
#include "TFile.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH3F.h"
#include "TKey.h"
#include "TNtuple.h"
#include "TTree.h"
#include "TVector3.h"

namespace {

constexpr const char* kFile = "hists.root";

struct Module {
  const char* fLabel;
  double fScale;
};
const Module kModules[] = {{"first", 1}, {"second", 2}};

std::string Path(const Module& m, const std::string& name) { return std::string(m.fLabel) + "/" + name; }

class HistFileTest : public ::testing::TestWithParam<Module> {
 protected:
  void SetUp() override { ASSERT_FALSE(fFile.IsZombie()) << kFile; }
  TFile fFile{kFile};
};

TEST_P(HistFileTest, ModuleDirectoryHoldsEveryObjectWithSameNamesAsCycles) {
  const Module& m = GetParam();
  TDirectory* dir = fFile.GetDirectory(m.fLabel);
  ASSERT_NE(dir, nullptr);
  std::set<std::tuple<std::string, int, std::string>> keys;
  for (TObject* o : *dir->GetListOfKeys()) {
    auto* k = static_cast<TKey*>(o);
    keys.emplace(k->GetName(), k->GetCycle(), k->GetClassName());
  }
  const std::set<std::tuple<std::string, int, std::string>> expected = {
      {"h1f", 1, "TH1F"},        {"h1f", 2, "TH1F"},        {"h1d", 1, "TH1D"},   {"h2d", 1, "TH2D"},
      {"h3f", 1, "TH3F"},        {"gerr", 1, "TGraphErrors"}, {"nt28", 1, "TNtuple"}, {"styles", 1, "TTree"},
      {"perrun_1", 1, "TH1D"},   {"perrun_2", 1, "TH1D"},   {"final", 1, "TH1D"}, {"gend", 1, "TGraph"}};
  EXPECT_EQ(keys, expected);
}

TEST_P(HistFileTest, HistogramsKeepFlowBinsTitlesAndLabels) {
  const Module& m = GetParam();
  const double s = m.fScale;
  // Asked first: once ;1 is in memory, a name without cycle finds that object (as ROOT does).
  auto* copy = fFile.Get<TH1F>(Path(m, "h1f").c_str());  // the highest cycle: the copy at the second event
  auto* booked = fFile.Get<TH1F>(Path(m, "h1f;1").c_str());
  ASSERT_NE(booked, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(booked->GetTitle(), "booked in the constructor");
  EXPECT_STREQ(booked->GetXaxis()->GetTitle(), "x");
  EXPECT_STREQ(booked->GetYaxis()->GetTitle(), "entries");
  EXPECT_STREQ(booked->GetXaxis()->GetBinLabel(1), "first");
  EXPECT_STREQ(copy->GetTitle(), "copy at the second event");
  // Three events n = 1, 2, 3: one in-range fill at n + 0.5 (weight s), one underflow, one overflow (s).
  EXPECT_EQ(booked->GetEntries(), 9);
  EXPECT_EQ(booked->GetBinContent(0), 3);
  EXPECT_EQ(booked->GetBinContent(11), 3 * s);
  for (int bin = 2; bin <= 4; ++bin) EXPECT_EQ(booked->GetBinContent(bin), s) << bin;
  EXPECT_EQ(copy->GetEntries(), 6);
  EXPECT_EQ(copy->GetBinContent(4), 0);
  EXPECT_EQ(copy->GetBinContent(11), 2 * s);

  auto* h1d = fFile.Get<TH1D>(Path(m, "h1d").c_str());
  ASSERT_NE(h1d, nullptr);
  for (int bin = 1; bin <= 3; ++bin) EXPECT_EQ(h1d->GetBinContent(bin), 0.5 * s) << bin;
  auto* h2d = fFile.Get<TH2D>(Path(m, "h2d").c_str());
  ASSERT_NE(h2d, nullptr);
  EXPECT_EQ(h2d->GetBinContent(4, 3), 3 * s);  // overflow in x and y
  EXPECT_EQ(h2d->GetBinContent(1, 2), 3);
  auto* h3f = fFile.Get<TH3F>(Path(m, "h3f").c_str());
  ASSERT_NE(h3f, nullptr);
  EXPECT_EQ(h3f->GetBinContent(0, 2, 3), 3);  // underflow in x, overflow in z
  EXPECT_EQ(h3f->GetBinContent(1, 1, 1), 3 * s);
  EXPECT_EQ(h3f->GetEntries(), 6);

  const struct {
    const char* fName;
    int fBin;
    double fContent;
  } late[] = {{"perrun_1", 1, 1}, {"perrun_2", 1, 2}, {"final", 1, s}};
  for (const auto& l : late) {
    auto* h = fFile.Get<TH1D>(Path(m, l.fName).c_str());
    ASSERT_NE(h, nullptr) << l.fName;
    EXPECT_EQ(h->GetBinContent(l.fBin), l.fContent) << l.fName;
  }
}

TEST_P(HistFileTest, GraphsKeepTheirPointsInOrder) {
  const Module& m = GetParam();
  std::unique_ptr<TGraphErrors> g(fFile.Get<TGraphErrors>(Path(m, "gerr").c_str()));
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->GetN(), histfile::kEvents);
  for (int i = 0; i < histfile::kEvents; ++i) {
    EXPECT_EQ(g->GetX()[i], i + 1);
    EXPECT_EQ(g->GetY()[i], m.fScale * (i + 1));
    EXPECT_EQ(g->GetEX()[i], 0.5);
    EXPECT_EQ(g->GetEY()[i], 0.25 * (i + 1));
  }
  std::unique_ptr<TGraph> end(fFile.Get<TGraph>(Path(m, "gend").c_str()));
  ASSERT_NE(end, nullptr);
  ASSERT_EQ(end->GetN(), 2);
  EXPECT_EQ(end->GetY()[1], 4 * m.fScale);
}

TEST_P(HistFileTest, NtupleHas28ColumnsPerEvent) {
  const Module& m = GetParam();
  auto* nt = fFile.Get<TNtuple>(Path(m, "nt28").c_str());
  ASSERT_NE(nt, nullptr);
  ASSERT_EQ(nt->GetEntries(), histfile::kEvents);
  ASSERT_EQ(nt->GetNvar(), histfile::kColumns);
  ASSERT_EQ(nt->GetListOfBranches()->GetSize(), histfile::kColumns);
  for (int e = 0; e < histfile::kEvents; ++e) {
    ASSERT_GT(nt->GetEntry(e), 0);
    for (int c = 0; c < histfile::kColumns; ++c)
      EXPECT_EQ(nt->GetArgs()[c], histfile::NtupleValue(m.fScale, e + 1, c)) << e << " " << c;
  }
}

// Reading chosen columns into the caller's own floats, as analysis code reads ntuples.
TEST_P(HistFileTest, NtupleColumnsReadIntoTheCallersBuffers) {
  const Module& m = GetParam();
  auto* nt = fFile.Get<TNtuple>(Path(m, "nt28").c_str());
  ASSERT_NE(nt, nullptr);
  Float_t first = -1, last = -1;
  ASSERT_EQ(nt->SetBranchAddress("c0", &first), 0);
  ASSERT_EQ(nt->SetBranchAddress("c27", &last), 0);
  ASSERT_GT(nt->GetEntry(2), 0);
  EXPECT_EQ(first, histfile::NtupleValue(m.fScale, 3, 0));
  EXPECT_EQ(last, histfile::NtupleValue(m.fScale, 3, 27));
}

/// Binds every branch of the "styles" tree to `row` (the record and the vectors by pointer).
struct StylesReader {
  histfile::Row row;
  std::vector<float>* vf = nullptr;
  TVector3* start = nullptr;
  TVector3* end = nullptr;
  anatest::SRHeader* record = nullptr;

  bool Bind(TTree* t) {
    return t->SetBranchAddress("hdr", &row.hdr) == 0 && t->SetBranchAddress("planeDedx", row.planeDedx) == 0 &&
           t->SetBranchAddress("nhits", &row.nhits) == 0 && t->SetBranchAddress("cellIdx", row.cellIdx) == 0 &&
           t->SetBranchAddress("partIdx", row.partIdx) == 0 && t->SetBranchAddress("good", &row.good) == 0 &&
           t->SetBranchAddress("offset", &row.offset) == 0 && t->SetBranchAddress("vf", &vf) == 0 &&
           t->SetBranchAddress("trackStartPos", &start) == 0 && t->SetBranchAddress("trackEndPos", &end) == 0 &&
           t->SetBranchAddress("fCellSummary", &record) == 0;
  }
};

TEST_P(HistFileTest, TreeOfEveryBranchStyleReadsBackEntryByEntry) {
  const Module& m = GetParam();
  auto* t = fFile.Get<TTree>(Path(m, "styles").c_str());
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetEntries(), histfile::kEvents * histfile::kRowsPerEvent);
  StylesReader r;
  ASSERT_TRUE(r.Bind(t));
  histfile::Row want;
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    ASSERT_GT(t->GetEntry(i), 0) << i;
    histfile::FillRow(want, m.fScale, int(i));
    const histfile::Row& got = r.row;
    ASSERT_EQ(std::make_tuple(got.hdr.run, got.hdr.eff, got.hdr.len, got.hdr.ok),
              std::make_tuple(want.hdr.run, want.hdr.eff, want.hdr.len, want.hdr.ok)) << i;
    ASSERT_EQ(got.planeDedx[0], want.planeDedx[0]) << i;
    ASSERT_EQ(got.planeDedx[1], want.planeDedx[1]) << i;
    ASSERT_EQ(got.nhits, want.nhits) << i;
    for (int k = 0; k < want.nhits; ++k) {
      ASSERT_EQ(got.cellIdx[k], want.cellIdx[k]) << i;
      ASSERT_EQ(got.partIdx[k], want.partIdx[k]) << i;
    }
    ASSERT_EQ(got.good, want.good) << i;
    ASSERT_EQ(got.offset, want.offset) << i;
    ASSERT_EQ(*r.vf, want.vf) << i;
    ASSERT_EQ(*r.start, want.start) << i;
    ASSERT_EQ(*r.end, want.end) << i;
    const anatest::SRHeader &a = *r.record, &b = want.record;
    ASSERT_EQ(std::make_tuple(a.run, a.subrun, a.evt, a.subevt, a.ismc, a.det, a.dibfirst, a.deltat, a.nslc, a.unixtime),
              std::make_tuple(b.run, b.subrun, b.evt, b.subevt, b.ismc, b.det, b.dibfirst, b.deltat, b.nslc, b.unixtime))
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, HistFileTest, ::testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.fLabel); });

/// What the C++ reader reads of every key, as JSROOT's expectation.
TEST(HistFileForJsroot, WritesWhatTheReaderRead) {
  TFile f(kFile);
  ASSERT_FALSE(f.IsZombie());
  Expectation e;
  for (const Module& m : kModules) {
    e.Key("", m.fLabel, 1, "TDirectory");
    TDirectory* dir = f.GetDirectory(m.fLabel);
    ASSERT_NE(dir, nullptr);
    for (TObject* o : *dir->GetListOfKeys()) {
      auto* k = static_cast<TKey*>(o);
      const std::string cls = k->GetClassName();
      const std::string path = Path(m, std::string(k->GetName()) + ";" + std::to_string(k->GetCycle()));
      e.Key(m.fLabel, k->GetName(), k->GetCycle(), cls);
      if (cls.rfind("TH", 0) == 0) {
        auto* h = f.Get<TH1>(path.c_str());
        ASSERT_NE(h, nullptr) << path;
        std::vector<double> cells;
        for (Int_t bin = 0; bin < h->GetNcells(); ++bin) cells.push_back(h->GetBinContent(bin));
        e.Object(path, cls).Str("fTitle", h->GetTitle()).Num("fEntries", h->GetEntries()).Arr("fArray", cells)
            .Str("fXaxis.fTitle", h->GetXaxis()->GetTitle());
      } else if (cls.rfind("TGraph", 0) == 0) {
        std::unique_ptr<TGraph> g(f.Get<TGraph>(path.c_str()));
        ASSERT_NE(g, nullptr) << path;
        const int n = g->GetN();
        auto& obj = e.Object(path, cls).Num("fNpoints", n)
                        .Arr("fX", std::vector<double>(g->GetX(), g->GetX() + n))
                        .Arr("fY", std::vector<double>(g->GetY(), g->GetY() + n));
        if (g->GetEX()) obj.Arr("fEX", std::vector<double>(g->GetEX(), g->GetEX() + n));
      }
    }
    auto* nt = f.Get<TNtuple>(Path(m, "nt28").c_str());
    ASSERT_NE(nt, nullptr);
    std::vector<std::vector<double>> columns(histfile::kColumns);
    for (Long64_t i = 0; i < nt->GetEntries(); ++i) {
      nt->GetEntry(i);
      for (int c = 0; c < histfile::kColumns; ++c) columns[c].push_back(nt->GetArgs()[c]);
    }
    auto& ntx = e.TreeAt(Path(m, "nt28"), long(nt->GetEntries()));
    for (int c = 0; c < histfile::kColumns; ++c) ntx.Branch("c" + std::to_string(c), columns[c]);

    auto* t = f.Get<TTree>(Path(m, "styles").c_str());
    ASSERT_NE(t, nullptr);
    StylesReader r;
    ASSERT_TRUE(r.Bind(t));
    std::vector<std::string> hdr, dedx, cells, parts, vf, summary;
    std::vector<double> nhits, good, offset, startX, endZ, run, deltat, nslc;
    for (Long64_t i = 0; i < t->GetEntries(); ++i) {
      t->GetEntry(i);
      const histfile::Row& g = r.row;
      hdr.push_back("{\"run\":" + JsonNumber(g.hdr.run) + ",\"eff\":" + JsonNumber(g.hdr.eff) + ",\"len\":" +
                    JsonNumber(g.hdr.len) + ",\"ok\":" + (g.hdr.ok ? "true" : "false") + "}");
      dedx.push_back(JsonArray(std::vector<double>(g.planeDedx, g.planeDedx + 2)));
      cells.push_back(JsonArray(std::vector<double>(g.cellIdx, g.cellIdx + g.nhits)));
      parts.push_back(JsonArray(std::vector<double>(g.partIdx, g.partIdx + g.nhits)));
      vf.push_back(JsonArray(std::vector<double>(r.vf->begin(), r.vf->end())));
      nhits.push_back(g.nhits);
      good.push_back(g.good);
      offset.push_back(g.offset);
      startX.push_back(r.start->X());
      endZ.push_back(r.end->Z());
      run.push_back(r.record->run);
      deltat.push_back(double(r.record->deltat));
      nslc.push_back(double(r.record->nslc));
    }
    e.TreeAt(Path(m, "styles"), long(t->GetEntries()))
        .Raw("hdr", JsonArray(hdr)).Raw("planeDedx", JsonArray(dedx)).Branch("nhits", nhits)
        .Raw("cellIdx", JsonArray(cells)).Raw("partIdx", JsonArray(parts)).Branch("good", good)
        .Branch("offset", offset).Raw("vf", JsonArray(vf)).Branch("trackStartPos.fX", startX)
        .Branch("trackEndPos.fZ", endZ).Branch("fCellSummary.run", run).Branch("fCellSummary.deltat", deltat)
        .Branch("fCellSummary.nslc", nslc);
  }
  e.Save("hists.expect.json");
}

}  // namespace
