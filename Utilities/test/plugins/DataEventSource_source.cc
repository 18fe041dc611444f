// Test source: recorded-data events (isRealData true) read from a text file, one event per line
//   <run> <subrun> <event> <unix seconds> <trigger type>
// ('#' starts a comment line; a relative file name not in the working directory is
// looked up along FW_SEARCH_PATH). Each event carries one raw trigger under "daq" whose start is the
// given time on the detector clock, and the event's time stamp is that time (seconds in the high
// word, nanoseconds in the low). The inputs of the spill producer and veto filter jobs, which
// act only on recorded data.
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OnyxTimeUtils/OnyxTimeUtils.h"
#include "RawData/RawTrigger.h"
#include "art/Framework/Core/InputSourceMacros.h"
#include "art/Framework/IO/Sources/Source.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib/search_path.h"

namespace filtertest {

class DataEventSource {
public:
  DataEventSource(const fhicl::ParameterSet&, art::ProductRegistryHelper& h, const art::SourceHelper& sh)
    : fHelper(sh)
  {
    h.reconstitutes<std::vector<rawdata::RawTrigger>, art::InEvent>("daq");
  }

  void readFile(const std::string& name, art::FileBlock*& fb)
  {
    fName = name;
    fLine = 0;
    // A relative name not in the working directory is looked up along FW_SEARCH_PATH.
    std::string path = name;
    if (!std::ifstream(path)) cet::search_path("FW_SEARCH_PATH").find_file(name, path);
    fIn.open(path);
    if (!fIn) throw art::Exception(art::errors::FileOpenError) << "DataEventSource: cannot open " << name << '\n';
    fb = new art::FileBlock(art::FileFormatVersion(1, "DataEventSource 1"), name);
  }

  bool readNext(art::RunPrincipal* const& inR, art::SubRunPrincipal* const& inSR, art::RunPrincipal*& outR,
                art::SubRunPrincipal*& outSR, art::EventPrincipal*& outE)
  {
    std::string line;
    while (std::getline(fIn, line)) {
      ++fLine;
      std::istringstream words(line);
      std::string first;
      if (!(words >> first) || first[0] == '#') continue;
      unsigned run = 0, subRun = 0, event = 0;
      std::string time;
      int type = 0;
      std::istringstream fields(line);
      uint64_t sec = 0, nsec = 0;
      if (!(fields >> run >> subRun >> event >> time >> type) || !ParseTime(time, sec, nsec) ||
          sec < static_cast<uint64_t>(onyxdaq::timeutils::kOnyxEpochUnixSeconds) || type < 0 || type > 255)
        throw art::Exception(art::errors::Configuration)
            << "DataEventSource: " << fName << " line " << fLine
            << ": expected <run> <subrun> <event> <unix seconds after 2010, at most 9 decimals> <trigger type 0-255>\n";
      const art::Timestamp stamp((sec << 32) | nsec);
      if (!inR || inR->run() != run) outR = fHelper.makeRunPrincipal(run, stamp);
      if (outR || !inSR || inSR->subRun() != subRun) outSR = fHelper.makeSubRunPrincipal(run, subRun, stamp);
      outE = fHelper.makeEventPrincipal(run, subRun, event, stamp, true);
      rawdata::RawTrigger trig;
      // Exact ticks (1/64 us = 15.625 ns): whole seconds and nanoseconds kept apart, not in a double.
      trig.fTriggerTimingMarker_TimeStart =
          (sec - onyxdaq::timeutils::kOnyxEpochUnixSeconds) * onyxdaq::timeutils::kOnyxTicksPerSecond + nsec * 8 / 125;
      trig.fTriggerMask_TriggerType = static_cast<uint8_t>(type);
      art::put_product_in_principal(std::make_unique<std::vector<rawdata::RawTrigger>>(1, trig), *outE, "daq");
      return true;
    }
    return false;
  }

  void closeCurrentFile() { fIn.close(); }

  /// Splits "<digits>[.<up to 9 digits>]" into seconds and nanoseconds; false for anything else.
  static bool ParseTime(const std::string& text, uint64_t& sec, uint64_t& nsec)
  {
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& d) { return d.find_first_not_of("0123456789") == std::string::npos; };
    if (whole.empty() || whole.size() > 12 || !digits(whole) || frac.size() > 9 || !digits(frac)) return false;
    sec = std::stoull(whole);
    nsec = std::stoull((frac + "000000000").substr(0, 9));
    return true;
  }

private:
  art::SourceHelper fHelper;
  std::ifstream fIn;
  std::string fName;
  unsigned fLine = 0;
};

}  // namespace filtertest

DEFINE_ART_INPUT_SOURCE(art::Source<filtertest::DataEventSource>)
