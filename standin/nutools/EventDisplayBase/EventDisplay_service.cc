#include "nutools/EventDisplayBase/EventDisplay.h"

#include <filesystem>
#include <iostream>

#include "TTimer.h"
#include "art/Framework/EventProcessor/EventProcessor.h"
#include "art/Framework/IO/Root/RootInput.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/EventDisplayBase/DisplayServer.h"
#include "nutools/EventDisplayBase/DisplayWindow.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/NavState.h"

namespace evdb {

EventDisplay::EventDisplay(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg)
    : fBatch(pset.get<bool>("Batch", false)),
      fPrintDir(pset.get<std::string>("PrintDir", ".")),
      fPort(pset.get<int>("Port", 0)),
      fAddressFile(pset.get<std::string>("AddressFile", "")),
      fOpenWindows(pset.get<std::vector<int>>("OpenWindows", {})),
      fIdleTimeout(pset.get<double>("IdleTimeout", 0)) {
  if (fPort < 0 || fPort > 65535)
    throw cet::exception("Configuration") << "EventDisplay: \"Port\" must be 0 (any free port) or 1..65535, not "
                                          << fPort << "\n";
  if (fIdleTimeout < 0)
    throw cet::exception("Configuration") << "EventDisplay: \"IdleTimeout\" must not be negative\n";
  reg.watchPostBeginJobWorkers(this, &EventDisplay::postBeginJobWorkers);
  reg.watchPostProcessEvent(this, &EventDisplay::postProcessEvent);
}

EventDisplay::~EventDisplay() {
  delete fServer;
  EventHolder::Instance()->SetEvent(nullptr);
  DisplayWindow::Reset();
}

std::string EventDisplay::PrintFileName(const char* tag, unsigned run, unsigned subrun, unsigned event) const {
  return fPrintDir + "/" + tag + "_r" + std::to_string(run) + "_s" + std::to_string(subrun) + "_e" +
         std::to_string(event) + ".svg";
}

void EventDisplay::postBeginJobWorkers(art::InputSource* source, const std::vector<art::Worker*>&) {
  fSource = dynamic_cast<art::RootInput*>(source);
  for (int type : fOpenWindows)
    if (!DisplayWindow::OpenWindow(type))
      throw cet::exception("Configuration") << "EventDisplay: \"OpenWindows\" names window type " << type
                                            << ", but only " << DisplayWindow::Types().size()
                                            << " types are registered\n";
  if (fBatch) {
    std::error_code ec;
    std::filesystem::create_directories(fPrintDir, ec);
    if (ec)
      throw cet::exception("Configuration") << "EventDisplay: cannot make \"PrintDir\" " << fPrintDir << ": "
                                            << ec.message() << "\n";
    return;
  }
  fServer = new DisplayServer(fPort, fAddressFile, fIdleTimeout, CanSeek());
}

void EventDisplay::PrintWindows(const art::Event& event) const {
  for (const auto& w : DisplayWindow::Windows()) {
    Canvas* c = w->GetCanvas();
    if (!c) continue;
    c->Print(PrintFileName(c->PrintTag(), event.run(), event.subRun(), event.event()).c_str());
  }
}

bool EventDisplay::SeekAnySubRun(unsigned run, unsigned event) {
  // Not in the current subrun: the first event at or after it in ID order.
  return fSource->seekToEvent(art::EventID(run, fSubRun, event), false);
}

void EventDisplay::postProcessEvent(const art::Event& event) {
  fSubRun = event.subRun();
  EventHolder::Instance()->SetEvent(&event);
  while (true) {
    DisplayWindow::DrawAll();
    // Timers started by the drawing (refreshes) run before the picture is taken.
    for (int cycle = 0; cycle < 10 && TTimer::NumberPending() > 0; ++cycle) TTimer::RunPending();
    if (fBatch) {
      PrintWindows(event);
      break;
    }
    NavState::ClearChanged();
    fServer->SetEventId(event.run(), event.subRun(), event.event());
    fServer->Serve(event);
    if (Navigate()) break;
  }
  EventHolder::Instance()->SetEvent(nullptr);
}

bool EventDisplay::Navigate() {
  switch (NavState::Which()) {
    case kRELOAD_EVENT:
      return false;
    case kPREV_EVENT:
      if (fSource) fSource->seekToEvent(-1);
      return true;
    case kGOTO_EVENT:
      // The page names run and event; the subrun is taken as the current one's, then any.
      if (fSource &&
          !fSource->seekToEvent(art::EventID(NavState::TargetRun(), fSubRun, NavState::TargetEvent()), true) &&
          !SeekAnySubRun(NavState::TargetRun(), NavState::TargetEvent()))
        mf::LogWarning("EventDisplay") << "no event " << NavState::TargetRun() << "/" << NavState::TargetEvent()
                                       << " in the input: staying";
      return true;
    case kQUIT_DISPLAY:
      art::EventProcessor::requestStop();
      return true;
    default:
      return true;
  }
}

}  // namespace evdb

DEFINE_ART_SERVICE(evdb::EventDisplay)
