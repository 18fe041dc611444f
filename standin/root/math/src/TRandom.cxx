#include "TRandom.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <unistd.h>

#include "TMath.h"
#include "TRandom3.h"

ClassImp(TRandom)

TRandom* gRandom = new TRandom3();

namespace {

// A bijection of 32-bit integers (the MurmurHash3 finaliser): distinct inputs give distinct
// seeds.
UInt_t Mix32(UInt_t h) {
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

UInt_t ProcessBase() {
  UInt_t base = static_cast<UInt_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  base ^= static_cast<UInt_t>(::getpid()) * 0x9e3779b9u;
  try {
    std::random_device device;
    base ^= device();
  } catch (...) {
    // No entropy device: the clock and the process id still differ between processes.
  }
  return base;
}

}  // namespace

UInt_t ROOT::Internal::UniqueSeed() {
  static const UInt_t base = ProcessBase();
  static std::atomic<UInt_t> counter{0};
  for (;;) {
    const UInt_t seed = Mix32(base + counter.fetch_add(1, std::memory_order_relaxed));
    if (seed != 0) return seed;
  }
}

TRandom::TRandom(UInt_t seed) : TNamed("Random", "Default Random number generator"), fSeed(65539) {
  SetSeed(seed);
}

void TRandom::SetSeed(ULong_t seed) { fSeed = seed == 0 ? ROOT::Internal::UniqueSeed() : static_cast<UInt_t>(seed); }

Double_t TRandom::Rndm() {
  constexpr Double_t kCONS = 4.6566128730774E-10;  // 2^-31
  for (;;) {
    fSeed = (1103515245u * fSeed + 12345u) & 0x7fffffffu;
    if (fSeed) return kCONS * fSeed;
  }
}

void TRandom::RndmArray(Int_t n, Double_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = Rndm();
}

void TRandom::RndmArray(Int_t n, Float_t* array) {
  for (Int_t i = 0; i < n; ++i) array[i] = static_cast<Float_t>(Rndm());
}

Double_t TRandom::Uniform(Double_t x1) { return x1 * Rndm(); }

Double_t TRandom::Uniform(Double_t x1, Double_t x2) { return x1 + (x2 - x1) * Rndm(); }

UInt_t TRandom::Integer(UInt_t imax) {
  if (imax == 0) return 0;
  const UInt_t i = static_cast<UInt_t>(Rndm() * imax);
  return i < imax ? i : imax - 1;
}

Double_t TRandom::Gaus(Double_t mean, Double_t sigma) {
  Double_t x, y, r;
  do {
    x = 2 * Rndm() - 1;
    y = 2 * Rndm() - 1;
    r = x * x + y * y;
  } while (r >= 1 || r == 0);
  return mean + sigma * x * std::sqrt(-2 * std::log(r) / r);
}

Double_t TRandom::Exp(Double_t tau) { return -tau * std::log(Rndm()); }

Int_t TRandom::Poisson(Double_t mean) {
  if (mean <= 0) return 0;
  if (mean < 25) {
    // Count uniforms until their product drops below exp(-mean).
    const Double_t expmean = std::exp(-mean);
    Double_t pir = 1;
    Int_t n = -1;
    do {
      ++n;
      pir *= Rndm();
    } while (pir > expmean);
    return n;
  }
  // Rejection from a Lorentzian envelope.
  const Double_t sq = std::sqrt(2.0 * mean);
  const Double_t alxm = std::log(mean);
  const Double_t g = mean * alxm - TMath::LnGamma(mean + 1.0);
  Double_t em, t, y;
  do {
    do {
      y = std::tan(TMath::Pi() * Rndm());
      em = sq * y + mean;
    } while (em < 0.0);
    em = std::floor(em);
    t = 0.9 * (1.0 + y * y) * std::exp(em * alxm - TMath::LnGamma(em + 1.0) - g);
  } while (Rndm() > t);
  return static_cast<Int_t>(em);
}

Int_t TRandom::Binomial(Int_t ntot, Double_t prob) {
  if (prob < 0 || prob > 1) return 0;
  Int_t n = 0;
  for (Int_t i = 0; i < ntot; ++i)
    if (Rndm() <= prob) ++n;
  return n;
}

Double_t TRandom::BreitWigner(Double_t mean, Double_t gamma) {
  return mean + 0.5 * gamma * std::tan(TMath::Pi() * (Rndm() - 0.5));
}

void TRandom::Rannor(Double_t& a, Double_t& b) {
  const Double_t r = std::sqrt(-2.0 * std::log(Rndm()));
  const Double_t phi = TMath::TwoPi() * Rndm();
  a = r * std::sin(phi);
  b = r * std::cos(phi);
}

void TRandom::Rannor(Float_t& a, Float_t& b) {
  Double_t x, y;
  Rannor(x, y);
  a = static_cast<Float_t>(x);
  b = static_cast<Float_t>(y);
}

void TRandom::Circle(Double_t& x, Double_t& y, Double_t r) {
  const Double_t phi = Uniform(0, TMath::TwoPi());
  x = r * std::cos(phi);
  y = r * std::sin(phi);
}

void TRandom::Sphere(Double_t& x, Double_t& y, Double_t& z, Double_t r) {
  Double_t a = 0, b = 0, r2 = 1;
  while (r2 > 0.25) {
    a = Rndm() - 0.5;
    b = Rndm() - 0.5;
    r2 = a * a + b * b;
  }
  z = r * (-1. + 8.0 * r2);
  const Double_t scale = 8.0 * r * std::sqrt(0.25 - r2);
  x = a * scale;
  y = b * scale;
}
