// TCanvas: the top pad of a picture, ww × wh pixels. In batch a canvas records what is drawn
// into it (and into its sub-pads) and writes it with SaveAs; it is listed in
// gROOT->GetListOfCanvases() while it exists and becomes the current pad when created.
#pragma once

#include "TPad.h"

class TCanvas : public TPad {
 public:
  TCanvas();
  /// A canvas of ROOT's default size (700 × 500 for form 1).
  explicit TCanvas(const char* name, const char* title = "", Int_t form = 1);
  TCanvas(const char* name, const char* title, Int_t ww, Int_t wh);
  TCanvas(const char* name, const char* title, Int_t wtopx, Int_t wtopy, Int_t ww, Int_t wh);
  ~TCanvas() override;

  Int_t GetWw() const override { return fCw; }
  Int_t GetWh() const override { return fCh; }
  UInt_t GetWindowWidth() const { return static_cast<UInt_t>(fCw); }
  UInt_t GetWindowHeight() const { return static_cast<UInt_t>(fCh); }
  void SetCanvasSize(UInt_t ww, UInt_t wh);
  /// Clears the canvas (as closing its window would).
  void Close(Option_t* option = "");
  void SaveAs(const char* filename = "", Option_t* option = "") const override;
  void Print(const char* filename, Option_t* option) override { SaveAs(filename, option); }
  using TPad::Print;

  /// The object under absolute pixel (px, py): the innermost pad there, then its topmost
  /// pickable primitive (a histogram answers anywhere inside the frame), else the pad (never
  /// one marked kCannotPick). `pad` is the innermost pad.
  TObject* Pick(Int_t px, Int_t py, TPad*& pad);
  /// One mouse or key event (EEventType; a key press carries its code in px and goes to the
  /// object under the last mouse position): ExecuteEvent of the picked object with gPad set,
  /// then "ProcessedEvent(Int_t,Int_t,Int_t,TObject*)".
  void HandleInput(Int_t event, Int_t px, Int_t py);
  TObject* GetSelected() const { return fSelected; }
  TPad* GetSelectedPad() const { return fSelectedPad; }

 private:
  TObject* fSelected = nullptr;
  TPad* fSelectedPad = nullptr;
  Int_t fLastPx = 0, fLastPy = 0;
  void Init(Int_t ww, Int_t wh);

  Int_t fCw = 700;  ///< width in pixels
  Int_t fCh = 500;  ///< height in pixels

  ClassDefOverride(TCanvas, 0)
};
