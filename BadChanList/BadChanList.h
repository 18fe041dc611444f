// The bad-channel service: bad and low-efficiency channels of the current run, refreshed before
// each run begins, and removal of bad-channel digits from hit lists. Sources, all optional: the
// channel lists of the configuration, a run-dependent bad-channel file (docs/channel-map.md,
// "Bad-channel file") and, for data runs, the channel rate-state conditions table
// "ChannelInfo/ChanRateState.xml" over the run's time span.
#pragma once

#include "BadChanList/ChannelStates.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"

#include "canvas/Persistency/Common/Ptr.h"

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

#include <algorithm>
#include <string>
#include <vector>

namespace art {
class ActivityRegistry;
class Run;
}  // namespace art

namespace chaninfo {

class BadChanList {
public:
  /// Keys (all optional): "BadChannels" and "LowEffChannels" (sequences of plane x 1000 + cell,
  /// bad or of low efficiency in every run; default empty), "BadChanFile" (bad-channel file found
  /// through FW_SEARCH_PATH; default "" = none), "UseCondDB" (bool, default false: read the
  /// rate-state table for data runs; needs the run-history service) and "ValidityTag" (tag of
  /// the table rows; default "": the run history's BadChanVersion, if any). A missing file or a
  /// malformed key ends the job at configuration, a table that cannot be loaded ends it at the
  /// run's start, each with a cet::exception of category "BadChanList".
  BadChanList(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg);

  void reconfigure(fhicl::ParameterSet const& pset);

  /// True when channel (plane, cell) is bad in the current run; false for channels that do not
  /// exist. Correct from the pre-begin-run of each run on.
  bool IsBad(int plane, int cell) const { return fStates.IsBad(plane, cell); }
  bool IsLowEfficiency(int plane, int cell) const { return fStates.IsLowEfficiency(plane, cell); }

  /// Removes the digits of bad channels from `digits`, keeping the order of the rest; plane and
  /// cell come from each digit's logical channel, as cmap::CMap::GetPlane and GetCell decode it.
  void Apply(std::vector<const rawdata::RawDigit*>& digits) const { removeBad(digits); }
  void Apply(std::vector<art::Ptr<rawdata::RawDigit>>& digits) const { removeBad(digits); }

  /// Bad and low-efficiency channels of the current run.
  std::size_t NBadChannels() const { return fStates.NBad(); }
  std::size_t NLowEffChannels() const { return fStates.NLowEfficiency(); }
  /// Run whose channels are held; 0 before the first run.
  int RunNumber() const { return fRun; }

  /// Makes the list that of run `run` from the configuration and the bad-channel file.
  void LoadRun(int run);

private:
  template <class DigitPtr>
  void removeBad(std::vector<DigitPtr>& digits) const
  {
    const auto bad = [this](const DigitPtr& d) {
      const auto channel = d->Channel();
      return IsBad(static_cast<int>(daqchannelmap::DAQChannelMap::getPlane(channel)),
                   static_cast<int>(daqchannelmap::DAQChannelMap::getCell(channel)));
    };
    digits.erase(std::remove_if(digits.begin(), digits.end(), bad), digits.end());
  }

  void preBeginRun(art::Run const& run);
  /// Marks the channels whose rate state is not 0 during the run of the run-history service.
  void markFromConditions();

  std::vector<int> fBadKeys;
  std::vector<int> fLowEffKeys;
  std::string fBadChanFile;  ///< resolved path, empty = none
  std::vector<BadChanEntry> fFileEntries;
  bool fUseCondDB = false;
  std::string fValidityTag;
  ChannelStates fStates;
  int fRun = 0;
};

}  // namespace chaninfo

DECLARE_ART_SERVICE(chaninfo::BadChanList, LEGACY)
