#include "XmlTree.h"

#include <fstream>

namespace TMVA::Internal::Xml {

std::unique_ptr<Element> ParseText(const std::string& text, const std::string& source) {
  if (text.size() > kMaxFileBytes) {
    throw XmlError("larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  }
  return ROOT::Internal::XmlTree::Parse(text, source, {kMaxNesting, "a weight file", true});
}

std::unique_ptr<Element> ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw XmlError("cannot open the file");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw XmlError("cannot read the file");
  if (static_cast<std::size_t>(size) > kMaxFileBytes) {
    throw XmlError("larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
  }
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) throw XmlError("cannot read the file");
  return ParseText(text, path);
}

}  // namespace TMVA::Internal::Xml
