// dead_pixel_cut_probe: the hot and cold thresholds of the bad-channel selection for one run.
#include "OnyxDatabase/Table.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::cout << "Usage: dead_pixel_cut_probe [run]" << std::endl;
    return 1;
  }
  const int run = std::atoi(argv[1]);
  try {
    onyx::database::Table table("/ChannelInfo/BadChanThresh.xml");
    table.SetDetector("ROZI");
    table.SetValidityRange<std::string>("detector", "ROZI");
    // Built from the integer run number only; no outside text reaches the condition.
    table.SetValiditySQL(std::to_string(run) + "<=max_run and " + std::to_string(run) + ">min_run");
    std::cerr << " READING BAD CHANNELS THRESHOLDS from the Data Base" << std::endl;
    table.LoadFromDB();
    if (table.NRow() != 1) {
      std::cerr << "No thresholds found, will fall back to fhicl or " << "previous settings." << std::endl;
      return 0;
    }
    float hot = 0, cold = 0;
    const onyx::database::Column* hotCol = table.GetRow(0)->Col(std::string("hot_thresh"));
    const onyx::database::Column* coldCol = table.GetRow(0)->Col(std::string("cold_thresh"));
    const bool hotOk = hotCol && hotCol->Get(hot);
    const bool coldOk = coldCol && coldCol->Get(cold);
    if (hotOk && coldOk) {
      std::cout << "hot_thresh = " << hot << std::endl << "cold_thresh = " << cold << std::endl;
    } else {
      std::cerr << "Problem reading thresholds, will fall back to " << "fhicl or previous settings." << std::endl;
    }
  } catch (const std::exception& e) {
    std::cerr << "dead_pixel_cut_probe: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
