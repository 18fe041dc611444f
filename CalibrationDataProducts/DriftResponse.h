// The mean response of each readout channel over one run, with the run and its time range.
#pragma once

#include <map>
#include <ostream>

namespace caldp {

struct MeanStruct {
  double Mean() const { return mean; }
  double MeanErr() const { return meanerr; }
  double RMS() const { return rms; }
  int NHits() const { return nhits; }
  void SetResponse(double fMean, double fMeanErr, double fRMS, int fNHits)
  {
    mean = fMean;
    meanerr = fMeanErr;
    rms = fRMS;
    nhits = fNHits;
  }

  double mean = 0;
  double meanerr = 0;
  double rms = 0;
  int nhits = 0;
};

class DriftResponse {
public:
  DriftResponse() = default;
  DriftResponse(int fRun, unsigned fStartTime, unsigned fEndTime) : run(fRun), startTime(fStartTime), endTime(fEndTime) {}

  int Run() const { return run; }
  unsigned StartTime() const { return startTime; }
  unsigned EndTime() const { return endTime; }

  /// Stores the values under a new key; a key already present keeps its first values.
  void AddChannelResponse(int fOffChan, double fMean, double fMeanErr, double fRMS, int fNHits);
  bool CheckForChannel(int fOffChan) const { return meanMap.count(fOffChan) != 0; }
  /// All four outputs are -1 unless the key is present.
  bool GetChannelResponse(int fOffChan, double& fMean, double& fMeanErr, double& fRMS, int& fNHits) const;
  // -1 for an absent key.
  double Mean(int fOffChan) const;
  double MeanErr(int fOffChan) const;
  double RMS(int fOffChan) const;
  double NHits(int fOffChan) const;
  const std::map<int, caldp::MeanStruct>& ReturnMap() const { return meanMap; }

  int run = -1;
  unsigned startTime = 0;
  unsigned endTime = 0;
  std::map<int, caldp::MeanStruct> meanMap;
};

/// The run line, then the lowest channel's values; a record without channels writes the run line
/// and a line end. Leaves the stream in fixed notation with two decimals.
std::ostream& operator<<(std::ostream& os, const DriftResponse& r);

}  // namespace caldp
