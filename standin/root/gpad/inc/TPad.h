// TPad: a rectangular drawing area inside a canvas (or another pad), given in the mother's
// normalised coordinates. It records the drawn objects and its sub-pads (which it owns) and
// renders them to SVG for SaveAs. Objects recorded in a pad must outlive it or be deleted
// normally (histograms, graphs and functions then leave every pad by themselves).
#pragma once

#include <iosfwd>
#include <string>

#include "TVirtualPad.h"

class TVirtualViewer3D;

class TPad : public TVirtualPad {
 public:
  TPad();
  /// A pad covering [xlow, xup] × [ylow, yup] of the current pad (fractions 0..1); color -1
  /// keeps the default white background. Not shown until Draw() adds it to a pad.
  TPad(const char* name, const char* title, Double_t xlow, Double_t ylow, Double_t xup, Double_t yup,
       Color_t color = -1, Short_t bordersize = -1, Short_t bordermode = -2);
  TPad(const TPad&) = delete;
  TPad& operator=(const TPad&) = delete;
  /// Deletes the sub-pads; a current pad hands gPad to its mother.
  ~TPad() override;

  TVirtualPad* cd(Int_t subpadnumber = 0) override;
  void Clear(Option_t* option = "") override;
  void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01, Int_t color = 0) override;
  TList* GetListOfPrimitives() const override { return fPrimitives; }
  void Add(TObject* obj, Option_t* option = "") override;
  /// The recorded object called `name`, or nullptr.
  TObject* GetPrimitive(const char* name) const;
  TVirtualPad* GetPad(Int_t subpadnumber) const override;
  TVirtualPad* GetMother() const override { return fMother; }
  TCanvas* GetCanvas() const override { return fCanvas; }
  Int_t GetNumber() const override { return fNumber; }
  void SetNumber(Int_t number) { fNumber = number; }
  void Modified(Bool_t flag = kTRUE) override { fModified = flag; }
  Bool_t IsModified() const override { return fModified; }
  /// Paints the pad and its sub-pads: each one whose user range differs from its previous
  /// paint's emits "RangeChanged()" (sub-pads first).
  void Update() override;
  /// The frame in absolute pixels (left, top, right, bottom).
  void GetFramePixels(Int_t& left, Int_t& top, Int_t& right, Int_t& bottom) const;
  /// ".svg": writes the pad and everything in it; any other extension is not supported in
  /// batch (an error message, no file).
  void SaveAs(const char* filename = "", Option_t* option = "") const override;
  void Print(const char* filename, Option_t* option) override { SaveAs(filename, option); }
  using TVirtualPad::Print;
  void SetLogx(Int_t value = 1) override { fLogx = value; }
  void SetLogy(Int_t value = 1) override { fLogy = value; }
  void SetLogz(Int_t value = 1) override { fLogz = value; }
  void SetGridx(Int_t value = 1) override { fGridx = value; }
  void SetGridy(Int_t value = 1) override { fGridy = value; }
  Int_t GetLogx() const { return fLogx; }
  Int_t GetLogy() const { return fLogy; }
  Int_t GetLogz() const { return fLogz; }
  /// Position in the mother pad (fractions).
  Double_t GetXlowNDC() const { return fXlowNDC; }
  Double_t GetYlowNDC() const { return fYlowNDC; }
  Double_t GetWNDC() const { return fWNDC; }
  Double_t GetHNDC() const { return fHNDC; }

  /// Moves the pad within its mother (fractions).
  void SetPad(Double_t xlow, Double_t ylow, Double_t xup, Double_t yup);
  /// Margins as fractions of the pad (ROOT's default 0.1 each).
  void SetLeftMargin(Float_t m) { fLeftMargin = m; }
  void SetRightMargin(Float_t m) { fRightMargin = m; }
  void SetTopMargin(Float_t m) { fTopMargin = m; }
  void SetBottomMargin(Float_t m) { fBottomMargin = m; }
  void SetMargin(Float_t left, Float_t right, Float_t bottom, Float_t top);
  Float_t GetLeftMargin() const { return fLeftMargin; }
  Float_t GetRightMargin() const { return fRightMargin; }
  Float_t GetTopMargin() const { return fTopMargin; }
  Float_t GetBottomMargin() const { return fBottomMargin; }

  /// The coordinates of a pad without a frame histogram (default 0..1 on both axes).
  void Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2) override;
  /// The frame: a frame histogram's visible axis range (bins GetFirst..GetLast), or the pad's
  /// Range when nothing frames it; log10 of the values on a log axis.
  Double_t GetUxmin() const override;
  Double_t GetUxmax() const override;
  Double_t GetUymin() const override;
  Double_t GetUymax() const override;
  Double_t GetX1() const override;
  Double_t GetX2() const override;
  Double_t GetY1() const override;
  Double_t GetY2() const override;
  Int_t XtoAbsPixel(Double_t x) const override;
  Int_t YtoAbsPixel(Double_t y) const override;
  Double_t AbsPixeltoX(Int_t px) override;
  Double_t AbsPixeltoY(Int_t py) override;
  /// Canvas size in pixels (700 × 500 for a pad outside any canvas).
  Int_t GetWw() const override;
  Int_t GetWh() const override;
  /// The pad's box in absolute pixels (x, y of the top left corner, width, height).
  void GetAbsPixelBox(Double_t& x, Double_t& y, Double_t& w, Double_t& h) const;
  TView3D* GetView() const override { return fView; }
  /// "ogl" (or "gl") makes the pad's 3-D viewer, a TGLViewer owned by the pad; "" returns the
  /// one made (nullptr when none).
  TVirtualViewer3D* GetViewer3D(Option_t* type = "");
  void SetView(TView3D* view = nullptr) override { fView = view; }

  /// Writes the pad as one <svg> element (no XML declaration): what SaveAs writes.
  void WriteSVG(std::ostream& out) const;
  /// Renders the pad as SVG elements into the box (x, y, w, h) in pixels (y downwards).
  void PaintSVG(std::ostream& out, Double_t x, Double_t y, Double_t w, Double_t h) const;
  /// The pad as drawn, as JSON (docs/event-display.md): its boxes, coordinates, frame and
  /// every primitive with its points in pad and pixel coordinates, colours and styles; the
  /// sub-pads follow in "pads".
  std::string SceneJSON() const;
  /// Removes `obj` from every pad (an object being deleted).
  static void RemoveFromAllPads(TObject* obj);

 protected:
  TList* fPrimitives = nullptr;     ///< drawn objects with their options
  TVirtualPad* fMother = nullptr;   ///< pad holding this one
  TCanvas* fCanvas = nullptr;       ///< canvas holding this one
  Int_t fNumber = 0;                ///< number among the mother's sub-pads
  Double_t fXlowNDC = 0;            ///< position in the mother pad
  Double_t fYlowNDC = 0;
  Double_t fWNDC = 1;
  Double_t fHNDC = 1;
  Int_t fLogx = 0, fLogy = 0, fLogz = 0, fGridx = 0, fGridy = 0;
  Float_t fLeftMargin = 0.1, fRightMargin = 0.1, fTopMargin = 0.1, fBottomMargin = 0.1;
  Double_t fRangeX1 = 0, fRangeY1 = 0, fRangeX2 = 1, fRangeY2 = 1;
  Bool_t fRangeSet = kFALSE;
  TView3D* fView = nullptr;
  TVirtualViewer3D* fViewer3D = nullptr;
  Bool_t fModified = kTRUE;
  Bool_t fPainted = kFALSE;             ///< painted at least once (fPaintedRange valid)
  Double_t fPaintedRange[4] = {0, 0, 0, 0};  ///< user range at the last paint

 private:
  void Register();
  friend struct PadPainter;

  ClassDefOverride(TPad, 0)
};
