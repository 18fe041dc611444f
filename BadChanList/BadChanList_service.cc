#include "BadChanList/BadChanList.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace chaninfo {

BadChanList::BadChanList(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg)
{
  reconfigure(pset);
  reg.sPreBeginRun.watch(this, &BadChanList::preBeginRun);
}

void BadChanList::reconfigure(fhicl::ParameterSet const& pset)
{
  fBadKeys = pset.get<std::vector<int>>("BadChannels", {});
  fLowEffKeys = pset.get<std::vector<int>>("LowEffChannels", {});
  for (const auto* keys : {&fBadKeys, &fLowEffKeys})
    for (int key : *keys)
      if (key < 0)
        throw cet::exception("BadChanList")
            << "channel key " << key << " in \""
            << (keys == &fBadKeys ? "BadChannels" : "LowEffChannels")
            << "\" is not plane x 1000 + cell\n";

  const std::string file = pset.get<std::string>("BadChanFile", "");
  fBadChanFile.clear();
  fFileEntries.clear();
  if (!file.empty()) {
    if (!cet::search_path("FW_SEARCH_PATH").find_file(file, fBadChanFile))
      throw cet::exception("BadChanList")
          << "bad-channel file \"" << file << "\" (key \"BadChanFile\") not found in FW_SEARCH_PATH\n";
    try {
      fFileEntries = ReadBadChanFile(fBadChanFile);
    } catch (const BadChanError& e) {
      throw cet::exception("BadChanList") << e.what() << "\n";
    }
  }
  LoadRun(fRun);
}

void BadChanList::LoadRun(int run)
{
  fRun = run;
  fStates.Clear();
  for (int key : fBadKeys) fStates.MarkKey(key, ChanState::kBad);
  for (int key : fLowEffKeys) fStates.MarkKey(key, ChanState::kLowEfficiency);
  MarkEntriesForRun(fFileEntries, run, fStates);
}

void BadChanList::preBeginRun(art::Run const& run)
{
  LoadRun(static_cast<int>(run.run()));
  mf::LogInfo("BadChanList") << "run " << fRun << ": " << fStates.NBad() << " bad and "
                             << fStates.NLowEfficiency() << " low-efficiency channels";
}

}  // namespace chaninfo

DEFINE_ART_SERVICE(chaninfo::BadChanList)
