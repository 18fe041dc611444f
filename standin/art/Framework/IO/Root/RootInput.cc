#include "art/Framework/IO/Root/RootInput.h"

#include "art/Framework/IO/Root/FileLayout.h"
#include "canvas/Persistency/Common/ProductTypes.h"
#include "canvas/Utilities/Exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "RootIO/Codec.h"
#include "TBranch.h"
#include "TFile.h"
#include "TObjString.h"
#include "TTree.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace art {
  /// Reads the products of one Events entry for its principal, until the source moves on.
  class RootInput::EntryReader final : public DelayedReader {
  public:
    EntryReader(RootInput& source, long entry, EventID const& id) : fSource(&source), fEntry(entry), fID(id) {}
    std::unique_ptr<EDProduct>
    readProduct(BranchDescription const& bd, std::size_t k) const override
    {
      if (!fSource)
        throw Exception(errors::LogicError)
          << "RootInput: product " << bd.branchName() << " of event " << fID
          << " was asked for after the source had moved past that event\n";
      return fSource->readProduct(fSource->fEvents, k, fEntry);
    }
    void release() { fSource = nullptr; }

  private:
    RootInput* fSource;
    long fEntry;
    EventID fID;
  };

  RootInput::RootInput(fhicl::ParameterSet const& ps, InputSourceDescription& desc)
    : fRegistry(desc.productRegistry)
    , fFileNames(ps.get<std::vector<std::string>>("fileNames"))
    , fMaxEvents(ps.get<long>("maxEvents", -1))
    , fSkip(ps.get<long>("skipEvents", 0))
  {
    io::registerBuiltinProducts();
    if (fFileNames.empty())
      throw Exception(errors::Configuration) << "RootInput: fileNames is empty\n";
  }

  RootInput::~RootInput() { releaseEntry(); }

  void
  RootInput::releaseEntry()
  {
    if (fEntryReader)
      fEntryReader->release();
    fEntryReader.reset();
  }

  InputSource::ItemType
  RootInput::nextItemType()
  {
    while (true) {
      if (fMaxEvents >= 0 && fEventsRead >= fMaxEvents)
        return IsStop;
      if (fPendingOrdinal != SIZE_MAX) // a seek chose an event of another file
        return IsFile;
      if (!fFile || fCursor >= fPlan.size())
        return fNextFile < fFileNames.size() ? IsFile : IsStop;
      Step const& s = fPlan[fCursor];
      if (s.kind == Step::kEvent && fSkipped < fSkip) {
        ++fSkipped;
        ++fCursor;
        continue;
      }
      if (!fHaveRun || s.run != fCurrentRun) {
        fTarget = s;
        return IsRun;
      }
      if (s.kind == Step::kRun) { // an event-less run, now begun
        ++fCursor;
        continue;
      }
      if (!fHaveSubRun || s.subRun != fCurrentSubRun) {
        fTarget = s;
        return IsSubRun;
      }
      if (s.kind == Step::kSubRun) { // an event-less subrun, now begun
        ++fCursor;
        continue;
      }
      return IsEvent;
    }
  }

  std::unique_ptr<FileBlock>
  RootInput::readFile()
  {
    closeFile();
    fCurrentFile = fNextFile++;
    std::string const& name = fFileNames[fCurrentFile];
    openFile(name);
    planFile();
    if (fPendingOrdinal != SIZE_MAX) {
      if (fPendingOrdinal < fEventSteps.size()) { // the file may have changed since the seek
        fCursor = fEventSteps[fPendingOrdinal];
        fSkipped = fSkip;
      }
      fPendingOrdinal = SIZE_MAX;
    }
    return std::make_unique<FileBlock>(FileFormatVersion(1, io::kFileFormat), name);
  }

  void
  RootInput::closeFile()
  {
    releaseEntry();
    fFile.reset();
    fEvents = fSubRuns = fRuns = Tree{};
    fPlan.clear();
    fEventSteps.clear();
    fRunEntries.clear();
    fSubRunEntries.clear();
    fCursor = 0;
    fLastEvent = SIZE_MAX;
  }

  std::unique_ptr<RunPrincipal>
  RootInput::readRun()
  {
    fHaveRun = true;
    fHaveSubRun = false;
    fCurrentRun = fTarget.run;
    auto const it = fRunEntries.find(fCurrentRun);
    fBeginR = fEndR = 0;
    if (it != fRunEntries.end())
      readIDs(fRuns, it->second);
    auto rp = std::make_unique<RunPrincipal>(
      RunAuxiliary(RunID(fCurrentRun), Timestamp(fBeginR), Timestamp(fEndR)), fRegistry);
    if (it != fRunEntries.end())
      readProducts(fRuns, it->second, *rp);
    return rp;
  }

  std::unique_ptr<SubRunPrincipal>
  RootInput::readSubRun(RunPrincipal const&)
  {
    fHaveSubRun = true;
    fCurrentSubRun = fTarget.subRun;
    auto const it = fSubRunEntries.find({fCurrentRun, fCurrentSubRun});
    fBeginS = fEndS = 0;
    if (it != fSubRunEntries.end())
      readIDs(fSubRuns, it->second);
    auto sp = std::make_unique<SubRunPrincipal>(
      SubRunAuxiliary(SubRunID(fCurrentRun, fCurrentSubRun), Timestamp(fBeginS), Timestamp(fEndS)), fRegistry);
    if (it != fSubRunEntries.end())
      readProducts(fSubRuns, it->second, *sp);
    return sp;
  }

  std::unique_ptr<EventPrincipal>
  RootInput::readEvent(SubRunPrincipal const&)
  {
    Step const& s = fPlan[fCursor];
    releaseEntry();
    readIDs(fEvents, s.entry);
    EventID const id(fRun, fSubRun, fEvent);
    auto ep = std::make_unique<EventPrincipal>(
      EventAuxiliary(id, Timestamp(fTime), fRealData, static_cast<EventAuxiliary::ExperimentType>(fExperimentType)),
      fRegistry);
    fEntryReader = std::make_shared<EntryReader>(*this, s.entry, id);
    ep->setDelayedReader(fEntryReader);
    for (std::size_t k = 0; k < fEvents.products.size(); ++k)
      ep->putDelayed(*fEvents.products[k].branch, k);
    fLastEvent = static_cast<std::size_t>(
      std::lower_bound(fEventSteps.begin(), fEventSteps.end(), fCursor) - fEventSteps.begin());
    ++fCursor;
    ++fEventsRead;
    return ep;
  }

  // ---------------------------------------------------------------- navigation

  EventID
  RootInput::stepID(std::size_t step) const
  {
    Step const& s = fPlan[step];
    return EventID(s.run, s.subRun, s.event);
  }

  std::vector<EventID>
  RootInput::eventsOf(std::size_t file)
  {
    std::vector<EventID> ids;
    if (file == fCurrentFile && fFile) {
      for (std::size_t step : fEventSteps)
        ids.push_back(stepID(step));
      return ids;
    }
    TDirectory::TContext keep;
    TFile f(fFileNames[file].c_str(), "READ");
    TTree* t = f.IsZombie() ? nullptr : f.Get<TTree>(io::treeName(InEvent));
    if (!t) {
      mf::LogWarning("RootInput") << "seekToEvent: cannot read the events of " << fFileNames[file];
      return ids;
    }
    unsigned int run = 0, subRun = 0, event = 0;
    t->SetBranchAddress("run", &run);
    t->SetBranchAddress("subRun", &subRun);
    t->SetBranchAddress("event", &event);
    for (long i = 0; i < t->GetEntries(); ++i) {
      for (char const* b : {"run", "subRun", "event"})
        t->GetBranch(b)->GetEntry(i);
      ids.emplace_back(run, subRun, event);
    }
    return ids;
  }

  void
  RootInput::moveTo(std::size_t file, std::size_t ordinal)
  {
    if (file == fCurrentFile && fFile) {
      fCursor = fEventSteps[ordinal];
      fSkipped = fSkip; // an explicit choice is never skipped
      return;
    }
    fNextFile = file;
    fPendingOrdinal = ordinal;
  }

  bool
  RootInput::seekToEvent(EventID const& id, bool exact)
  {
    // The current file first, then the others in configured order.
    std::vector<std::size_t> order;
    if (fFile)
      order.push_back(fCurrentFile);
    for (std::size_t f = 0; f < fFileNames.size(); ++f)
      if (f != fCurrentFile || !fFile)
        order.push_back(f);
    for (std::size_t file : order) {
      auto const ids = eventsOf(file);
      std::size_t best = SIZE_MAX;
      for (std::size_t k = 0; k < ids.size(); ++k) {
        if (exact ? ids[k] == id : !(ids[k] < id) && (best == SIZE_MAX || ids[k] < ids[best]))
          best = k;
        if (exact && best != SIZE_MAX)
          break;
      }
      if (best != SIZE_MAX) {
        moveTo(file, best);
        return true;
      }
    }
    mf::LogWarning("RootInput") << "seekToEvent: no input file holds an event " << (exact ? "" : "at or after ") << id;
    return false;
  }

  bool
  RootInput::seekToEvent(int offset)
  {
    if (fLastEvent == SIZE_MAX) {
      mf::LogWarning("RootInput") << "seekToEvent(" << offset << "): no event has been read from the current file yet";
      return false;
    }
    // Walk whole files until the target falls inside one.
    std::size_t file = fCurrentFile;
    long target = static_cast<long>(fLastEvent) + offset;
    long size = static_cast<long>(fEventSteps.size());
    while (target < 0 && file > 0) {
      size = static_cast<long>(eventsOf(--file).size());
      target += size;
    }
    while (target >= size && file + 1 < fFileNames.size()) {
      target -= size;
      size = static_cast<long>(eventsOf(++file).size());
    }
    if (target < 0 || target >= size) {
      mf::LogWarning("RootInput") << "seekToEvent(" << offset << "): no event at that offset from "
                                  << stepID(fEventSteps[fLastEvent]) << " in the input files";
      return false;
    }
    moveTo(file, static_cast<std::size_t>(target));
    return true;
  }

  // ---------------------------------------------------------------- the file

  void
  RootInput::readError(std::string const& name, std::string const& what) const
  {
    throw Exception(errors::FileReadError) << "RootInput: " << name << ": " << what << '\n';
  }

  std::string
  RootInput::textKey(std::string const& name, char const* key)
  {
    std::unique_ptr<TObjString> s(fFile->Get<TObjString>(key));
    if (!s)
      readError(name, std::string("not an event file (no \"") + key + "\" record)");
    return s->GetString().Data();
  }

  void
  RootInput::openFile(std::string const& name)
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
      ROOT::IO::ClassCodec const* codec =
        ROOT::IO::FindCodec("art::Wrapper<" + f[2] + (f[2].back() == '>' ? " >" : ">"));
      auto const* pt = codec && codec->fType ? detail::findProductTypeOfWrapper(*codec->fType) : nullptr;
      std::type_info const* type = pt ? pt->type : nullptr;
      if (!type) {
        mf::LogWarning("RootInput") << name << ": branch " << f[1] << '_' << f[3] << '_' << f[4] << '_' << f[5]
                                    << " of class " << f[2] << " is skipped: this program has no I/O dictionary for it";
        continue;
      }
      BranchDescription const& bd = fRegistry.addBranch(BranchDescription(bt, f[1], f[2], f[3], f[4], f[5], type));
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
        // The product is read into a Wrapper<T>: any other branch would write over it.
        auto const* pt = detail::findProductType(*bd->type());
        ROOT::IO::ClassCodec const* codec = ROOT::IO::FindCodec(*pt->wrapperType);
        auto const* element = dynamic_cast<TBranchElement const*>(b);
        if (!codec || !element || element->GetClassName() != codec->fName || !element->GetSubBranches().empty())
          readError(name, "branch " + bd->branchName() + " does not hold an unsplit " +
                            (codec ? codec->fName : "art::Wrapper<" + bd->producedClassName() + ">"));
        t.products.push_back(Product{bd, b, pt});
      }
    }
  }

  /// The reading order of the file: its events in entry order, with each subrun or run that has
  /// no events placed before the first event of a later (run, subrun), and the rest at the end.
  void
  RootInput::planFile()
  {
    using Key = std::pair<RunNumber_t, SubRunNumber_t>;
    std::vector<Step> events;
    std::set<Key> subRunsWithEvents;
    std::set<RunNumber_t> runsWithItems;
    for (long i = 0; i < fEvents.entries; ++i) {
      readIDs(fEvents, i);
      events.push_back(Step{Step::kEvent, fRun, fSubRun, fEvent, i});
      subRunsWithEvents.insert({fRun, fSubRun});
      runsWithItems.insert(fRun);
    }
    std::vector<Step> empty; // event-less subruns and runs, in ID order
    for (long i = 0; i < fSubRuns.entries; ++i) {
      readIDs(fSubRuns, i);
      fSubRunEntries.emplace(Key{fRunS, fSubRunS}, i);
      runsWithItems.insert(fRunS);
      if (!subRunsWithEvents.count({fRunS, fSubRunS}))
        empty.push_back(Step{Step::kSubRun, fRunS, fSubRunS, 0, i});
    }
    for (long i = 0; i < fRuns.entries; ++i) {
      readIDs(fRuns, i);
      fRunEntries.emplace(fRunR, i);
      if (!runsWithItems.count(fRunR))
        empty.push_back(Step{Step::kRun, fRunR, 0, 0, i});
    }
    auto key = [](Step const& s) { return Key{s.run, s.subRun}; };
    std::stable_sort(empty.begin(), empty.end(), [&](Step const& a, Step const& b) { return key(a) < key(b); });
    auto next = empty.begin();
    for (Step const& e : events) {
      for (; next != empty.end() && key(*next) < key(e); ++next)
        fPlan.push_back(*next);
      fEventSteps.push_back(fPlan.size());
      fPlan.push_back(e);
    }
    fPlan.insert(fPlan.end(), next, empty.end());
  }

  void
  RootInput::bindIDs(Tree& t, BranchType bt)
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
  RootInput::readIDs(Tree& t, long entry)
  {
    for (char const* b : {"run", "subRun", "event", "timeValue", "isRealData", "experimentType", "beginTime", "endTime"})
      if (TBranch* br = t.tree->GetBranch(b))
        br->GetEntry(entry);
  }

  std::unique_ptr<EDProduct>
  RootInput::readProduct(Tree const& t, std::size_t k, long entry)
  {
    Product const& prod = t.products[k];
    auto fail = [&](std::string const& why) {
      readError(fFileNames[fCurrentFile], "cannot read branch " + prod.branch->branchName() + " of " +
                                            t.tree->GetName() + " entry " + std::to_string(entry) + why);
    };
    auto w = prod.type->makeEmpty();
    prod.tbranch->SetAddress(dynamic_cast<void*>(w.get())); // the Wrapper<T> itself
    ++fProductsRead;
    // Every stored wrapper has bytes (at least its `present` flag): none means a missing entry.
    try {
      if (prod.tbranch->GetEntry(entry) <= 0)
        fail("");
    }
    catch (cet::exception const&) {
      throw;
    }
    catch (std::exception const& e) {
      fail(std::string(": ") + e.what());
    }
    if (!w->productAddress())
      return nullptr; // declared but not put
    return w;
  }

  void
  RootInput::readProducts(Tree const& t, long entry, Principal& p)
  {
    for (std::size_t k = 0; k < t.products.size(); ++k) {
      auto w = readProduct(t, k, entry);
      if (!w)
        continue;
      BranchDescription const& bd = *t.products[k].branch;
      if (p.has(bd)) {
        mf::LogWarning("RootInput") << "dropping the duplicate product " << bd.branchName()
                                    << " of a run or subrun continued from an earlier file";
        continue;
      }
      p.put(bd, std::move(w));
    }
  }
} // namespace art
