#pragma once
// art::RootInput: the source that reads event files written by RootOutput (layout: FileLayout.h).
// Keys: fileNames (required), maxEvents (-1: all), skipEvents (0).
//
// One FileBlock per file, named as configured. Products keep their process names; the files'
// process history goes before the current process. A run or subrun that continues in the next
// file is not begun again; its run/subrun products from the later file are dropped with a
// warning. Runs and subruns that hold no events in a file are still begun and ended (in ID order
// among the events), so their products reach the modules and the outputs. A file that cannot be
// opened is art::Exception(FileOpenError); one that is not an event file, or cannot be read,
// FileReadError.
//
// Event products are read on first access: reading an event reads its ID branches only and
// announces each product branch to the principal; a product's entry is read and decoded when a
// lookup, a Ptr resolution or an output first needs it. Reading the next event (or closing the
// file) disables the previous event's reader. Run and subrun products are read when their entry
// is read: they are few, services read them at sPreBeginRun, and a run can outlive its file.
//
// An interactive service (the event display) steers the source between events: it receives the
// source through ActivityRegistry::sPostBeginJobWorkers and calls seekToEvent after an event;
// the next event read is the one it chose, with runs and subruns ended and begun as needed.

#include "art/Framework/Core/InputSource.h"
#include "canvas/Persistency/Provenance/IDs.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TBranch;
class TFile;
class TTree;

namespace art {
  namespace detail {
    struct ProductType;
  }

  class RootInput final : public InputSource {
  public:
    RootInput(fhicl::ParameterSet const& ps, InputSourceDescription& desc);
    ~RootInput() override;

    ItemType nextItemType() override;
    std::unique_ptr<FileBlock> readFile() override;
    void closeFile() override;
    std::unique_ptr<RunPrincipal> readRun() override;
    std::unique_ptr<SubRunPrincipal> readSubRun(RunPrincipal const&) override;
    std::unique_ptr<EventPrincipal> readEvent(SubRunPrincipal const&) override;

    /// Makes `id` the next event read; with exact = false, the first event (in ID order) at or
    /// after `id`. The file being read is searched first, then the other configured files in
    /// order (the first that has one is opened next). Returns false, logs why and changes
    /// nothing when there is no such event.
    bool seekToEvent(EventID const& id, bool exact = false);
    /// Moves relative to the event read last, in reading order across the configured files: -1
    /// reads the one before it again, 0 reloads it, +1 goes on to the next. Returns false, logs
    /// why and changes nothing when no event has been read yet or the target lies beyond the
    /// first or last file.
    bool seekToEvent(int offset);

    /// How many product entries (one branch of one entry each) this source has read so far.
    std::size_t productsRead() const { return fProductsRead; }

  private:
    class EntryReader;
    /// One item of a file in reading order: an event entry, or a subrun or run that holds no
    /// events in this file (begun and ended for its products).
    struct Step {
      enum Kind { kEvent, kSubRun, kRun } kind;
      RunNumber_t run;
      SubRunNumber_t subRun;
      EventNumber_t event;
      long entry; // in the tree of its kind
    };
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

    [[noreturn]] void readError(std::string const& name, std::string const& what) const;
    std::string textKey(std::string const& name, char const* key);
    void openFile(std::string const& name);
    void bindIDs(Tree& t, BranchType bt);
    void readIDs(Tree& t, long entry);
    void planFile();
    /// Reads product `k` of tree `t` at `entry`: the product, or nullptr when it was declared but
    /// not put. Throws FileReadError naming the file, branch and entry.
    std::unique_ptr<EDProduct> readProduct(Tree const& t, std::size_t k, long entry);
    /// Reads every product of a run or subrun entry into `p` (dropping duplicates of a continued one).
    void readProducts(Tree const& t, long entry, Principal& p);
    /// Disables the reader of the event read last (its products can no longer be read).
    void releaseEntry();
    EventID stepID(std::size_t step) const;
    /// The events of configured file `file` in reading order (the current one from its plan,
    /// another by reading its ID branches); empty, with a warning, when it cannot be read.
    std::vector<EventID> eventsOf(std::size_t file);
    /// Makes event `ordinal` of file `file` the next event read (opening that file if needed).
    void moveTo(std::size_t file, std::size_t ordinal);

    ProductRegistry& fRegistry;
    std::vector<std::string> fFileNames;
    long fMaxEvents, fSkip;
    long fSkipped = 0, fEventsRead = 0;
    std::size_t fNextFile = 0;
    std::size_t fCurrentFile = SIZE_MAX; // index of the open file in fFileNames
    std::size_t fPendingOrdinal = SIZE_MAX; // after a seek into another file: its event to read first
    std::unique_ptr<TFile> fFile;
    Tree fEvents, fSubRuns, fRuns;

    std::vector<Step> fPlan;                 // the current file in reading order
    std::vector<std::size_t> fEventSteps;    // indices into fPlan of its events, in order
    std::map<RunNumber_t, long> fRunEntries; // Runs tree entry of each run
    std::map<std::pair<RunNumber_t, SubRunNumber_t>, long> fSubRunEntries;
    std::size_t fCursor = 0;                 // next step of fPlan
    std::size_t fLastEvent = SIZE_MAX;       // index into fEventSteps of the event read last
    Step fTarget{};                          // the run/subrun nextItemType announced
    std::shared_ptr<EntryReader> fEntryReader; // reads the products of the event read last
    std::size_t fProductsRead = 0;

    bool fHaveRun = false, fHaveSubRun = false;
    RunNumber_t fCurrentRun = 0;
    SubRunNumber_t fCurrentSubRun = 0;
    // Read buffers of the ID branches.
    unsigned int fRun = 0, fSubRun = 0, fEvent = 0, fRunS = 0, fSubRunS = 0, fRunR = 0;
    unsigned long long fTime = 0, fBeginS = 0, fEndS = 0, fBeginR = 0, fEndR = 0;
    bool fRealData = false;
    int fExperimentType = 0;
  };
} // namespace art
