#include "RecoBaseHit/RecoHit.h"

#include <iomanip>
#include <iostream>

namespace rb {

void RecoHit::Print() const { std::cout << *this << std::endl; }

std::ostream& operator<<(std::ostream& o, const RecoHit& h)
{
  // The stored values, not the checked accessors: printing an uncalibrated hit must not stop the job.
  o << std::setiosflags(std::ios::fixed) << std::setprecision(2);
  o << "PECor = " << std::setw(5) << std::right << h.fPECorr << " MIP = " << std::setw(5) << std::right << h.fMIP
    << " GeV = " << std::setw(5) << std::right << h.fGeV << " X = " << std::setw(5) << std::right << h.X()
    << " Y = " << std::setw(5) << std::right << h.Y() << " Z = " << std::setw(5) << std::right << h.Z();
  return o;
}

}  // namespace rb
