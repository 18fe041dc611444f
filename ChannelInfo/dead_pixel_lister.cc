// dead_pixel_lister: far-detector boards whose channel has bad-channel entries during a run.
#include "RunHistory/RunHistory.h"

#include "DAQChannelMap/DAQChannelMap.h"
#include "Database/cxx/include/Table.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/OfflineChan.h"

#include <getopt.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Exit statuses: 0 listing done (or nothing to list for the detector); 1 the run history or the
// table cannot be loaded, or the CSV file cannot be written; 2 usage error.
constexpr int kUsageStatus = 2;

void Usage()
{
  std::cout << "Usage: dead_pixel_lister [options] [detector] [run]" << std::endl
            << "options:\n"
            << "\t -t (--tag) [tag]: set validity tag" << std::endl
            << "\t -c (--tocsv) [filename]: write results to csv file" << std::endl
            << "exit status: 0 listed, 1 conditions not loaded, 2 usage error" << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) {
    Usage();
    return kUsageStatus;
  }
  static const option longOptions[] = {{"tag", required_argument, nullptr, 't'},
                                       {"tocsv", required_argument, nullptr, 'c'},
                                       {nullptr, 0, nullptr, 0}};
  std::string tag, csvName;
  int c;
  while ((c = getopt_long(argc, argv, "c:t:", longOptions, nullptr)) != -1) {
    if (c == 't') tag = optarg;
    else if (c == 'c') csvName = optarg;
  }
  const int nargs = argc - optind;
  if (nargs < 2 || nargs > 2) {
    std::cerr << (nargs < 2 ? "Missing arguments." : "Unrecognized arguments.") << std::endl;
    Usage();
    return kUsageStatus;
  }
  const std::string detector = argv[optind];
  char* end = nullptr;
  long run = std::strtol(argv[optind + 1], &end, 10);
  if (end == argv[optind + 1] || *end != '\0' || run < 0 || run > 2147483647L) {
    std::cerr << "Bad run number \"" << argv[optind + 1] << "\"." << std::endl;
    Usage();
    return kUsageStatus;
  }
  const int detId = onyxdaq::cnv::DetInfo::GetId(detector);
  if (detId != onyxdaq::cnv::kFARDET) {
    std::cout << "No bad channels available for " << detector << " at this time" << std::endl;
    return 0;
  }
  try {
    onyx::dbi::Table table("ChannelInfo/ChanRateState.xml");
    table.SetDetector(detector);
    table.SetDataTypeMask(onyx::dbi::kMCOnly | onyx::dbi::kDataOnly);
    if (!tag.empty()) table.SetTag(tag);
    if (run > 1000000) run -= 1000000;

    onyx::dbi::RunHistory rh(static_cast<int>(run), detector);
    if (!rh.LoadDAQRunHistory()) {
      std::cerr << "RunHistory::LoadDAQRunHistory failed, aborting." << std::endl;
      return 1;
    }
    rh.LoadHardwareInfo();
    // A run still going on (no stop time) is open towards the future: its stop text would give a
    // stop before the start and an empty window.
    table.SetMinTSVld(rh.TStart() + 1);
    table.SetMaxTSVld(rh.HasStopTime() ? rh.TStop() - 1 : 0);
    if (!table.Load()) {
      std::cerr << "Failed to load bad channels data!" << std::endl;
      return 1;
    }
    if (table.NRow() == 0) std::cerr << "No bad channels found!" << std::endl;
    table.FillChanRowMap();
    const int stateIdx = table.GetColIndex("state");

    std::ofstream csv;
    if (!csvName.empty()) {
      csv.open(csvName);
      if (!csv) {
        std::cerr << "Cannot write " << csvName << std::endl;
        return 1;
      }
      csv << "#detector,diblock,dcm,feb,entries" << std::endl;
    }
    const daqchannelmap::DAQChannelMap* map = daqchannelmap::DAQChannelMap::getInstance(detId);
    int count = 0;
    for (int i = 0; i < rh.NDiBlocks(); ++i) {
      const auto& db = rh.GetDiBlock(i, false);
      for (std::size_t k = 0; k < db.dcm.size(); ++k)
        for (std::size_t f = 0; f < db.dcm[k].feb.size(); ++f) {
          if (!db.dcm[k].feb[f].hasAPD) continue;
          const daqchannelmap::dchan dchan = daqchannelmap::DAQChannelMap::encodeDChan(detId, db.num, k + 1, f, 1);
          if (!map->IsValidDChan(dchan)) continue;
          const daqchannelmap::lchan lchan = map->ToLChan(dchan);
          const geo::OfflineChan chan(static_cast<unsigned short>(daqchannelmap::DAQChannelMap::getPlane(lchan)),
                                      static_cast<unsigned short>(daqchannelmap::DAQChannelMap::getCell(lchan)));
          const std::vector<onyx::dbi::Row*> rowVec = table.GetVldRows(chan.ToDBValidityChan());
          if (rowVec.empty()) continue;
          int state = 0;
          if (stateIdx < 0 || !rowVec[0]->Col(stateIdx).Get(state)) {
            std::cerr << "dead_pixel_lister: invariant violated: rowVec[0]->Col(stateIdx).Get(state) for channel "
                      << chan.ToDBValidityChan() << std::endl;
            return 1;
          }
          if (rowVec.size() == 1 && state == 0) continue;
          std::cout << detId << "-" << db.num << "-" << k << "-" << f << ": " << rowVec.size() << " bad channel entries"
                    << std::endl;
          if (csv.is_open()) csv << detId << "," << db.num << "," << k << "," << f << "," << rowVec.size() << std::endl;
          ++count;
        }
    }
    std::cout << count << " bad channels found for run " << run << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "dead_pixel_lister: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
