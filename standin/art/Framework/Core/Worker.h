#pragma once
// art::Worker: the framework's handle on one module. Its non-virtual entry points wrap the
// module's hooks with everything cross-cutting — the current-module context, the commit of puts
// when the call returns, and per-module timing — so modules never deal with them.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/OutputModule.h"
#include "art/Framework/Core/detail/ModuleContext.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace art {
  class Worker {
  public:
    Worker(ModuleDescription md, ModuleType type) : fDescription(std::move(md)), fType(type) {}
    virtual ~Worker();
    Worker(Worker const&) = delete;
    Worker& operator=(Worker const&) = delete;

    ModuleDescription const& description() const { return fDescription; }
    std::string const& label() const { return fDescription.moduleLabel(); }
    ModuleType moduleType() const { return fType; }
    virtual detail::ModuleBase& module() = 0;

    void beginJob() { call([&] { implBeginJob(); }); }
    void endJob() { call([&] { implEndJob(); }); }
    void respondToOpenInputFile(FileBlock const& fb) { call([&] { implOpenFile(fb); }); }
    void respondToCloseInputFile(FileBlock const& fb) { call([&] { implCloseFile(fb); }); }
    void beginRun(RunPrincipal& rp) { call([&] { implBeginRun(rp); }); }
    void endRun(RunPrincipal& rp) { call([&] { implEndRun(rp); }); }
    void beginSubRun(SubRunPrincipal& sp) { call([&] { implBeginSubRun(sp); }); }
    void endSubRun(SubRunPrincipal& sp) { call([&] { implEndSubRun(sp); }); }
    /// Runs the module on an event; returns the filter's decision (true for other kinds).
    bool processEvent(EventPrincipal& ep);

    /// Output modules only: write an entry.
    void writeEvent(EventPrincipal const& ep);
    void writeSubRun(SubRunPrincipal const& sp) { call([&] { implWriteSubRun(sp); }); }
    void writeRun(RunPrincipal const& rp) { call([&] { implWriteRun(rp); }); }
    void closeAfterFailure() { call([&] { implCloseAfterFailure(); }); }

    /// Event calls and the real time spent in them.
    std::uint64_t eventCalls() const { return fCalls; }
    double eventSeconds() const { return std::chrono::duration<double>(fTime).count(); }

  protected:
    virtual void implBeginJob() = 0;
    virtual void implEndJob() = 0;
    virtual void implOpenFile(FileBlock const&) = 0;
    virtual void implCloseFile(FileBlock const&) = 0;
    virtual void implBeginRun(RunPrincipal&) = 0;
    virtual void implEndRun(RunPrincipal&) = 0;
    virtual void implBeginSubRun(SubRunPrincipal&) = 0;
    virtual void implEndSubRun(SubRunPrincipal&) = 0;
    virtual bool implEvent(EventPrincipal&) = 0;
    virtual void implWriteEvent(EventPrincipal const&) {}
    virtual void implWriteSubRun(SubRunPrincipal const&) {}
    virtual void implWriteRun(RunPrincipal const&) {}
    virtual void implCloseAfterFailure() {}

  private:
    template <class F>
    void
    call(F&& f)
    {
      detail::ScopedModuleContext ctx(&fDescription);
      f();
    }

    ModuleDescription fDescription;
    ModuleType fType;
    std::uint64_t fCalls = 0;
    std::chrono::steady_clock::duration fTime{};
  };

  namespace detail {
    /// The framework base class of module class M.
    template <class M>
    using ModuleBaseOf = std::conditional_t<
      std::is_base_of_v<EDProducer, M>,
      EDProducer,
      std::conditional_t<std::is_base_of_v<EDFilter, M>,
                         EDFilter,
                         std::conditional_t<std::is_base_of_v<EDAnalyzer, M>, EDAnalyzer, OutputModule>>>;

    template <class M>
    constexpr ModuleType
    moduleTypeOf()
    {
      using B = ModuleBaseOf<M>;
      if constexpr (std::is_same_v<B, EDProducer>)
        return ModuleType::PRODUCER;
      else if constexpr (std::is_same_v<B, EDFilter>)
        return ModuleType::FILTER;
      else if constexpr (std::is_same_v<B, EDAnalyzer>)
        return ModuleType::ANALYZER;
      else
        return ModuleType::OUTPUT;
    }

    /// What every worker does the same way whatever its module's base: owning the module and
    /// forwarding the job and file hooks.
    template <class Base>
    class WorkerOf : public Worker {
    public:
      WorkerOf(ModuleDescription const& md, std::unique_ptr<Base> m)
        : Worker(md, moduleTypeOf<Base>()), fModule(std::move(m))
      {
        fModule->markConstructed();
      }
      detail::ModuleBase& module() override { return *fModule; }

    protected:
      void implBeginJob() override { fModule->beginJob(); }
      void implEndJob() override { fModule->endJob(); }
      void implOpenFile(FileBlock const& fb) override { fModule->respondToOpenInputFile(fb); }
      void implCloseFile(FileBlock const& fb) override { fModule->respondToCloseInputFile(fb); }
      std::unique_ptr<Base> fModule;
    };
  } // namespace detail

  /// The worker of a module with base class Base (EDProducer, EDFilter, EDAnalyzer, OutputModule).
  template <class Base>
  class WorkerT;

  /// Producers and filters: each hook sees a view that takes puts, committed when the hook
  /// returns (a filter's products also when it returns false).
  template <class Base>
    requires std::is_same_v<Base, EDProducer> || std::is_same_v<Base, EDFilter>
  class WorkerT<Base> final : public detail::WorkerOf<Base> {
  public:
    using detail::WorkerOf<Base>::WorkerOf;

  private:
    using detail::WorkerOf<Base>::fModule;
    void implBeginRun(RunPrincipal& rp) override { withPuts(rp, &Base::beginRun); }
    void implEndRun(RunPrincipal& rp) override { withPuts(rp, &Base::endRun); }
    void implBeginSubRun(SubRunPrincipal& sp) override { withPuts(sp, &Base::beginSubRun); }
    void implEndSubRun(SubRunPrincipal& sp) override { withPuts(sp, &Base::endSubRun); }
    bool implEvent(EventPrincipal& ep) override
    {
      if constexpr (std::is_same_v<Base, EDFilter>)
        return withPuts(ep, &EDFilter::filter);
      else {
        withPuts(ep, &EDProducer::produce);
        return true;
      }
    }
    /// Runs `hook` on a view of `p` and commits its puts; returns the hook's result. (The
    /// results of a filter's run and subrun hooks are ignored by the callers.)
    template <class P, class View, class R>
    R
    withPuts(P& p, R (Base::*hook)(View&))
    {
      View v(p, &this->description(), &fModule->declaredProducts());
      if constexpr (std::is_void_v<R>) {
        ((*fModule).*hook)(v);
        v.commit();
      }
      else {
        R const result = ((*fModule).*hook)(v);
        v.commit();
        return result;
      }
    }
  };

  template <>
  class WorkerT<EDAnalyzer> final : public detail::WorkerOf<EDAnalyzer> {
  public:
    using WorkerOf::WorkerOf;

  private:
    void implBeginRun(RunPrincipal& rp) override { fModule->beginRun(Run(rp, &description())); }
    void implEndRun(RunPrincipal& rp) override { fModule->endRun(Run(rp, &description())); }
    void implBeginSubRun(SubRunPrincipal& sp) override { fModule->beginSubRun(SubRun(sp, &description())); }
    void implEndSubRun(SubRunPrincipal& sp) override { fModule->endSubRun(SubRun(sp, &description())); }
    bool implEvent(EventPrincipal& ep) override
    {
      fModule->analyze(Event(ep, &description()));
      return true;
    }
  };

  template <>
  class WorkerT<OutputModule> final : public detail::WorkerOf<OutputModule> {
  public:
    using WorkerOf::WorkerOf;

  private:
    void implBeginRun(RunPrincipal&) override {}
    void implEndRun(RunPrincipal&) override {}
    void implBeginSubRun(SubRunPrincipal&) override {}
    void implEndSubRun(SubRunPrincipal&) override {}
    bool implEvent(EventPrincipal&) override { return true; }
    void implWriteEvent(EventPrincipal const& ep) override { fModule->write(ep); }
    void implWriteSubRun(SubRunPrincipal const& sp) override { fModule->writeSubRun(sp); }
    void implWriteRun(RunPrincipal const& rp) override { fModule->writeRun(rp); }
    void implCloseAfterFailure() override { fModule->closeAfterFailure(); }
  };

  namespace detail {
    /// Constructs module M (inside its module context) and its worker. The cast to the framework
    /// base is static, so M may have other bases before it.
    template <class M>
    Worker*
    makeWorker(fhicl::ParameterSet const& ps, ModuleDescription const& md)
    {
      using B = ModuleBaseOf<M>;
      static_assert(std::is_base_of_v<B, M>, "a module derives from EDProducer, EDFilter, EDAnalyzer or OutputModule");
      ScopedModuleContext ctx(&md);
      std::unique_ptr<B> m(static_cast<B*>(new M(ps)));
      return new WorkerT<B>(md, std::move(m));
    }
  } // namespace detail
} // namespace art
