#pragma once
// art::FileBlock: what modules learn about an input file when it is opened or closed.

#include "canvas/Persistency/Provenance/FileFormatVersion.h"

#include <string>

namespace art {
  class FileBlock {
  public:
    FileBlock() = default;
    FileBlock(FileFormatVersion const& version, std::string fileName)
      : fFormatVersion(version), fFileName(std::move(fileName))
    {}
    virtual ~FileBlock() = default;
    FileFormatVersion const& fileFormatVersion() const { return fFormatVersion; }
    /// The name as configured (not resolved to a path).
    std::string const& fileName() const { return fFileName; }

  private:
    FileFormatVersion fFormatVersion;
    std::string fFileName;
  };
} // namespace art
