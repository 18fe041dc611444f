#include "TTimer.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<TTimer*>& Queue() {
  static std::vector<TTimer*> queue;
  return queue;
}
}  // namespace

TTimer::~TTimer() { TurnOff(); }

void TTimer::TurnOn() {
  if (fActive) return;
  fActive = kTRUE;
  Queue().push_back(this);
}

void TTimer::TurnOff() {
  if (!fActive) return;
  fActive = kFALSE;
  std::erase(Queue(), this);
}

void TTimer::Start(Long_t milliSec, Bool_t singleShot) {
  if (milliSec >= 0) fTime = milliSec;
  fSingleShot = singleShot;
  TurnOn();
}

Int_t TTimer::RunPending() {
  std::vector<TTimer*> now = Queue();
  Int_t fired = 0;
  for (TTimer* t : now) {
    // A timer turned off (or deleted) by an earlier Notify of this round is skipped.
    if (std::find(Queue().begin(), Queue().end(), t) == Queue().end()) continue;
    if (t->fSingleShot) t->TurnOff();
    t->Notify();
    ++fired;
  }
  return fired;
}

Int_t TTimer::NumberPending() { return static_cast<Int_t>(Queue().size()); }
