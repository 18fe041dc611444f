#include "TGFrame.h"

#include <atomic>
#include <cstdio>
#include <ostream>

#include "TRootEmbeddedCanvas.h"
#include "TGWidgets.h"

namespace {
std::atomic<Window_t> gNextId{1};

// A flex item's style from its hints in a frame laid out horizontally or vertically.
std::string ItemStyle(const TGLayoutHints* hints, bool horizontal) {
  ULong_t h = hints ? hints->GetLayoutHints() : kLHintsNormal;
  char buf[160];
  std::snprintf(buf, sizeof buf, "margin:%dpx %dpx %dpx %dpx;", hints ? hints->GetPadTop() : 0,
                hints ? hints->GetPadRight() : 0, hints ? hints->GetPadBottom() : 0, hints ? hints->GetPadLeft() : 0);
  std::string s = buf;
  const bool expandMain = horizontal ? (h & kLHintsExpandX) : (h & kLHintsExpandY);
  const bool expandCross = horizontal ? (h & kLHintsExpandY) : (h & kLHintsExpandX);
  s += expandMain ? "flex:1 1 auto;" : "flex:0 0 auto;";
  if (expandCross)
    s += "align-self:stretch;";
  else if (horizontal)
    s += (h & kLHintsCenterY) ? "align-self:center;" : (h & kLHintsBottom) ? "align-self:flex-end;" : "align-self:flex-start;";
  else
    s += (h & kLHintsCenterX) ? "align-self:center;" : (h & kLHintsRight) ? "align-self:flex-end;" : "align-self:flex-start;";
  return s;
}
}  // namespace

std::string GuiEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string GuiColor(Pixel_t pixel) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06lx", static_cast<unsigned long>(pixel & 0xffffff));
  return buf;
}

TGWindow::TGWindow(const TGWindow* parent) : fParent(parent), fId(gNextId++) {}
TGWindow::~TGWindow() = default;
void TGWindow::Html(std::ostream&) const {}
TGWindow* TGWindow::FindWidget(Window_t id) { return id == fId ? this : nullptr; }

TGFrame::TGFrame(const TGWindow* parent, UInt_t w, UInt_t h, UInt_t options, Pixel_t back)
    : TGWindow(parent), fWidth(w), fHeight(h), fOptions(options), fBackground(back) {}

std::string TGFrame::StyleAttr(bool fixedSize) const {
  std::string s = "background:" + GuiColor(fBackground) + ";";
  if (fOptions & kSunkenFrame) s += "border:1px inset #a0a0a0;";
  if (fOptions & kRaisedFrame) s += "border:1px outset #a0a0a0;";
  if (fixedSize) s += "width:" + std::to_string(fWidth) + "px;height:" + std::to_string(fHeight) + "px;";
  return s;
}

void TGFrame::Html(std::ostream& out) const {
  out << "<div class=\"gf\" id=\"w" << fId << "\" style=\"" << StyleAttr(true) << "\"></div>";
}

TGCompositeFrame::TGCompositeFrame(const TGWindow* parent, UInt_t w, UInt_t h, UInt_t options, Pixel_t back)
    : TGFrame(parent, w, h, options, back) {}
TGCompositeFrame::~TGCompositeFrame() = default;

void TGCompositeFrame::AddFrame(TGFrame* frame, TGLayoutHints* hints) {
  if (frame) fList.push_back({frame, hints});
}

void TGCompositeFrame::RemoveFrame(TGFrame* frame) {
  std::erase_if(fList, [frame](const Element& e) { return e.frame == frame; });
}

void TGCompositeFrame::MapSubwindows() {
  for (const Element& e : fList) {
    e.frame->MapSubwindows();
    e.frame->MapWindow();
  }
}

TGWindow* TGCompositeFrame::FindWidget(Window_t id) {
  if (id == fId) return this;
  for (const Element& e : fList)
    if (TGWindow* w = e.frame->FindWidget(id)) return w;
  return nullptr;
}

void TGCompositeFrame::HtmlChildren(std::ostream& out) const {
  const bool horizontal = fOptions & kHorizontalFrame;
  // Items hinted right (horizontal) or bottom (vertical) are placed from the far edge in the
  // order added, as the frame layout does: they follow a spacer, reversed.
  const ULong_t farHint = horizontal ? kLHintsRight : kLHintsBottom;
  auto far = [&](const Element& e) { return e.hints && (e.hints->GetLayoutHints() & farHint); };
  auto item = [&](const Element& e) {
    out << "<div class=\"gi\" style=\"" << ItemStyle(e.hints, horizontal) << "\">";
    e.frame->Html(out);
    out << "</div>";
  };
  bool anyFar = false;
  for (const Element& e : fList) {
    if (far(e)) anyFar = true;
    else item(e);
  }
  if (anyFar) {
    out << "<div class=\"gs\" style=\"flex:1 1 auto\"></div>";
    for (auto it = fList.rbegin(); it != fList.rend(); ++it)
      if (far(*it)) item(*it);
  }
}

void TGCompositeFrame::Html(std::ostream& out) const {
  const bool horizontal = fOptions & kHorizontalFrame;
  out << "<div class=\"gf\" id=\"w" << fId << "\" style=\"display:flex;flex-direction:"
      << (horizontal ? "row" : "column") << ";" << StyleAttr(false) << "\">";
  HtmlChildren(out);
  out << "</div>";
}

void TGMainFrame::Html(std::ostream& out) const {
  out << "<div class=\"gmain\" id=\"w" << fId << "\" data-name=\"" << GuiEscape(fWindowName)
      << "\" style=\"display:flex;flex-direction:" << ((fOptions & kHorizontalFrame) ? "row" : "column") << ";"
      << StyleAttr(false) << "\">";
  HtmlChildren(out);
  out << "</div>";
}

// ---- controls ---------------------------------------------------------------------------

TGLabel::TGLabel(const TGWindow* parent, const char* text) : TGFrame(parent), fText(text ? text : "") {}

void TGLabel::Html(std::ostream& out) const {
  out << "<span class=\"gl\" id=\"w" << fId << "\" style=\"color:" << GuiColor(fTextColor) << ";white-space:pre";
  // A label on its own colour (a list row) shows it; on the frame's grey it is transparent.
  if (fBackground != GetDefaultFrameBackground()) out << ";background:" << GuiColor(fBackground);
  out << "\">" << GuiEscape(fText) << "</span>";
}

TGButton::TGButton(const TGWindow* parent, const char* text, Int_t id)
    : TGFrame(parent), fText(text ? text : ""), fWidgetId(id) {}

void TGButton::SetState(EButtonState state, Bool_t) { fState = state; }

void TGButton::Click() {
  if (!IsEnabled()) return;
  Clicked();
}

void TGTextButton::Html(std::ostream& out) const {
  out << "<button class=\"gb\" id=\"w" << fId << "\" data-kind=\"button\"";
  if (!fToolTip.empty()) out << " title=\"" << GuiEscape(fToolTip) << "\"";
  if (!IsEnabled()) out << " disabled";
  out << ">" << GuiEscape(fText) << "</button>";
}

void TGCheckButton::SetState(EButtonState state, Bool_t emit) {
  if (state == kButtonDisabled) {
    fEnabled = kFALSE;
    return;
  }
  const bool wasDown = IsDown();
  fState = state;
  if (emit && wasDown != IsDown()) {
    Emit("Toggled(Bool_t)", Bool_t(IsDown()));
    Clicked();
  }
}

void TGCheckButton::SetEnabled(Bool_t on) { fEnabled = on; }

void TGCheckButton::Click() {
  if (!fEnabled) return;
  SetState(IsDown() ? kButtonUp : kButtonDown, kTRUE);
}

void TGCheckButton::Html(std::ostream& out) const {
  out << "<label class=\"gc\"";
  if (fBackground != GetDefaultFrameBackground() || fTextColor != 0)
    out << " style=\"color:" << GuiColor(fTextColor) << ";background:" << GuiColor(fBackground) << "\"";
  out << "><input type=\"checkbox\" id=\"w" << fId << "\" data-kind=\"check\"";
  if (IsDown()) out << " checked";
  if (!fEnabled) out << " disabled";
  out << ">" << GuiEscape(fText) << "</label>";
}

TGTextEntry::TGTextEntry(const TGWindow* parent, TGTextBuffer* text, Int_t)
    : TGFrame(parent, 60, 20, kSunkenFrame | kDoubleBorder, GetWhitePixel()),
      fBuffer(text ? text : new TGTextBuffer(128)) {}

TGTextEntry::~TGTextEntry() { delete fBuffer; }

void TGTextEntry::SetText(const char* text, Bool_t emit) {
  fBuffer->AddText(text);
  if (emit) TextChanged(fBuffer->GetString());
}

void TGTextEntry::TypeAndReturn(const char* text) {
  if (!fEnabled) return;
  SetText(text, kTRUE);
  ReturnPressed();
}

void TGTextEntry::Html(std::ostream& out) const {
  out << "<input type=\"text\" class=\"ge\" id=\"w" << fId << "\" data-kind=\"entry\" maxlength=\""
      << fBuffer->GetBufferLength() << "\" value=\"" << GuiEscape(fBuffer->GetString()) << "\" style=\"width:"
      << fWidth << "px;height:" << fHeight << "px;background:" << GuiColor(fBackground) << "\"";
  if (!fEnabled) out << " disabled";
  out << ">";
}

void TGVScrollBar::SetRange(Int_t range, Int_t pageSize) {
  fRange = range > 0 ? range : 1;
  fPage = pageSize > 0 ? pageSize : 1;
  SetPosition(fPos);
}

void TGVScrollBar::SetPosition(Int_t pos) {
  const Int_t top = fRange > fPage ? fRange - fPage : 0;
  fPos = pos < 0 ? 0 : pos > top ? top : pos;
}

void TGVScrollBar::UserScroll(Int_t pos) {
  SetPosition(pos);
  Emit("PositionChanged(Int_t)", fPos);
  fEvent.fType = 0;
  fEvent.fWindow = fId;
  fEvent.fY = fPos;
  EmitVA("ProcessedEvent(Event_t*)", 1, &fEvent);
}

void TGVScrollBar::Html(std::ostream& out) const {
  out << "<input type=\"range\" class=\"gv\" id=\"w" << fId << "\" data-kind=\"scroll\" min=\"0\" max=\""
      << (fRange > fPage ? fRange - fPage : 0) << "\" value=\"" << fPos
      << "\" style=\"writing-mode:vertical-lr;height:" << fHeight << "px\">";
}

// ---- canvas frame -----------------------------------------------------------------------

TRootEmbeddedCanvas::TRootEmbeddedCanvas(const char* name, const TGWindow* parent, UInt_t w, UInt_t h,
                                         UInt_t options, Pixel_t back)
    : TGFrame(parent, w, h, options, back) {
  TVirtualPad* keep = gPad;
  fCanvas = new TCanvas(name ? name : "ecanvas", name ? name : "ecanvas", static_cast<Int_t>(w), static_cast<Int_t>(h));
  gPad = keep ? keep : fCanvas;
}

TRootEmbeddedCanvas::~TRootEmbeddedCanvas() { delete fCanvas; }

void TRootEmbeddedCanvas::Html(std::ostream& out) const {
  out << "<div class=\"gcanvas\" id=\"w" << fId << "\" data-kind=\"canvas\" style=\"width:" << fCanvas->GetWw()
      << "px;height:" << fCanvas->GetWh() << "px\">";
  fCanvas->WriteSVG(out);
  out << "</div>";
}
