// The GUI stand-in: a retained widget tree (frames holding frames with layout hints) that the
// display server renders as HTML and drives with the page's events. Nothing is shown on a
// screen. Every widget has a unique handle (GetId) by which the page names it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "GuiTypes.h"
#include "TGLayout.h"
#include "TObject.h"
#include "TQObject.h"

class TGWindow : public TObject, public TQObject {
 public:
  explicit TGWindow(const TGWindow* parent = nullptr);
  ~TGWindow() override;
  const TGWindow* GetParent() const { return fParent; }
  /// The widget's unique handle (never reused in a process).
  Window_t GetId() const { return fId; }
  virtual void MapWindow() { fMapped = kTRUE; }
  virtual void MapSubwindows() {}
  virtual void UnmapWindow() { fMapped = kFALSE; }
  Bool_t IsMapped() const { return fMapped; }
  /// Writes the widget as HTML (texts escaped).
  virtual void Html(std::ostream& out) const;
  /// Finds the widget with handle `id` in this tree, or nullptr.
  virtual TGWindow* FindWidget(Window_t id);

 protected:
  const TGWindow* fParent;
  Window_t fId;
  Bool_t fMapped = kFALSE;
};

class TGFrame : public TGWindow {
 public:
  TGFrame(const TGWindow* parent = nullptr, UInt_t w = 1, UInt_t h = 1, UInt_t options = 0,
          Pixel_t back = GetDefaultFrameBackground());
  virtual void ChangeBackground(Pixel_t back) { fBackground = back; }
  Pixel_t GetBackground() const { return fBackground; }
  static Pixel_t GetDefaultFrameBackground() { return 0xe0e0e0; }
  static Pixel_t GetWhitePixel() { return 0xffffff; }
  virtual void Resize(UInt_t w, UInt_t h) {
    fWidth = w;
    fHeight = h;
  }
  virtual void Layout() {}
  UInt_t GetWidth() const { return fWidth; }
  UInt_t GetHeight() const { return fHeight; }
  UInt_t GetOptions() const { return fOptions; }
  void Html(std::ostream& out) const override;

 protected:
  /// The common style attribute: size and background.
  std::string StyleAttr(bool fixedSize) const;
  UInt_t fWidth, fHeight, fOptions;
  Pixel_t fBackground;
};

class TGCompositeFrame : public TGFrame {
 public:
  TGCompositeFrame(const TGWindow* parent = nullptr, UInt_t w = 1, UInt_t h = 1, UInt_t options = 0,
                   Pixel_t back = GetDefaultFrameBackground());
  /// Deletes nothing: the children belong to whoever made them (as in ROOT without Cleanup).
  ~TGCompositeFrame() override;
  /// Adds `frame` with `hints` (not owned; nullptr = kLHintsNormal without padding).
  virtual void AddFrame(TGFrame* frame, TGLayoutHints* hints = nullptr);
  virtual void RemoveFrame(TGFrame* frame);
  void MapSubwindows() override;
  void Html(std::ostream& out) const override;
  TGWindow* FindWidget(Window_t id) override;
  struct Element {
    TGFrame* frame;
    TGLayoutHints* hints;
  };
  const std::vector<Element>& GetList() const { return fList; }

 protected:
  void HtmlChildren(std::ostream& out) const;
  std::vector<Element> fList;
};

class TGHorizontalFrame : public TGCompositeFrame {
 public:
  TGHorizontalFrame(const TGWindow* parent = nullptr, UInt_t w = 1, UInt_t h = 1, UInt_t options = 0,
                    Pixel_t back = GetDefaultFrameBackground())
      : TGCompositeFrame(parent, w, h, options | kHorizontalFrame, back) {}
};

class TGVerticalFrame : public TGCompositeFrame {
 public:
  TGVerticalFrame(const TGWindow* parent = nullptr, UInt_t w = 1, UInt_t h = 1, UInt_t options = 0,
                  Pixel_t back = GetDefaultFrameBackground())
      : TGCompositeFrame(parent, w, h, options | kVerticalFrame, back) {}
};

class TGMainFrame : public TGCompositeFrame {
 public:
  TGMainFrame(const TGWindow* parent = nullptr, UInt_t w = 1, UInt_t h = 1, UInt_t options = kVerticalFrame)
      : TGCompositeFrame(parent, w, h, options | kMainFrame) {}
  void SetWindowName(const char* name) { fWindowName = name ? name : ""; }
  const char* GetWindowName() const { return fWindowName.c_str(); }
  void Html(std::ostream& out) const override;

 private:
  std::string fWindowName;
};

class TGTransientFrame : public TGMainFrame {
 public:
  TGTransientFrame(const TGWindow* parent = nullptr, const TGWindow* main = nullptr, UInt_t w = 1, UInt_t h = 1,
                   UInt_t options = kVerticalFrame)
      : TGMainFrame(parent, w, h, options), fMain(main) {}
  const TGWindow* GetMain() const { return fMain; }

 private:
  const TGWindow* fMain;
};

/// Text with <, >, &, " and ' escaped for HTML.
std::string GuiEscape(const std::string& text);
/// "#rrggbb" of a pixel.
std::string GuiColor(Pixel_t pixel);
