#pragma once
// art::ActivityRegistry: the signals services watch to act at the framework's transitions.
// Slots run in registration order (first registered, first called).

#include <functional>
#include <vector>

namespace art {
  class InputSource;
  class Worker;
  class Event;
  class Run;
  class SubRun;

  template <class... Args>
  class Signal {
  public:
    using slot_type = std::function<void(Args...)>;

    void watch(slot_type slot) { fSlots.push_back(std::move(slot)); }
    template <class T>
    void
    watch(T* obj, void (T::*fn)(Args...))
    {
      fSlots.push_back([obj, fn](Args... a) { (obj->*fn)(std::forward<Args>(a)...); });
    }
    template <class T>
    void
    watch(T const* obj, void (T::*fn)(Args...) const)
    {
      fSlots.push_back([obj, fn](Args... a) { (obj->*fn)(std::forward<Args>(a)...); });
    }
    template <class T>
    void
    watch(void (T::*fn)(Args...), T& obj)
    {
      watch(&obj, fn);
    }
    template <class T>
    void
    watch(T& obj, void (T::*fn)(Args...))
    {
      watch(&obj, fn);
    }
    /// Framework: calls every slot in order.
    void
    invoke(Args... a) const
    {
      for (auto const& s : fSlots)
        s(a...);
    }
    std::size_t size() const { return fSlots.size(); }
    void clear() { fSlots.clear(); }

  private:
    std::vector<slot_type> fSlots;
  };

  class ActivityRegistry {
  public:
    Signal<> sPostBeginJob;
    /// After sPostBeginJob: the job's source and its modules' workers (construction order), for
    /// services that steer the source (the event display).
    Signal<InputSource*, std::vector<Worker*> const&> sPostBeginJobWorkers;
    Signal<> sPreEndJob;
    /// After every module's and the source's endJob, in a job that has not failed.
    Signal<> sPostEndJob;
    Signal<Run const&> sPreBeginRun;
    Signal<Run const&> sPostBeginRun;
    Signal<Run const&> sPostEndRun;
    Signal<SubRun const&> sPreBeginSubRun;
    Signal<SubRun const&> sPostBeginSubRun;
    Signal<Event const&> sPreProcessEvent;
    Signal<Event const&> sPostProcessEvent;

    template <class T>
    void watchPreBeginRun(T* obj, void (T::*fn)(Run const&)) { sPreBeginRun.watch(obj, fn); }
    template <class T>
    void watchPostBeginRun(T* obj, void (T::*fn)(Run const&)) { sPostBeginRun.watch(obj, fn); }
    template <class T>
    void watchPreProcessEvent(T* obj, void (T::*fn)(Event const&)) { sPreProcessEvent.watch(obj, fn); }
    template <class T>
    void watchPostProcessEvent(T* obj, void (T::*fn)(Event const&)) { sPostProcessEvent.watch(obj, fn); }
    template <class T>
    void watchPreBeginSubRun(T* obj, void (T::*fn)(SubRun const&)) { sPreBeginSubRun.watch(obj, fn); }
    template <class T>
    void watchPostBeginJob(T* obj, void (T::*fn)()) { sPostBeginJob.watch(obj, fn); }
    template <class T>
    void watchPostBeginJobWorkers(T* obj, void (T::*fn)(InputSource*, std::vector<Worker*> const&))
    {
      sPostBeginJobWorkers.watch(obj, fn);
    }
    template <class T>
    void watchPreEndJob(T* obj, void (T::*fn)()) { sPreEndJob.watch(obj, fn); }
    template <class T>
    void watchPostEndJob(T* obj, void (T::*fn)()) { sPostEndJob.watch(obj, fn); }
  };
} // namespace art
