// Test source of the analysis-file job: simulated and recorded-data events from a text file,
// one event per line
//   <run> <subrun> <event> mc|data <records> [<spill POT in units of 1e12>]
// ('#' starts a comment line). Every event carries an int "records" (how many summary records
// the writer makes for it) under the label "source"; a data event with a POT value also carries
// a sumdata::SpillData (good beam) under "spill".
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "SummaryData/SpillData.h"
#include "art/Framework/Core/InputSourceMacros.h"
#include "art/Framework/IO/Sources/Source.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib/search_path.h"

namespace anatest {

class AnaEventSource {
 public:
  AnaEventSource(const fhicl::ParameterSet&, art::ProductRegistryHelper& h, const art::SourceHelper& sh)
      : fHelper(sh) {
    h.reconstitutes<int, art::InEvent>("source", "records");
    h.reconstitutes<sumdata::SpillData, art::InEvent>("spill");
  }

  void readFile(const std::string& name, art::FileBlock*& fb) {
    fName = name;
    fLine = 0;
    std::string path = name;
    if (!std::ifstream(path)) cet::search_path("FW_SEARCH_PATH").find_file(name, path);
    fIn.open(path);
    if (!fIn) throw art::Exception(art::errors::FileOpenError) << "AnaEventSource: cannot open " << name << '\n';
    fb = new art::FileBlock(art::FileFormatVersion(1, "AnaEventSource 1"), name);
  }

  bool readNext(art::RunPrincipal* const& inR, art::SubRunPrincipal* const& inSR, art::RunPrincipal*& outR,
                art::SubRunPrincipal*& outSR, art::EventPrincipal*& outE) {
    std::string line;
    while (std::getline(fIn, line)) {
      ++fLine;
      std::istringstream fields(line);
      std::string first;
      if (!(std::istringstream(line) >> first) || first[0] == '#') continue;
      unsigned run = 0, subRun = 0, event = 0;
      std::string kind;
      int records = -1;
      if (!(fields >> run >> subRun >> event >> kind >> records) || records < 0 || (kind != "mc" && kind != "data"))
        throw art::Exception(art::errors::Configuration)
            << "AnaEventSource: " << fName << " line " << fLine
            << ": expected <run> <subrun> <event> mc|data <records> [<spill POT>]\n";
      double pot = 0;
      const bool hasSpill = kind == "data" && bool(fields >> pot);
      const art::Timestamp stamp((uint64_t(1400000000 + event) << 32) | 250);
      if (!inR || inR->run() != run) outR = fHelper.makeRunPrincipal(run, stamp);
      if (outR || !inSR || inSR->subRun() != subRun) outSR = fHelper.makeSubRunPrincipal(run, subRun, stamp);
      outE = fHelper.makeEventPrincipal(run, subRun, event, stamp, kind == "data");
      art::put_product_in_principal(std::make_unique<int>(records), *outE, "source", "records");
      if (hasSpill) {
        auto spill = std::make_unique<sumdata::SpillData>();
        spill->goodbeam = true;
        spill->spillpot = pot;
        spill->spilltimesec = 1400000000 + event;
        spill->spilltimensec = 999999999;
        spill->gpsspilltimesec = 1400000000 + event;
        spill->gpsspilltimensec = 17;
        spill->deltaspilltimensec = -68719476741LL;  // -(2^36) - 5: needs 64 bits
        spill->hornI = -198.5;
        spill->posx = 0.25;
        spill->posy = -0.75;
        spill->widthx = 1.125;
        spill->widthy = 1.375;
        art::put_product_in_principal(std::move(spill), *outE, "spill");
      }
      return true;
    }
    return false;
  }

  void closeCurrentFile() { fIn.close(); }

 private:
  art::SourceHelper fHelper;
  std::ifstream fIn;
  std::string fName;
  int fLine = 0;
};

}  // namespace anatest

DEFINE_ART_INPUT_SOURCE(art::Source<anatest::AnaEventSource>)
