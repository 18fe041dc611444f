// The analysis record: default state, copies and moves, and a round trip through a ROOT file.
#include "Slicer/SlicerAnaNt.h"

#include <cstdio>
#include <memory>
#include <type_traits>

#include <gtest/gtest.h>

#include "Slicer/test/io/AnaNtFields.h"
#include "TFile.h"
#include "TTree.h"

namespace {

TEST(SlicerAnaNt, DefaultRecordHas67EmptyListsAndZeroCounts)
{
  const slicer::SlicerAnaNt r;
  int lists = 0, ints = 0;
#define LIST(f) \
  ++lists;      \
  EXPECT_TRUE(r.f.empty()) << #f;
  SLICERANANT_LISTS(LIST)
#undef LIST
#define INT(f) \
  ++ints;      \
  EXPECT_EQ(r.f, 0) << #f;
  SLICERANANT_INTS(INT)
#undef INT
  EXPECT_EQ(lists, 67);
  EXPECT_EQ(ints, 12);
  slicer::SlicerAnaNt copy(r), moved(std::move(copy));
  EXPECT_EQ(slicertest::Differences(moved, r), "");
}

TEST(SlicerAnaNt, CopyAndMoveKeepEveryField)
{
  const slicer::SlicerAnaNt filled = slicertest::FilledRecord(3);
  slicer::SlicerAnaNt copy = filled;
  EXPECT_EQ(slicertest::Differences(copy, filled), "");
  slicer::SlicerAnaNt moved = std::move(copy);
  EXPECT_EQ(slicertest::Differences(moved, filled), "");
  EXPECT_NE(slicertest::Differences(slicertest::FilledRecord(4), filled), "");
}

TEST(SlicerAnaNt, SurvivesAFileFieldByField)
{
  const std::string path = testing::TempDir() + "slicer_anant.root";
  {
    TFile f(path.c_str(), "RECREATE");
    TTree& tree = *new TTree("nt", "records");
    slicer::SlicerAnaNt rec;
    tree.Branch("rec", &rec, 32000, 0);
    for (int e = 1; e <= 2; ++e) {
      rec = slicertest::FilledRecord(e);
      tree.Fill();
    }
    tree.Write();
    f.Close();
  }
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  ASSERT_TRUE(f && f->IsOpen());
  TTree* tree = f->Get<TTree>("nt");
  ASSERT_NE(tree, nullptr);
  slicer::SlicerAnaNt readBack;
  slicer::SlicerAnaNt* rec = &readBack;
  ASSERT_EQ(tree->SetBranchAddress("rec", &rec), 0);
  for (int e = 1; e <= 2; ++e) {
    tree->GetEntry(e - 1);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(slicertest::Differences(*rec, slicertest::FilledRecord(e)), "") << "entry " << e - 1;
  }
}

}  // namespace
