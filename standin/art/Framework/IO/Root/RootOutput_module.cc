// RootOutput: writes the events that pass its SelectEvents, and every subrun and run, with the
// products its outputCommands keep (input ones and this process's; default: all), to an event
// file (layout: FileLayout.h). Keys: fileName (required), SelectEvents, outputCommands
// (ProductSelectorRules.h). A dropped product has no branch, so a Ptr into it reads back as not
// available.
// A product type without an I/O codec is an error naming the class and the branch. After a
// failed job the file is closed with what was complete, and a warning says so.

#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/OutputModule.h"
#include "art/Framework/Core/ProductSelectorRules.h"
#include "art/Framework/IO/Root/FileLayout.h"
#include "canvas/Persistency/Common/ProductTypes.h"
#include "canvas/Utilities/Exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "RootIO/Codec.h"
#include "TFile.h"
#include "TObjString.h"
#include "TTree.h"

#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace art {
  class RootOutput : public OutputModule {
  public:
    explicit RootOutput(fhicl::ParameterSet const& ps)
      : OutputModule(ps)
      , fFileName(ps.get<std::string>("fileName"))
      , fConfig(ps.to_string())
      , fSelection(ps.get<std::vector<std::string>>("outputCommands", {"keep *"}),
                   "RootOutput " + ps.get<std::string>("module_label", ""))
    {
      io::registerBuiltinProducts();
      TDirectory::TContext keep;
      fFile = std::make_unique<TFile>(fFileName.c_str(), "RECREATE");
      if (fFile->IsZombie())
        throw Exception(errors::FileOpenError) << "RootOutput: cannot create the file \"" << fFileName << "\"\n";
      for (BranchType bt : {InEvent, InSubRun, InRun}) {
        auto& t = fTrees[bt];
        t.tree = new TTree(io::treeName(bt), io::treeName(bt)); // owned by the file
        t.tree->SetDirectory(fFile.get());
        t.tree->Branch("run", &fRun);
        if (bt != InRun)
          t.tree->Branch("subRun", &fSubRun);
        if (bt == InEvent) {
          t.tree->Branch("event", &fEvent);
          t.tree->Branch("timeValue", &fTime);
          t.tree->Branch("isRealData", &fRealData);
          t.tree->Branch("experimentType", &fExperimentType);
        }
        else {
          t.tree->Branch("beginTime", &fTime);
          t.tree->Branch("endTime", &fEndTime);
        }
      }
    }
    ~RootOutput() override { close(false); }

    void
    write(EventPrincipal const& ep) override
    {
      fRun = ep.id().run();
      fSubRun = ep.id().subRun();
      fEvent = ep.id().event();
      fTime = ep.time().value();
      fRealData = ep.aux().isRealData();
      fExperimentType = ep.aux().experimentType();
      fill(InEvent, ep);
      ++fEventsWritten;
    }
    void
    writeSubRun(SubRunPrincipal const& sp) override
    {
      fRun = sp.run();
      fSubRun = sp.subRun();
      fTime = sp.aux().beginTime().value();
      fEndTime = sp.aux().endTime().value();
      fill(InSubRun, sp);
    }
    void
    writeRun(RunPrincipal const& rp) override
    {
      fRun = rp.run();
      fTime = rp.aux().beginTime().value();
      fEndTime = rp.aux().endTime().value();
      fill(InRun, rp);
    }
    void endJob() override { close(false); }
    void closeAfterFailure() override { close(true); }

  private:
    struct Slot {
      BranchDescription const* branch;
      void const* address = nullptr;
      void* defaultObject = nullptr; // an absent Wrapper, written when the product is missing
      ROOT::IO::ClassCodec const* codec;
    };
    struct Tree {
      TTree* tree = nullptr;
      std::vector<std::unique_ptr<Slot>> slots;
      bool branched = false;
    };

    /// Makes the product branches on the first entry of a tree: every branch of the registry
    /// that the outputCommands keep.
    void
    makeBranches(BranchType bt, Principal const& p)
    {
      Tree& t = fTrees[bt];
      t.branched = true;
      ProductRegistry const& reg = p.registry();
      for (std::size_t i = 0; i < reg.size(); ++i) {
        BranchDescription const& bd = reg[i];
        if (bd.branchType() != bt || !fSelection.keeps(bd))
          continue;
        auto const* pt = bd.type() ? detail::findProductType(*bd.type()) : nullptr;
        ROOT::IO::ClassCodec const* codec = pt ? ROOT::IO::FindCodec(*pt->wrapperType) : nullptr;
        if (!codec)
          throw Exception(errors::DictionaryNotFound)
            << "RootOutput: no I/O dictionary for class " << bd.producedClassName() << " (branch "
            << bd.branchName() << "); add art::Wrapper<" << bd.producedClassName()
            << "> to its package's dictionary selection\n";
        auto slot = std::make_unique<Slot>(Slot{&bd, nullptr, nullptr, codec});
        // Products are stored unsplit, one branch each (the event-file layout).
        t.tree->Branch(bd.branchName().c_str(), codec->fName.c_str(), &slot->address, 32000, 0);
        t.slots.push_back(std::move(slot));
      }
    }

    void
    fill(BranchType bt, Principal const& p)
    {
      if (fClosed)
        return;
      fRegistry = &p.registry();
      Tree& t = fTrees[bt];
      if (!t.branched)
        makeBranches(bt, p);
      for (auto& s : t.slots) {
        if (EDProduct const* prod = p.product(*s->branch))
          s->address = dynamic_cast<void const*>(prod); // the Wrapper<T> itself
        else {
          if (!s->defaultObject)
            s->defaultObject = s->codec->fNew();
          s->address = s->defaultObject;
        }
      }
      // A product that cannot be streamed must end the job: a missing entry would otherwise be
      // reported as a successful write.
      if (t.tree->Fill() < 0)
        throw Exception(errors::FileWriteError)
          << "RootOutput: cannot write the " << io::treeName(bt) << " entry to \"" << fFileName
          << "\" (see the message above for the product that failed)\n";
    }

    void
    writeMetadata(ProductRegistry const* reg)
    {
      auto put = [this](char const* key, std::string const& text) {
        TObjString s(text.c_str());
        fFile->WriteTObject(&s, key);
      };
      put("FileFormat", io::kFileFormat);
      put("Configuration", fConfig);
      if (!reg)
        return;
      std::ostringstream history, table;
      for (auto const& p : reg->processHistory())
        history << p << '\n';
      for (auto const& [bt, t] : fTrees)
        for (auto const& s : t.slots) {
          BranchDescription const& bd = *s->branch;
          table << BranchTypeToString(bd.branchType()) << '\t' << bd.friendlyClassName() << '\t'
                << ROOT::IO::NormalizeClassName(bd.producedClassName())
                << '\t' << bd.moduleLabel() << '\t' << bd.productInstanceName() << '\t' << bd.processName()
                << '\t' << bd.productID().value() << '\n';
        }
      put("ProcessHistory", history.str());
      put("BranchTable", table.str());
    }

    void
    close(bool afterFailure)
    {
      if (fClosed)
        return;
      fClosed = true;
      TDirectory::TContext keep;
      writeMetadata(fRegistry);
      fFile->Write();
      fFile->Close();
      for (auto& [bt, t] : fTrees)
        for (auto& s : t.slots)
          if (s->defaultObject)
            s->codec->fDelete(s->defaultObject);
      if (afterFailure)
        mf::LogWarning("RootOutput") << "The job failed: " << fFileName << " was closed holding the "
                                     << fEventsWritten << " events written before the failure.";
    }
    std::string fFileName;
    std::string fConfig;
    ProductSelectorRules fSelection;
    std::unique_ptr<TFile> fFile;
    std::map<BranchType, Tree> fTrees;
    ProductRegistry const* fRegistry = nullptr;
    bool fClosed = false;
    std::uint64_t fEventsWritten = 0;
    unsigned int fRun = 0, fSubRun = 0, fEvent = 0;
    unsigned long long fTime = 0, fEndTime = 0;
    bool fRealData = false;
    int fExperimentType = 0;
  };
} // namespace art

DEFINE_ART_MODULE(art::RootOutput)
