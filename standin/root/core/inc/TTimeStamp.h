// TTimeStamp: a point in time as seconds and nanoseconds since 1970-01-01 00:00:00 UTC.
// Calendar fields are converted in UTC (timegm/gmtime) unless a call asks for local time, so
// results never depend on the process time zone by default.
#pragma once

#include <ctime>

#include "Rtypes.h"

struct timespec;

class TTimeStamp {
 public:
  /// Now (from the system clock).
  TTimeStamp();
  /// `sec` seconds since the epoch plus `nsec` nanoseconds (normalised into [0, 1e9)).
  TTimeStamp(time_t sec, Int_t nsec);
  explicit TTimeStamp(const timespec& ts);
  /// From calendar fields taken in UTC (or local time when !isUTC), shifted back by
  /// `secOffset` seconds. Two-digit years: 70..137 → 1970..2037, 0..37 → 2000..2037.
  TTimeStamp(UInt_t year, UInt_t month, UInt_t day, UInt_t hour, UInt_t min, UInt_t sec, UInt_t nsec = 0,
             Bool_t isUTC = kTRUE, Int_t secOffset = 0);
  /// From date yyyymmdd and time hhmmss.
  TTimeStamp(UInt_t date, UInt_t time, UInt_t nsec, Bool_t isUTC = kTRUE, Int_t secOffset = 0);
  virtual ~TTimeStamp() = default;

  /// Resets to now.
  void Set();
  void Set(Int_t year, Int_t month, Int_t day, Int_t hour, Int_t min, Int_t sec, Int_t nsec, Bool_t isUTC,
           Int_t secOffset);
  void Set(Int_t date, Int_t time, Int_t nsec, Bool_t isUTC, Int_t secOffset);
  void SetSec(Int_t sec) { fSec = sec; }
  void SetNanoSec(Int_t nsec) { fNanoSec = nsec; }

  /// Seconds since the epoch, with the nanoseconds as fraction.
  Double_t AsDouble() const { return fSec + 1e-9 * fNanoSec; }
  long double AsLongDouble() const { return fSec + 1e-9L * fNanoSec; }
  operator double() const { return AsDouble(); }
  time_t GetSec() const { return fSec; }
  Int_t GetNanoSec() const { return fNanoSec; }
  timespec GetTimeSpec() const;

  /// The date as yyyymmdd, optionally also its fields.
  UInt_t GetDate(Bool_t inUTC = kTRUE, Int_t secOffset = 0, UInt_t* year = nullptr, UInt_t* month = nullptr,
                 UInt_t* day = nullptr) const;
  /// The time of day as hhmmss, optionally also its fields.
  UInt_t GetTime(Bool_t inUTC = kTRUE, Int_t secOffset = 0, UInt_t* hour = nullptr, UInt_t* min = nullptr,
                 UInt_t* sec = nullptr) const;
  /// Day of the year, 1..366.
  Int_t GetDayOfYear(Bool_t inUTC = kTRUE, Int_t secOffset = 0) const;
  /// Day of the week: 1 = Monday ... 7 = Sunday.
  Int_t GetDayOfWeek(Bool_t inUTC = kTRUE, Int_t secOffset = 0) const;
  /// Month 1..12.
  Int_t GetMonth(Bool_t inUTC = kTRUE, Int_t secOffset = 0) const;
  /// ISO-8601 week number, 1..53.
  Int_t GetWeek(Bool_t inUTC = kTRUE, Int_t secOffset = 0) const;
  /// Seconds of the local time zone west of UTC now.
  static Int_t GetZoneOffset();
  static Bool_t IsLeapYear(Int_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

  /// Text in a thread-local buffer (valid until the next call on the thread). Options:
  /// "" → "Sun, 21 Dec 2025 17:48:00 +0000 (GMT) +        0 nsec"; "c" →
  /// "2025-12-21 17:48:00.000000000Z"; "s" → "2025-12-21 17:48:00"; "l" → local time instead of
  /// UTC (combinable with "c" or "s").
  const char* AsString(Option_t* option = "") const;
  /// Prints "Date/Time = <AsString(option)>".
  void Print(Option_t* option = "") const;
  void Copy(TTimeStamp& ts) const { ts = *this; }
  /// Adds `offset` (seconds and nanoseconds).
  void Add(const TTimeStamp& offset);

  bool operator==(const TTimeStamp& o) const { return fSec == o.fSec && fNanoSec == o.fNanoSec; }
  bool operator!=(const TTimeStamp& o) const { return !(*this == o); }
  bool operator<(const TTimeStamp& o) const { return fSec < o.fSec || (fSec == o.fSec && fNanoSec < o.fNanoSec); }
  bool operator>(const TTimeStamp& o) const { return o < *this; }
  bool operator<=(const TTimeStamp& o) const { return !(o < *this); }
  bool operator>=(const TTimeStamp& o) const { return !(*this < o); }

 protected:
  Int_t fSec = 0;      ///< seconds since the epoch
  Int_t fNanoSec = 0;  ///< nanoseconds within the second

 private:
  void NormalizeNanoSec();
  /// Broken-down time of fSec + secOffset.
  std::tm Fields(Bool_t inUTC, Int_t secOffset) const;

  ClassDef(TTimeStamp, 1)
};
