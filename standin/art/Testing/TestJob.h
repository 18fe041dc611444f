#pragma once
// The in-process test harness: runs a job from a FHiCL string inside a test program.
//
//   art::test::TestJob job(R"(process_name: T
//                            physics: { producers: { p: { module_type: MyProducer } } t: [p] })");
//   auto& ev = job.addEvent({1, 1, 1});
//   ev.put("daq", "", "Reco", std::make_unique<std::vector<int>>(3, 7)); // any label/instance/process
//   job.onEvent([](art::Event const& e) { ... });                          // inspect products
//   job.run();
//
// Modules linked into the test program register themselves (DEFINE_ART_MODULE), so no plug-in
// path is needed. Fake services are added with addService. Without addEvent calls the
// configured source runs (e.g. EmptyEvent).
//
// For code that only needs services (product member functions, programs), an
// art::ServiceRegistry on the stack is the standalone registry:
//   art::ServiceRegistry services;  services.add(std::make_unique<geo::Geometry>(...));

#include "art/Framework/EventProcessor/EventProcessor.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Utilities/TypeID.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace art::test {
  /// Products of one run, subrun or event of the programmable source.
  class TestEntry {
  public:
    /// Puts `product` under (label, instance, process); the process may be any name, including
    /// ones older than the job's (they form the input's process history in order of first use).
    template <class T>
    TestEntry&
    put(std::string const& label, std::string const& instance, std::string const& process, std::unique_ptr<T> product)
    {
      fProducts.push_back(Item{friendlyTypeName<T>(), classTypeName<T>(), &typeid(T), label, instance, process,
                               std::make_unique<Wrapper<T>>(std::move(product))});
      return *this;
    }
    /// Event time stamp and data flag (events only).
    TestEntry& setTime(Timestamp t) { fTime = t; return *this; }
    TestEntry& setRealData(bool r) { fRealData = r; return *this; }

    struct Item {
      std::string friendly, className;
      std::type_info const* type;
      std::string label, instance, process;
      std::unique_ptr<EDProduct> product;
    };
    BranchType fBranchType = InEvent;
    EventID fID;
    Timestamp fTime;
    bool fRealData = false;
    std::vector<Item> fProducts;
  };

  class TestJob {
  public:
    /// Parses the configuration; throws fhicl::exception for a bad text.
    explicit TestJob(std::string const& fhiclText);
    explicit TestJob(fhicl::ParameterSet config);
    ~TestJob();

    /// Adds an event (in order); a new run or subrun number starts a new run or subrun.
    TestEntry& addEvent(EventID const& id);
    /// Products of run `r` (the run must have at least one event added).
    TestEntry& runProducts(RunNumber_t r);
    TestEntry& subRunProducts(SubRunID const& id);
    /// A service the job will use (built before the configured ones).
    template <class T>
    void
    addService(std::unique_ptr<T> service)
    {
      // Handed over to the job of the next run().
      auto holder = std::make_shared<std::unique_ptr<T>>(std::move(service));
      fServiceAdders.push_back([holder](ServiceRegistry& reg) {
        if (*holder)
          reg.add(std::move(*holder));
      });
    }
    /// Adds a service constructed in place when the job starts.
    template <class T, class... A>
    void
    emplaceService(A... args)
    {
      fServiceAdders.push_back([args...](ServiceRegistry& reg) { reg.add(std::make_unique<T>(args...)); });
    }
    /// Called for every event that was not skipped, after the end paths.
    void onEvent(std::function<void(Event const&)> f) { fOnEvent = std::move(f); }
    /// Quiet by default: no progress messages nor summary.
    void setVerbose(bool v) { fVerbose = v; }

    /// Builds and runs the job; throws what the job throws.
    void run();
    /// The processor of the last run() (valid until the next run()).
    EventProcessor& processor() { return *fProcessor; }
    fhicl::ParameterSet const& config() const { return fConfig; }

  private:
    fhicl::ParameterSet fConfig;
    std::vector<std::unique_ptr<TestEntry>> fEntries; // runs, subruns and events in order
    std::vector<std::function<void(ServiceRegistry&)>> fServiceAdders;
    std::function<void(Event const&)> fOnEvent;
    bool fVerbose = false;
    std::unique_ptr<EventProcessor> fProcessor;
  };
} // namespace art::test
