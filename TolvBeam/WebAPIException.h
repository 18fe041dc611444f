// Every failure of the beam-database client: unreadable or malformed spill file, no spill near the
// requested time, a device without a reading, an injected failure.
#pragma once

#include <stdexcept>
#include <string>

namespace tolvdh_util_ns {

class WebAPIException : public std::logic_error {
public:
  explicit WebAPIException(const std::string& what) : std::logic_error(what) {}
};

}  // namespace tolvdh_util_ns
