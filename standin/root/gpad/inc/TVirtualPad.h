// TVirtualPad: the interface of a drawing area (a canvas or a sub-pad), and gPad, the current
// pad. Drawing an object records it with its option in the current pad; in batch nothing is
// shown, and SaveAs renders what a pad holds to a file.
#pragma once

#include "TAttFill.h"
#include "TAttLine.h"
#include "TNamed.h"
#include "TQObject.h"

class TCanvas;
class TList;
class TView3D;

// A pad is a signal sender ("RangeChanged()" after a paint that changed its user range).
class TVirtualPad : public TNamed, public TAttLine, public TAttFill, public TQObject {
 public:
  TVirtualPad() = default;
  TVirtualPad(const char* name, const char* title) : TNamed(name, title) {}
  ~TVirtualPad() override;

  /// The current pad of the process (nullptr when there is none).
  static TVirtualPad*& Pad();

  /// Makes this pad (subpadnumber 0) or its sub-pad number `subpadnumber` current; returns
  /// the pad made current, or nullptr when there is no such sub-pad.
  virtual TVirtualPad* cd(Int_t subpadnumber = 0) = 0;
  /// Removes every primitive (sub-pads and objects marked kCanDelete are deleted).
  void Clear(Option_t* option = "") override = 0;
  /// Splits the pad into nx × ny sub-pads numbered 1.. row by row from the top left.
  virtual void Divide(Int_t nx = 1, Int_t ny = 1, Float_t xmargin = 0.01, Float_t ymargin = 0.01,
                      Int_t color = 0) = 0;
  /// The recorded objects, in drawing order (the option of each in the list entry).
  virtual TList* GetListOfPrimitives() const = 0;
  /// Records `obj` with `option` (what Draw does through gPad).
  virtual void Add(TObject* obj, Option_t* option = "") = 0;
  /// Sub-pad number `subpadnumber`, or nullptr.
  virtual TVirtualPad* GetPad(Int_t subpadnumber) const = 0;
  virtual TVirtualPad* GetMother() const = 0;
  virtual TCanvas* GetCanvas() const = 0;
  virtual Int_t GetNumber() const = 0;
  /// Batch: marks the pad changed / nothing to repaint.
  virtual void Modified(Bool_t flag = kTRUE) = 0;
  virtual Bool_t IsModified() const = 0;
  virtual void Update() = 0;
  /// Writes the pad to `filename`; the format follows the extension (".svg").
  virtual void SaveAs(const char* filename = "", Option_t* option = "") const = 0;
  virtual void Print(const char* filename, Option_t* option) = 0;
  void Print(Option_t* option = "") const override { TNamed::Print(option); }
  virtual void SetLogx(Int_t value = 1) = 0;
  virtual void SetLogy(Int_t value = 1) = 0;
  virtual void SetLogz(Int_t value = 1) = 0;
  virtual void SetGridx(Int_t value = 1) = 0;
  virtual void SetGridy(Int_t value = 1) = 0;

  // Coordinates. The pad's coordinates run from (x1, y1) at its bottom left to (x2, y2) at
  // its top right (log10 of the value on a log axis); the frame (user range) lies inside the
  // margins. Absolute pixels count from the canvas's top left.
  virtual void Range(Double_t x1, Double_t y1, Double_t x2, Double_t y2) = 0;
  virtual Double_t GetUxmin() const = 0;
  virtual Double_t GetUxmax() const = 0;
  virtual Double_t GetUymin() const = 0;
  virtual Double_t GetUymax() const = 0;
  virtual Double_t GetX1() const = 0;
  virtual Double_t GetX2() const = 0;
  virtual Double_t GetY1() const = 0;
  virtual Double_t GetY2() const = 0;
  virtual Int_t XtoAbsPixel(Double_t x) const = 0;
  virtual Int_t YtoAbsPixel(Double_t y) const = 0;
  virtual Double_t AbsPixeltoX(Int_t px) = 0;
  virtual Double_t AbsPixeltoY(Int_t py) = 0;
  virtual Int_t GetWw() const = 0;
  virtual Int_t GetWh() const = 0;
  /// The pad's 3-D view (not owned), or nullptr.
  virtual TView3D* GetView() const = 0;
  virtual void SetView(TView3D* view = nullptr) = 0;

  ClassDefOverride(TVirtualPad, 0)
};

#define gPad (TVirtualPad::Pad())
