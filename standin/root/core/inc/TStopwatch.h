// TStopwatch: real (wall-clock) and CPU time between Start and Stop, accumulated over
// Continue() calls. A new stopwatch is running.
#pragma once

#include "TObject.h"

class TStopwatch : public TObject {
 public:
  /// Starts counting at once.
  TStopwatch();

  /// Starts counting; `reset` clears the accumulated times first.
  void Start(Bool_t reset = kTRUE);
  void Stop();
  /// Resumes counting without clearing the accumulated times.
  void Continue();
  /// Stops and clears: both times become 0.
  void Reset() { ResetCpuTime(); ResetRealTime(); }
  void ResetCpuTime(Double_t time = 0) { Stop(); fTotalCpuTime = time; }
  void ResetRealTime(Double_t time = 0) { Stop(); fTotalRealTime = time; }
  /// Accumulated wall-clock seconds; stops a running watch first.
  Double_t RealTime();
  /// Accumulated CPU seconds of the process; stops a running watch first.
  Double_t CpuTime();
  /// Number of Start/Continue calls since the last reset.
  Int_t Counter() const { return fCounter; }
  /// Prints "Real time 0:00:01, CP time 0.500" (with option "m": milliseconds).
  void Print(Option_t* option = "") const override;

 private:
  enum EState { kUndefined, kStopped, kRunning };
  static Double_t GetRealTime();
  static Double_t GetCPUTime();

  Double_t fStartRealTime = 0;
  Double_t fStopRealTime = 0;
  Double_t fStartCpuTime = 0;
  Double_t fStopCpuTime = 0;
  Double_t fTotalCpuTime = 0;
  Double_t fTotalRealTime = 0;
  EState fState = kUndefined;
  Int_t fCounter = 0;

  ClassDefOverride(TStopwatch, 1)
};
