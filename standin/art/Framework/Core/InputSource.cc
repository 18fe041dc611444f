#include "art/Framework/Core/InputSource.h"

namespace art {
  InputSource::~InputSource() = default;
  std::unique_ptr<FileBlock> InputSource::readFile() { return std::make_unique<FileBlock>(); }
  void InputSource::closeFile() {}
  void InputSource::beginJob() {}
  void InputSource::endJob() {}
} // namespace art
