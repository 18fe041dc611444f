// evdb::EventDisplay: the service that runs the display. After each event it makes the event
// current, draws every open window and then either writes the windows (batch) or serves them
// until the user navigates; it then steers a RootInput source to the chosen event.
//
// Keys: "Batch" (false), "PrintDir" ("."), "Port" (0 = any free one), "AddressFile" (""),
// "OpenWindows" ([] window type numbers opened at start, beside window 0), "IdleTimeout"
// (seconds without a request after which the job moves on as with "next"; 0 = wait).
#pragma once

#include <string>
#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
class Event;
class InputSource;
class RootInput;
class Worker;
}  // namespace art

namespace evdb {

class DisplayServer;

class EventDisplay {
 public:
  EventDisplay(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  ~EventDisplay();

  bool Batch() const { return fBatch; }
  /// The file each open window is written to for an event: <PrintDir>/<tag>_r<run>_s<subrun>_e<event>.svg.
  std::string PrintFileName(const char* tag, unsigned run, unsigned subrun, unsigned event) const;
  /// Whether the source can go back and jump (a RootInput); otherwise only "next" is offered.
  bool CanSeek() const { return fSource != nullptr; }

 private:
  void postBeginJobWorkers(art::InputSource* source, const std::vector<art::Worker*>& workers);
  void postProcessEvent(const art::Event& event);
  void PrintWindows(const art::Event& event) const;
  /// Acts on the navigation state after an event; false when the event is to be shown again.
  bool Navigate();
  bool SeekAnySubRun(unsigned run, unsigned event);

  bool fBatch;
  std::string fPrintDir;
  int fPort;
  std::string fAddressFile;
  std::vector<int> fOpenWindows;
  double fIdleTimeout;
  art::RootInput* fSource = nullptr;
  unsigned fSubRun = 0;  ///< subrun of the event in hand
  DisplayServer* fServer = nullptr;
};

}  // namespace evdb

DECLARE_ART_SERVICE(evdb::EventDisplay, LEGACY)
