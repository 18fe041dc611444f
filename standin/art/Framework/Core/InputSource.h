#pragma once
// art::InputSource: where the event loop gets its files, runs, subruns and events. The event
// processor asks nextItemType() and then reads the announced item.

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Principal/Principal.h"
#include "art/Framework/Principal/ProductRegistry.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"

#include <memory>

namespace art {
  class InputSourceDescription {
  public:
    InputSourceDescription(ModuleDescription md, ProductRegistry& reg)
      : moduleDescription(std::move(md)), productRegistry(reg)
    {}
    ModuleDescription moduleDescription;
    ProductRegistry& productRegistry;
  };

  class InputSource {
  public:
    enum ItemType { IsStop, IsFile, IsRun, IsSubRun, IsEvent };

    virtual ~InputSource();
    /// What comes next. A source announces IsRun/IsSubRun only for a new run/subrun.
    virtual ItemType nextItemType() = 0;
    /// After IsFile: opens the file and describes it.
    virtual std::unique_ptr<FileBlock> readFile();
    /// Closes the current file (after its last item).
    virtual void closeFile();
    virtual std::unique_ptr<RunPrincipal> readRun() = 0;
    virtual std::unique_ptr<SubRunPrincipal> readSubRun(RunPrincipal const&) = 0;
    virtual std::unique_ptr<EventPrincipal> readEvent(SubRunPrincipal const&) = 0;
    virtual void beginJob();
    virtual void endJob();
  };
} // namespace art
