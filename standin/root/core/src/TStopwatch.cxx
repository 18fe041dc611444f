#include "TStopwatch.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

ClassImp(TStopwatch)

TStopwatch::TStopwatch() { Start(); }

Double_t TStopwatch::GetRealTime() {
  return std::chrono::duration<Double_t>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Double_t TStopwatch::GetCPUTime() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<Double_t>(ts.tv_sec) + 1e-9 * static_cast<Double_t>(ts.tv_nsec);
}

void TStopwatch::Start(Bool_t reset) {
  if (reset) {
    fState = kUndefined;
    fTotalCpuTime = 0;
    fTotalRealTime = 0;
    fCounter = 0;
  }
  if (fState != kRunning) {
    fStartRealTime = GetRealTime();
    fStartCpuTime = GetCPUTime();
  }
  fState = kRunning;
  ++fCounter;
}

void TStopwatch::Stop() {
  if (fState != kRunning) return;
  fStopRealTime = GetRealTime();
  fStopCpuTime = GetCPUTime();
  fTotalCpuTime += fStopCpuTime - fStartCpuTime;
  fTotalRealTime += fStopRealTime - fStartRealTime;
  fState = kStopped;
}

void TStopwatch::Continue() {
  if (fState == kUndefined) {
    Error("Continue", "stopwatch not started");
    return;
  }
  if (fState == kStopped) {
    fStartRealTime = GetRealTime();
    fStartCpuTime = GetCPUTime();
  }
  fState = kRunning;
  ++fCounter;
}

Double_t TStopwatch::RealTime() {
  if (fState == kUndefined) {
    Error("RealTime", "stopwatch not started");
    return -1.0;
  }
  Stop();
  return fTotalRealTime;
}

Double_t TStopwatch::CpuTime() {
  if (fState == kUndefined) {
    Error("CpuTime", "stopwatch not started");
    return -1.0;
  }
  Stop();
  return fTotalCpuTime;
}

void TStopwatch::Print(Option_t* option) const {
  // Print may be called on a running watch: report up to now without changing it.
  Double_t realt = fTotalRealTime, cput = fTotalCpuTime;
  if (fState == kRunning) {
    realt += GetRealTime() - fStartRealTime;
    cput += GetCPUTime() - fStartCpuTime;
  }
  const Int_t hours = Int_t(realt / 3600);
  const Double_t rest = realt - hours * 3600;
  const Int_t min = Int_t(rest / 60);
  const Double_t sec = rest - min * 60;
  const char* opt = option ? option : "";
  if (opt[0] == 'm')
    std::printf("Real time %d:%02d:%06.3f, CP time %.3f\n", hours, min, sec, cput);
  else
    std::printf("Real time %d:%02d:%02d, CP time %.3f\n", hours, min, Int_t(sec + 0.5), cput);
}
