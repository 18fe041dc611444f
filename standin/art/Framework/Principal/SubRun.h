#pragma once
// art::SubRun: a module's view of one subrun (its ID and subrun products).

#include "art/Framework/Principal/DataViewImpl.h"

namespace art {
  class SubRun : public DataViewImpl {
  public:
    SubRun(SubRunPrincipal& sp, ModuleDescription const* md, ProductDeclarations const* declared = nullptr)
      : DataViewImpl(sp, md, declared), fSP(&sp)
    {}
    SubRunID const& id() const { return fSP->id(); }
    RunNumber_t run() const { return fSP->run(); }
    SubRunNumber_t subRun() const { return fSP->subRun(); }
    Timestamp const& beginTime() const { return fSP->beginTime(); }

  private:
    SubRunPrincipal const* fSP;
  };
} // namespace art
