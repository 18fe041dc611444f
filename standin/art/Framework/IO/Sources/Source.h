#pragma once
// art::Source<T>: an input source built from a "detail" class T that reads files of its own
// format. For each configured file it calls T::readFile, then T::readNext until that returns
// false, then T::closeCurrentFile. A run or subrun ends only when readNext starts a new one, so
// a run may continue across files.
//
//   T(fhicl::ParameterSet const&, art::ProductRegistryHelper&, art::SourceHelper const&);
//   void readFile(std::string const& name, art::FileBlock*& fb);
//   bool readNext(art::RunPrincipal* const& inR, art::SubRunPrincipal* const& inSR,
//                 art::RunPrincipal*& outR, art::SubRunPrincipal*& outSR, art::EventPrincipal*& outE);
//   void closeCurrentFile();
// Keys: fileNames (list of strings), maxEvents (-1: all).

#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Core/ProductRegistryHelper.h"
#include "art/Framework/IO/Sources/SourceHelper.h"
#include "art/Framework/IO/Sources/put_product_in_principal.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>
#include <vector>

namespace art {
  template <class T>
  class Source final : public InputSource {
  public:
    Source(fhicl::ParameterSet const& ps, InputSourceDescription& desc)
      : fFileNames(ps.get<std::vector<std::string>>("fileNames", {}))
      , fMaxEvents(ps.get<int>("maxEvents", -1))
      , fHelper(desc.productRegistry)
      , fDetail(ps, fRegistryHelper, fHelper)
    {
      fRegistryHelper.registerProducts(desc.productRegistry);
    }

    ItemType
    nextItemType() override
    {
      while (true) {
        if (fMaxEvents >= 0 && fEventsRead >= fMaxEvents && !fPendingRun && !fPendingSubRun)
          return IsStop;
        if (fPendingRun)
          return IsRun;
        if (fPendingSubRun)
          return IsSubRun;
        if (fPendingEvent)
          return IsEvent;
        if (!fInFile) {
          if (fNextFile >= fFileNames.size())
            return IsStop;
          return IsFile;
        }
        RunPrincipal* r = nullptr;
        SubRunPrincipal* s = nullptr;
        EventPrincipal* e = nullptr;
        RunPrincipal* const inR = fCurrentRun;
        SubRunPrincipal* const inS = fCurrentSubRun;
        bool const more = fDetail.readNext(inR, inS, r, s, e);
        fPendingRun.reset(r);
        fPendingSubRun.reset(s);
        fPendingEvent.reset(e);
        if (!more && !r && !s && !e) {
          fDetail.closeCurrentFile();
          fInFile = false;
          fFileJustClosed = true;
        }
        if (fPendingRun && !fPendingSubRun && fPendingEvent)
          throw Exception(errors::DataCorruption)
            << "Source: readNext started run " << fPendingRun->run()
            << " with an event but no subrun\n";
      }
    }

    std::unique_ptr<FileBlock>
    readFile() override
    {
      FileBlock* fb = nullptr;
      std::string const& name = fFileNames[fNextFile++];
      fDetail.readFile(name, fb);
      fInFile = true;
      if (!fb)
        fb = new FileBlock(FileFormatVersion(), name);
      return std::unique_ptr<FileBlock>(fb);
    }

    std::unique_ptr<RunPrincipal>
    readRun() override
    {
      fCurrentRun = fPendingRun.get();
      fCurrentSubRun = nullptr;
      return std::move(fPendingRun);
    }
    std::unique_ptr<SubRunPrincipal>
    readSubRun(RunPrincipal const&) override
    {
      fCurrentSubRun = fPendingSubRun.get();
      return std::move(fPendingSubRun);
    }
    std::unique_ptr<EventPrincipal>
    readEvent(SubRunPrincipal const&) override
    {
      ++fEventsRead;
      return std::move(fPendingEvent);
    }

  private:
    std::vector<std::string> fFileNames;
    int fMaxEvents;
    int fEventsRead = 0;
    std::size_t fNextFile = 0;
    bool fInFile = false;
    bool fFileJustClosed = false;
    ProductRegistryHelper fRegistryHelper;
    SourceHelper fHelper;
    T fDetail;
    std::unique_ptr<RunPrincipal> fPendingRun;
    std::unique_ptr<SubRunPrincipal> fPendingSubRun;
    std::unique_ptr<EventPrincipal> fPendingEvent;
    RunPrincipal* fCurrentRun = nullptr;
    SubRunPrincipal* fCurrentSubRun = nullptr;
  };
} // namespace art
