// Types shared by the GUI widgets: pixels (0xRRGGBB here), events, button states.
#pragma once

#include "RtypesCore.h"

using Pixel_t = ULong_t;
using Window_t = ULong_t;

/// A GUI event (what the scroll bar's "ProcessedEvent(Event_t*)" carries).
struct Event_t {
  Int_t fType = 0;
  Window_t fWindow = 0;
  Int_t fX = 0, fY = 0;
  UInt_t fState = 0;
  UInt_t fCode = 0;
};

enum EButtonState { kButtonUp = 0, kButtonDown = 1, kButtonEngaged = 2, kButtonDisabled = 3 };

enum EFrameType {
  kChildFrame = 0,
  kMainFrame = 1 << 0,
  kVerticalFrame = 1 << 1,
  kHorizontalFrame = 1 << 2,
  kSunkenFrame = 1 << 3,
  kRaisedFrame = 1 << 4,
  kDoubleBorder = 1 << 5,
  kFitWidth = 1 << 6,
  kFixedWidth = 1 << 7,
  kFitHeight = 1 << 8,
  kFixedHeight = 1 << 9,
  kFixedSize = kFixedWidth | kFixedHeight,
  kOwnBackground = 1 << 10
};

enum ELayoutHints {
  kLHintsNoHints = 0,
  kLHintsLeft = 1 << 0,
  kLHintsCenterX = 1 << 1,
  kLHintsRight = 1 << 2,
  kLHintsTop = 1 << 3,
  kLHintsCenterY = 1 << 4,
  kLHintsBottom = 1 << 5,
  kLHintsExpandX = 1 << 6,
  kLHintsExpandY = 1 << 7,
  kLHintsNormal = kLHintsLeft | kLHintsTop
};
