// Mouse and key event types of the canvas (ROOT's numbering).
#pragma once

enum EEventType {
  kNoEvent = 0,
  kButton1Down = 1,
  kButton2Down = 2,
  kButton3Down = 3,
  kKeyDown = 4,
  kWheelUp = 5,
  kWheelDown = 6,
  kButton1Shift = 7,
  kButton1ShiftMotion = 8,
  kButton1Up = 11,
  kButton2Up = 12,
  kButton3Up = 13,
  kKeyUp = 14,
  kButton1Motion = 21,
  kButton2Motion = 22,
  kButton3Motion = 23,
  kKeyPress = 24,
  kMouseMotion = 51,
  kMouseEnter = 52,
  kMouseLeave = 53
};
