// DCM timing records: per-track mean times per DCM (DCMStat), per-subrun and per-run pair
// accumulators (DCMSummary) and the solved offset of one DCM (DCMOffset). DCM indices are
// absolute: n x (diblock - 1) + DCM-in-diblock, at most kDCMNumMax.
#pragma once

#include <vector>

namespace caldp {

constexpr int kDCMNumMax = 168;

typedef struct {
  int dcmNum;     ///< absolute DCM number
  int dcmHits;    ///< the track's hits in that DCM
  float dcmTime;  ///< weighted mean corrected time, ns
  float sigma;    ///< weighted spread of those times, ns
} DCMTime;

class DCMStat {
public:
  DCMStat() = default;
  virtual ~DCMStat() = default;

  std::vector<caldp::DCMTime> dcmList;
};

class DCMSummary {
public:
  DCMSummary();
  virtual ~DCMSummary() = default;

  unsigned StartTime() const { return sTime; }
  unsigned EndTime() const { return eTime; }
  void SetStartTime(unsigned t) { sTime = t; }
  void SetEndTime(unsigned t) { eTime = t; }

  // Element access; i and j must lie in [0, kDCMNumMax).
  int DCMOffsetCountIndx(int i, int j) const;
  float DCMOffsetSumIndx(int i, int j) const;
  float DCMOffsetSumSquareIndx(int i, int j) const;
  int DCMUseIndx(int i) const;
  void SetDCMOffsetCountIndx(int i, int j, int value);
  void SetDCMOffsetSumIndx(int i, int j, float value);
  void SetDCMOffsetSumSquareIndx(int i, int j, float value);
  void SetDCMUseIndx(int i, int value);

  // Whole tables: copies out, plain replacement in.
  std::vector<std::vector<int> > DCMOffsetCount() const { return dcmOffsetCount; }
  std::vector<std::vector<float> > DCMOffsetSum() const { return dcmOffsetSum; }
  std::vector<std::vector<float> > DCMOffsetSumSquare() const { return dcmOffsetSumSquare; }
  /// The use list; the argument is not consulted.
  std::vector<int> DCMUse(const std::vector<int>& /*unused*/ = {}) const { return dcmUse; }
  void SetDCMOffsetCount(const std::vector<std::vector<int> >& t) { dcmOffsetCount = t; }
  void SetDCMOffsetSum(const std::vector<std::vector<float> >& t) { dcmOffsetSum = t; }
  void SetDCMOffsetSumSquare(const std::vector<std::vector<float> >& t) { dcmOffsetSumSquare = t; }
  void SetDCMUse(const std::vector<int>& t) { dcmUse = t; }

  unsigned sTime;  ///< s; 4294967294 until a subrun sets it
  unsigned eTime;  ///< s
  std::vector<std::vector<int> > dcmOffsetCount;        ///< [i][j], i < j used
  std::vector<std::vector<float> > dcmOffsetSum;        ///< ns
  std::vector<std::vector<float> > dcmOffsetSumSquare;  ///< ns^2
  std::vector<int> dcmUse;
};

class DCMOffset {
public:
  DCMOffset() = default;

  int DCM() const { return dcm; }
  float Offset() const { return offset; }
  float Sigma() const { return sigma; }
  /// The stored use count, truncated toward zero.
  int Stats() const { return static_cast<int>(stats); }
  unsigned StartTime() const { return sTime; }
  unsigned EndTime() const { return eTime; }

  void SetDCM(int v) { dcm = v; }
  void SetOffset(float v) { offset = v; }
  void SetSigma(float v) { sigma = v; }
  void SetStats(int v) { stats = static_cast<float>(v); }
  void SetStartTime(unsigned v) { sTime = v; }
  void SetEndTime(unsigned v) { eTime = v; }

  int dcm = 0;
  float offset = 0;  ///< ns
  float sigma = 0;   ///< ns
  float stats = 0;
  unsigned sTime = 0;
  unsigned eTime = 0;
};

}  // namespace caldp
