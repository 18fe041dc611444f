#pragma once
// The format version and era of an input file, as its source reports it.

#include <string>

namespace art {
  class FileFormatVersion {
  public:
    FileFormatVersion() = default;
    FileFormatVersion(int value, std::string era = {}) : value_(value), era_(std::move(era)) {}
    int value() const { return value_; }
    std::string const& era() const { return era_; }

    int value_ = -1;
    std::string era_;
  };
} // namespace art
