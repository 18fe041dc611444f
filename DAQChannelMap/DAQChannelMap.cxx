#include "DAQChannelMap/DAQChannelMap.h"

#include "OnyxDAQConventions/DAQConventions.h"

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>

namespace daqchannelmap {

namespace {

using Planes = DAQChannelMap::Planes;
using DCMLayout = DAQChannelMap::DCMLayout;
using DiBlockLayout = DAQChannelMap::DiBlockLayout;

constexpr unsigned kPlanesPerDiBlock = 64;
constexpr unsigned kCellsPerFEB = 32;

using namespace onyxdaq::cnv;
constexpr int kMaxDetId = kMOSSDAQ;  // the highest detector id

std::vector<DiBlockLayout> repeat(unsigned n, DiBlock_TYPE type, const std::vector<DCMLayout>& dcms)
{
  std::vector<DiBlockLayout> out;
  for (unsigned i = 0; i < n; ++i)
    out.push_back({type, i * kPlanesPerDiBlock, kPlanesPerDiBlock, dcms});
  return out;
}

std::vector<DCMLayout> farDCMs()
{
  std::vector<DCMLayout> dcms;
  for (unsigned p = 0; p < 6; ++p) dcms.push_back({Planes::kOdd, 64 * p, 64});
  for (unsigned p = 6; p < 12; ++p) dcms.push_back({Planes::kEven, 64 * (11 - p), 64});
  return dcms;
}

const std::vector<DCMLayout> kNearDCMs = {
    {Planes::kOdd, 0, 32}, {Planes::kOdd, 32, 64}, {Planes::kEven, 32, 64}, {Planes::kEven, 0, 32}};
const std::vector<DCMLayout> kSmallDCMs = {{Planes::kOdd, 0, 64}, {Planes::kEven, 0, 64}};

// The readout layout of each detector (docs/channel-map.md); empty for ids without one.
std::vector<DiBlockLayout> layoutOf(int det)
{
  switch (det) {
  case kFARDET: return repeat(14, AFULLAFULL_DIBLOCK, farDCMs());
  case kNEARDET: {
    auto diblocks = repeat(3, NEAR_DIBLOCK, kNearDCMs);
    diblocks.push_back(
        {MUONCATCHER_DIBLOCK, 192, 22, {{Planes::kOdd, 0, 96}, {Planes::kEven, 0, 64}}});
    return diblocks;
  }
  case kROZI:
    return repeat(2, ROZI_DIBLOCK,
                  {{Planes::kOdd, 0, 64}, {Planes::kEven, 0, 64}, {Planes::kBoth, 64, 32}});
  case kNDSBTEST: return repeat(1, NEAR_DIBLOCK, kNearDCMs);
  case kTESTBEAM: return repeat(2, SMALL_DIBLOCK, kSmallDCMs);
  case kMOSSDAQ: return repeat(1, SMALL_DIBLOCK, kSmallDCMs);
  default: return {};
  }
}

bool serves(Planes planes, unsigned plane)
{
  return planes == Planes::kBoth || (plane % 2 == 1) == (planes == Planes::kOdd);
}

}  // namespace

DAQChannelMap* DAQChannelMap::getInstance(int det)
{
  // Built once, all together, on first use; slot kMaxDetId + 1 serves the ids beyond the table.
  static const std::array<std::unique_ptr<DAQChannelMap>, kMaxDetId + 2> instances = [] {
    std::array<std::unique_ptr<DAQChannelMap>, kMaxDetId + 2> all;
    for (int id = 0; id <= kMaxDetId; ++id) all[id] = std::make_unique<DAQChannelMap>(id);
    all[kMaxDetId + 1] = std::make_unique<DAQChannelMap>(-1);
    return all;
  }();
  const int slot = det >= 0 && det <= kMaxDetId ? det : kMaxDetId + 1;
  return instances[slot].get();
}

DAQChannelMap::DAQChannelMap(int det) : fDetId(det), fDiBlocks(layoutOf(det))
{
  for (const auto& db : fDiBlocks) {
    fNPlanes = std::max(fNPlanes, db.firstPlane + db.nPlanes);
    for (const auto& dcm : db.dcms) fMaxCells = std::max(fMaxCells, dcm.firstCell + dcm.nCells);
  }
  fCellsOfPlane.assign(fNPlanes, 0);
  fLogicalToDaq.assign(static_cast<std::size_t>(fNPlanes) * fMaxCells, 0);
  fDaqToLogical.assign(fDiBlocks.size() * kMaxDCMs * kFEBsPerDCM * kPixelsPerFEB, kNoChannel);

  for (unsigned d = 0; d < fDiBlocks.size(); ++d) {
    const DiBlockLayout& db = fDiBlocks[d];
    for (unsigned m = 0; m < db.dcms.size(); ++m) {
      const DCMLayout& dcm = db.dcms[m];
      const unsigned febsPerPlane = dcm.nCells / kCellsPerFEB;
      unsigned k = 0;  // index of the plane among those the DCM serves
      for (unsigned plane = db.firstPlane; plane < db.firstPlane + db.nPlanes; ++plane) {
        if (!serves(dcm.planes, plane)) continue;
        for (unsigned i = 0; i < dcm.nCells; ++i) {
          const unsigned cell = dcm.firstCell + i;
          const unsigned feb = k * febsPerPlane + i / kCellsPerFEB;
          const dchan daq = encodeDChan(fDetId, d + 1, m + 1, feb, i % kCellsPerFEB);
          fLogicalToDaq[plane * fMaxCells + cell] = daq;
          fDaqToLogical[daqIndex(daq)] = encodeLChan(fDetId, plane, cell);
          fCellsOfPlane[plane] = std::max(fCellsOfPlane[plane], cell + 1);
          ++fNChannels;
        }
        ++k;
      }
    }
  }
}

lchan DAQChannelMap::encodeLChan(int det, unsigned plane, unsigned cell)
{
  if (plane > 0xFFFFu || cell > 0xFFFFu) {
    std::ostringstream msg;
    msg << "DAQChannelMap::encodeLChan: plane " << plane << ", cell " << cell << " of detector "
        << det << " does not fit a logical channel (16 bits each)";
    throw ChannelMapError(msg.str());
  }
  return (plane << 16) | cell;
}

dchan DAQChannelMap::encodeDChan(int det, unsigned diblock, unsigned dcm, unsigned feb,
                                 unsigned pixel)
{
  if (diblock > 0x3Fu || dcm > 0x3Fu || feb > 0xFFu || pixel > 0xFFu) {
    std::ostringstream msg;
    msg << "DAQChannelMap::encodeDChan: diblock " << diblock << ", DCM " << dcm << ", FEB " << feb
        << ", pixel " << pixel << " of detector " << det
        << " does not fit an electronics channel (6, 6, 8 and 8 bits)";
    throw ChannelMapError(msg.str());
  }
  return (diblock << 22) | (dcm << 16) | (feb << 8) | pixel;
}

int DAQChannelMap::getNumberOfDCMs(DiBlock_TYPE type)
{
  switch (type) {
  case NEAR_DIBLOCK: return 4;
  case MUONCATCHER_DIBLOCK: return 2;
  case ROZI_DIBLOCK: return 3;
  case AFULLAFULL_DIBLOCK: return 12;
  case SMALL_DIBLOCK: return 2;
  case UNKNOWN_DIBLOCK: break;
  }
  return 0;
}

bool DAQChannelMap::IsValidLChan(lchan c) const
{
  const unsigned plane = getPlane(c), cell = getCell(c);
  return plane < fNPlanes && cell < fMaxCells && fLogicalToDaq[plane * fMaxCells + cell] != 0;
}

bool DAQChannelMap::IsValidDChan(dchan c) const
{
  const std::size_t index = daqIndex(c);
  return (c & 0xF0000000u) == 0 && index < fDaqToLogical.size() && fDaqToLogical[index] != kNoChannel;
}

DetView_TYPE DAQChannelMap::getView(dchan c) const
{
  if (!IsValidDChan(c)) return INIT;
  return getPlane(fDaqToLogical[daqIndex(c)]) % 2 == 1 ? X_VIEW : Y_VIEW;
}

const DAQChannelMap::DiBlockLayout* DAQChannelMap::Layout(unsigned diblock) const
{
  return diblock >= 1 && diblock <= fDiBlocks.size() ? &fDiBlocks[diblock - 1] : nullptr;
}

DiBlock_TYPE DAQChannelMap::getDiBlockType(unsigned diblock) const
{
  const DiBlockLayout* db = Layout(diblock);
  return db ? db->type : UNKNOWN_DIBLOCK;
}

unsigned DAQChannelMap::NDCMs(unsigned diblock) const
{
  const DiBlockLayout* db = Layout(diblock);
  return db ? static_cast<unsigned>(db->dcms.size()) : 0;
}

unsigned DAQChannelMap::NFEBs(unsigned diblock, unsigned dcm) const
{
  const DiBlockLayout* db = Layout(diblock);
  if (!db || dcm < 1 || dcm > db->dcms.size()) return 0;
  const DCMLayout& layout = db->dcms[dcm - 1];
  unsigned planes = 0;
  for (unsigned plane = db->firstPlane; plane < db->firstPlane + db->nPlanes; ++plane)
    if (serves(layout.planes, plane)) ++planes;
  return planes * (layout.nCells / kCellsPerFEB);
}

unsigned DAQChannelMap::FirstPlane(unsigned diblock) const
{
  const DiBlockLayout* db = Layout(diblock);
  return db ? db->firstPlane : 0;
}

unsigned DAQChannelMap::NPlanesInDiBlock(unsigned diblock) const
{
  const DiBlockLayout* db = Layout(diblock);
  return db ? db->nPlanes : 0;
}

void DAQChannelMap::throwNoLogical(lchan c) const
{
  std::ostringstream msg;
  if (fDiBlocks.empty())
    msg << "DAQChannelMap: detector " << fDetId << " has no electronics layout";
  else
    msg << "DAQChannelMap: detector " << fDetId << " has no channel at plane " << getPlane(c)
        << ", cell " << getCell(c);
  throw ChannelMapError(msg.str());
}

void DAQChannelMap::throwNoDaq(dchan c) const
{
  std::ostringstream msg;
  if (fDiBlocks.empty())
    msg << "DAQChannelMap: detector " << fDetId << " has no electronics layout";
  else
    msg << "DAQChannelMap: detector " << fDetId << " has no electronics channel 0x" << std::hex << c
        << std::dec << " (diblock " << getDiBlock(c) << ", DCM " << getDCM(c) << ", FEB "
        << getFEB(c) << ", pixel " << getPixel(c) << ")";
  throw ChannelMapError(msg.str());
}

}  // namespace daqchannelmap
