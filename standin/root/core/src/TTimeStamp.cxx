#include "TTimeStamp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

ClassImp(TTimeStamp)

namespace {
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

TTimeStamp::TTimeStamp() { Set(); }

TTimeStamp::TTimeStamp(time_t sec, Int_t nsec) : fSec(static_cast<Int_t>(sec)), fNanoSec(nsec) { NormalizeNanoSec(); }

TTimeStamp::TTimeStamp(const timespec& ts) : fSec(static_cast<Int_t>(ts.tv_sec)), fNanoSec(static_cast<Int_t>(ts.tv_nsec)) {
  NormalizeNanoSec();
}

TTimeStamp::TTimeStamp(UInt_t year, UInt_t month, UInt_t day, UInt_t hour, UInt_t min, UInt_t sec, UInt_t nsec,
                       Bool_t isUTC, Int_t secOffset) {
  Set(static_cast<Int_t>(year), static_cast<Int_t>(month), static_cast<Int_t>(day), static_cast<Int_t>(hour),
      static_cast<Int_t>(min), static_cast<Int_t>(sec), static_cast<Int_t>(nsec), isUTC, secOffset);
}

TTimeStamp::TTimeStamp(UInt_t date, UInt_t time, UInt_t nsec, Bool_t isUTC, Int_t secOffset) {
  Set(static_cast<Int_t>(date), static_cast<Int_t>(time), static_cast<Int_t>(nsec), isUTC, secOffset);
}

void TTimeStamp::Set() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  fSec = static_cast<Int_t>(ns / 1000000000);
  fNanoSec = static_cast<Int_t>(ns % 1000000000);
}

void TTimeStamp::Set(Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min, Int_t sec, Int_t nsec, Bool_t isUTC,
                     Int_t secOffset) {
  if (year <= 37) year += 2000;
  if (year >= 70 && year <= 137) year += 1900;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  tm.tm_isdst = -1;
  const time_t t = isUTC ? timegm(&tm) : std::mktime(&tm);
  fSec = static_cast<Int_t>(t) - secOffset;
  fNanoSec = nsec;
  NormalizeNanoSec();
}

void TTimeStamp::Set(Int_t date, Int_t time, Int_t nsec, Bool_t isUTC, Int_t secOffset) {
  Set(date / 10000, (date / 100) % 100, date % 100, time / 10000, (time / 100) % 100, time % 100, nsec, isUTC,
      secOffset);
}

void TTimeStamp::NormalizeNanoSec() {
  constexpr Int_t kNsPerSec = 1000000000;
  while (fNanoSec < 0) {
    fNanoSec += kNsPerSec;
    --fSec;
  }
  while (fNanoSec >= kNsPerSec) {
    fNanoSec -= kNsPerSec;
    ++fSec;
  }
}

timespec TTimeStamp::GetTimeSpec() const {
  timespec ts{};
  ts.tv_sec = fSec;
  ts.tv_nsec = fNanoSec;
  return ts;
}

std::tm TTimeStamp::Fields(Bool_t inUTC, Int_t secOffset) const {
  const time_t t = static_cast<time_t>(fSec) + secOffset;
  std::tm tm{};
  if (inUTC)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  return tm;
}

UInt_t TTimeStamp::GetDate(Bool_t inUTC, Int_t secOffset, UInt_t* year, UInt_t* month, UInt_t* day) const {
  const std::tm tm = Fields(inUTC, secOffset);
  const UInt_t y = static_cast<UInt_t>(tm.tm_year + 1900), m = static_cast<UInt_t>(tm.tm_mon + 1),
               d = static_cast<UInt_t>(tm.tm_mday);
  if (year) *year = y;
  if (month) *month = m;
  if (day) *day = d;
  return y * 10000 + m * 100 + d;
}

UInt_t TTimeStamp::GetTime(Bool_t inUTC, Int_t secOffset, UInt_t* hour, UInt_t* min, UInt_t* sec) const {
  const std::tm tm = Fields(inUTC, secOffset);
  const UInt_t h = static_cast<UInt_t>(tm.tm_hour), mi = static_cast<UInt_t>(tm.tm_min),
               s = static_cast<UInt_t>(tm.tm_sec);
  if (hour) *hour = h;
  if (min) *min = mi;
  if (sec) *sec = s;
  return h * 10000 + mi * 100 + s;
}

Int_t TTimeStamp::GetDayOfYear(Bool_t inUTC, Int_t secOffset) const { return Fields(inUTC, secOffset).tm_yday + 1; }

Int_t TTimeStamp::GetDayOfWeek(Bool_t inUTC, Int_t secOffset) const {
  const Int_t wday = Fields(inUTC, secOffset).tm_wday;  // 0 = Sunday
  return wday == 0 ? 7 : wday;
}

Int_t TTimeStamp::GetMonth(Bool_t inUTC, Int_t secOffset) const { return Fields(inUTC, secOffset).tm_mon + 1; }

Int_t TTimeStamp::GetWeek(Bool_t inUTC, Int_t secOffset) const {
  std::tm tm = Fields(inUTC, secOffset);
  char buf[8];
  std::strftime(buf, sizeof buf, "%V", &tm);
  return std::atoi(buf);
}

Int_t TTimeStamp::GetZoneOffset() {
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<Int_t>(-local.tm_gmtoff);
}

const char* TTimeStamp::AsString(Option_t* option) const {
  thread_local char buffer[128];
  const std::string opt = option ? option : "";
  const bool local = opt.find_first_of("lL") != std::string::npos;
  const bool compact = opt.find_first_of("cC") != std::string::npos;
  const bool sql = opt.find_first_of("sS") != std::string::npos;
  const std::tm tm = Fields(!local, 0);
  char zone[16] = "+0000";
  const char* zoneName = "GMT";
  if (local) {
    std::strftime(zone, sizeof zone, "%z", &tm);
    zoneName = tm.tm_zone ? tm.tm_zone : "";
  }
  if (sql) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
  } else if (compact) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%09d%s", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, fNanoSec, local ? zone : "Z");
  } else {
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d %s (%s) +%9d nsec", kDayNames[tm.tm_wday],
                  tm.tm_mday, kMonthNames[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, zone,
                  zoneName, fNanoSec);
  }
  return buffer;
}

void TTimeStamp::Print(Option_t* option) const { std::printf("Date/Time = %s\n", AsString(option)); }

void TTimeStamp::Add(const TTimeStamp& offset) {
  fSec += offset.fSec;
  fNanoSec += offset.fNanoSec;
  NormalizeNanoSec();
}
