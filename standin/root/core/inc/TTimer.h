// TTimer: in this stand-in a timer is an entry in one queue that the display loop runs after
// every interaction and draw (TTimer::RunPending); the time-out only orders nothing and
// delays nothing, since there is no event loop of our own to wait in.
#pragma once

#include "TObject.h"

class TTimer : public TObject {
 public:
  explicit TTimer(Long_t milliSec = 0, Bool_t synchronous = kTRUE) : fTime(milliSec), fSync(synchronous) {}
  ~TTimer() override;
  /// Called when the timer fires; the default does nothing and returns false.
  virtual Bool_t Notify() { return kFALSE; }
  void TurnOn();
  void TurnOff();
  void Start(Long_t milliSec = -1, Bool_t singleShot = kFALSE);
  void Stop() { TurnOff(); }
  Bool_t IsActive() const { return fActive; }
  Long_t GetTime() const { return fTime; }
  Bool_t IsSync() const { return fSync; }
  /// Fires every active timer once, in the order they were turned on; a single-shot timer is
  /// turned off before it fires. Returns the number fired.
  static Int_t RunPending();
  static Int_t NumberPending();

 private:
  Long_t fTime;
  Bool_t fSync;
  Bool_t fActive = kFALSE;
  Bool_t fSingleShot = kFALSE;
};
