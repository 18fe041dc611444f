#pragma once
// The layout of the framework's event files, shared by RootOutput and RootInput:
//   trees "Events", "SubRuns", "Runs": one entry per event/subrun/run, with the ID branches
//     ("run", "subRun", "event", "timeValue", "isRealData", "experimentType" for events;
//     "run", "subRun", "beginTime", "endTime" for subruns; "run", "beginTime", "endTime" for
//     runs) and one unsplit branch per product named by its branch name, holding the product's
//     art::Wrapper<T> (its present flag marks products declared but not put);
//   TObjString keys "FileFormat" ("onyx-art-1"), "ProcessHistory" (process names, oldest
//     first, one a line), "BranchTable" (one line per branch: branch type, friendly name, class
//     name, label, instance, process, ProductID, separated by tabs) and "Configuration".

#include "canvas/Persistency/Provenance/BranchType.h"

#include <string>

namespace art::io {
  inline constexpr char const* kFileFormat = "onyx-art-1";
  inline char const*
  treeName(BranchType bt)
  {
    return bt == InEvent ? "Events" : bt == InSubRun ? "SubRuns" : "Runs";
  }
  /// Pre-registers the plain-number products (int, unsigned int, double) and the product types
  /// of the framework's own tests (vectors of int and float,
  /// Ptrs of those, Assns<int,float>, Assns<int,int>, Assns<float,int>).
  void registerBuiltinProducts();
} // namespace art::io
