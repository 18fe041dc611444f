// Batch pads: Draw records (object, option) in gPad, Divide/cd select sub-pads, deleted
// objects leave the pads, and SaveAs writes SVG (other formats are refused).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "TCanvas.h"
#include "TF1.h"
#include "TGraph.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TList.h"
#include "TROOT.h"

namespace {

class PadTest : public ::testing::Test {
 protected:
  void SetUp() override { TH1::AddDirectory(kFALSE); }
  void TearDown() override { TH1::AddDirectory(kTRUE); }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(PadTest, DrawRecordsObjectsWithOptionsInTheCurrentPad) {
  TCanvas can("can", "can", 800, 600);
  EXPECT_EQ(gPad, &can);
  EXPECT_EQ(gROOT->GetListOfCanvases()->FindObject("can"), &can);
  TH2F h("h", "h;x;y", 4, 0, 4, 4, 0, 4);
  TH1F a("a", "a", 4, 0, 4), b("b", "b", 4, 0, 4);
  h.Draw("colz");
  ASSERT_EQ(can.GetListOfPrimitives()->GetSize(), 1);
  a.Draw();  // a histogram without "same" replaces the pad's contents
  b.Draw("same");
  TList* prims = can.GetListOfPrimitives();
  ASSERT_EQ(prims->GetSize(), 2);
  EXPECT_EQ(prims->At(0), &a);
  EXPECT_EQ(prims->At(1), &b);
  EXPECT_STREQ(prims->GetOptionAt(1), "same");
  can.Modified();
  can.Update();
}

TEST_F(PadTest, DivideAndCdSelectSubPads) {
  TCanvas can("grid", "grid", 600, 400);
  can.Divide(2, 2);
  ASSERT_EQ(can.GetListOfPrimitives()->GetSize(), 4);
  EXPECT_EQ(gPad, &can);
  TVirtualPad* third = can.cd(3);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(gPad, third);
  EXPECT_STREQ(third->GetName(), "grid_3");
  auto* pad3 = static_cast<TPad*>(third);
  EXPECT_NEAR(pad3->GetXlowNDC(), 0.01, 1e-7);  // row 2, column 1 (float margins)
  EXPECT_NEAR(pad3->GetYlowNDC(), 0.01, 1e-7);
  EXPECT_EQ(can.cd(7), nullptr);
  TGraph g;
  g.SetPoint(0, 1, 1);
  g.Draw("apl");
  EXPECT_EQ(third->GetListOfPrimitives()->At(0), &g);
  EXPECT_EQ(third->GetCanvas(), &can);
}

TEST_F(PadTest, DeletedObjectsLeaveThePad) {
  TCanvas can("c", "c", 300, 300);
  auto* h = new TH1F("gone", "gone", 3, 0, 3);
  h->Draw();
  auto* f = new TF1("fgone", "x", 0, 1);
  f->Draw("same");
  ASSERT_EQ(can.GetListOfPrimitives()->GetSize(), 2);
  delete h;
  delete f;
  EXPECT_EQ(can.GetListOfPrimitives()->GetSize(), 0);
  const std::string path = ::testing::TempDir() + "empty.svg";
  can.SaveAs(path.c_str());  // nothing dangling to paint
  EXPECT_NE(ReadFile(path).find("<svg"), std::string::npos);
}

TEST_F(PadTest, SaveAsWritesSvgOnly) {
  TCanvas can("plots", "Plots & more", 400, 300);
  TH1F h("h", "energy <GeV>;E;entries", 10, 0, 10);
  for (double x : {1.5, 2.5, 2.5, 7.5}) h.Fill(x);
  h.Draw("e");
  const std::string path = ::testing::TempDir() + "pad_test.svg";
  testing::internal::CaptureStderr();
  can.SaveAs(path.c_str());
  const std::string info = testing::internal::GetCapturedStderr();
  EXPECT_NE(info.find("SVG file " + path + " has been created"), std::string::npos);
  const std::string svg = ReadFile(path);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"400\" height=\"300\""), std::string::npos);
  EXPECT_NE(svg.find("energy &lt;GeV&gt;"), std::string::npos);  // escaped
  EXPECT_NE(svg.find("<path"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);

  testing::internal::CaptureStderr();
  can.SaveAs((::testing::TempDir() + "pad_test.png").c_str());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("only SVG"), std::string::npos);
  EXPECT_FALSE(std::ifstream(::testing::TempDir() + "pad_test.png").good());
  std::remove(path.c_str());
}

TEST_F(PadTest, DrawWithoutPadMakesTheDefaultCanvas) {
  gPad = nullptr;
  TH1F h("h", "h", 2, 0, 2);
  testing::internal::CaptureStderr();
  h.Draw();
  testing::internal::GetCapturedStderr();
  ASSERT_NE(gPad, nullptr);
  EXPECT_STREQ(gPad->GetName(), "c1");
  EXPECT_EQ(gPad->GetListOfPrimitives()->At(0), &h);
  delete gPad->GetCanvas();
  EXPECT_EQ(gPad, nullptr);
}

}  // namespace
