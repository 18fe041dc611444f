// The GUI and signal stand-in: slots by class and signature, timers, widget emit rules, the
// HTML of a widget tree, picking on a canvas, the histogram axis zoom and the 3-D camera.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Buttons.h"
#include "TCanvas.h"
#include "TError.h"
#include "TGFrame.h"
#include "TGWidgets.h"
#include "TH1F.h"
#include "TList.h"
#include "TTimer.h"
#include "TView3D.h"
#include "TVirtualViewer3D.h"

namespace {

struct Receiver {
  std::vector<std::string> calls;
};

TQSLOT(Receiver, "Plain()", [](Receiver& r, const TQArgs&) { r.calls.push_back("plain"); });
TQSLOT(Receiver, "Second()", [](Receiver& r, const TQArgs&) { r.calls.push_back("second"); });
TQSLOT(Receiver, "Args(Int_t, Double_t, const char*)", [](Receiver& r, const TQArgs& a) {
  r.calls.push_back(std::to_string(TQArgLong(a, 0)) + "/" + std::to_string(TQArgDouble(a, 1)) + "/" +
                    TQArgText(a, 2));
});
TQSLOT(Receiver, "Event(int,int,int,TObject*)", [](Receiver& r, const TQArgs& a) {
  r.calls.push_back("event " + std::to_string(TQArgLong(a, 0)) + " " + std::to_string(TQArgLong(a, 1)) + " " +
                    std::to_string(TQArgLong(a, 2)) + " " + (TQArgPtr<TObject>(a, 3) ? "obj" : "null"));
});

TEST(SignalSlot, ConnectNormalisesAndRejectsUnknownSlots) {
  struct Case {
    const char* slot;
    bool ok;
  } cases[] = {{"Plain()", true}, {" Plain ( ) ", true}, {"Args(int,double,const char*)", true},
               {"Args(Int_t,Double_t,const char *)", true}, {"Missing()", false}, {"Plain(int)", false}};
  for (const Case& c : cases) {
    TQObject sender;
    Receiver r;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sender.Connect("Sig()", "Receiver", &r, c.slot), c.ok) << c.slot;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Error in <TQObject::Connect>") != std::string::npos, !c.ok) << c.slot << ": " << err;
  }
}

TEST(SignalSlot, EmitDisconnectPriorityAndArguments) {
  TQObject sender;
  Receiver r, other;
  ASSERT_TRUE(sender.Connect("Go()", "Receiver", &r, "Plain()"));
  ASSERT_TRUE(sender.Connect("Go()", "Receiver", &r, "Second()"));
  ASSERT_TRUE(sender.Connect("Go()", "Receiver", &other, "Plain()"));
  ASSERT_TRUE(sender.Connect("Data(Int_t,Double_t,char*)", "Receiver", &r, "Args(int,double,const char*)"));
  sender.Emit("Go()");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"plain", "second"}));
  EXPECT_EQ(other.calls.size(), 1u);
  r.calls.clear();

  sender.HighPriority("Go()", "Second()");
  sender.Emit("Go()");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"second", "plain"}));
  r.calls.clear();
  sender.LowPriority("Go()", "Second()");
  sender.Emit("Go()");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"plain", "second"}));
  r.calls.clear();

  sender.EmitVA("Data(Int_t,Double_t,char*)", 3, 7, 2.5, "x");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"7/2.500000/x"}));
  r.calls.clear();

  EXPECT_EQ(sender.GetListOfSignals()->GetSize(), 2);
  EXPECT_EQ(other.calls.size(), 3u);
  EXPECT_TRUE(sender.Disconnect("Go()", &other));
  EXPECT_FALSE(sender.Disconnect("Go()", &other));
  sender.Emit("Go()");
  EXPECT_EQ(other.calls.size(), 3u);
  EXPECT_TRUE(sender.Disconnect(nullptr, &r));
  sender.Emit("Go()");
  EXPECT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(sender.NumberOfConnections(), 0);

  // An array of Long_t: as many as the signature has parameters.
  Receiver e;
  TQObject s2;
  s2.Connect("Ev(Int_t,Int_t,Int_t,TObject*)", "Receiver", &e, "Event(int,int,int,TObject*)");
  const Long_t params[4] = {24, 61, 3, 0};
  s2.Emit("Ev(Int_t,Int_t,Int_t,TObject*)", params);
  EXPECT_EQ(e.calls, (std::vector<std::string>{"event 24 61 3 null"}));
}

struct CountingTimer : TTimer {
  int fired = 0;
  bool again = false;
  Bool_t Notify() override {
    ++fired;
    if (!again) TurnOff();
    return kFALSE;
  }
};

TEST(Timer, QueueRunsActiveTimersOnce) {
  CountingTimer a, b;
  a.TurnOn();
  b.again = true;
  b.TurnOn();
  b.TurnOn();  // turning on twice queues once
  EXPECT_EQ(TTimer::NumberPending(), 2);
  EXPECT_EQ(TTimer::RunPending(), 2);
  EXPECT_EQ(a.fired, 1);
  EXPECT_EQ(TTimer::NumberPending(), 1);
  EXPECT_EQ(TTimer::RunPending(), 1);
  EXPECT_EQ(a.fired, 1);
  EXPECT_EQ(b.fired, 2);
  b.Stop();
  EXPECT_EQ(TTimer::RunPending(), 0);
  {
    CountingTimer gone;
    gone.again = true;
    gone.Start(0, kTRUE);  // single shot
    EXPECT_EQ(TTimer::RunPending(), 1);
    EXPECT_FALSE(gone.IsActive());
    gone.TurnOn();
  }
  EXPECT_EQ(TTimer::NumberPending(), 0);  // a deleted timer leaves the queue
}

struct WidgetLog {
  std::vector<std::string> calls;
};
TQSLOT(WidgetLog, "Clicked()", [](WidgetLog& l, const TQArgs&) { l.calls.push_back("clicked"); });
TQSLOT(WidgetLog, "Return()", [](WidgetLog& l, const TQArgs&) { l.calls.push_back("return"); });
TQSLOT(WidgetLog, "Text(const char*)", [](WidgetLog& l, const TQArgs& a) { l.calls.push_back(TQArgText(a, 0)); });

TEST(Widgets, CheckButtonAndEntryEmitRules) {
  TGMainFrame main(nullptr, 100, 100);
  TGCheckButton check(&main, "box", 0);
  TGTextEntry entry(&main, new TGTextBuffer(4), -1);
  WidgetLog log;
  check.Connect("Clicked()", "WidgetLog", &log, "Clicked()");
  entry.Connect("ReturnPressed()", "WidgetLog", &log, "Return()");
  entry.Connect("TextChanged(char*)", "WidgetLog", &log, "Text(const char*)");

  check.SetState(kButtonDown, kFALSE);  // silent
  check.SetState(kButtonDown, kTRUE);   // no change: silent
  EXPECT_TRUE(log.calls.empty());
  check.SetState(kButtonUp, kTRUE);
  check.Click();
  EXPECT_TRUE(check.IsDown());
  check.SetEnabled(kFALSE);
  check.Click();  // disabled: ignored
  EXPECT_TRUE(check.IsDown());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"clicked", "clicked"}));
  log.calls.clear();

  entry.SetText("12", kFALSE);
  entry.SetText("abcdef", kTRUE);  // cut to the buffer's 4 characters
  entry.TypeAndReturn("7");
  entry.SetEnabled(kFALSE);
  entry.TypeAndReturn("8");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"abcd", "7", "return"}));
  EXPECT_STREQ(entry.GetText(), "7");
}

TEST(Widgets, HtmlOfATree) {
  TGMainFrame main(nullptr, 200, 50, kVerticalFrame);
  main.SetWindowName("W <1>");
  TGHorizontalFrame bar(&main, 60, 20, kSunkenFrame);
  TGTextButton button(&bar, "<< Prev", 1);
  button.SetToolTipText("Go \"back\"");
  button.SetEnabled(kFALSE);
  TGLabel label(&bar, "N & M");
  TGTextEntry entry(&bar, new TGTextBuffer(8), -1);
  entry.SetText("3", kFALSE);
  entry.Resize(50, 20);
  TGLayoutHints left(kLHintsLeft | kLHintsTop, 2, 0, 2, 2), right(kLHintsRight | kLHintsCenterY, 0, 1, 5, 1),
      wide(kLHintsTop | kLHintsExpandX, 0, 0, 1, 0);
  bar.AddFrame(&button, &left);
  bar.AddFrame(&label, &right);
  bar.AddFrame(&entry, &right);
  main.AddFrame(&bar, &wide);
  std::ostringstream out;
  main.Html(out);
  auto w = [](const TGWindow& x) { return "w" + std::to_string(x.GetId()); };
  const std::string expected =
      "<div class=\"gmain\" id=\"" + w(main) + "\" data-name=\"W &lt;1&gt;\" style=\"display:flex;flex-direction:column;"
      "background:#e0e0e0;\"><div class=\"gi\" style=\"margin:1px 0px 0px 0px;flex:0 0 auto;align-self:stretch;\">"
      "<div class=\"gf\" id=\"" + w(bar) + "\" style=\"display:flex;flex-direction:row;background:#e0e0e0;"
      "border:1px inset #a0a0a0;\"><div class=\"gi\" style=\"margin:2px 0px 2px 2px;flex:0 0 auto;"
      "align-self:flex-start;\"><button class=\"gb\" id=\"" + w(button) + "\" data-kind=\"button\" "
      "title=\"Go &quot;back&quot;\" disabled>&lt;&lt; Prev</button></div><div class=\"gs\" style=\"flex:1 1 auto\">"
      "</div><div class=\"gi\" style=\"margin:5px 1px 1px 0px;flex:0 0 auto;align-self:center;\"><input type=\"text\" "
      "class=\"ge\" id=\"" + w(entry) + "\" data-kind=\"entry\" maxlength=\"8\" value=\"3\" style=\"width:50px;"
      "height:20px;background:#ffffff\"></div><div class=\"gi\" style=\"margin:5px 1px 1px 0px;flex:0 0 auto;"
      "align-self:center;\"><span class=\"gl\" id=\"" + w(label) + "\" style=\"color:#000000;white-space:pre\">"
      "N &amp; M</span></div></div></div></div>";
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(main.FindWidget(entry.GetId()), &entry);
  EXPECT_EQ(main.FindWidget(999999), nullptr);
}

TEST(Canvas, PickingAndAxisZoom) {
  TCanvas c("pick", "pick", 400, 300);
  TPad left("left", "left", 0, 0, 0.5, 1), right("right", "right", 0.5, 0, 1, 1);
  left.Draw();
  right.Draw();
  right.SetBit(TObject::kCannotPick);
  left.cd();
  TH1F h("h", "", 10, 0, 10);
  h.SetDirectory(nullptr);
  h.Draw();
  left.Update();
  Int_t l, t, r, b;
  left.GetFramePixels(l, t, r, b);
  struct Case {
    Int_t px, py;
    TObject* expected;
  } cases[] = {{(l + r) / 2, (t + b) / 2, &h},  // inside the frame: the histogram
               {l / 2, (t + b) / 2, &left},       // in the margin: the pad
               {300, 150, &c}};                   // a pad that cannot be picked: its mother
  for (const Case& k : cases) {
    TPad* pad = nullptr;
    EXPECT_EQ(c.Pick(k.px, k.py, pad), k.expected) << k.px << "," << k.py;
  }

  // A horizontal drag inside the frame zooms the x axis to the dragged range.
  const Int_t x1 = left.XtoAbsPixel(2.5), x2 = left.XtoAbsPixel(5.5);
  c.HandleInput(kButton1Down, x1, (t + b) / 2);
  c.HandleInput(kButton1Motion, (x1 + x2) / 2, (t + b) / 2);
  c.HandleInput(kButton1Up, x2, (t + b) / 2);
  EXPECT_EQ(h.GetXaxis()->GetFirst(), 3);
  EXPECT_EQ(h.GetXaxis()->GetLast(), 6);
  // A click without a drag leaves the range.
  c.HandleInput(kButton1Down, x1, (t + b) / 2);
  c.HandleInput(kButton1Up, x1 + 1, (t + b) / 2);
  EXPECT_EQ(h.GetXaxis()->GetFirst(), 3);
}

struct RangeLog {
  int n = 0;
};
TQSLOT(RangeLog, "Changed()", [](RangeLog& l, const TQArgs&) { ++l.n; });

TEST(Canvas, RangeChangedAfterAPaintThatChangedTheRange) {
  TCanvas c("rc", "rc", 400, 300);
  TH1F h("hr", "", 10, 0, 10);
  h.SetDirectory(nullptr);
  h.Draw();
  RangeLog log;
  c.Connect("RangeChanged()", "RangeLog", &log, "Changed()");
  c.Update();
  c.Update();
  EXPECT_EQ(log.n, 1);
  h.GetXaxis()->SetRange(2, 5);
  c.Update();
  c.Update();
  EXPECT_EQ(log.n, 2);
  c.Clear();
}

TEST(Viewer3D, CameraKeptWithoutReset) {
  TCanvas c("v3", "v3", 300, 300);
  double lo[3] = {-1, -1, 0}, hi[3] = {1, 1, 2};
  TView3D view(1, lo, hi);
  int irep = 0;
  view.SetView(226, 226, 135, irep);
  c.SetView(&view);
  EXPECT_EQ(c.GetViewer3D(""), nullptr);
  auto* gl = dynamic_cast<TGLViewer*>(c.GetViewer3D("ogl"));
  ASSERT_NE(gl, nullptr);
  EXPECT_EQ(c.GetViewer3D(""), gl);
  for (bool reset : {false, true}) {
    gl->SetResetCamerasOnUpdate(reset);
    view.SetView(226, 226, 135, irep);
    gl->Rotate(30, 0);
    const double turned = view.GetLongitude();
    EXPECT_NE(turned, 226);
    gl->PadPaint(&c);
    EXPECT_EQ(view.GetLongitude(), reset ? 226 : turned) << reset;
  }
  c.SetView(nullptr);
}

}  // namespace
