// EmptyEvent: a source of events without products, for jobs that simulate.
//
// Keys: maxEvents (-1: unbounded), firstRun (1), firstSubRun (1), firstEvent (1),
// numberEventsInRun (-1: one run), numberEventsInSubRun (-1: one subrun per run),
// skipEvents (0), firstTime (0; the time stamp value of the first event), timeStep (0).
// Event numbers restart at firstEvent in each new run and continue across its subruns.

#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Core/InputSourceMacros.h"
#include "canvas/Utilities/Exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class EmptyEvent final : public InputSource {
  public:
    EmptyEvent(fhicl::ParameterSet const& ps, InputSourceDescription& desc)
      : fRegistry(desc.productRegistry)
      , fMaxEvents(ps.get<long>("maxEvents", -1))
      , fSkip(ps.get<long>("skipEvents", 0))
      , fFirstRun(ps.get<RunNumber_t>("firstRun", 1))
      , fFirstSubRun(ps.get<SubRunNumber_t>("firstSubRun", 1))
      , fFirstEvent(ps.get<EventNumber_t>("firstEvent", 1))
      , fEventsInRun(ps.get<long>("numberEventsInRun", -1))
      , fEventsInSubRun(ps.get<long>("numberEventsInSubRun", -1))
      , fTime(ps.get<unsigned long long>("firstTime", 0))
      , fTimeStep(ps.get<unsigned long long>("timeStep", 0))
    {
      if (fFirstRun == 0)
        throw Exception(errors::Configuration) << "EmptyEvent: firstRun must be at least 1\n";
      if (fSkip < 0)
        throw Exception(errors::Configuration) << "EmptyEvent: skipEvents must not be negative\n";
      fRun = fFirstRun;
      fSubRun = fFirstSubRun;
      fEvent = fFirstEvent;
      for (long i = 0; i < fSkip; ++i)
        advance();
    }

    ItemType
    nextItemType() override
    {
      if (fMaxEvents >= 0 && fDone >= fMaxEvents)
        return IsStop;
      if (fNewRun)
        return IsRun;
      if (fNewSubRun)
        return IsSubRun;
      return IsEvent;
    }

    std::unique_ptr<RunPrincipal>
    readRun() override
    {
      fNewRun = false;
      return std::make_unique<RunPrincipal>(RunAuxiliary(RunID(fRun), Timestamp(fTime)), fRegistry);
    }
    std::unique_ptr<SubRunPrincipal>
    readSubRun(RunPrincipal const&) override
    {
      fNewSubRun = false;
      return std::make_unique<SubRunPrincipal>(SubRunAuxiliary(SubRunID(fRun, fSubRun), Timestamp(fTime)),
                                               fRegistry);
    }
    std::unique_ptr<EventPrincipal>
    readEvent(SubRunPrincipal const&) override
    {
      auto ep = std::make_unique<EventPrincipal>(
        EventAuxiliary(EventID(fRun, fSubRun, fEvent), Timestamp(fTime), false), fRegistry);
      ++fDone;
      advance();
      return ep;
    }

  private:
    /// Moves to the next event number, starting a subrun or run when the counts say so.
    void
    advance()
    {
      ++fEvent;
      ++fInRun;
      ++fInSubRun;
      fTime += fTimeStep;
      if (fEventsInRun > 0 && fInRun >= fEventsInRun) {
        ++fRun;
        fSubRun = fFirstSubRun;
        fEvent = fFirstEvent;
        fInRun = fInSubRun = 0;
        fNewRun = fNewSubRun = true;
      }
      else if (fEventsInSubRun > 0 && fInSubRun >= fEventsInSubRun) {
        ++fSubRun;
        fInSubRun = 0;
        fNewSubRun = true;
      }
    }

    ProductRegistry& fRegistry;
    long fMaxEvents, fSkip;
    RunNumber_t fFirstRun;
    SubRunNumber_t fFirstSubRun;
    EventNumber_t fFirstEvent;
    long fEventsInRun, fEventsInSubRun;
    unsigned long long fTime, fTimeStep;
    RunNumber_t fRun;
    SubRunNumber_t fSubRun;
    EventNumber_t fEvent;
    long fInRun = 0, fInSubRun = 0, fDone = 0;
    bool fNewRun = true, fNewSubRun = true;
  };
} // namespace art

namespace {
  art::detail::SourceRegistrar const emptyEventRegistrar{
    "art::EmptyEvent", [](fhicl::ParameterSet const& ps, art::InputSourceDescription& d) {
      return std::unique_ptr<art::InputSource>(std::make_unique<art::EmptyEvent>(ps, d));
    }};
}
