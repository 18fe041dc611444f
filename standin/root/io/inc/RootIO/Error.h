// The one exception type of the ROOT-format I/O layer: a malformed, truncated, foreign or
// unsupported record. Its message names the file and the record (key, class, offset) so that a
// user can tell which input is bad; the public TFile/TTree API turns it into ROOT-style error
// lines and zombie/null results.
#pragma once

#include <stdexcept>
#include <string>

namespace ROOT {
namespace IO {

class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace IO
}  // namespace ROOT
