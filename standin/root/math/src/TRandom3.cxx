#include "TRandom3.h"

ClassImp(TRandom3)

namespace {
constexpr Int_t kN = 624;
constexpr Int_t kM = 397;
constexpr UInt_t kUpperMask = 0x80000000u;
constexpr UInt_t kLowerMask = 0x7fffffffu;
constexpr UInt_t kMatrixA = 0x9908b0dfu;

inline UInt_t Twist(UInt_t hi, UInt_t lo, UInt_t far) {
  const UInt_t y = (hi & kUpperMask) | (lo & kLowerMask);
  return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}
}  // namespace

TRandom3::TRandom3(UInt_t seed) : TRandom(1) {
  SetName("Random3");
  SetTitle("Random number generator: Mersenne Twister");
  SetSeed(seed);
}

void TRandom3::SetSeed(ULong_t seed) {
  const UInt_t s = seed == 0 ? ROOT::Internal::UniqueSeed() : static_cast<UInt_t>(seed);
  fSeed = s;
  fMt[0] = s;
  for (Int_t i = 1; i < kN; ++i) fMt[i] = 1812433253u * (fMt[i - 1] ^ (fMt[i - 1] >> 30)) + static_cast<UInt_t>(i);
  fCount624 = kN;
}

void TRandom3::Regenerate() {
  Int_t i = 0;
  for (; i < kN - kM; ++i) fMt[i] = Twist(fMt[i], fMt[i + 1], fMt[i + kM]);
  for (; i < kN - 1; ++i) fMt[i] = Twist(fMt[i], fMt[i + 1], fMt[i + kM - kN]);
  fMt[kN - 1] = Twist(fMt[kN - 1], fMt[0], fMt[kM - 1]);
  fCount624 = 0;
}

UInt_t TRandom3::RawInt() {
  if (fCount624 >= kN) Regenerate();
  UInt_t y = fMt[fCount624++];
  y ^= (y >> 11);
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= (y >> 18);
  return y;
}

Double_t TRandom3::Rndm() {
  for (;;) {
    const UInt_t y = RawInt();
    if (y) return static_cast<Double_t>(y) * 2.3283064365386963e-10;  // 2^-32
  }
}

void TRandom3::RndmArray(Int_t n, Double_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Rndm();
}

void TRandom3::RndmArray(Int_t n, Float_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = static_cast<Float_t>(Rndm());
}
