// The frame that holds a canvas in a window; the page shows the canvas as inline SVG.
#pragma once

#include "TCanvas.h"
#include "TGFrame.h"

class TRootEmbeddedCanvas : public TGFrame {
 public:
  TRootEmbeddedCanvas(const char* name = nullptr, const TGWindow* parent = nullptr, UInt_t w = 10, UInt_t h = 10,
                      UInt_t options = kSunkenFrame | kDoubleBorder, Pixel_t back = GetDefaultFrameBackground());
  ~TRootEmbeddedCanvas() override;
  TCanvas* GetCanvas() const { return fCanvas; }
  void Html(std::ostream& out) const override;

 private:
  TCanvas* fCanvas;
};
