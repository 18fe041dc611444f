// Layout hints: alignment and expansion of a child in its frame, and its paddings.
#pragma once

#include "GuiTypes.h"
#include "TObject.h"

class TGLayoutHints : public TObject {
 public:
  TGLayoutHints(ULong_t hints = kLHintsNormal, Int_t padleft = 0, Int_t padright = 0, Int_t padtop = 0,
                Int_t padbottom = 0)
      : fHints(hints), fPadLeft(padleft), fPadRight(padright), fPadTop(padtop), fPadBottom(padbottom) {}
  ULong_t GetLayoutHints() const { return fHints; }
  Int_t GetPadLeft() const { return fPadLeft; }
  Int_t GetPadRight() const { return fPadRight; }
  Int_t GetPadTop() const { return fPadTop; }
  Int_t GetPadBottom() const { return fPadBottom; }

 private:
  ULong_t fHints;
  Int_t fPadLeft, fPadRight, fPadTop, fPadBottom;
};
