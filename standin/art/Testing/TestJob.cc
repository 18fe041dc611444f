#include "art/Testing/TestJob.h"

#include "art/Framework/Core/InputSource.h"
#include "canvas/Utilities/Exception.h"

#include <algorithm>

namespace art::test {
  namespace {
    /// Feeds the entries of a TestJob in order.
    class ProgrammableSource final : public InputSource {
    public:
      ProgrammableSource(std::vector<std::unique_ptr<TestEntry>> entries, ProductRegistry& reg)
        : fEntries(std::move(entries)), fRegistry(reg)
      {
        std::vector<std::string> processes;
        for (auto const& e : fEntries)
          for (auto const& p : e->fProducts)
            if (p.process != reg.currentProcess() &&
                std::find(processes.begin(), processes.end(), p.process) == processes.end())
              processes.push_back(p.process);
        reg.addInputProcesses(processes);
      }

      ItemType
      nextItemType() override
      {
        if (fNext >= fEntries.size())
          return IsStop;
        switch (fEntries[fNext]->fBranchType) {
          case InRun:
            return IsRun;
          case InSubRun:
            return IsSubRun;
          default:
            return IsEvent;
        }
      }
      std::unique_ptr<RunPrincipal>
      readRun() override
      {
        auto& e = *fEntries[fNext++];
        auto rp = std::make_unique<RunPrincipal>(RunAuxiliary(e.fID.runID(), e.fTime), fRegistry);
        fill(e, *rp);
        return rp;
      }
      std::unique_ptr<SubRunPrincipal>
      readSubRun(RunPrincipal const&) override
      {
        auto& e = *fEntries[fNext++];
        auto sp = std::make_unique<SubRunPrincipal>(SubRunAuxiliary(e.fID.subRunID(), e.fTime), fRegistry);
        fill(e, *sp);
        return sp;
      }
      std::unique_ptr<EventPrincipal>
      readEvent(SubRunPrincipal const&) override
      {
        auto& e = *fEntries[fNext++];
        auto ep = std::make_unique<EventPrincipal>(EventAuxiliary(e.fID, e.fTime, e.fRealData), fRegistry);
        fill(e, *ep);
        return ep;
      }

    private:
      void
      fill(TestEntry& e, Principal& p)
      {
        for (auto& item : e.fProducts) {
          auto const& bd = fRegistry.addBranch(BranchDescription(e.fBranchType, item.friendly, item.className,
                                                                 item.label, item.instance, item.process, item.type));
          p.put(bd, std::move(item.product));
        }
      }

      std::vector<std::unique_ptr<TestEntry>> fEntries;
      ProductRegistry& fRegistry;
      std::size_t fNext = 0;
    };
  } // namespace

  TestJob::TestJob(std::string const& text) : TestJob(fhicl::ParameterSet::make(text)) {}
  TestJob::TestJob(fhicl::ParameterSet config) : fConfig(std::move(config)) {}
  TestJob::~TestJob() = default;

  TestEntry&
  TestJob::addEvent(EventID const& id)
  {
    auto last = [this](BranchType bt) -> TestEntry* {
      for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
        if ((*it)->fBranchType == bt)
          return it->get();
      return nullptr;
    };
    TestEntry const* run = last(InRun);
    if (!run || run->fID.run() != id.run()) {
      auto r = std::make_unique<TestEntry>();
      r->fBranchType = InRun;
      r->fID = EventID(id.run(), 0, 0);
      fEntries.push_back(std::move(r));
    }
    TestEntry const* sub = last(InSubRun);
    if (!sub || sub->fID.subRunID() != id.subRunID() || last(InRun) == fEntries.back().get()) {
      auto s = std::make_unique<TestEntry>();
      s->fBranchType = InSubRun;
      s->fID = EventID(id.run(), id.subRun(), 0);
      fEntries.push_back(std::move(s));
    }
    auto e = std::make_unique<TestEntry>();
    e->fID = id;
    fEntries.push_back(std::move(e));
    return *fEntries.back();
  }

  TestEntry&
  TestJob::runProducts(RunNumber_t r)
  {
    for (auto& e : fEntries)
      if (e->fBranchType == InRun && e->fID.run() == r)
        return *e;
    throw Exception(errors::LogicError) << "TestJob::runProducts: no event of run " << r << " was added\n";
  }

  TestEntry&
  TestJob::subRunProducts(SubRunID const& id)
  {
    for (auto& e : fEntries)
      if (e->fBranchType == InSubRun && e->fID.subRunID() == id)
        return *e;
    throw Exception(errors::LogicError) << "TestJob::subRunProducts: no event of " << id << " was added\n";
  }

  void
  TestJob::run()
  {
    fProcessor.reset();
    EventProcessor::Options options;
    options.progress = fVerbose;
    options.summary = fVerbose;
    if (!fEntries.empty()) {
      auto entries = std::make_shared<std::vector<std::unique_ptr<TestEntry>>>(std::move(fEntries));
      fEntries.clear();
      options.source = [entries](InputSourceDescription& d) -> std::unique_ptr<InputSource> {
        return std::make_unique<ProgrammableSource>(std::move(*entries), d.productRegistry);
      };
    }
    auto adders = fServiceAdders;
    options.addServices = [adders](ServiceRegistry& reg) {
      for (auto const& a : adders)
        a(reg);
    };
    if (fOnEvent) {
      auto f = fOnEvent;
      options.onEvent = [f](EventPrincipal const& ep) { f(Event(const_cast<EventPrincipal&>(ep), nullptr)); };
    }
    fProcessor = std::make_unique<EventProcessor>(fConfig, std::move(options));
    fProcessor->runToCompletion();
  }
} // namespace art::test
