// RootInput: reads event files written by RootOutput (layout: FileLayout.h).
// Keys: fileNames (required), maxEvents (-1: all), skipEvents (0).
// One FileBlock per file, named as configured. Products keep their process names; the files'
// process history goes before the current process. A run or subrun that continues in the next
// file is not begun again; its run/subrun products from the later file are dropped with a
// warning. A file that cannot be opened is art::Exception(FileOpenError); one that is not an
// event file, or cannot be read, FileReadError.

#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Core/InputSourceMacros.h"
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

namespace art {
  class RootInput final : public InputSource {
  public:
    RootInput(fhicl::ParameterSet const& ps, InputSourceDescription& desc)
      : fRegistry(desc.productRegistry)
      , fFileNames(ps.get<std::vector<std::string>>("fileNames"))
      , fMaxEvents(ps.get<long>("maxEvents", -1))
      , fSkip(ps.get<long>("skipEvents", 0))
    {
      io::registerBuiltinProducts();
      if (fFileNames.empty())
        throw Exception(errors::Configuration) << "RootInput: fileNames is empty\n";
    }

    ItemType
    nextItemType() override
    {
      while (true) {
        if (fMaxEvents >= 0 && fEventsRead >= fMaxEvents)
          return IsStop;
        if (!fFile) {
          if (fNextFile >= fFileNames.size())
            return IsStop;
          return IsFile;
        }
        if (fEntry >= fEvents.entries) {
          fFileDone = true;
          if (fNextFile >= fFileNames.size())
            return IsStop;
          return IsFile;
        }
        readIDs(fEvents, fEntry);
        if (fSkipped < fSkip) {
          ++fSkipped;
          ++fEntry;
          continue;
        }
        if (!fHaveRun || fRun != fCurrentRun)
          return IsRun;
        if (!fHaveSubRun || fSubRun != fCurrentSubRun)
          return IsSubRun;
        return IsEvent;
      }
    }

    std::unique_ptr<FileBlock>
    readFile() override
    {
      closeFile();
      std::string const& name = fFileNames[fNextFile++];
      openFile(name);
      return std::make_unique<FileBlock>(FileFormatVersion(1, io::kFileFormat), name);
    }

    void
    closeFile() override
    {
      fFile.reset();
      fEvents = fSubRuns = fRuns = Tree{};
      fEntry = 0;
    }

    std::unique_ptr<RunPrincipal>
    readRun() override
    {
      fHaveRun = true;
      fHaveSubRun = false;
      fCurrentRun = fRun;
      long const entry = findEntry(fRuns, [this] { return fRunR == fRun; });
      auto rp = std::make_unique<RunPrincipal>(RunAuxiliary(RunID(fRun), Timestamp(fBeginR), Timestamp(fEndR)), fRegistry);
      if (entry >= 0)
        readProducts(fRuns, entry, *rp);
      fRunFile = fNextFile;
      return rp;
    }

    std::unique_ptr<SubRunPrincipal>
    readSubRun(RunPrincipal const&) override
    {
      fHaveSubRun = true;
      fCurrentSubRun = fSubRun;
      long const entry = findEntry(fSubRuns, [this] { return fRunS == fRun && fSubRunS == fSubRun; });
      auto sp = std::make_unique<SubRunPrincipal>(
        SubRunAuxiliary(SubRunID(fRun, fSubRun), Timestamp(fBeginS), Timestamp(fEndS)), fRegistry);
      if (entry >= 0)
        readProducts(fSubRuns, entry, *sp);
      return sp;
    }

    std::unique_ptr<EventPrincipal>
    readEvent(SubRunPrincipal const&) override
    {
      auto ep = std::make_unique<EventPrincipal>(
        EventAuxiliary(EventID(fRun, fSubRun, fEvent), Timestamp(fTime), fRealData,
                       static_cast<EventAuxiliary::ExperimentType>(fExperimentType)),
        fRegistry);
      readProducts(fEvents, fEntry, *ep);
      ++fEntry;
      ++fEventsRead;
      return ep;
    }

  private:
    struct Product {
      BranchDescription const* branch;
      TBranch* tbranch;
      detail::ProductType const* type;
    };
    struct Tree {
      TTree* tree = nullptr;
      long entries = 0;
      std::vector<Product> products;
    };

    [[noreturn]] void
    readError(std::string const& name, std::string const& what) const
    {
      throw Exception(errors::FileReadError) << "RootInput: " << name << ": " << what << '\n';
    }

    std::string
    textKey(std::string const& name, char const* key)
    {
      std::unique_ptr<TObjString> s(fFile->Get<TObjString>(key));
      if (!s)
        readError(name, std::string("not an event file (no \"") + key + "\" record)");
      return s->GetString().Data();
    }

    void
    openFile(std::string const& name)
    {
      TDirectory::TContext keep;
      fFile = std::make_unique<TFile>(name.c_str(), "READ");
      if (fFile->IsZombie()) {
        fFile.reset();
        throw Exception(errors::FileOpenError) << "RootInput: cannot open the event file \"" << name << "\"\n";
      }
      if (textKey(name, "FileFormat") != io::kFileFormat)
        readError(name, "unknown event-file format");
      std::vector<std::string> history;
      {
        std::istringstream in(textKey(name, "ProcessHistory"));
        for (std::string line; std::getline(in, line);)
          if (!line.empty())
            history.push_back(line);
      }
      fRegistry.addInputProcesses(history);
      std::map<BranchType, std::vector<BranchDescription const*>> branches;
      std::istringstream table(textKey(name, "BranchTable"));
      for (std::string line; std::getline(table, line);) {
        if (line.empty())
          continue;
        std::vector<std::string> f;
        std::istringstream ls(line);
        for (std::string field; std::getline(ls, field, '\t');)
          f.push_back(field);
        if (line.back() == '\t')
          f.push_back({});
        if (f.size() != 7)
          readError(name, "bad branch table line \"" + line + "\"");
        BranchType const bt = f[0] == "Event" ? InEvent : f[0] == "SubRun" ? InSubRun : InRun;
        ROOT::IO::ClassCodec const* codec = ROOT::IO::FindCodec("art::Wrapper<" + f[2] + (f[2].back() == '>' ? " >" : ">"));
        auto const* pt = codec && codec->fType ? detail::findProductTypeOfWrapper(*codec->fType) : nullptr;
        std::type_info const* type = pt ? pt->type : nullptr;
        if (!type) {
          mf::LogWarning("RootInput") << name << ": branch " << f[1] << '_' << f[3] << '_' << f[4] << '_' << f[5]
                                      << " of class " << f[2] << " is skipped: this program has no I/O dictionary for it";
          continue;
        }
        BranchDescription const& bd =
          fRegistry.addBranch(BranchDescription(bt, f[1], f[2], f[3], f[4], f[5], type));
        if (std::to_string(bd.productID().value()) != f[6])
          readError(name, "the ProductID of branch " + bd.branchName() + " does not match its name");
        branches[bt].push_back(&bd);
      }
      for (BranchType bt : {InEvent, InSubRun, InRun}) {
        Tree& t = bt == InEvent ? fEvents : bt == InSubRun ? fSubRuns : fRuns;
        t.tree = fFile->Get<TTree>(io::treeName(bt));
        if (!t.tree)
          readError(name, std::string("no tree \"") + io::treeName(bt) + "\"");
        t.entries = t.tree->GetEntries();
        bindIDs(t, bt);
        for (BranchDescription const* bd : branches[bt]) {
          TBranch* b = t.tree->GetBranch(bd->branchName().c_str());
          if (!b)
            readError(name, "no branch " + bd->branchName());
          t.products.push_back(Product{bd, b, detail::findProductType(*bd->type())});
        }
      }
    }

    void
    bindIDs(Tree& t, BranchType bt)
    {
      if (bt == InEvent) {
        t.tree->SetBranchAddress("run", &fRun);
        t.tree->SetBranchAddress("subRun", &fSubRun);
        t.tree->SetBranchAddress("event", &fEvent);
        t.tree->SetBranchAddress("timeValue", &fTime);
        t.tree->SetBranchAddress("isRealData", &fRealData);
        t.tree->SetBranchAddress("experimentType", &fExperimentType);
      }
      else if (bt == InSubRun) {
        t.tree->SetBranchAddress("run", &fRunS);
        t.tree->SetBranchAddress("subRun", &fSubRunS);
        t.tree->SetBranchAddress("beginTime", &fBeginS);
        t.tree->SetBranchAddress("endTime", &fEndS);
      }
      else {
        t.tree->SetBranchAddress("run", &fRunR);
        t.tree->SetBranchAddress("beginTime", &fBeginR);
        t.tree->SetBranchAddress("endTime", &fEndR);
      }
    }

    /// Reads the ID branches of an entry (not the products).
    void
    readIDs(Tree& t, long entry)
    {
      for (char const* b : {"run", "subRun", "event", "timeValue", "isRealData", "experimentType", "beginTime", "endTime"})
        if (TBranch* br = t.tree->GetBranch(b))
          br->GetEntry(entry);
    }

    template <class Match>
    long
    findEntry(Tree& t, Match match)
    {
      for (long i = 0; i < t.entries; ++i) {
        readIDs(t, i);
        if (match())
          return i;
      }
      return -1;
    }

    void
    readProducts(Tree& t, long entry, Principal& p)
    {
      for (Product const& prod : t.products) {
        auto w = prod.type->makeEmpty();
        prod.tbranch->SetAddress(dynamic_cast<void*>(w.get())); // the Wrapper<T> itself
        if (prod.tbranch->GetEntry(entry) < 0)
          readError(fFile->GetName(), "cannot read branch " + prod.branch->branchName());
        if (!w->productAddress())
          continue; // declared but not put
        if (p.has(*prod.branch)) {
          mf::LogWarning("RootInput") << "dropping the duplicate product " << prod.branch->branchName()
                                      << " of a run or subrun continued from an earlier file";
          continue;
        }
        p.put(*prod.branch, std::move(w));
      }
    }

    ProductRegistry& fRegistry;
    std::vector<std::string> fFileNames;
    long fMaxEvents, fSkip;
    long fSkipped = 0, fEventsRead = 0;
    std::size_t fNextFile = 0, fRunFile = 0;
    std::unique_ptr<TFile> fFile;
    Tree fEvents, fSubRuns, fRuns;
    long fEntry = 0;
    bool fFileDone = false;
    bool fHaveRun = false, fHaveSubRun = false;
    RunNumber_t fCurrentRun = 0;
    SubRunNumber_t fCurrentSubRun = 0;
    unsigned int fRun = 0, fSubRun = 0, fEvent = 0, fRunS = 0, fSubRunS = 0, fRunR = 0;
    unsigned long long fTime = 0, fBeginS = 0, fEndS = 0, fBeginR = 0, fEndR = 0;
    bool fRealData = false;
    int fExperimentType = 0;
  };
} // namespace art

DEFINE_ART_INPUT_SOURCE(art::RootInput)
