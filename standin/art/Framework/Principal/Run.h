#pragma once
// art::Run: a module's view of one run (its ID and run products).

#include "art/Framework/Principal/DataViewImpl.h"

namespace art {
  class Run : public DataViewImpl {
  public:
    Run(RunPrincipal& rp, ModuleDescription const* md, ProductDeclarations const* declared = nullptr)
      : DataViewImpl(rp, md, declared), fRP(&rp)
    {}
    RunID const& id() const { return fRP->id(); }
    RunNumber_t run() const { return fRP->run(); }
    Timestamp const& beginTime() const { return fRP->beginTime(); }

  private:
    RunPrincipal const* fRP;
  };
} // namespace art
