// TRandom3: the Mersenne Twister MT19937. For a seed s ≠ 0 its outputs are exactly those of
// std::mt19937(s); Rndm() = output·2⁻³² (an output of 0 is skipped).
#pragma once

#include "TRandom.h"

class TRandom3 : public TRandom {
 public:
  /// Seeded with `seed`; 0 picks a unique seed. Does not touch gRandom.
  explicit TRandom3(UInt_t seed = 4357);
  ~TRandom3() override = default;

  Double_t Rndm() override;
  void RndmArray(Int_t n, Double_t* array) override;
  void RndmArray(Int_t n, Float_t* array) override;
  /// The next raw 32-bit output of the twister.
  UInt_t RawInt();
  /// Standard MT19937 initialisation from `seed` (0 → a unique seed).
  void SetSeed(ULong_t seed = 0) override;
  /// The first word of the state: the seed right after SetSeed.
  UInt_t GetSeed() const override { return fMt[0]; }

 private:
  void Regenerate();

  UInt_t fMt[624];  ///< twister state
  Int_t fCount624;  ///< position in the state

  ClassDefOverride(TRandom3, 2)
};
