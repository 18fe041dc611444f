#include "RawData/RawDigit.h"

#include <utility>

#include "Utilities/func/Assert.h"

namespace rawdata {

RawDigit::RawDigit(uint32_t channel, uint32_t daqchannel, std::vector<int16_t> adclist, int32_t tdc)
  : fADC(std::move(adclist)), fTDC{tdc}, fChannel(channel), fDaqChannel(daqchannel)
{
}

int32_t RawDigit::TDC() const
{
  ONYX_ASSERT(!fTDC.empty());
  return fTDC[0];
}

void RawDigit::SetADC(uint32_t i, int16_t adc)
{
  if (i >= fADC.size()) fADC.resize(i + 1, 0);
  fADC[i] = adc;
}

void RawDigit::SetTDC(int32_t tdc)
{
  if (fTDC.empty())
    fTDC.push_back(tdc);
  else
    fTDC[0] = tdc;
}

}  // namespace rawdata
