// A weight file as a small element tree: names, attributes, text and line numbers. The reader
// is hardened for files that arrive as input: no DTD, no external entity, a size cap and a
// nesting cap; any failure is an XmlError whose text names the file and the line.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TMVA::Internal::Xml {

struct XmlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Element {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  ///< character data directly inside the element, concatenated
  std::vector<std::unique_ptr<Element>> children;

  /// The attribute's value, or nullptr when absent.
  const std::string* Attribute(const char* key) const;
  /// The first child named `child`, or nullptr.
  const Element* Child(const char* child) const;
};

constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr int kMaxNesting = 256;

/// Reads and parses `path`. Throws XmlError ("cannot open", "larger than", "line N: ...").
std::unique_ptr<Element> ParseFile(const std::string& path);
/// Parses `text`; `source` names it in messages.
std::unique_ptr<Element> ParseText(const std::string& text, const std::string& source);

}  // namespace TMVA::Internal::Xml
