// A prong with a length along its direction, written by the shower reconstruction.
#pragma once

#include "RecoBase/Prong.h"

namespace rb {

class Shower : public rb::Prong {
public:
  /// An empty shower of length 0.
  Shower() = default;
  /// A copy of `prong` with ID `id` and length `length` (cm).
  Shower(const rb::Prong& prong, int id, double length);
  Shower(const Shower&) = default;
  Shower& operator=(const Shower&) = default;
  ~Shower() override = default;

  double TotalLength() const override { return fTotalLength; }
  void SetTotalLength(double length) { fTotalLength = length; }
  /// fStart + fDir × TotalLength().
  TVector3 Stop() const { return fStart + fDir * TotalLength(); }

protected:
  double fTotalLength = 0;
};

}  // namespace rb
