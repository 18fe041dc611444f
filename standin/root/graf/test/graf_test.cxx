// The graphics stand-in: the SVG of each primitive and attribute, the colour table, the TLatex
// subset, pad coordinates (frame histogram, range, margins, log axes), the 3-D projection and
// the scene dump.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TBox.h"
#include "TCanvas.h"
#include "TColor.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TLatex.h"
#include "TLine.h"
#include "TMarker.h"
#include "TPolyLine.h"
#include "TPolyLine3D.h"
#include "TPolyMarker.h"
#include "TPolyMarker3D.h"
#include "TView3D.h"

namespace {

// Paints into a 100 by 100 area whatever the canvas size, so pixel values expected from this text
// differ from those of the 800 by 600 paintings below.
std::string Svg(const TPad& pad) {
  std::ostringstream out;
  pad.PaintSVG(out, 0, 0, 100, 100);
  return out.str();
}

// The search resumes one character after each hit, so overlapping matches are counted too.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ColorTable, StandardAndWheelIndices) {
  const struct {
    int index;
    const char* rgb;
  } cases[] = {{0, "#ffffff"},   {1, "#000000"},   {5, "#ffff00"},   {10, "#ffffff"},  {14, "#808080"},
               {15, "#999999"},  {16, "#b3b3b3"},  {17, "#cccccc"},  {18, "#e6e6e6"},  {19, "#f2f2f2"},
               {33, "#adbdc7"},  {38, "#7d99d1"},  {399, "#666633"}, {401, "#cccc00"}, {408, "#99cc99"},
               {417, "#00cc00"}, {432, "#00ffff"}, {591, "#9999ff"}, {600, "#0000ff"}, {613, "#cc33cc"},
               {616, "#ff00ff"}, {619, "#660066"}, {623, "#ff9999"}, {632, "#ff0000"}, {800, "#ffcc00"},
               {820, "#ccff00"}, {840, "#00ffcc"}, {860, "#00ccff"}, {880, "#cc00ff"}, {900, "#ff00cc"},
               {920, "#cccccc"}};
  for (const auto& c : cases) EXPECT_EQ(TColor::HexString(c.index), c.rgb) << "colour " << c.index;
  EXPECT_FALSE(TColor::IsDefined(51));
  EXPECT_FALSE(TColor::IsDefined(-1));
}

TEST(ColorTable, RunTimeColoursAreAllocatedOnceEach) {
  EXPECT_EQ(TColor::GetColor(255, 0, 0), 2);  // an existing colour keeps its index
  const int a = TColor::GetColor(1, 2, 3);
  EXPECT_GE(a, 1000);
  EXPECT_EQ(TColor::GetColor(1, 2, 3), a);
  EXPECT_EQ(TColor::HexString(a), "#010203");
  // The float overload takes fractions of full intensity, so this is the colour (255, 2, 4) and
  // must not share an index with (1, 2, 3).
  EXPECT_NE(TColor::GetColor(1.f, 2 / 255.f, 4 / 255.f), a);
}

TEST(Latex, Subset) {
  using Span = TLatex::Span;
  // The defaults describe text without mark-up, so each case names only the attributes that its
  // mark-up changes.
  auto span = [](const char* text, int color = -1, double scale = 1, int shift = 0, bool bar = false) {
    Span s;
    s.text = text, s.color = color, s.scale = scale, s.shift = shift, s.bar = bar;
    return s;
  };
  // In the first case the blank after the superscript needs a span of its own, because its look
  // differs from both neighbours. In the second the overline ends with its brace, so the subscript
  // has shift -1 and no bar.
  const struct {
    const char* text;
    std::vector<Span> spans;
  } cases[] = {
      {"#color[632]{e^{-} #scale[0.75]{[1.2 GeV/c]}}",
       {span("e", 632), span("-", 632, 0.7, 1), span(" ", 632), span("[1.2 GeV/c]", 632, 0.75)}},
      {"#bar{#nu}_{#mu}", {span("ν", -1, 1, 0, true), span("μ", -1, 0.7, -1)}},
      {"^{12}C", {span("12", -1, 0.7, 1), span("C")}},
      {"#leftarrow south    z (cm)    north #rightarrow", {span("← south    z (cm)    north →")}},
      {"t (#musec)", {span("t (μs)")}},
      {"#Delta#Lambda#Sigma#tau#gamma#pi#eta", {span("ΔΛΣτγπη")}},
  };
  for (const auto& c : cases) {
    // Starts with the opposite of the expected value, so the check below also proves that Parse
    // sets it.
    bool ok = false;
    EXPECT_EQ(TLatex::Parse(c.text, ok), c.spans) << c.text;
    EXPECT_TRUE(ok) << c.text;
  }
  // Malformed mark-up is drawn as it stands.
  for (const char* bad : {"#color[2]{open", "x}", "#scale[0.5{a}", "^{a"}) {
    bool ok = true;
    const auto spans = TLatex::Parse(bad, ok);
    EXPECT_FALSE(ok) << bad;
    // The four inputs fail in different ways: an unclosed command group, a closing brace outside a
    // group, a bracket without its end, and an unclosed superscript. Each must come back unchanged
    // as a single span.
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].text, bad);
  }
}

// GoogleTest builds a new fixture for each test, so range, margins and log flags start afresh. The
// pixel numbers expected in these tests rest on the 800 by 600 size of this canvas.
class PadTest : public ::testing::Test {
 protected:
  TCanvas fCanvas{"evd_graf", "graf", 800, 600};
};

TEST_F(PadTest, PrimitiveSvg) {
  fCanvas.Range(0, 0, 100, 100);  // 8 pixels per unit across, 6 down
  // Pixel y runs downwards: user y 10 and 20 become 540 and 480, and x 10 and 20 become 80 and
  // 160, hence a path from (80, 480) that is 80 wide and 60 high.
  TBox solid(10, 10, 20, 20);
  solid.SetFillColor(632);
  TBox hollow(10, 10, 20, 20);
  hollow.SetFillStyle(0);
  hollow.SetLineColor(600);
  hollow.SetLineWidth(3);
  TBox hatched(10, 10, 20, 20);
  hatched.SetFillStyle(3003);
  hatched.SetFillColor(5);
  TLine dashed(0, 0, 50, 50);
  dashed.SetLineStyle(2);
  TPolyLine filled(3);
  filled.SetPoint(0, 0, 0), filled.SetPoint(1, 10, 0), filled.SetPoint(2, 10, 10);
  filled.SetFillColor(17);
  // The centre falls on pixel (400, 300) and the expected radius is 4, so the path starts at its
  // left edge, x 396.
  TMarker circle(50, 50, 20);
  circle.SetMarkerColor(417);
  TMarker cross(50, 50, 5);
  TPolyMarker dots(0);
  dots.SetPoint(1, 10, 10);  // grows by index: two points
  // The point at index 0 was never set and stays at the origin, pixel (0, 600); with radius 1.5
  // its path starts at x -1.5. The second starts at 80 - 1.5 = 78.5.
  dots.SetMarkerStyle(7);
  // The size is a fraction of the pad height, 0.05 of 600 = 30 pixels. Alignment 32 means right
  // and vertically centred, which gives the "end" anchor and a baseline 10.5 pixels below 300. The
  // angle changes sign because SVG turns clockwise.
  TText label(50, 50, "a<b");
  label.SetTextAlign(32);
  label.SetTextSize(0.05);
  label.SetTextAngle(90);
  const struct {
    TObject* obj;
    const char* option;
    const char* svg;
  } cases[] = {
      {&solid, "", "<path d=\"M80 480h80v60h-80z\" fill=\"#ff0000\"/>"},
      {&hollow, "", "<path d=\"M80 480h80v60h-80z\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"3\"/>"},
      {&hatched, "", "fill=\"url(#hatch5)\""},
      {&dashed, "", "<path d=\"M0 600L400 300\" fill=\"none\" stroke=\"#000000\" stroke-dasharray=\"12 12\"/>"},
      {&filled, "f", "<path d=\"M0 600L80 600L80 540z\" fill=\"#cccccc\"/>"},
      {&circle, "", "<path d=\"M396 300a4 4 0 1 0 8 0a4 4 0 1 0 -8 0\" fill=\"#00cc00\"/>"},
      {&cross, "", "<path d=\"M396 296l8 8M396 304l8 -8\" fill=\"none\" stroke=\"#000000\"/>"},
      {&dots, "", "<path d=\"M-1.5 600a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0 -3 0M78.5 540a1.5"},
      {&label, "", "<text x=\"400\" y=\"310.5\" font-size=\"30\" fill=\"#000000\" text-anchor=\"end\" font-weight=\"bold\" "
                   "transform=\"rotate(-90 400 300)\">a&lt;b</text>"},
  };
  for (const auto& c : cases) {
    // Emptying the canvas first makes sure that a match comes from the primitive under test and
    // not from an earlier one.
    fCanvas.Clear();
    fCanvas.Add(c.obj, c.option);
    std::ostringstream out;
    fCanvas.PaintSVG(out, 0, 0, 800, 600);
    EXPECT_NE(out.str().find(c.svg), std::string::npos) << c.obj->ClassName() << ":\n" << out.str();
  }
  // The primitives are locals of this test, so the canvas lets go of them while they still exist.
  fCanvas.Clear();
}

TEST_F(PadTest, LatexIsWrittenAsTspans) {
  TLatex text(0.03, 0.2, "#bar{#nu}_{#mu}");
  // On the 100 pixel high painting this is a 10 pixel font, and the subscript's scale of 0.7 makes
  // it 7. Its dy is positive because SVG y grows downwards.
  text.SetTextSize(0.1);
  fCanvas.Add(&text);
  const std::string svg = Svg(fCanvas);
  EXPECT_NE(svg.find("<tspan text-decoration=\"overline\">ν</tspan><tspan font-size=\"7\" dy=\"3.5\">μ</tspan>"),
            std::string::npos)
      << svg;
  fCanvas.Clear();
}

TEST_F(PadTest, FrameHistogramSetsTheUserRange) {
  TH2F frame("evd_frame", ";z (cm);x (cm)", 100, 0, 1000, 50, -500, 500);
  frame.GetXaxis()->SetRangeUser(200, 600);
  frame.GetYaxis()->SetRangeUser(-100, 100);
  // The order is left, right, bottom, top: 0.15 and 0.05 of 800 leave x 120 to 760, and 0.1 and
  // 0.2 of 600 leave y 540 up to 120.
  fCanvas.SetMargin(0.15, 0.05, 0.1, 0.2);
  frame.Draw("AB");
  TBox box(300, 0, 400, 50);
  box.Draw();
  // The pad takes the ranges selected on the axes, not the full 0 to 1000 and -500 to 500 of the
  // histogram.
  EXPECT_DOUBLE_EQ(fCanvas.GetUxmin(), 200);
  EXPECT_DOUBLE_EQ(fCanvas.GetUxmax(), 600);
  EXPECT_DOUBLE_EQ(fCanvas.GetUymin(), -100);
  EXPECT_DOUBLE_EQ(fCanvas.GetUymax(), 100);
  // Frame: x 120..760 pixels, y 120..540 pixels.
  EXPECT_EQ(fCanvas.XtoAbsPixel(300), 280);
  // x 400 lies half way through 200 to 600, so 120 + 640 / 2 = 440.
  EXPECT_EQ(fCanvas.XtoAbsPixel(400), 440);
  EXPECT_EQ(fCanvas.YtoAbsPixel(0), 330);
  // y 50 lies three quarters up from -100 to 100, so 540 - 0.75 * 420 = 225.
  EXPECT_EQ(fCanvas.YtoAbsPixel(50), 225);
  EXPECT_NEAR(fCanvas.AbsPixeltoX(280), 300, 1e-4);  // margins are floats
  EXPECT_NEAR(fCanvas.AbsPixeltoY(225), 50, 1e-4);
  const std::string scene = fCanvas.SceneJSON();
  EXPECT_NE(scene.find("\"pixels\":[[280,330],[440,225]]"), std::string::npos) << scene;
  EXPECT_NE(scene.find("\"framepixels\":[120,120,760,540]"), std::string::npos) << scene;
  // "AB" draws no axes (ROOT's "A") and the frame has no entries; the box is clipped to the frame.
  const std::string svg = Svg(fCanvas);
  EXPECT_NE(svg.find("clip-path=\"url(#clip1)\""), std::string::npos);

  // Log x over 0.1..1000: the decade 10 sits half way across the frame.
  TH1F logFrame("evd_log", "", 10, 0.1, 1000);
  logFrame.SetMinimum(1);
  logFrame.SetMaximum(1000);
  fCanvas.SetLogx();
  fCanvas.SetLogy();
  logFrame.Draw("X+");
  // A primitive is given in plain user values even on log axes; the pad takes the logarithm when
  // it places the marker.
  TMarker mark(10, 10, 20);
  mark.Draw();
  // On a log axis the limits are powers of ten: log10(0.1) = -1 and log10(1000) = 3.
  EXPECT_DOUBLE_EQ(fCanvas.GetUxmin(), -1);
  EXPECT_DOUBLE_EQ(fCanvas.GetUxmax(), 3);
  // XtoAbsPixel expects the logarithm itself, so 1 stands for x = 10: 120 + 640 * (1 + 1) / 4 =
  // 440.
  EXPECT_EQ(fCanvas.XtoAbsPixel(1), 440);
  EXPECT_EQ(fCanvas.YtoAbsPixel(1), 400);  // log10(10) = 1: a third up the frame (540 - 140)
  const std::string logScene = fCanvas.SceneJSON();
  EXPECT_NE(logScene.find("\"pixels\":[[440,400]]"), std::string::npos) << logScene;
  // "X+": the x labels stand above the frame.
  const std::regex topLabel("<text x=\"440\" y=\"(\\d+(\\.\\d)?)\"[^>]*>10</text>");
  std::smatch match;
  std::ostringstream full;
  // Painted at the full canvas size, so that the label's x can be compared with pixel 440.
  fCanvas.PaintSVG(full, 0, 0, 800, 600);
  const std::string logSvg = full.str();
  ASSERT_TRUE(std::regex_search(logSvg, match, topLabel)) << logSvg;
  // The frame's top edge is at pixel 120, and a smaller y is higher up.
  EXPECT_LT(std::stod(match[1]), 120);
  fCanvas.SetLogx(0);
  fCanvas.SetLogy(0);
  fCanvas.Clear();
}

TEST_F(PadTest, PadWithoutHistogramUsesItsRange) {
  TText text(0.5, 0.5, "centre");
  text.Draw();
  // Without a frame histogram the range is 0 to 1 over the whole pad, margins included, so 0.5 is
  // the middle pixel.
  EXPECT_EQ(fCanvas.XtoAbsPixel(0.5), 400);
  EXPECT_EQ(fCanvas.YtoAbsPixel(0.5), 300);
  fCanvas.Divide(2, 1, 0, 0);
  auto* right = dynamic_cast<TPad*>(fCanvas.GetPad(2));
  ASSERT_NE(right, nullptr);
  // Subpads count from 1 and there are no gaps, so this one covers pixels 400 to 800; its x = 0 is
  // at 600 and its upper limit y = 10 at pixel 0.
  right->Range(-10, -10, 10, 10);
  EXPECT_EQ(right->XtoAbsPixel(0), 600);
  EXPECT_EQ(right->YtoAbsPixel(10), 0);
  fCanvas.Clear();
}

TEST(View3D, DetectorCornersAt226_226_135) {
  const double hw = 765, hh = 765, L = 5962;
  const double rmin[3] = {-hw, -hh, 0}, rmax[3] = {hw, hh, L};
  TView3D view(1, rmin, rmax);
  // Starts at a value other than the expected 0, so the check proves that SetView writes it.
  int irep = 1;
  view.SetView(226, 226, 135, irep);
  EXPECT_EQ(irep, 0);
  // By hand: centre and scale each axis by sqrt(3)/2 of its length, then
  // Rz(psi) Rx(theta) Rz(phi + 90).
  const struct {
    double w[3];
    double n[3];
  } cases[] = {{{-hw, -hh, 0}, {0.704746, -0.684593, -0.186188}},
               {{hw, hh, L}, {-0.704746, 0.684593, 0.186188}},
               {{hw, -hh, 0}, {-0.276594, -0.877931, 0.390811}},
               {{-hw, hh, L}, {0.276594, 0.877931, -0.390811}}};
  // After scaling, each corner has coordinates of plus or minus 1/sqrt(3), so it lies at distance
  // 1 from the centre, and opposite corners differ only in sign.
  for (const auto& c : cases) {
    double n[3];
    view.WCtoNDC(c.w, n);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], c.n[i], 1e-6) << c.w[0] << " " << c.w[1] << " " << c.w[2];
  }
  // Perspective: nearer points (positive depth) spread out.
  view.SetPerspective();
  double n[3];
  view.WCtoNDC(cases[2].w, n);
  // The divisor is 1 - 0.390811 / 3 = 0.86973, which moves x from -0.2766 to about -0.3180.
  EXPECT_NEAR(n[0], -0.276594 / (1 - 0.390811 / TView3D::kEyeDistance), 1e-6);
}

TEST_F(PadTest, ThreeDPrimitivesAreProjectedThroughThePadView) {
  const double rmin[3] = {-1, -1, -1}, rmax[3] = {1, 1, 1};
  TView3D view(1, rmin, rmax);
  int irep;
  view.SetView(0, 0, 0, irep);  // x on screen = y, y on screen = -x, each over sqrt(3)
  fCanvas.SetView(&view);
  TPolyLine3D line(2);
  line.SetPoint(0, 0, 0, 0);
  line.SetPoint(1, -1, 1, 0);
  TPolyMarker3D marker(1, 20);
  marker.SetPoint(0, 0, 0, 0);
  line.Draw();
  marker.Draw();
  // (-1, 1, 0) -> (1/sqrt(3), 1/sqrt(3)): 400 + 230.9, 300 - 173.2.
  const std::string scene = fCanvas.SceneJSON();
  EXPECT_NE(scene.find("\"user\":[[0,0,0],[-1,1,0]],\"pixels\":[[400,300],[630.9,126.8]]"), std::string::npos)
      << scene;
  EXPECT_NE(scene.find("\"view\":{\"longitude\":0,\"latitude\":0,\"psi\":0,\"perspective\":false}"), std::string::npos);
  // The view is a local object, so the pad must drop its pointer before the test returns.
  fCanvas.SetView(nullptr);
  fCanvas.Clear();
}

TEST_F(PadTest, SceneDumpSchemaAndNonFinitePoints) {
  fCanvas.Range(0, 0, 10, 10);
  TBox box(1, 1, 2, 2);
  // Shows up in the dump as "pickable":false, whereas the text, without this bit, reports true.
  box.SetBit(TObject::kCannotPick);
  box.SetFillColor(632);
  TLatex text(5, 5, "#mu");
  // A single coordinate that is not finite keeps the whole primitive out of the list; this line
  // and the marker below appear only in the "nonfinite" count of 2.
  TLine bad(0, 0, std::nan(""), 1);
  TMarker inf(HUGE_VAL, 1, 20);
  box.Draw();
  text.Draw();
  bad.Draw();
  inf.Draw();
  const std::string scene = fCanvas.SceneJSON();
  // The pattern spans the whole dump, so a new, renamed or reordered field fails the test and has
  // to be added here as well.
  const std::regex schema(
      "^\\{\"name\":\"evd_graf\",\"ndc\":\\[0,0,1,1\\],\"pixels\":\\[0,0,800,600\\],\"range\":\\[0,0,10,10\\],"
      "\"frame\":\\[0,10,0,10\\],\"framepixels\":\\[0,0,800,600\\],\"logx\":0,\"logy\":0,\"axes\":null,\"view\":null,"
      "\"primitives\":\\[\\{\"type\":\"TBox\",\"user\":\\[\\[1,1\\],\\[2,2\\]\\],\"pixels\":\\[\\[80,540\\],\\[160,480\\]\\],"
      "\"line\":\\{\"style\":1,\"width\":1,\"color\":1,\"rgb\":\"#000000\"\\},"
      "\"fill\":\\{\"style\":1001,\"color\":632,\"rgb\":\"#ff0000\"\\},\"pickable\":false\\},"
      "\\{\"type\":\"TLatex\",\"user\":\\[\\[5,5\\]\\],\"pixels\":\\[\\[400,300\\]\\],"
      "\"text\":\\{\"text\":\"#mu\",\"plain\":\"μ\",\"size\":0.05,\"align\":11,\"angle\":0,\"font\":62,\"color\":1,"
      "\"rgb\":\"#000000\"\\},\"pickable\":true\\}\\],\"nonfinite\":2,\"pads\":\\[\\]\\}$");
  EXPECT_TRUE(std::regex_match(scene, schema)) << scene;
  const std::string svg = Svg(fCanvas);
  EXPECT_EQ(Count(svg, "nan"), 0) << svg;
  EXPECT_EQ(Count(svg, "inf"), 0) << svg;
  fCanvas.Clear();
}

}  // namespace
