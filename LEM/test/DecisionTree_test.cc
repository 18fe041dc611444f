#include "LEM/func/DecisionTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TFile.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

using lem::dec::Evt;
using lem::dec::Forest;

// Separable in the sum of the six variables; weights vary so that restoring them is checked.
std::vector<Evt> Sample(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, 1);
  std::vector<Evt> evts(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Evt& e = evts[size_t(i)];
    e.isSig = i % 2 == 0;
    e.weight = 0.5 + (i % 7) * 0.25;
    for (double& v : e.vars) v = g(rng) + (e.isSig ? 1.2 : -1.2);
  }
  return evts;
}

double AUC(const Forest& f, const std::vector<Evt>& evts) {
  std::vector<std::pair<double, bool>> s;
  for (const Evt& e : evts) s.emplace_back(f.Classify(e), e.isSig);
  std::sort(s.begin(), s.end());
  double bkgBelow = 0, pairs = 0, nSig = 0, nBkg = 0;
  for (const auto& [v, sig] : s) (sig ? nSig : nBkg) += 1;
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    double sig = 0, bkg = 0;
    for (; j < s.size() && s[j].first == s[i].first; ++j) (s[j].second ? sig : bkg) += 1;
    pairs += sig * (bkgBelow + bkg / 2);
    bkgBelow += bkg;
    i = j;
  }
  return pairs / (nSig * nBkg);
}

std::string TempName(const char* tag) {
  return ::testing::TempDir() + "/forest_" + tag + "_" + std::to_string(::getpid()) + ".root";
}

TEST(DecisionForest, NodesAndEdgeCases) {
  const lem::dec::Leaf noSig(0, 3), noBkg(2, 0), mixed(3, 1);
  Evt e;
  struct Case {
    const char* name;
    double got, want;
  } cases[] = {
      {"leaf without signal", noSig.Classify(e), 0},
      {"leaf without background", noBkg.Classify(e), 1},
      {"leaf purity", mixed.Classify(e), 0.75},
      {"leaf FOM", mixed.FOM(), 1.5},
      {"leaf FOM without signal", noSig.FOM(), 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.name;

  // A value equal to the cut, and a value that is not a number, go up.
  const lem::dec::Cut cut(2, 0.5, new lem::dec::Leaf(0, 1), new lem::dec::Leaf(1, 0));
  e.vars[2] = 0.5;
  EXPECT_EQ(cut.Classify(e), 1);
  e.vars[2] = std::nan("");
  EXPECT_EQ(cut.Classify(e), 1);
  e.vars[2] = 0.4;
  EXPECT_EQ(cut.Classify(e), 0);
  EXPECT_DOUBLE_EQ(cut.FOM(), 1);
  EXPECT_THROW(lem::dec::Cut(0, 0, new lem::dec::Leaf(0, 1), new lem::dec::Leaf(0, 2)), cet::exception);

  // The transform: the homogeneous matrix shifts the second variable by 3.
  TMatrixD M(7, 7);
  M.UnitMatrix();
  M(1, 6) = 3;
  e.vars[1] = 2;
  EXPECT_EQ(lem::dec::TransformEvent(e, M).vars[1], 5);

  EXPECT_TRUE(std::isnan(Forest().Classify(e)));  // no trees

  // No background in the sample: one-leaf trees answering 1.
  std::vector<Evt> allSig = Sample(100, 3);
  for (Evt& x : allSig) x.isSig = true;
  const Forest f = Forest::Train(allSig, 2, false, 11);
  ASSERT_EQ(f.fTrees.size(), 2u);
  EXPECT_TRUE(f.fTrees[0]->fHead->IsLeaf());
  EXPECT_EQ(f.Classify(allSig[0]), 1);
}

TEST(DecisionForest, TrainsSeparatesAndRestoresWeights) {
  std::vector<Evt> train = Sample(4000, 1);
  const std::vector<Evt> before = train, test = Sample(2000, 2);
  const Forest serial = Forest::Train(train, 6, false, 42);
  for (size_t i = 0; i < train.size(); ++i) ASSERT_EQ(train[i].weight, before[i].weight);
  EXPECT_GT(AUC(serial, test), 0.95);

  // The same seed in parallel gives the same trees, compared by start index.
  const Forest parallel = Forest::Train(train, 6, true, 42);
  ASSERT_EQ(parallel.fTrees.size(), 6u);
  for (const lem::dec::Tree* t : parallel.fTrees) {
    ASSERT_GE(t->fStartIdx, 0);
    const lem::dec::Tree* s = serial.fTrees[size_t(t->fStartIdx)];
    for (const Evt& e : test) ASSERT_EQ(t->Classify(e), s->Classify(e)) << "tree " << t->fStartIdx;
  }

  // Written and read back, the forest classifies identically.
  const std::string file = TempName("io");
  serial.ToFile(file);
  std::unique_ptr<Forest> back(Forest::FromFile(file));
  ASSERT_EQ(back->fTrees.size(), serial.fTrees.size());
  for (const Evt& e : test) ASSERT_EQ(back->Classify(e), serial.Classify(e));
  std::remove(file.c_str());
}

struct Row {
  int self, left, right, cutdim;
  double cutval, sig, bkg;
};

void WriteRows(const std::string& file, const std::vector<Row>& rows, bool withTree = true) {
  TFile f(file.c_str(), "RECREATE");
  if (withTree) {
    Row r{};
    TTree* tr = new TTree("tree", "tree");
    tr->Branch("this", &r.self, "this/I");
    tr->Branch("left", &r.left, "left/I");
    tr->Branch("right", &r.right, "right/I");
    tr->Branch("cutdim", &r.cutdim, "cutdim/I");
    tr->Branch("cutval", &r.cutval, "cutval/D");
    tr->Branch("sig", &r.sig, "sig/D");
    tr->Branch("bkg", &r.bkg, "bkg/D");
    for (const Row& x : rows) {
      r = x;
      tr->Fill();
    }
    tr->Write();
  }
  f.Close();
}

TEST(DecisionForest, FileWithoutMatricesUsesIdentity) {
  const std::string file = TempName("nomat");
  WriteRows(file, {{0, -1, -1, -1, -1, 1, 3}, {1, -1, -1, -1, -1, 3, 1}, {2, 0, 1, 4, 0.5, -1, -1}});
  std::unique_ptr<Forest> f(Forest::FromFile(file));
  ASSERT_EQ(f->fTrees.size(), 1u);
  Evt e;
  e.vars[4] = 0.7;
  EXPECT_EQ(f->Classify(e), 0.75);
  e.vars[4] = 0.2;
  EXPECT_EQ(f->Classify(e), 0.25);
  std::remove(file.c_str());
}

TEST(DecisionForest, BadFilesStopNamingTheCondition) {
  const std::vector<Row> leaves = {{0, -1, -1, -1, -1, 1, 3}, {1, -1, -1, -1, -1, 3, 1}};
  const auto with = [&](Row r) {
    std::vector<Row> v = leaves;
    v.push_back(r);
    return v;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    bool tree;
    const char* message;
  } cases[] = {
      {"no tree", {}, false, "\"tr\" failed"},
      {"leaf with a right child", {{0, -1, 1, -1, -1, 1, 1}}, true, "\"gRight == -1\" failed"},
      {"cut without right child", with({2, 0, -1, 1, 0.5, -1, -1}), true, "\"gRight != -1\" failed"},
      {"cut before its children", {{0, 1, 2, 1, 0.5, -1, -1}}, true, "\"left && right\" failed"},
      {"cutdim out of range", with({2, 0, 1, 6, 0.5, -1, -1}), true, "cutdim < 6"},
      {"equal children", with({2, 0, 0, 1, 0.5, -1, -1}), true, "\"left != right\" failed"},
      {"no signal under a cut", {{0, -1, -1, -1, -1, 0, 3}, {1, -1, -1, -1, -1, 0, 1}, {2, 0, 1, 1, 0.5, -1, -1}}, true,
       "fLeft->NSig()+fRight->NSig() > 0"},
      {"no background under a cut", {{0, -1, -1, -1, -1, 1, 0}, {1, -1, -1, -1, -1, 2, 0}, {2, 0, 1, 1, 0.5, -1, -1}},
       true, "fLeft->NBkg()+fRight->NBkg() > 0"},
  };
  for (const Case& c : cases) {
    const std::string file = TempName("bad");
    WriteRows(file, c.rows, c.tree);
    try {
      delete Forest::FromFile(file);
      ADD_FAILURE() << c.name << ": no stop";
    } catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << c.name;
    }
    std::remove(file.c_str());
  }
  try {
    delete Forest::FromFile("/nonexistent/dectree.root");
    ADD_FAILURE() << "missing file: no stop";
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("\"!f.IsZombie()\" failed"), std::string::npos) << e.what();
  }
}

}  // namespace
