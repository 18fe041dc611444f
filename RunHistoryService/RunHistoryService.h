// The run-history service: the onyx::dbi::RunHistory of the current run. Its pre-begin-run hook
// moves it to the new run (run number, detector, data type) before any module's beginRun, so the
// modules see the run's conditions from their beginRun on. Modules reach it through
// art::ServiceHandle and use the RunHistory operations.
#pragma once

#include "RunHistory/RunHistory.h"

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

#include <string>

namespace art {
class ActivityRegistry;
class Run;
}  // namespace art

namespace onyx::dbi {

class RunHistoryService : public RunHistory {
public:
  /// Keys, all optional (defaults in brackets): "Detector" (detector name used for every run in
  /// jobs without the geometry service [""]: unknown; with it, each run takes the geometry's),
  /// "UseMasking" [false], "AnalysisDiBlockMasking" [false], "CustomMasking"
  /// [false], "CustomMask" (one bool per diblock, diblock 1 first [empty]), "BadChanVersion" [""],
  /// "DBName", "DBHost", "DBUser", "DBPort" ["": the tables' own settings], "TimeQueries" [false],
  /// "TimeParsing" [false]. A bad key or detector name throws cet::exception of category
  /// "RunHistoryService".
  RunHistoryService(fhicl::ParameterSet const& pset, art::ActivityRegistry& reg);

  void reconfigure(fhicl::ParameterSet const& pset);

  /// Moves to run `run` of detector `det`: SetRunNumber, SetDetector, SetDataType (kDataOnly for
  /// runs 10000 ... 999999, kMCOnly otherwise). What the pre-begin-run hook does, with the
  /// geometry's detector or the configured one.
  void BeginRun(int run, onyxdaq::cnv::DetId det);
  /// The same with the configured detector.
  void BeginRun(int run) { BeginRun(run, fDetector); }

private:
  void preBeginRun(art::Run const& run);

  onyxdaq::cnv::DetId fDetector = onyxdaq::cnv::kUNKNOWN_DET;
  bool fFollowGeometry = false;  ///< take the detector from the geometry service at each run
};

}  // namespace onyx::dbi

DECLARE_ART_SERVICE(onyx::dbi::RunHistoryService, LEGACY)
