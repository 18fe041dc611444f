#include "Database/cxx/include/Util.h"

#include <cstdio>
#include <ctime>

namespace onyx {
namespace dbi {
namespace Util {

bool TimeAsStringToTime_t(std::string text, long& t)
{
  int year, month, day, hour, minute, second, used = 0;
  if (text.size() != 19 || (text[10] != ' ' && text[10] != 'T')) return false;
  text[10] = ' ';
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) != 6 ||
      used != 19)
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
      minute < 0 || second < 0)
    return false;
  const time_t value = static_cast<time_t>(UtcSeconds(year, month, day, hour, minute, second));
  std::tm back{};
  gmtime_r(&value, &back);
  if (back.tm_mday != day && second != 60) return false;  // 31 February and the like
  t = static_cast<long>(value);
  return true;
}

long UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<long>(timegm(&tm));
}

std::string TimeToString(long t)
{
  const time_t value = static_cast<time_t>(t);
  std::tm tm{};
  gmtime_r(&value, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
  return buffer;
}

}  // namespace Util
}  // namespace dbi
}  // namespace onyx
