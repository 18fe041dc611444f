/*
 * Keeps one set of response values per channel key in meanMap and prints a sample of them.
 * AddChannelResponse fills the map, and the lookups search it without adding keys, reporting an
 * absent key as -1. A stored -1 looks the same to the single-value getters; the return value of
 * GetChannelResponse or CheckForChannel tells the two apart.
 */
#include "CalibrationDataProducts/DriftResponse.h"

#include <iomanip>
#include <iostream>

namespace caldp {

void DriftResponse::AddChannelResponse(int fOffChan, double fMean, double fMeanErr, double fRMS, int fNHits)
{
  // Must come before operator[], which inserts a zeroed entry for a new key.
  if (meanMap.count(fOffChan)) {
    std::cout << "Print an error message here about the entry already existing." << std::endl;
    return;
  }
  meanMap[fOffChan].SetResponse(fMean, fMeanErr, fRMS, fNHits);
}

bool DriftResponse::GetChannelResponse(int fOffChan, double& fMean, double& fMeanErr, double& fRMS, int& fNHits) const
{
  // Reset first, so a failed lookup leaves none of the caller's old values behind.
  fMean = fMeanErr = fRMS = -1;
  fNHits = -1;
  const auto it = meanMap.find(fOffChan);
  if (it == meanMap.end()) return false;
  fMean = it->second.mean;
  fMeanErr = it->second.meanerr;
  fRMS = it->second.rms;
  fNHits = it->second.nhits;
  return true;
}

double DriftResponse::Mean(int fOffChan) const
{
  const auto it = meanMap.find(fOffChan);
  return it == meanMap.end() ? -1 : it->second.mean;
}

double DriftResponse::MeanErr(int fOffChan) const
{
  const auto it = meanMap.find(fOffChan);
  return it == meanMap.end() ? -1 : it->second.meanerr;
}

double DriftResponse::RMS(int fOffChan) const
{
  const auto it = meanMap.find(fOffChan);
  return it == meanMap.end() ? -1 : it->second.rms;
}

double DriftResponse::NHits(int fOffChan) const
{
  const auto it = meanMap.find(fOffChan);
  return it == meanMap.end() ? -1 : double(it->second.nhits);
}

std::ostream& operator<<(std::ostream& os, const DriftResponse& r)
{
  // Unlike these two settings, setw lasts only for the next item, so it is repeated before each
  // number.
  os << std::fixed << std::setprecision(2);
  os << "Run = " << std::setw(1) << std::right << r.Run() << " StartTime = " << std::setw(1) << std::right
     << r.StartTime() << " EndTime = " << std::setw(3) << std::right << r.EndTime();
  // begin() of an empty map must not be dereferenced, so this case returns early.
  if (r.ReturnMap().empty()) {
    os << std::endl;
    return os;
  }
  const auto& [key, m] = *r.ReturnMap().begin();
  os << "\nResponse for channel " << key << " is"
     << "\n\tMean: " << m.Mean() << "\n\tMeanErr: " << m.MeanErr() << "\n\tRMS: " << m.RMS()
     << "\n\tNHits: " << m.NHits() << std::endl;
  return os;
}

}  // namespace caldp
