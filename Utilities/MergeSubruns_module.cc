// util::MergeSubruns: in mode 1 passes only the events of the run of the first event seen, so
// that merged inputs give a single-run output; any other mode passes every event.
#include <cstdint>
#include <iostream>

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"

namespace util {

class MergeSubruns : public art::EDFilter {
public:
  /// Key "Mode" (int, required).
  explicit MergeSubruns(const fhicl::ParameterSet& pset) { reconfigure(pset); }
  ~MergeSubruns() override = default;
  bool filter(art::Event& evt) override
  {
    if (fMode != 1) return true;
    std::cout << "Mode 1 - only files for the same run" << std::endl;
    if (!fRunStatus) {
      fRun = evt.run();
      fRunStatus = true;
      std::cout << "First event:" << evt.id() << std::endl;
      return true;
    }
    return evt.run() == fRun;
  }
  /// Reads "Mode" and forgets the stored run.
  void reconfigure(const fhicl::ParameterSet& pset) override
  {
    fMode = pset.get<int>("Mode");
    fRun = 0;
    fRunStatus = false;
  }

private:
  int32_t fMode;
  uint32_t fRun;
  bool fRunStatus;
};

}  // namespace util

DEFINE_ART_MODULE(util::MergeSubruns)
