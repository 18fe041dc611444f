// Conversion between logical channels (plane, cell) and electronics channels (diblock, DCM, FEB,
// pixel), one instance per detector. The word layouts and every detector's readout layout are
// documented in docs/channel-map.md; the encoders and field accessors are inline because they run
// per hit.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace daqchannelmap {

typedef uint32_t lchan;
typedef uint32_t dchan;
typedef uint32_t dcm_id_t;

enum DetView_TYPE { INIT = 0, X_VIEW = 1, Y_VIEW = 2 };

enum DiBlock_TYPE {
  UNKNOWN_DIBLOCK = 0,      ///< not a diblock of any layout
  NEAR_DIBLOCK = 1,         ///< 4 DCMs over 96-cell planes
  MUONCATCHER_DIBLOCK = 2,  ///< the near detector's muon catcher, 2 DCMs
  ROZI_DIBLOCK = 3,         ///< 3 DCMs over 96-cell planes
  AFULLAFULL_DIBLOCK = 4,   ///< 12 DCMs over 384-cell planes
  SMALL_DIBLOCK = 5         ///< 2 DCMs over 64-cell planes (test stands)
};

/// A channel or field that the word cannot hold, or a channel that the detector does not have.
class ChannelMapError : public std::out_of_range {
public:
  explicit ChannelMapError(const std::string& what) : std::out_of_range(what) {}
};

class DAQChannelMap {
public:
  /// The one map of detector `det` (an onyxdaq::cnv::DetId value). Ids without a readout layout
  /// (0, 6, negative, unknown) get an instance whose encoders and accessors work and whose
  /// conversions throw. The instances live for the whole process; thread-safe.
  static DAQChannelMap* getInstance(int det);

  /// Logical channel of (plane, cell); the same word for every detector, so `det` is not checked.
  /// Throws ChannelMapError when plane or cell does not fit in 16 bits.
  static lchan encodeLChan(int det, unsigned plane, unsigned cell);
  /// Electronics channel of the fields (diblock and DCM from 1, FEB and pixel from 0); packs only,
  /// whether the channel exists is not checked. Throws ChannelMapError when a field does not fit.
  static dchan encodeDChan(int det, unsigned diblock, unsigned dcm, unsigned feb, unsigned pixel);

  static unsigned getPlane(lchan c) { return c >> 16; }
  static unsigned getCell(lchan c) { return c & 0xFFFFu; }
  static unsigned getDiBlock(dchan c) { return (c >> 22) & 0x3Fu; }
  static unsigned getDCM(dchan c) { return (c >> 16) & 0x3Fu; }
  static unsigned getFEB(dchan c) { return (c >> 8) & 0xFFu; }
  static unsigned getPixel(dchan c) { return c & 0xFFu; }

  /// Readout block of a logical channel: plane / 32, shared by the planes of one block.
  static int getBlock(lchan c) { return static_cast<int>(getPlane(c) / 32); }
  /// Number of DCMs of a diblock of that type (12 for AFULLAFULL_DIBLOCK, 0 for UNKNOWN_DIBLOCK).
  static int getNumberOfDCMs(DiBlock_TYPE type);

  /// Electronics channel of an existing logical channel of this detector; throws ChannelMapError
  /// naming the detector, plane and cell otherwise.
  dchan ToDChan(lchan c) const {
    const unsigned plane = getPlane(c), cell = getCell(c);
    if (plane < fNPlanes && cell < fMaxCells) {
      const dchan d = fLogicalToDaq[plane * fMaxCells + cell];
      if (d != 0) return d;
    }
    throwNoLogical(c);
  }
  /// Logical channel of an existing electronics channel of this detector; throws ChannelMapError
  /// naming the detector and the fields otherwise.
  lchan ToLChan(dchan c) const {
    const std::size_t index = daqIndex(c);
    if (index < fDaqToLogical.size() && (c & 0xF0000000u) == 0) {
      const lchan l = fDaqToLogical[index];
      if (l != kNoChannel) return l;
    }
    throwNoDaq(c);
  }
  bool IsValidLChan(lchan c) const;
  bool IsValidDChan(dchan c) const;

  /// View of an electronics channel of this detector: X_VIEW (odd plane), Y_VIEW (even plane), or
  /// INIT for a channel that the detector does not have.
  DetView_TYPE getView(dchan c) const;
  /// Type of diblock `diblock` (from 1) of this detector; UNKNOWN_DIBLOCK outside the layout.
  DiBlock_TYPE getDiBlockType(unsigned diblock) const;

  int DetId() const { return fDetId; }
  unsigned NDiBlocks() const { return static_cast<unsigned>(fDiBlocks.size()); }
  /// DCMs of diblock `diblock` (from 1); 0 outside the layout.
  unsigned NDCMs(unsigned diblock) const;
  /// FEBs of DCM `dcm` (from 1) in diblock `diblock` (from 1); 0 outside the layout.
  unsigned NFEBs(unsigned diblock, unsigned dcm) const;
  /// Planes of the detector (muon catcher included); 0 without a layout.
  unsigned NPlanes() const { return fNPlanes; }
  /// Cells of plane `plane`; 0 for a plane the detector does not have.
  unsigned NCells(unsigned plane) const { return plane < fNPlanes ? fCellsOfPlane[plane] : 0; }
  /// Channels of the detector.
  unsigned NChannels() const { return fNChannels; }

  /// First plane and number of planes of diblock `diblock` (from 1); both 0 outside the layout.
  unsigned FirstPlane(unsigned diblock) const;
  unsigned NPlanesInDiBlock(unsigned diblock) const;

  // The readout description of one DCM and one diblock, as the layout tables give them.
  enum class Planes { kOdd, kEven, kBoth };
  struct DCMLayout {
    Planes planes;
    unsigned firstCell;
    unsigned nCells;  ///< a multiple of 32
  };
  struct DiBlockLayout {
    DiBlock_TYPE type;
    unsigned firstPlane;
    unsigned nPlanes;
    std::vector<DCMLayout> dcms;  ///< indexed by DCM - 1
  };

  /// Readout description of diblock `diblock` (from 1); nullptr outside the layout.
  const DiBlockLayout* Layout(unsigned diblock) const;

  explicit DAQChannelMap(int det);  ///< use getInstance

private:
  static constexpr lchan kNoChannel = 0xFFFFFFFFu;
  static constexpr unsigned kMaxDCMs = 12, kFEBsPerDCM = 64, kPixelsPerFEB = 32;

  static std::size_t daqIndex(dchan c) {
    // Dense index over (diblock, DCM, FEB, pixel); out-of-range fields land beyond the table.
    const unsigned diblock = getDiBlock(c), dcm = getDCM(c), feb = getFEB(c), pixel = getPixel(c);
    if (diblock == 0 || dcm == 0 || dcm > kMaxDCMs || feb >= kFEBsPerDCM || pixel >= kPixelsPerFEB)
      return static_cast<std::size_t>(-1);
    return (((static_cast<std::size_t>(diblock) - 1) * kMaxDCMs + (dcm - 1)) * kFEBsPerDCM + feb) *
               kPixelsPerFEB + pixel;
  }
  [[noreturn]] void throwNoLogical(lchan c) const;
  [[noreturn]] void throwNoDaq(dchan c) const;

  int fDetId;
  std::vector<DiBlockLayout> fDiBlocks;
  unsigned fNPlanes = 0;
  unsigned fMaxCells = 0;
  unsigned fNChannels = 0;
  std::vector<unsigned> fCellsOfPlane;
  std::vector<dchan> fLogicalToDaq;  ///< [plane * fMaxCells + cell], 0 = no channel
  std::vector<lchan> fDaqToLogical;  ///< [daqIndex], kNoChannel = no channel
};

}  // namespace daqchannelmap
