// Geometry exceptions end with the source position of the throw, so a message found in a job log
// leads straight to the check that failed.
#pragma once

#include <ostream>

namespace geo {

struct SourcePos {
  const char* file;
  int line;
};

inline std::ostream& operator<<(std::ostream& os, const SourcePos& p)
{
  return os << " (at " << p.file << ":" << p.line << ")\n";
}

}  // namespace geo

/// The position of the throw, to stream after an exception's text.
#define GEO_HERE (::geo::SourcePos{__FILE__, __LINE__})
