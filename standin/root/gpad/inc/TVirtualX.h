// TVirtualX: the graphics back end the pads draw interactive feedback through. Here it only
// records the hollow boxes (rubber bands) drawn since the last TakeBoxes, in absolute pixels,
// for the page to draw.
#pragma once

#include <vector>

#include "RtypesCore.h"

class TVirtualX {
 public:
  enum EBoxMode { kHollow, kFilled };
  struct Box {
    Int_t x1, y1, x2, y2;
    EBoxMode mode;
  };
  static TVirtualX*& Instance();
  virtual ~TVirtualX() = default;
  virtual void DrawBox(Int_t x1, Int_t y1, Int_t x2, Int_t y2, EBoxMode mode);
  /// The boxes drawn so far (cleared by TakeBoxes).
  const std::vector<Box>& Boxes() const { return fBoxes; }
  std::vector<Box> TakeBoxes();

 private:
  std::vector<Box> fBoxes;
};

#define gVirtualX (TVirtualX::Instance())
using EBoxMode = TVirtualX::EBoxMode;
constexpr TVirtualX::EBoxMode kHollow = TVirtualX::kHollow;
constexpr TVirtualX::EBoxMode kFilled = TVirtualX::kFilled;
