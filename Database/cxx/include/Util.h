// Time texts of the conditions databases. All texts are UTC.
#pragma once

#include <string>

namespace onyx {
namespace dbi {
namespace Util {

/// Reads "YYYY-MM-DD hh:mm:ss" (a "T" in place of the blank is accepted) as UTC into `t`, in
/// seconds since 1970. False (t untouched) when the text is not a valid date and time of that form.
bool TimeAsStringToTime_t(std::string text, long& t);

/// Seconds since 1970 of a UTC date and time given by its fields (month 1 ... 12). Fields out of
/// range carry into the next larger one (hour 24 is midnight of the next day).
long UtcSeconds(int year, int month, int day, int hour, int minute, int second);

/// The UTC text "YYYY-MM-DD hh:mm:ss" of `t`.
std::string TimeToString(long t);

}  // namespace Util
}  // namespace dbi
}  // namespace onyx
