// A weight file as a small element tree: names, attributes, text and line numbers. The reader
// is hardened for files that arrive as input: no DTD, no external entity, a size cap and a
// nesting cap; any failure is an XmlError whose text names the file and the line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "XmlElementTree.h"

namespace TMVA::Internal::Xml {

using XmlError = ROOT::Internal::XmlTree::XmlTreeError;
using Element = ROOT::Internal::XmlTree::Element;

constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxNesting = 256;

/// Reads and parses `path`. Throws XmlError ("cannot open", "larger than", "line N: ...").
std::unique_ptr<Element> ParseFile(const std::string& path);
/// Parses `text`; `source` names it in messages.
std::unique_ptr<Element> ParseText(const std::string& text, const std::string& source);

}  // namespace TMVA::Internal::Xml
