// evdb::EventHolder: the event the display shows (none before the first event).
#pragma once

namespace art {
class Event;
}

namespace evdb {

class EventHolder {
 public:
  static EventHolder* Instance();
  const art::Event* GetEvent() const { return fEvent; }
  void SetEvent(const art::Event* event) { fEvent = event; }

 private:
  EventHolder() = default;
  const art::Event* fEvent = nullptr;
};

}  // namespace evdb
