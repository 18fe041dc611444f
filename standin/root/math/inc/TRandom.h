// TRandom: ROOT's random-number interface with its simple linear congruential engine, and the
// global generator gRandom (a TRandom3 with seed 4357 until a caller assigns another; the
// replaced generator is not deleted, since callers may still hold it).
#pragma once

#include "TNamed.h"

class TRandom : public TNamed {
 public:
  /// LCG seeded with `seed`; seed 0 picks a unique seed (see SetSeed).
  explicit TRandom(UInt_t seed = 65539);
  ~TRandom() override = default;

  /// Uniform in (0, 1): 0 and 1 are never returned.
  virtual Double_t Rndm();
  /// Fills `array` with n values of Rndm().
  virtual void RndmArray(Int_t n, Double_t* array);
  virtual void RndmArray(Int_t n, Float_t* array);
  /// Uniform in (0, x1).
  virtual Double_t Uniform(Double_t x1 = 1);
  /// Uniform in (x1, x2): x1 + (x2 − x1)·Rndm().
  virtual Double_t Uniform(Double_t x1, Double_t x2);
  /// Integer in [0, imax): UInt_t(Rndm()·imax).
  virtual UInt_t Integer(UInt_t imax);
  /// Normal deviate (polar Box–Muller, two or more Rndm() per call).
  virtual Double_t Gaus(Double_t mean = 0, Double_t sigma = 1);
  /// Exponential deviate with mean `tau`.
  virtual Double_t Exp(Double_t tau);
  /// Poisson deviate with the given mean (0 for mean ≤ 0).
  virtual Int_t Poisson(Double_t mean);
  virtual Double_t PoissonD(Double_t mean) { return Poisson(mean); }
  /// Number of successes in `ntot` trials of probability `prob`.
  virtual Int_t Binomial(Int_t ntot, Double_t prob);
  /// Cauchy (Breit–Wigner) deviate with the given mean and full width.
  virtual Double_t BreitWigner(Double_t mean = 0, Double_t gamma = 1);
  /// Two independent normal deviates.
  virtual void Rannor(Double_t& a, Double_t& b);
  virtual void Rannor(Float_t& a, Float_t& b);
  /// A random point on the circle of radius r.
  virtual void Circle(Double_t& x, Double_t& y, Double_t r);
  /// A random point on the sphere of radius r.
  virtual void Sphere(Double_t& x, Double_t& y, Double_t& z, Double_t r);

  /// Restarts the sequence; seed 0 picks a seed unique to this call (thread-safe, distinct
  /// for every call in the process), readable afterwards with GetSeed().
  virtual void SetSeed(ULong_t seed = 0);
  /// The current seed (the LCG state).
  virtual UInt_t GetSeed() const { return fSeed; }

 protected:
  UInt_t fSeed;  ///< random-number generator seed

  ClassDefOverride(TRandom, 3)
};

/// The global generator (assignable).
extern TRandom* gRandom;

namespace ROOT {
namespace Internal {
/// A non-zero 32-bit seed different for every call in the process (and unpredictable across
/// processes); thread-safe.
UInt_t UniqueSeed();
}  // namespace Internal
}  // namespace ROOT
