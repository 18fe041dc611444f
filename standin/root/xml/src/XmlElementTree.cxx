#include "XmlElementTree.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace ROOT::Internal::XmlTree {
namespace {

namespace xc = xercesc;

std::string Utf8(const XMLCh* s, XMLSize_t length) {
  // Documents are ASCII in practice: copy directly, transcode only what is not.
  std::string out(length, '\0');
  for (XMLSize_t i = 0; i < length; ++i) {
    if (s[i] >= 0x80) {
      xc::TranscodeToStr text(s, length, "UTF-8");
      return std::string(reinterpret_cast<const char*>(text.str()), text.length());
    }
    out[i] = static_cast<char>(s[i]);
  }
  return out;
}

std::string Utf8(const XMLCh* s) {
  if (!s) return {};
  return Utf8(s, xc::XMLString::stringLen(s));
}

class TreeBuilder : public xc::DefaultHandler {
 public:
  explicit TreeBuilder(const Options& options) : fOptions(options) {}

  std::unique_ptr<Element> root;

  void setDocumentLocator(const xc::Locator* locator) override { fLocator = locator; }

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xc::Attributes& attrs) override {
    auto element = std::make_unique<Element>();
    element->name = Utf8(qname);
    element->line = Line();
    if (fStack.size() >= static_cast<std::size_t>(fOptions.maxNesting)) {
      throw XmlTreeError("line " + std::to_string(element->line) + ": elements nested deeper than " +
                         std::to_string(fOptions.maxNesting) + " levels at <" + element->name + ">");
    }
    element->attributes.reserve(attrs.getLength());
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      element->attributes.emplace_back(Utf8(attrs.getQName(i)), Utf8(attrs.getValue(i)));
    }
    Element* raw = element.get();
    if (fStack.empty()) {
      root = std::move(element);
    } else {
      fStack.back()->children.push_back(std::move(element));
    }
    fStack.push_back(raw);
  }

  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { fStack.pop_back(); }

  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (!fOptions.keepText || fStack.empty() || length == 0) return;
    fStack.back()->text += Utf8(chars, length);
  }

  void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { Refuse("a document type declaration"); }
  xc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
    Refuse("external resource '" + Utf8(systemId) + "'");
  }

  void fatalError(const xc::SAXParseException& e) override { Fail(e); }
  void error(const xc::SAXParseException& e) override { Fail(e); }
  void warning(const xc::SAXParseException&) override {}

 private:
  int Line() const { return fLocator ? static_cast<int>(fLocator->getLineNumber()) : 0; }
  [[noreturn]] void Refuse(const std::string& what) {
    throw XmlTreeError("line " + std::to_string(Line()) + ": " + what + " is not allowed in " + fOptions.document);
  }
  [[noreturn]] static void Fail(const xc::SAXParseException& e) {
    throw XmlTreeError("line " + std::to_string(e.getLineNumber()) + ": malformed XML: " + Utf8(e.getMessage()));
  }

  const Options& fOptions;
  const xc::Locator* fLocator = nullptr;
  std::vector<Element*> fStack;
};

void InitialiseXerces() {
  static const bool initialised = [] {
    xc::XMLPlatformUtils::Initialize();
    return true;
  }();
  (void)initialised;
}

}  // namespace

const std::string* Element::Attribute(const char* key) const {
  for (const auto& [k, v] : attributes) {
    if (k == key) return &v;
  }
  return nullptr;
}

const Element* Element::Child(const char* child) const {
  for (const auto& c : children) {
    if (c->name == child) return c.get();
  }
  return nullptr;
}

std::unique_ptr<Element> Parse(const std::string& text, const std::string& source, const Options& options) {
  InitialiseXerces();
  std::unique_ptr<xc::SAX2XMLReader> reader(xc::XMLReaderFactory::createXMLReader());
  reader->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, false);
  reader->setFeature(xc::XMLUni::fgXercesSchema, false);
  reader->setFeature(xc::XMLUni::fgXercesLoadSchema, false);
  reader->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
  TreeBuilder builder(options);
  reader->setContentHandler(&builder);
  reader->setErrorHandler(&builder);
  reader->setLexicalHandler(&builder);
  reader->setEntityResolver(&builder);
  xc::MemBufInputSource input(reinterpret_cast<const XMLByte*>(text.data()), text.size(), source.c_str());
  try {
    reader->parse(input);
  } catch (const xc::XMLException& e) {
    throw XmlTreeError("line " + std::to_string(e.getSrcLine()) + ": malformed XML: " + Utf8(e.getMessage()));
  } catch (const xc::SAXException& e) {
    throw XmlTreeError("malformed XML: " + Utf8(e.getMessage()));
  }
  if (!builder.root) throw XmlTreeError("line 1: no root element");
  return std::move(builder.root);
}

}  // namespace ROOT::Internal::XmlTree
