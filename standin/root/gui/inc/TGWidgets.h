// Controls of the GUI stand-in: buttons, check buttons, text entries, labels, scroll bars.
// Signals (TQObject): buttons "Clicked()", the entry "ReturnPressed()" and
// "TextChanged(const char*)", the scroll bar "PositionChanged(Int_t)" and
// "ProcessedEvent(Event_t*)".
#pragma once

#include <string>

#include "TGFrame.h"

class TGTextBuffer {
 public:
  explicit TGTextBuffer(Int_t length = 128) : fLength(length > 0 ? length : 128) {}
  const char* GetString() const { return fText.c_str(); }
  UInt_t GetTextLength() const { return static_cast<UInt_t>(fText.size()); }
  UInt_t GetBufferLength() const { return static_cast<UInt_t>(fLength); }
  /// Keeps at most the buffer's length.
  void AddText(const char* text) {
    fText = text ? text : "";
    if (fText.size() > static_cast<size_t>(fLength)) fText.resize(fLength);
  }
  void Clear() { fText.clear(); }

 private:
  Int_t fLength;
  std::string fText;
};

class TGLabel : public TGFrame {
 public:
  TGLabel(const TGWindow* parent = nullptr, const char* text = "");
  void SetText(const char* text) { fText = text ? text : ""; }
  const char* GetText() const { return fText.c_str(); }
  void SetTextColor(Pixel_t color) { fTextColor = color; }
  void Html(std::ostream& out) const override;

 private:
  std::string fText;
  Pixel_t fTextColor = 0;
};

class TGButton : public TGFrame {
 public:
  TGButton(const TGWindow* parent, const char* text, Int_t id);
  virtual void SetState(EButtonState state, Bool_t emit = kFALSE);
  EButtonState GetState() const { return fState; }
  Bool_t IsDown() const { return fState == kButtonDown || fState == kButtonEngaged; }
  virtual void SetEnabled(Bool_t on = kTRUE) { SetState(on ? kButtonUp : kButtonDisabled); }
  Bool_t IsEnabled() const { return fState != kButtonDisabled; }
  void SetText(const char* text) { fText = text ? text : ""; }
  const char* GetText() const { return fText.c_str(); }
  void SetToolTipText(const char* text, Long_t delayms = 400) {
    fToolTip = text ? text : "";
    (void)delayms;
  }
  const char* GetToolTipText() const { return fToolTip.c_str(); }
  void SetTextColor(Pixel_t color) { fTextColor = color; }
  Int_t WidgetId() const { return fWidgetId; }
  /// The user clicked it (a disabled button ignores the click).
  virtual void Click();
  virtual void Clicked() { Emit("Clicked()"); }

 protected:
  std::string fText, fToolTip;
  Int_t fWidgetId;
  EButtonState fState = kButtonUp;
  Pixel_t fTextColor = 0;
};

class TGTextButton : public TGButton {
 public:
  TGTextButton(const TGWindow* parent = nullptr, const char* text = "", Int_t id = -1) : TGButton(parent, text, id) {}
  void Html(std::ostream& out) const override;
};

class TGCheckButton : public TGButton {
 public:
  TGCheckButton(const TGWindow* parent = nullptr, const char* text = "", Int_t id = -1)
      : TGButton(parent, text, id) {}
  /// With `emit`, a change between up and down emits "Toggled(Bool_t)" and "Clicked()".
  void SetState(EButtonState state, Bool_t emit = kFALSE) override;
  void SetEnabled(Bool_t on = kTRUE) override;
  /// A click toggles the state (and emits, as the user's click does).
  void Click() override;
  void Html(std::ostream& out) const override;

 private:
  Bool_t fEnabled = kTRUE;
};

class TGTextEntry : public TGFrame {
 public:
  TGTextEntry(const TGWindow* parent = nullptr, TGTextBuffer* text = nullptr, Int_t id = -1);
  ~TGTextEntry() override;
  /// With `emit`, "TextChanged(const char*)" follows.
  void SetText(const char* text, Bool_t emit = kTRUE);
  const char* GetText() const { return fBuffer->GetString(); }
  TGTextBuffer* GetBuffer() const { return fBuffer; }
  void SetEnabled(Bool_t on = kTRUE) { fEnabled = on; }
  Bool_t IsEnabled() const { return fEnabled; }
  /// The user typed `text` and pressed Return (ignored when disabled).
  void TypeAndReturn(const char* text);
  virtual void ReturnPressed() { Emit("ReturnPressed()"); }
  virtual void TextChanged(const char* text) { Emit("TextChanged(char*)", text); }
  void Html(std::ostream& out) const override;

 private:
  TGTextBuffer* fBuffer;
  Bool_t fEnabled = kTRUE;
};

class TGVScrollBar : public TGFrame {
 public:
  TGVScrollBar(const TGWindow* parent = nullptr, UInt_t w = 16, UInt_t h = 2, UInt_t options = kVerticalFrame)
      : TGFrame(parent, w, h, options) {}
  void SetRange(Int_t range, Int_t pageSize);
  /// Clamped to 0 .. range − page size.
  void SetPosition(Int_t pos);
  Int_t GetPosition() const { return fPos; }
  Int_t GetRange() const { return fRange; }
  Int_t GetPageSize() const { return fPage; }
  /// The user moved the bar to `pos`: "PositionChanged(Int_t)", then "ProcessedEvent(Event_t*)".
  void UserScroll(Int_t pos);
  void Html(std::ostream& out) const override;

 private:
  Int_t fRange = 1, fPage = 1, fPos = 0;
  Event_t fEvent;
};
