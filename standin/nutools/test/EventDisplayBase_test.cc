// The display base's drawing layer: pooled primitives in drawing order, colour scales, and the
// event holder and navigation state.
#include <gtest/gtest.h>

#include "TCanvas.h"
#include "TColor.h"
#include "TList.h"
#include "nutools/EventDisplayBase/ColorScale.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/NavState.h"
#include "nutools/EventDisplayBase/View2D.h"
#include "nutools/EventDisplayBase/View3D.h"

namespace {

TEST(View2D, ClearAndReAddReusesPooledObjectsInDrawOrder) {
  evdb::View2D view;
  TBox& box = view.AddBox(0, 0, 1, 1);
  box.SetFillColor(632);
  box.SetBit(TObject::kCannotPick);
  TPolyLine& line = view.AddPolyLine(3, 600, 2, 2);
  TText& text = view.AddText(0.5, 0.5, "first");
  view.Clear();
  EXPECT_EQ(view.Size(), 0u);
  // Added in another order: the same objects come back, reset, in the new order.
  TText& text2 = view.AddText(0.1, 0.2, "second");
  TBox& box2 = view.AddBox(2, 3, 4, 5);
  TPolyLine& line2 = view.AddPolyLine(0, 1, 1, 1);
  EXPECT_EQ(&text2, &text);
  EXPECT_EQ(&box2, &box);
  EXPECT_EQ(&line2, &line);
  EXPECT_EQ(box2.GetFillColor(), TAttFill().GetFillColor());
  EXPECT_FALSE(box2.TestBit(TObject::kCannotPick));
  EXPECT_DOUBLE_EQ(box2.GetX2(), 4);
  EXPECT_EQ(line2.GetN(), 0);
  EXPECT_STREQ(text2.GetTitle(), "second");
  ASSERT_EQ(view.Size(), 3u);
  EXPECT_EQ(view.At(0), &text);
  EXPECT_EQ(view.At(1), &box);
  // A second primitive of a kind takes a new one.
  TBox& another = view.AddBox(0, 0, 1, 1);
  EXPECT_NE(&another, &box);

  TCanvas canvas("evdb_view", "", 200, 200);
  line2.SetOption("f");
  view.Draw();
  TList* prims = canvas.GetListOfPrimitives();
  ASSERT_EQ(prims->GetSize(), 4);
  EXPECT_EQ(prims->At(0), &text);
  EXPECT_EQ(prims->At(3), &another);
  EXPECT_STREQ(prims->GetOptionAt(2), "f");
  canvas.Clear();
}

TEST(View3D, PoolsAndDraws) {
  evdb::View3D view;
  TPolyLine3D& a = view.AddPolyLine3D(2, 623, 1, 1);
  a.SetPoint(2, 1, 2, 3);
  EXPECT_EQ(a.GetN(), 3);
  TPolyMarker3D& m = view.AddPolyMarker3D(1, 632, 7, 0.5);
  view.Clear();
  EXPECT_EQ(&view.AddPolyMarker3D(0, 1, 24, 1), &m);
  EXPECT_EQ(&view.AddPolyLine3D(8, 1, 1, 2), &a);
  EXPECT_EQ(a.GetN(), 8);
  EXPECT_EQ(a.GetLineStyle(), 2);
  EXPECT_EQ(m.GetMarkerStyle(), 24);
  EXPECT_EQ(view.Size(), 2u);
}

TEST(ColorScale, RangesPalettesAndFlows) {
  evdb::ColorScale linear(0, 10, evdb::ColorScale::kRainbow, evdb::ColorScale::kLinear, 10);
  EXPECT_EQ(linear.NColors(), 10);
  EXPECT_EQ(linear.GetColor(-1), linear.Color(0));  // default underflow: the first colour
  EXPECT_EQ(linear.GetColor(11), linear.Color(9));
  EXPECT_EQ(linear.GetColor(0), linear.Color(0));
  EXPECT_EQ(linear.GetColor(10), linear.Color(9));
  EXPECT_EQ(linear.GetColor(5.5), linear.Color(5));
  // Rainbow: violet (hue 270) to red (hue 0).
  EXPECT_EQ(TColor::HexString(linear.Color(9)), "#ff0000");
  EXPECT_EQ(TColor::HexString(linear.Color(0)), "#8000ff");
  linear.SetUnderFlowColor(18);
  linear.SetOverFlowColor(19);
  for (double x : {-5.0, 0.0, 3.3, 10.0, 12.0}) EXPECT_EQ(linear(x), linear.GetColor(x));
  EXPECT_EQ(linear(-0.001), 18);
  EXPECT_EQ(linear(10.001), 19);

  // A log scale from 0 starts at 1: a decade per colour here.
  evdb::ColorScale log(0, 1e4, evdb::ColorScale::kCustom, evdb::ColorScale::kLog, 4, 60, -120, 0.25, 0.75);
  EXPECT_DOUBLE_EQ(log.Min(), 1);
  EXPECT_EQ(log.GetColor(5), log.Color(0));
  EXPECT_EQ(log.GetColor(50), log.Color(1));
  EXPECT_EQ(log.GetColor(5000), log.Color(3));
  EXPECT_EQ(log.GetColor(0.5), log.Color(0));  // below the low edge of 1: underflow = first
  // Custom: hue 60 at lightness 0.25 (dark yellow) to hue -120 = 240 at 0.75 (light blue).
  EXPECT_EQ(TColor::HexString(log.Color(0)), "#808000");
  EXPECT_EQ(TColor::HexString(log.Color(3)), "#8080ff");
}

TEST(NavState, HolderAndTargets) {
  EXPECT_EQ(evdb::EventHolder::Instance()->GetEvent(), nullptr);
  evdb::NavState::ClearChanged();
  evdb::NavState::Set(evdb::kRELOAD_EVENT);
  EXPECT_EQ(evdb::NavState::Which(), evdb::kRELOAD_EVENT);
  EXPECT_TRUE(evdb::NavState::Changed());
  evdb::NavState::SetTarget(12, 34);
  EXPECT_EQ(evdb::NavState::TargetRun(), 12);
  EXPECT_EQ(evdb::NavState::TargetEvent(), 34);
}

}  // namespace
