#include "DAQChannelMap/HardwareDisplay.h"

#include "DAQChannelMap/DAQChannelMap.h"

namespace daqchannelmap {

namespace {
constexpr uint32_t kFebCols = 8, kFebRows = 8, kPixCols = 4, kPixRows = 8;
}

bool HardwareDisplay::SetupDet(int detCode)
{
  *this = HardwareDisplay();
  const DAQChannelMap* map = DAQChannelMap::getInstance(detCode);
  if (map->NDiBlocks() == 0) return false;

  // DCMs reading the x view (or both views) go on top, the y-view ones at the side; the first
  // diblock is a full one on every detector.
  const DAQChannelMap::DiBlockLayout* first = map->Layout(1);
  unsigned top = 0;
  for (const auto& dcm : first->dcms)
    if (dcm.planes != DAQChannelMap::Planes::kEven) ++top;

  fNdiblocks = map->NDiBlocks();
  fNdcmTop = top;
  fNdcmSide = static_cast<uint32_t>(first->dcms.size()) - top;
  fNfebCols = kFebCols;
  fNfebRows = kFebRows;
  fNpixCols = kPixCols;
  fNpixRows = kPixRows;
  fXmax = fNdiblocks * fNfebCols * fNpixCols;
  fYmax = (fNdcmTop + fNdcmSide) * fNfebRows * fNpixRows;
  return true;
}

void HardwareDisplay::DAQToXY(unsigned diblock, unsigned dcm, unsigned feb, unsigned pixel,
                              unsigned& x, unsigned& y) const
{
  unsigned fx, fy, px, py;
  FEBXY(feb, fx, fy);
  PixXY(pixel, px, py);
  x = (diblock - 1) * kFebCols * kPixCols + fx + px;
  y = (dcm - 1) * kFebRows * kPixRows + fy + py;
}

void HardwareDisplay::FEBXY(unsigned feb, unsigned& x, unsigned& y) const
{
  x = (feb % kFebCols) * kPixCols;
  y = (feb / kFebCols) * kPixRows;
}

void HardwareDisplay::PixXY(unsigned pixel, unsigned& x, unsigned& y) const
{
  x = pixel % kPixCols;
  y = pixel / kPixCols;
}

}  // namespace daqchannelmap
