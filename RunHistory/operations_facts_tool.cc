// operations_facts_tool: what the conditions databases know about one run of one detector.
#include "RunHistory/RunHistory.h"

#include "Database/cxx/include/Table.h"
#include "Database/cxx/include/TableDefinition.h"
#include "OnyxDAQConventions/DAQConventions.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Exit statuses: 0 success or help; 1 database failure or no run at the time; 2 usage error or
// invalid run number; n (2 ... 255, capped) when n runs match the time stamp.
constexpr int kUsageStatus = 2;

void Usage()
{
  std::cout << "Usage: operations_facts_tool [options] -d|--detector [detectorName, eg FarDet] -r|--run [run number] OR "
               "-t|--time [time stamp, eg, 2013-10-18T15:00:00+5]"
            << std::endl
            << "\noptions:" << std::endl
            << "\t-a (--nactive)    : print number of active channels " << std::endl
            << "\t-p (--pixmasks)   : print individual FEB pixel masks" << std::endl
            << "\t-i (--installed)  : print list of installed APDs" << std::endl
            << "\t-I (--ninstalled) : print number of installed APDs" << std::endl
            << "\t-s (--apdsettings): print APD settings" << std::endl
            << "\t-P (--POT)        : print POT" << std::endl
            << "\t-z (--partition)  : print partition number" << std::endl
            << "\t-T (--runtype)    : print run type" << std::endl
            << "\t-G (--gooddiblock) : print good diblock mask" << std::endl
            << "\nexit status: 0 success, 1 database failure or no run at the time, 2 usage error or invalid run "
               "number, n (capped at 255) when n runs match the time"
            << std::endl;
}

/// Reads "YYYY-MM-DDThh:mm:ss[+-h]" into the UTC text of the query. False for any other form.
bool ParseTimeStamp(const std::string& stamp, std::string& text)
{
  int y, mo, d, h, mi, s, off = 0, used = 0;
  if (std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 || used != 19)
    return false;
  if (stamp.size() != 19) {
    int used2 = 0;
    const std::string rest = stamp.substr(19);
    if (rest.size() > 2 || std::sscanf(rest.c_str(), "%2d%n", &off, &used2) != 1 || used2 != int(rest.size()))
      return false;
  }
  // The offset carries into the date.
  text = onyx::dbi::Util::TimeToString(onyx::dbi::Util::UtcSeconds(y, mo, d, h + off, mi, s));
  return true;
}

/// The run going on at `when`; returns the exit status when the program must stop (-1 otherwise).
int FindRun(const std::string& detector, const std::string& when, int& run)
{
  onyx::dbi::Table table;
  table.SetTableName("runs");
  table.SetDetector(detector);
  table.SetTableType(0);
  if (!table.GetConnection(0)) {
    std::cerr << "Cannot get connection to database!" << std::endl;
    return 1;
  }
  const std::string query = "SELECT run, partition FROM " + onyx::dbi::detail::QuoteIdentifier(detector) +
                            ".runs WHERE tstart < $1 AND tstop IS NOT NULL AND tstop > $1 ORDER BY run";
  PGresult* res = nullptr;
  if (!table.ExecuteSQL(query, {when}, res) || PQresultStatus(res) != PGRES_TUPLES_OK) {
    std::cerr << "Query failed: " << query << std::endl;
    if (res) PQclear(res);
    table.CloseConnection();
    return 1;
  }
  const int n = PQntuples(res);
  int status = -1;
  if (n == 0) {
    std::cerr << "No run found at " << when << std::endl;
    status = 1;
  } else if (n > 1) {
    std::cerr << "Multiple runs found at " << when << ":\n";
    for (int i = 0; i < n; ++i) std::cerr << "Run " << PQgetvalue(res, i, 0) << ", Partition " << PQgetvalue(res, i, 1) << std::endl;
    status = std::min(n, 255);
  } else {
    run = std::atoi(PQgetvalue(res, 0, 0));
  }
  PQclear(res);
  table.CloseConnection();
  return status;
}

}  // namespace

int main(int argc, char** argv)
{
  static const option longOptions[] = {{"help", no_argument, nullptr, 'h'},       {"run", required_argument, nullptr, 'r'},
                                       {"time", required_argument, nullptr, 't'}, {"detector", required_argument, nullptr, 'd'},
                                       {"nactive", no_argument, nullptr, 'a'},    {"pixelmasks", no_argument, nullptr, 'p'},
                                       {"installed", no_argument, nullptr, 'i'},  {"ninstalled", no_argument, nullptr, 'I'},
                                       {"apdsettings", no_argument, nullptr, 's'}, {"POT", no_argument, nullptr, 'P'},
                                       {"partition", no_argument, nullptr, 'z'},  {"runtype", no_argument, nullptr, 'T'},
                                       {"gooddiblock", no_argument, nullptr, 'G'}, {nullptr, 0, nullptr, 0}};
  int run = 0;
  bool haveRun = false;
  std::string stamp, detector;
  bool nactive = false, pixmasks = false, installed = false, ninstalled = false, apdsettings = false, pot = false,
       partition = false, runtype = false, gooddiblock = false;
  int c;
  while ((c = getopt_long(argc, argv, "r:t:d:abpPiIhszTG", longOptions, nullptr)) != -1) {
    switch (c) {
    case 'h': Usage(); return 0;
    case 'r': {
      char* end = nullptr;
      const long value = std::strtol(optarg, &end, 10);
      if (end == optarg || *end != '\0' || value <= 9999 || value > 2147483647L) {
        std::cout << "Invalid run number." << std::endl;
        return kUsageStatus;
      }
      run = static_cast<int>(value);
      haveRun = true;
      break;
    }
    case 't': stamp = optarg; break;
    case 'd': detector = optarg; break;
    case 'a': nactive = true; break;
    case 'p': pixmasks = true; break;
    case 'i': installed = true; break;
    case 'I': ninstalled = true; break;
    case 's': apdsettings = true; break;
    case 'P': pot = true; break;
    case 'z': partition = true; break;
    case 'T': runtype = true; break;
    case 'G': gooddiblock = true; break;
    default: break;  // -b, and options getopt has already complained about
    }
  }
  if (detector.empty() || (!haveRun && stamp.empty())) {
    Usage();
    return kUsageStatus;
  }
  if (haveRun && !stamp.empty()) {
    std::cerr << "Ambiguous command, please provide either run number OR timestamp!" << std::endl;
    Usage();
    return kUsageStatus;
  }
  // The name becomes a schema name: check it before anything reaches the database.
  if (!onyxdaq::cnv::DetInfo::DetNameOk(detector)) {
    std::cerr << "Bad detector id: " << detector << std::endl;
    return kUsageStatus;
  }
  try {
    if (!stamp.empty()) {
      std::string when;
      if (!ParseTimeStamp(stamp, when)) {
        std::cerr << "Bad time stamp \"" << stamp << "\", expected the form 2013-10-18T15:00:00 or 2013-10-18T15:00:00+5"
                  << std::endl;
        Usage();
        return kUsageStatus;
      }
      const int status = FindRun(detector, when, run);
      if (status >= 0) return status;
    }

    onyx::dbi::RunHistory rh(run, detector);
    rh.SetTimeQueries(false);
    rh.SetTimeParsing(false);
    // Each value is fetched before its line is started: loads may print messages of their own.
    std::cout << "Run: " << run << std::endl;
    const int nsubruns = rh.NSubruns();
    std::cout << "Number of subruns: " << nsubruns << std::endl;
    const std::string start = rh.TStartAsString();
    std::cout << "tStart = " << start << std::endl;
    const std::string stop = rh.TStopAsString();
    std::cout << "tStop = " << (stop.empty() ? "Unknown (the run either crashed or is in progress)" : stop) << std::endl;
    if (pot) {
      const float npot = rh.NPOT();
      std::cout << "Recorded POT (estimate): " << npot << std::endl;
    }
    if (partition) std::cout << "Partition: " << rh.Partition() << std::endl;
    if (runtype) std::cout << "Run Type: " << rh.RunType() << std::endl;
    if (nactive) std::cout << "Number of Active Channels: " << rh.NActiveChannels() << std::endl;
    if (gooddiblock) {
      const int mask = rh.GoodDiBlockMask();
      std::cout << "Good DiBlock Mask: 0x" << std::hex << mask << std::dec << std::endl;
    }
    if (pixmasks) {
      if (rh.LoadPixelInfo()) {
        for (int i = 0; i < rh.NDiBlocks(); ++i) {
          const auto& db = rh.GetDiBlock(i, true);
          for (const auto& dcm : db.dcm) {
            if (!dcm.isActive) continue;
            for (int j = 0; j < 64 && j < static_cast<int>(dcm.feb.size()); ++j)
              if ((uint64_t(dcm.febMask) >> j) & 1u)
                std::cout << dcm.appname << " " << j << " " << std::hex << uint32_t(dcm.feb[j].pixelMask) << std::dec
                          << std::endl;
          }
        }
      } else {
        std::cout << "Failed to load pixel masks!" << std::endl;
      }
    }
    if (ninstalled && rh.LoadHardwareInfo()) {
      const int n = rh.NAPDInstalled();
      std::cout << "Number of installed APDs: " << n << std::endl;
    }
    if (installed) {
      if (rh.LoadHardwareInfo()) {
        std::cout << "Installed APD list: " << std::endl;
        for (int i = 0; i < rh.NDiBlocks(); ++i)
          for (const auto& dcm : rh.GetDiBlock(i, false).dcm) {
            if (!dcm.isActive) continue;
            for (std::size_t j = 0; j < dcm.feb.size(); ++j)
              if (dcm.feb[j].hasAPD) std::cout << dcm.appname << "-" << j << std::endl;
          }
      } else {
        std::cout << "Failed to load installation information!" << std::endl;
      }
    }
    if (apdsettings) {
      if (rh.LoadAPDSettings()) {
        std::cout << "APD Settings: " << std::endl;
        for (int i = 0; i < rh.NDiBlocks(); ++i)
          for (const auto& dcm : rh.GetDiBlock(i, true).dcm) {
            if (!dcm.isActive) continue;
            for (std::size_t j = 0; j < dcm.feb.size(); ++j) {
              const auto& feb = dcm.feb[j];
              if (!feb.hasAPD || feb.gain >= 1) continue;
              std::cout << dcm.appname << "-" << j << ":" << std::endl;
              std::cout << "\tVoltage: " << feb.apdV << std::endl;
              std::cout << "\tGain: " << feb.gain << std::endl;
              std::cout << "\tPixelGains: ";
              for (float g : feb.pixelGain) std::cout << g << " ";
              std::cout << std::endl;
            }
          }
      } else {
        std::cout << "Failed to load APD settings information!" << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "operations_facts_tool: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
