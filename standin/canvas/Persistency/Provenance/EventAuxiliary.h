#pragma once
// Per-event, per-subrun and per-run header data written with each entry of an event file.

#include "canvas/Persistency/Provenance/IDs.h"
#include "canvas/Persistency/Provenance/Timestamp.h"

namespace art {
  class EventAuxiliary {
  public:
    enum ExperimentType { Any = 0, Align = 1, Calib = 2, Cosmic = 3, Data = 4, Mc = 5, Raw = 6, Test = 7 };
    EventAuxiliary() = default;
    EventAuxiliary(EventID const& id, Timestamp const& t, bool isReal, ExperimentType et = Any)
      : fID(id), fTime(t), fIsRealData(isReal), fExperimentType(et)
    {}
    EventID const& id() const { return fID; }
    Timestamp const& time() const { return fTime; }
    bool isRealData() const { return fIsRealData; }
    ExperimentType experimentType() const { return fExperimentType; }

  private:
    EventID fID;
    Timestamp fTime;
    bool fIsRealData = false;
    ExperimentType fExperimentType = Any;
  };

  class SubRunAuxiliary {
  public:
    SubRunAuxiliary() = default;
    SubRunAuxiliary(SubRunID const& id, Timestamp const& begin, Timestamp const& end = {})
      : fID(id), fBeginTime(begin), fEndTime(end)
    {}
    SubRunID const& id() const { return fID; }
    Timestamp const& beginTime() const { return fBeginTime; }
    Timestamp const& endTime() const { return fEndTime; }

  private:
    SubRunID fID;
    Timestamp fBeginTime;
    Timestamp fEndTime;
  };

  class RunAuxiliary {
  public:
    RunAuxiliary() = default;
    RunAuxiliary(RunID const& id, Timestamp const& begin, Timestamp const& end = {})
      : fID(id), fBeginTime(begin), fEndTime(end)
    {}
    RunID const& id() const { return fID; }
    Timestamp const& beginTime() const { return fBeginTime; }
    Timestamp const& endTime() const { return fEndTime; }

  private:
    RunID fID;
    Timestamp fBeginTime;
    Timestamp fEndTime;
  };
} // namespace art
