#include "BadChanList/BadChanList.h"

#include "Database/cxx/include/Table.h"
#include "RunHistoryService/RunHistoryService.h"

#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace chaninfo {

BadChanList::BadChanList(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg)
{
  reconfigure(pset);
  // The table source reads the run history of the new run: have the run-history service built,
  // and its pre-begin-run hook registered, before ours.
  if (fUseCondDB) art::ServiceHandle<onyx::dbi::RunHistoryService>();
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

  fUseCondDB = pset.get<bool>("UseCondDB", false);
  fValidityTag = pset.get<std::string>("ValidityTag", "");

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

void BadChanList::markFromConditions()
{
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  const char* definition = "ChannelInfo/ChanRateState.xml";
  onyx::dbi::Table table(definition);
  table.SetDetector(rh->Detector());
  table.SetDataTypeMask(onyx::dbi::kDataOnly);
  const std::string tag = fValidityTag.empty() ? rh->BadChanVersion() : fValidityTag;
  if (!tag.empty()) table.SetTag(tag);
  // The states in force during the run: the last one before its start and those inside it. A
  // run without a recorded stop is open-ended.
  const time_t start = rh->TStart(), stop = rh->TStop();
  table.SetMinTSVld(start + 1);
  if (stop > start) table.SetMaxTSVld(stop - 1);
  if (!table.Load())
    throw cet::exception("BadChanList") << "cannot load the table " << definition << " of detector "
                                        << rh->Detector() << " for run " << fRun << "\n";
  const int stateIdx = table.GetColIndex("state");
  if (stateIdx < 0)
    throw cet::exception("BadChanList") << definition << " has no column \"state\"\n";
  for (int i = 0; i < table.NRow(); ++i) {
    const onyx::dbi::Row* row = table.GetRow(i);
    int state = 0;
    if (row->Col(stateIdx).Get(state) && state != 0 && row->Channel() <= 0x7FFFFFFFu)
      fStates.MarkKey(static_cast<int>(row->Channel()), ChanState::kBad);
  }
}

void BadChanList::preBeginRun(art::Run const& run)
{
  LoadRun(static_cast<int>(run.run()));
  if (fUseCondDB && fRun >= 10000 && fRun <= 999999) markFromConditions();
  mf::LogInfo("BadChanList") << "run " << fRun << ": " << fStates.NBad() << " bad and "
                             << fStates.NLowEfficiency() << " low-efficiency channels";
}

}  // namespace chaninfo

DEFINE_ART_SERVICE(chaninfo::BadChanList)
