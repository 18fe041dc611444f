// An XML document as a small element tree (names, attributes, optional text, line numbers), read
// with the hardening every document from outside needs: no document type declaration, no
// external entity or resource, a nesting cap; every failure is an XmlTreeError whose text starts
// with the line ("line N: ...").
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ROOT::Internal::XmlTree {

struct XmlTreeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Element {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  ///< character data directly inside the element, concatenated (when kept)
  std::vector<std::unique_ptr<Element>> children;

  /// The attribute's value, or nullptr when absent.
  const std::string* Attribute(const char* key) const;
  /// The first child named `child`, or nullptr.
  const Element* Child(const char* child) const;
};

struct Options {
  int maxNesting;        ///< deeper elements are refused
  const char* document;  ///< names the document in refusals: "... is not allowed in <document>"
  bool keepText;         ///< collect character data into Element::text
};

/// Parses `text`; `source` is the system id the parser sees. Size caps are the caller's: its
/// messages name the file.
std::unique_ptr<Element> Parse(const std::string& text, const std::string& source, const Options& options);

}  // namespace ROOT::Internal::XmlTree
