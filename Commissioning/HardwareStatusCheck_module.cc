// DataCheck::HardwareStatusCheck: passes an event only when every DCM of the configured diblocks
// sent at least one raw digit; at each subrun prints the run's hardware configuration from the
// run history. Four histograms: digits per event, DCMs seen, present and missing DCMs.
#include <bitset>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RunHistory/RunHistory.h"
#include "TH1F.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace DataCheck {

// Decides on an event by counting the distinct DCMs among its raw digits and comparing the count
// with 12 per configured diblock. reconfigure builds the expected list and the diblock lookup, and
// filter rebuilds the found list for each event and fills the histograms. Both lists use
// globalDCMNumber, so they can be compared number by number. beginSubRun just prints; the decision
// does not use the run history.
class HardwareStatusCheck : public art::EDFilter {
public:
  explicit HardwareStatusCheck(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  bool beginSubRun(art::SubRun& sr) override;
  bool filter(art::Event& evt) override;
  void endJob() override { std::cout << "--- HardwareStatusCheck endJob" << std::endl; }

  // Gives distinct numbers while dcm runs from 1 to 12: diblock 1 takes 13 to 24, diblock 2 takes
  // 25 to 36. A dcm of 0 would share its number with DCM 12 of the diblock before.
  uint32_t globalDCMNumber(uint32_t diblock, uint32_t dcm) const { return dcm + diblock * fExpectedNDCMsPerDiblock; }

private:
  // Every DCM number a channel can give: the channel word holds diblock and DCM in 6 bits each.
  static constexpr std::size_t kDCMNumbers = 64 + 12 * 64;

  std::string fRawDigitModule;
  std::vector<unsigned> fDiblocksToUse;
  unsigned fTotalDCMsExpected = 0;
  const unsigned fExpectedNDCMsPerDiblock = 12;
  std::vector<unsigned> fFoundDCMs;
  std::vector<unsigned> fExpectedDCMs;
  TH1F* hNRawDigits = nullptr;
  TH1F* hNDCMs = nullptr;
  TH1F* hPresentDCMs = nullptr;
  TH1F* hMissingDCMs = nullptr;
  std::bitset<64> fUsedDiblock;          // the configured diblocks a channel can name, for O(1) lookup
  // The largest number a channel can give is 63 + 63 * 12 = 819, below the 832 bits, so filter can
  // index this set without a range check.
  std::bitset<kDCMNumbers> fFoundBits;   // fFoundDCMs as a set
};

HardwareStatusCheck::HardwareStatusCheck(const fhicl::ParameterSet& p) : art::EDFilter(p)
{
  std::cout << "--- HardwareStatusCheck instantiate" << std::endl;
  reconfigure(p);
}

void HardwareStatusCheck::reconfigure(const fhicl::ParameterSet& p)
{
  std::cout << "--- HardwareStatusCheck reconfigure" << std::endl;
  fRawDigitModule = p.get<std::string>("RawDigitModule", "daq");
  fDiblocksToUse = p.get<std::vector<unsigned>>("DiblocksToUse");
  // A diblock has to be listed once: with diblock 1 given twice the total is 24, but its DCMs 1 to
  // 12 supply just 12 distinct numbers. An empty list gives a total of 0, which lets events pass
  // whatever they contain.
  fTotalDCMsExpected = fExpectedNDCMsPerDiblock * unsigned(fDiblocksToUse.size());
  // Emptied first, so that a second call replaces the expected DCMs instead of adding to them.
  fExpectedDCMs.clear();
  fUsedDiblock.reset();
  // The channel map numbers DCMs 1 to 12 within a diblock, as the found list does.
  for (const unsigned d : fDiblocksToUse) {
    for (unsigned i = 1; i <= fExpectedNDCMsPerDiblock; ++i) fExpectedDCMs.push_back(globalDCMNumber(d, i));
    // A diblock of 64 or more does not fit the channel word and gets no bit. Its 12 DCMs remain
    // expected, so events then fail.
    if (d < fUsedDiblock.size()) fUsedDiblock.set(d);
  }
  std::cout << "    RawDigitModule:           " << fRawDigitModule << std::endl;
  std::cout << "    Total DCMs expected:      " << fTotalDCMsExpected << std::endl;
  std::cout << "    Diblocks to use:          ";
  for (const unsigned d : fDiblocksToUse) std::cout << " " << d;
  std::cout << std::endl;
}

void HardwareStatusCheck::beginJob()
{
  std::cout << "--- HardwareStatusCheck beginJob" << std::endl;
  art::ServiceHandle<art::TFileService> tfs;
  hNRawDigits = tfs->make<TH1F>("hNRawDigits", ";NRawDigits;Events", 100, -0.5, 10000.5);
  hNDCMs = tfs->make<TH1F>("hNDCMs", ";NDCMs;Events", 169, -0.5, 168.5);
  hPresentDCMs = tfs->make<TH1F>("hPresentDCMs", ";DCM number + 12#timesdiblock number;Events", 168, -0.5, 167.5);
  hMissingDCMs = tfs->make<TH1F>("hMissingDCMs", ";DCM number + 12#timesdiblock number;Events", 168, -0.5, 167.5);
}

bool HardwareStatusCheck::beginSubRun(art::SubRun& sr)
{
  std::cout << "--- HardwareStatusCheck beginSubRun" << std::endl;
  art::ServiceHandle<geo::Geometry> geom;
  const auto det = geom->DetId();
  std::cout << "    detector ID: " << int(det) << ", run: " << sr.run() << std::endl;
  onyx::dbi::RunHistory rh(int(sr.run()), det);
  rh.LoadDAQRunHistory();
  std::cout << "    loaded run history" << std::endl;
  std::cout << "    N Di-blocks:   " << rh.NDiBlocks() << std::endl;
  std::cout << "    N DCMs:        " << rh.NDCMs() << std::endl;
  // Counted from the DCM lists themselves and printed at the end, for comparison with the
  // history's own NDCMs.
  int nDCMs = 0, nActive = 0;
  for (int i = 0; i < rh.NDiBlocks(); ++i) {
    const auto& db = rh.GetDiBlock(i, true);
    std::cout << "    Diblock[" << i << "] has: " << db.dcm.size() << " DCMs" << std::endl;
    nDCMs += int(db.dcm.size());
    for (std::size_t j = 0; j < db.dcm.size(); ++j)
      if (db.dcm[j].isActive) {
        ++nActive;
        std::cout << "        DCM[" << j << "] has: " << db.dcm[j].feb.size() << " FEBs" << std::endl;
      }
  }
  std::cout << "    My N DCMs:        " << nDCMs << std::endl;
  std::cout << "    My N active DCMs: " << nActive << std::endl;
  // Lets the subrun through in any case; the selection is made per event in filter.
  return true;
}

bool HardwareStatusCheck::filter(art::Event& evt)
{
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitModule);
  // Clears just the bits set by the previous event. It has to run before the list is emptied, or
  // old bits would stay set and those DCMs would be skipped as already found.
  for (const unsigned n : fFoundDCMs) fFoundBits.reset(n);
  fFoundDCMs.clear();
  for (const rawdata::RawDigit& d : *digits) {
    const daqchannelmap::dchan chan = d.DaqChannel();
    const unsigned diblock = daqchannelmap::DAQChannelMap::getDiBlock(chan);
    if (!fUsedDiblock[diblock]) continue;
    const unsigned n = globalDCMNumber(diblock, daqchannelmap::DAQChannelMap::getDCM(chan));
    // A DCM can send many digits; the first one enters it and the rest stop here, so the list's
    // size is the number of distinct DCMs.
    if (fFoundBits[n]) continue;
    fFoundDCMs.push_back(n);
    fFoundBits.set(n);
  }
  // Includes digits from diblocks that are not configured, unlike the DCM histograms below.
  hNRawDigits->Fill(double(digits->size()));
  hNDCMs->Fill(double(fFoundDCMs.size()));
  for (const unsigned n : fFoundDCMs) hPresentDCMs->Fill(double(n));
  // Missing DCMs are filled for rejected events alone. The range test has to come before the bit
  // lookup, because a configured diblock can give a number beyond the set: diblock 70, DCM 1 is
  // 841.
  if (fFoundDCMs.size() != fTotalDCMsExpected)
    for (const unsigned n : fExpectedDCMs)
      if (n >= kDCMNumbers || !fFoundBits[n]) hMissingDCMs->Fill(double(n));
  // Comparing sizes is enough because the found numbers are distinct and come from configured
  // diblocks. With two diblocks, 24 DCMs pass the event and 23 reject it.
  return fFoundDCMs.size() == fTotalDCMsExpected;
}

}  // namespace DataCheck

DEFINE_ART_MODULE(DataCheck::HardwareStatusCheck)
