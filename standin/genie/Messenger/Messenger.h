// The generator's message service: one log4cpp category per named stream, all writing through
// one appender, with a priority per stream. LOG(stream, priority) writes one line prefixed with
// the calling function and line. Unknown streams are created on first use at the default priority.
#pragma once

#include <log4cpp/Category.hh>
#include <log4cpp/CategoryStream.hh>
#include <log4cpp/Priority.hh>

#include <map>
#include <string>
#include <vector>

#define pFATAL log4cpp::Priority::FATAL
#define pALERT log4cpp::Priority::ALERT
#define pCRIT log4cpp::Priority::CRIT
#define pERROR log4cpp::Priority::ERROR
#define pWARN log4cpp::Priority::WARN
#define pNOTICE log4cpp::Priority::NOTICE
#define pINFO log4cpp::Priority::INFO
#define pDEBUG log4cpp::Priority::DEBUG

/// One message on `stream` at `priority` (pWARN, ...), prefixed "[s] <function (line)> : ".
#define LOG(stream, priority)                                                                           \
  (*genie::Messenger::Instance())(stream) << priority << "[s] <" << __func__ << " (" << __LINE__ \
                                          << ")> : "

namespace genie {

class Messenger {
public:
  /// The process-wide service (never destroyed).
  static Messenger* Instance();

  /// The category of `stream`; made at the default priority when new.
  log4cpp::Category& operator()(const char* stream);
  void SetPriorityLevel(const char* stream, log4cpp::Priority::Value priority);
  /// The priority of `stream` (the default for a stream never used).
  log4cpp::Priority::Value PriorityLevel(const char* stream) const;
  /// Priority given to streams when they are first used (NOTICE unless changed).
  void SetDefaultPriorityLevel(log4cpp::Priority::Value priority) { fDefault = priority; }
  log4cpp::Priority::Value DefaultPriorityLevel() const { return fDefault; }

  /// Test hook: from now on every written line is also kept in memory (text as printed, without
  /// the newline); StopCapture returns and clears them.
  void StartCapture();
  std::vector<std::string> StopCapture();

private:
  Messenger();
  log4cpp::Category& Make(const std::string& stream);

  log4cpp::Priority::Value fDefault = log4cpp::Priority::NOTICE;
  std::map<std::string, log4cpp::Category*, std::less<>> fStreams;
};

}  // namespace genie
