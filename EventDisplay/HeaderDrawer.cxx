#include "EventDisplay/HeaderDrawer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DAQDataFormats/TriggerDefines.h"
#include "RawData/RawTrigger.h"
#include "TLatex.h"
#include "TText.h"
#include "TTimeStamp.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

namespace evd {

std::string HeaderDrawer::TriggerName(int type) {
  if (type < 0 || type >= static_cast<int>(daqdataformats::kNTrigIDNames)) return "Invalid Trigger";
  return daqdataformats::trigIDShortStrings[type];
}

std::string HeaderDrawer::TimeLine(unsigned hour, unsigned minute, unsigned second, unsigned nanosec) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%2.9f", static_cast<int>(hour), static_cast<int>(minute),
                second + nanosec * 1e-9);
  return buf;
}

void HeaderDrawer::Header(evdb::View2D* view) {
  TText& title = view->AddText(0.03, 0.8, "Onyx");
  title.SetTextSize(0.13);
  title.SetTextFont(62);

  const art::Event* evt = evdb::EventHolder::Instance()->GetEvent();
  if (!evt || std::getenv("BLIND_ONYX_EVD")) return;

  const unsigned run = evt->run(), subrun = evt->subRun(), event = evt->event();
  std::vector<art::Handle<std::vector<rawdata::RawTrigger>>> triggers;
  evt->getManyByType(triggers);
  if (triggers.empty()) return;

  // An empty first collection still shows the run; its trigger cannot be named.
  std::string trigger = "Invalid Trigger";
  if (triggers.front().isValid() && !triggers.front()->empty())
    trigger = TriggerName(triggers.front()->front().fTriggerMask_TriggerType);

  const unsigned long long stamp = evt->time().value();
  TTimeStamp ts(static_cast<time_t>(stamp >> 32), static_cast<Int_t>(stamp & 0xffffffffu));
  UInt_t year, month, day, hour, minute, second;
  ts.GetDate(kTRUE, 0, &year, &month, &day);
  ts.GetTime(kTRUE, 0, &hour, &minute, &second);
  const int weekday = ts.GetDayOfWeek(kTRUE);
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

  // Bounded formatting: a long trigger name is cut, never written past the buffer.
  char runbuff[256], eventbuff[256], datebuff[256];
  std::snprintf(runbuff, sizeof runbuff, "Run:   %d / %d", static_cast<int>(run), static_cast<int>(subrun));
  std::snprintf(eventbuff, sizeof eventbuff, "Event: %d / %s", static_cast<int>(event), trigger.c_str());
  std::snprintf(datebuff, sizeof datebuff, "UTC %s %s %d, %d", kDays[(weekday + 6) % 7],
                kMonths[(month + 11) % 12], static_cast<int>(day), static_cast<int>(year));
  const std::string timebuff = TimeLine(hour, minute, second, static_cast<unsigned>(ts.GetNanoSec()));

  const struct {
    const char* text;
    double y;
  } lines[] = {{runbuff, 0.6}, {eventbuff, 0.45}, {datebuff, 0.25}, {timebuff.c_str(), 0.1}};
  for (const auto& line : lines) {
    TText& t = view->AddText(0.04, line.y, line.text);
    t.SetTextSize(0.12);
    t.SetTextFont(42);
  }
}

}  // namespace evd
