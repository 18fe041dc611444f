#include "TriggerHits/DAQHit.h"

#include <ostream>

namespace onyxddt {

DAQHit::DAQHit(int32_t det, daqchannelmap::dchan chan, onyxddt::ADC adc, onyxddt::TDC tdc)
  : _theDetID(det), _theChannel(chan), _theADC(adc), _theTDC(tdc)
{
  const daqchannelmap::DAQChannelMap* map = daqchannelmap::DAQChannelMap::getInstance(det);
  const daqchannelmap::lchan l = map->ToLChan(chan);  // throws for a channel the detector lacks
  _thePlane = onyxddt::Plane(static_cast<Plane::value_type>(daqchannelmap::DAQChannelMap::getPlane(l)));
  _theCell = onyxddt::Cell(static_cast<Cell::value_type>(daqchannelmap::DAQChannelMap::getCell(l)));
  _theView = onyxddt::View(static_cast<View::value_type>(map->getView(chan)));
}

onyxddt::DCM DAQHit::getDCM() const
{
  return onyxddt::DCM(daqchannelmap::DAQChannelMap::getDiBlock(_theChannel) * 1000u +
                      daqchannelmap::DAQChannelMap::getDCM(_theChannel));
}

bool operator==(const DAQHit& a, const DAQHit& b)
{
  return a._theDetID == b._theDetID && a._theChannel == b._theChannel && a._thePlane == b._thePlane &&
         a._theCell.val == b._theCell.val && a._theView.val == b._theView.val &&
         a._theADC.val == b._theADC.val && a._theTDC.val == b._theTDC.val &&
         a._theTDC.frac == b._theTDC.frac && a._FEBOverflowError == b._FEBOverflowError;
}

void DAQHit::print(std::ostream& os) const
{
  os << "DAQHit det " << _theDetID << " chan 0x" << std::hex << _theChannel << std::dec << " plane "
     << _thePlane.val << " cell " << _theCell.val << " view "
     << (_theView.val == 1 ? "xz" : _theView.val == 2 ? "yz" : "none") << " ADC " << _theADC.val
     << " TDC " << _theTDC.val << (_FEBOverflowError ? " FEB overflow" : "") << '\n';
}

TriggerDecision::TriggerDecision(onyxddt::TDC start, onyxddt::TDC duration, onyxddt::TriggerMask mask,
                                 uint32_t prescale)
  : _start(start), _duration(duration), _mask(mask), _prescale(prescale)
{}

}  // namespace onyxddt
