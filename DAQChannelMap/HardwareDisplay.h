// Two-dimensional picture of a detector's electronics: diblocks side by side, DCMs stacked, each
// DCM an 8 x 8 grid of FEBs and each FEB the 4 x 8 pixels of its APD (docs/channel-map.md).
#pragma once

#include <cstdint>

namespace daqchannelmap {

class HardwareDisplay {
public:
  HardwareDisplay() = default;

  /// Fills the layout members for detector `detCode` (an onyxdaq::cnv::DetId value). Returns false,
  /// with every member 0, for a detector without an electronics layout.
  bool SetupDet(int detCode);

  /// Position of a pixel in the whole-detector picture (diblock and DCM from 1, FEB and pixel from
  /// 0). Pure arithmetic: fields beyond the layout give positions outside [0, fXmax) x [0, fYmax).
  void DAQToXY(unsigned diblock, unsigned dcm, unsigned feb, unsigned pixel, unsigned& x,
               unsigned& y) const;
  /// Position of a FEB's lower-left pixel within its DCM's picture.
  void FEBXY(unsigned feb, unsigned& x, unsigned& y) const;
  /// Position of a pixel within its FEB.
  void PixXY(unsigned pixel, unsigned& x, unsigned& y) const;

  uint32_t fNdiblocks = 0;  ///< diblocks across
  uint32_t fNdcmTop = 0;    ///< DCMs that read the x view (or both views) first
  uint32_t fNdcmSide = 0;   ///< the remaining DCMs of a diblock
  uint32_t fNfebCols = 0;   ///< FEBs across one DCM
  uint32_t fNfebRows = 0;   ///< FEBs down one DCM
  uint32_t fNpixCols = 0;   ///< pixels across one FEB
  uint32_t fNpixRows = 0;   ///< pixels down one FEB
  uint32_t fXmax = 0;       ///< picture width, pixel columns
  uint32_t fYmax = 0;       ///< picture height, pixel rows
};

}  // namespace daqchannelmap
