/*
 * Holds DCM pair statistics as square tables and mediates element access to them. The constructor
 * sizes the tables, and each getter and setter checks its indices against the very table it is
 * about to touch. Setters overwrite, so a caller that accumulates must read the entry, add to it
 * and write it back.
 */
#include "CalibrationDataProducts/DCMStat.h"

#include "Utilities/func/Assert.h"

namespace caldp {

// Sizes the tables up front, so indices 0 to 167 work on a fresh record. The start time lies above
// the end time until real times are set.
DCMSummary::DCMSummary()
  : sTime(4294967294u),
    eTime(0),
    dcmOffsetCount(kDCMNumMax, std::vector<int>(kDCMNumMax, 0)),
    dcmOffsetSum(kDCMNumMax, std::vector<float>(kDCMNumMax, 0)),
    dcmOffsetSumSquare(kDCMNumMax, std::vector<float>(kDCMNumMax, 0)),
    dcmUse(kDCMNumMax, 0)
{
}

// A record read from a file holds whatever tables it was written with, so the checks look at the
// tables rather than at kDCMNumMax alone.
#define DCM_PAIR_OK(t) (i >= 0 && j >= 0 && i < kDCMNumMax && j < kDCMNumMax && std::size_t(i) < t.size() && std::size_t(j) < t[i].size())

int DCMSummary::DCMOffsetCountIndx(int i, int j) const
{
  // The macro compares i with the outer size before it evaluates t[i], so the check itself never
  // indexes past a short table.
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetCount));
  return dcmOffsetCount[i][j];
}

float DCMSummary::DCMOffsetSumIndx(int i, int j) const
{
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetSum));
  return dcmOffsetSum[i][j];
}

float DCMSummary::DCMOffsetSumSquareIndx(int i, int j) const
{
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetSumSquare));
  return dcmOffsetSumSquare[i][j];
}

int DCMSummary::DCMUseIndx(int i) const
{
  ONYX_ASSERT(i >= 0 && i < kDCMNumMax && std::size_t(i) < dcmUse.size());
  return dcmUse[i];
}

void DCMSummary::SetDCMOffsetCountIndx(int i, int j, int value)
{
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetCount));
  dcmOffsetCount[i][j] = value;
}

void DCMSummary::SetDCMOffsetSumIndx(int i, int j, float value)
{
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetSum));
  dcmOffsetSum[i][j] = value;
}

void DCMSummary::SetDCMOffsetSumSquareIndx(int i, int j, float value)
{
  ONYX_ASSERT(DCM_PAIR_OK(dcmOffsetSumSquare));
  dcmOffsetSumSquare[i][j] = value;
}

void DCMSummary::SetDCMUseIndx(int i, int value)
{
  ONYX_ASSERT(i >= 0 && i < kDCMNumMax && std::size_t(i) < dcmUse.size());
  dcmUse[i] = value;
}

}  // namespace caldp
