// evdb::EventHolder: the event the display shows (none before the first event), and a count of
// the events set, which tells a new event from the last one even where the framework's event
// object stands at the same address.
#pragma once

namespace art {
class Event;
}

namespace evdb {

class EventHolder {
 public:
  static EventHolder* Instance();
  const art::Event* GetEvent() const { return fEvent; }
  void SetEvent(const art::Event* event) {
    fEvent = event;
    if (event) ++fSerial;
  }
  /// Goes up by one with every event set (a reload too); 0 before the first.
  unsigned long Serial() const { return fSerial; }

 private:
  EventHolder() = default;
  const art::Event* fEvent = nullptr;
  unsigned long fSerial = 0;
};

}  // namespace evdb
