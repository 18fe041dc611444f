// A service of the chain's reading job: at every pre-begin-run it finds the run's detector
// record and compares its description text, byte for byte, with the one job A stored; a
// difference throws, naming the run and the first differing offset. Inline, so modules read what
// it saw through a ServiceHandle without linking the service library.
#pragma once

#include <string>

#include "RecoBase/test/chain/ChainProducts.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace chaintest {

class RunWatcher {
public:
  RunWatcher(const fhicl::ParameterSet& ps, art::ActivityRegistry& reg) : fLabel(ps.get<std::string>("Label"))
  {
    reg.sPreBeginRun.watch(this, &RunWatcher::preBeginRun);
  }

  /// The run whose record was last checked (0 before the first run).
  unsigned int CheckedRun() const { return fCheckedRun; }
  /// How many runs were checked.
  int RunsChecked() const { return fRunsChecked; }

  void preBeginRun(const art::Run& run)
  {
    art::Handle<sumdata::RunData> rd;
    if (!run.getByLabel(art::InputTag(fLabel), rd))
      throw cet::exception("RunWatcher") << "run " << run.run() << ": no sumdata::RunData from " << fLabel
                                         << " before beginRun";
    const std::string text = rd->DetGDMLInfo();
    const std::string& expected = GdmlText();
    if (text != expected) {
      std::size_t at = 0;
      while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
      throw cet::exception("RunWatcher") << "run " << run.run() << ": the stored detector description ("
                                         << text.size() << " bytes) differs from the written one ("
                                         << expected.size() << " bytes) from byte " << at;
    }
    if (rd->DetId() != onyxdaq::cnv::kFARDET || rd->DetGeometryBaseName() != "chain-fardet")
      throw cet::exception("RunWatcher") << "run " << run.run() << ": detector " << int(rd->DetId())
                                         << " base name \"" << rd->DetGeometryBaseName() << "\"";
    fCheckedRun = run.run();
    ++fRunsChecked;
  }

private:
  std::string fLabel;
  unsigned int fCheckedRun = 0;
  int fRunsChecked = 0;
};

}  // namespace chaintest

DECLARE_ART_SERVICE(chaintest::RunWatcher, LEGACY)
