#include "XmlElementTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ROOT::Internal::XmlTree::Options;
using ROOT::Internal::XmlTree::Parse;
using ROOT::Internal::XmlTree::XmlTreeError;

std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<a>";
  for (int i = 0; i < levels; ++i) s += "</a>";
  return s;
}

TEST(XmlElementTree, TreeWithLinesAttributesAndText) {
  const std::string text = "<?xml version=\"1.0\"?>\n<top k=\"v\" n=\"\xC3\xA9\">\n  <x>one</x>\n  <y/>\n</top>\n";
  const auto root = Parse(text, "mem", {8, "a test document", true});
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name, "top");
  EXPECT_EQ(root->line, 2);
  ASSERT_NE(root->Attribute("k"), nullptr);
  EXPECT_EQ(*root->Attribute("k"), "v");
  EXPECT_EQ(*root->Attribute("n"), "\xC3\xA9");  // non-ASCII survives as UTF-8
  EXPECT_EQ(root->Attribute("missing"), nullptr);
  ASSERT_EQ(root->children.size(), 2u);
  ASSERT_NE(root->Child("x"), nullptr);
  EXPECT_EQ(root->Child("x")->text, "one");
  EXPECT_EQ(root->Child("x")->line, 3);
  EXPECT_EQ(root->Child("y")->line, 4);
  EXPECT_EQ(root->Child("z"), nullptr);
}

TEST(XmlElementTree, TextIsDroppedUnlessKept) {
  const auto root = Parse("<top>words</top>", "mem", {8, "a test document", false});
  EXPECT_EQ(root->text, "");
}

TEST(XmlElementTree, NestingCapIsExact) {
  EXPECT_NO_THROW(Parse(Nested(5), "mem", {5, "a test document", false}));
  EXPECT_THROW(Parse(Nested(6), "mem", {5, "a test document", false}), XmlTreeError);
}

TEST(XmlElementTree, RefusalsNameTheLineAndTheDocument) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // a part the error text must hold
  };
  const Case cases[] = {
      {"doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE top [<!ENTITY a \"x\">]>\n<top>&a;</top>",
       "line 2: a document type declaration is not allowed in a test document"},
      {"external", "<?xml version=\"1.0\"?>\n<!DOCTYPE top SYSTEM \"file:///etc/passwd\">\n<top/>",
       "is not allowed in a test document"},
      {"malformed", "<top>\n<a>\n</b>\n</top>", "line 3: malformed XML"},
      {"unknown entity", "<top>\n&secret;</top>", "line 2: malformed XML"},
      {"too deep", "\n" + Nested(4), "line 2: elements nested deeper than 3 levels at <a>"},
      {"empty", "", "malformed XML"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Parse(c.text, "mem", {3, "a test document", true});
      ADD_FAILURE() << "accepted";
    } catch (const XmlTreeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
