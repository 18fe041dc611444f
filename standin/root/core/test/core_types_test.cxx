// Core types: strings, messages, object bits and class descriptions, lists, directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TAttLine.h"
#include "TDirectory.h"
#include "TError.h"
#include "TList.h"
#include "TNamed.h"
#include "TObjString.h"
#include "TROOT.h"
#include "TString.h"
#include "TSystem.h"

namespace {

// Collects messages instead of printing them.
struct CapturedMessages {
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Handler(Int_t level, Bool_t abort, const char* location, const char* msg) {
    (void)abort;
    std::string line = level >= kError ? "Error" : level >= kWarning ? "Warning" : "Info";
    line += std::string(" in <") + location + ">: " + msg;
    Lines().push_back(line);
  }
  CapturedMessages() {
    Lines().clear();
    fPrevious = SetErrorHandler(&Handler);
  }
  ~CapturedMessages() { SetErrorHandler(fPrevious); }
  ErrorHandlerFunc_t fPrevious;
};

// An object that records its own deletion, as histograms detach themselves.
class Tracked : public TNamed {
 public:
  Tracked(const char* name, int* deleted) : TNamed(name, ""), fDeleted(deleted) {}
  ~Tracked() override {
    ++*fDeleted;
    if (fDir) fDir->Remove(this);
  }
  TDirectory* fDir = nullptr;
  int* fDeleted;
  ClassDefOverride(Tracked, 1)
};

// A named object with line attributes, as histograms and graphs are.
class Styled : public TNamed, public TAttLine {
 public:
  Styled() : TNamed("styled", "") {}
  ClassDefOverride(Styled, 1)
};

}  // namespace

TEST(TString, SearchesAndEditsAsRoot) {
  const TString s = "Hello World";
  struct Case {
    const char* what;
    bool got;
    bool want;
  } cases[] = {
      {"Contains exact", s.Contains("World"), true},
      {"Contains exact wrong case", s.Contains("world"), false},
      {"Contains ignoring case", s.Contains("world", TString::kIgnoreCase), true},
      {"BeginsWith", s.BeginsWith("Hell"), true},
      {"EndsWith ignoring case", s.EndsWith("WORLD", TString::kIgnoreCase), true},
      {"EndsWith longer pattern", TString("ab").EndsWith("abc"), false},
      {"IsNull", TString().IsNull(), true},
      {"null pointer is empty", TString(static_cast<const char*>(nullptr)).IsNull(), true},
      {"== const char*", s == "Hello World", true},
      {"!= TString", s != TString("Hello"), true},
      {"< ordering", TString("abc") < TString("abd"), true},
      {"IsDigit", TString(" 123 ").IsDigit(), true},
      {"IsFloat", TString("1.5e3").IsFloat(), true},
      {"IsFloat junk", TString("1.5x").IsFloat(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  EXPECT_EQ(s.Index("o"), 4);
  EXPECT_EQ(s.Index("o", 5), 7);
  EXPECT_EQ(s.Index("WORLD", 0, TString::kIgnoreCase), 6);
  EXPECT_EQ(s.Index("zz"), kNPOS);
  EXPECT_EQ(s.Index("o", 100), kNPOS);
  EXPECT_EQ(s.CountChar('l'), 3);
  EXPECT_EQ(s.Length(), 11);

  TString r = "a.b.c";
  r.ReplaceAll(".", "::");
  EXPECT_STREQ(r.Data(), "a::b::c");
  r.ReplaceAll("::", ":");
  EXPECT_STREQ(r.Data(), "a:b:c");
  r.ToUpper();
  EXPECT_STREQ(r.Data(), "A:B:C");
  r.ToLower();
  EXPECT_STREQ(r.Data(), "a:b:c");
  EXPECT_EQ(TString("42abc").Atoi(), 42);
  EXPECT_DOUBLE_EQ(TString("2.5").Atof(), 2.5);
  EXPECT_STREQ((TString("h_") + 3 + "_" + 'x').Data(), "h_3_x");
  EXPECT_STREQ(TString::Format("mat_%d", 7).Data(), "mat_7");
  EXPECT_STREQ(TString("  x  ").Strip(TString::kBoth).Data(), "x");
  const char* implicit = s;
  EXPECT_STREQ(implicit, "Hello World");
  EXPECT_EQ(std::string(s), "Hello World");
}

TEST(TString, FormRingKeepsRecentResults) {
  const char* first = Form("ht_%d_%d_%d", 1, 2, 3);
  const char* second = Form("mat_%d", 4);
  EXPECT_STREQ(first, "ht_1_2_3");
  EXPECT_STREQ(second, "mat_4");
  std::string longText(1000, 'x');
  EXPECT_EQ(std::string(Form("%s", longText.c_str())), longText);
}

TEST(TError, PrintsRootStyleAndHonoursIgnoreLevel) {
  CapturedMessages capture;
  Error("TVector3::operator()(i)", "bad index (%d) returning 0", 5);
  Warning("Loc", "w %s", "x");
  TNamed named("n", "t");
  named.Error("Fit", "no data");
  const Int_t saved = gErrorIgnoreLevel;
  gErrorIgnoreLevel = kError;
  Warning("Loc", "dropped");
  Error("Loc", "kept");
  gErrorIgnoreLevel = saved;
  const std::vector<std::string> want = {
      "Error in <TVector3::operator()(i)>: bad index (5) returning 0",
      "Warning in <Loc>: w x",
      "Error in <TNamed::Fit>: no data",
      "Error in <Loc>: kept",
  };
  EXPECT_EQ(CapturedMessages::Lines(), want);
}

TEST(TError, DefaultHandlerWritesOneLineToStderr) {
  testing::internal::CaptureStderr();
  Error("TDecompLU::InvertLU", "matrix is singular");
  Info("", "plain");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error in <TDecompLU::InvertLU>: matrix is singular\nInfo: plain\n");
}

TEST(TObject, BitsNamesAndClassDescriptions) {
  TNamed named("trk", "a track");
  EXPECT_STREQ(named.GetName(), "trk");
  EXPECT_STREQ(named.GetTitle(), "a track");
  EXPECT_STREQ(named.ClassName(), "TNamed");
  EXPECT_TRUE(named.InheritsFrom("TObject"));
  EXPECT_TRUE(named.InheritsFrom("TNamed"));
  EXPECT_FALSE(named.InheritsFrom("TObjString"));
  EXPECT_FALSE(named.InheritsFrom("NoSuchClass"));
  TObject plain;
  EXPECT_STREQ(plain.GetName(), "TObject");
  EXPECT_STREQ(plain.GetTitle(), "");

  named.SetBit(64);
  named.SetBit(4096);
  EXPECT_TRUE(named.TestBit(64));
  EXPECT_TRUE(named.TestBit(4096));
  named.ResetBit(64);
  EXPECT_FALSE(named.TestBit(64));
  named.SetBit(TObject::kCanDelete, kTRUE);
  EXPECT_TRUE(named.TestBit(TObject::kCanDelete));
  named.SetBit(TObject::kCanDelete, kFALSE);
  EXPECT_FALSE(named.TestBit(TObject::kCanDelete));
  EXPECT_TRUE(named.TestBit(TObject::kNotDeleted));

  TClass* cl = TClass::GetClass("TObjString");
  ASSERT_NE(cl, nullptr);
  EXPECT_EQ(cl->GetClassVersion(), 1);
  TObject* made = cl->NewObject();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->ClassName(), "TObjString");
  delete made;
  EXPECT_EQ(TClass::GetClass(typeid(TNamed)), TNamed::Class());
  // Secondary bases count, and a found object casts to its attribute base.
  Styled styled;
  TObject* asObject = &styled;
  EXPECT_STREQ(asObject->ClassName(), "Styled");
  EXPECT_TRUE(asObject->InheritsFrom("TAttLine"));
  EXPECT_TRUE(asObject->InheritsFrom("TNamed"));
  EXPECT_FALSE(TClass::GetClass("TAttLine")->InheritsFrom("TObject"));
  ASSERT_NE(dynamic_cast<TAttLine*>(asObject), nullptr);
  dynamic_cast<TAttLine*>(asObject)->SetLineColor(632);
  EXPECT_EQ(styled.GetLineColor(), 632);
  // Header-only classes are registered when the library loads.
  for (const char* name : {"TAttLine", "TAttFill", "TAttMarker", "TAttAxis", "TVector3", "TLorentzVector", "TList"})
    EXPECT_NE(TClass::GetClass(name), nullptr) << name;
}

TEST(TObject, CloneIsDeepAndRenames) {
  TNamed named("a", "title");
  TObject* copy = named.Clone("b");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "b");
  EXPECT_STREQ(copy->GetTitle(), "title");
  delete copy;
  TObjString str("text");
  TObject* strCopy = str.Clone();
  EXPECT_STREQ(strCopy->GetName(), "text");
  delete strCopy;
  // A class that does not override Clone is not sliced to its base.
  int deleted = 0;
  Tracked tracked("t", &deleted);
  CapturedMessages capture;
  EXPECT_EQ(tracked.Clone(), nullptr);
  ASSERT_EQ(CapturedMessages::Lines().size(), 1u);
  EXPECT_EQ(CapturedMessages::Lines()[0], "Error in <Tracked::Clone>: no copy available for an object of class Tracked");
}

TEST(TList, OrderOwnershipAndIteration) {
  int deleted = 0;
  {
    TList list;
    list.SetOwner();
    list.Add(new Tracked("a", &deleted));
    list.Add(new Tracked("b", &deleted), "same");
    list.AddFirst(new Tracked("c", &deleted));
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_STREQ(list.At(0)->GetName(), "c");
    EXPECT_STREQ(list.First()->GetName(), "c");
    EXPECT_STREQ(list.Last()->GetName(), "b");
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_STREQ(list.FindObject("a")->GetName(), "a");
    std::string names;
    TIter next(&list);
    while (TObject* obj = next()) names += obj->GetName();
    EXPECT_EQ(names, "cab");
    names.clear();
    for (TObject* obj : list) names += obj->GetName();
    EXPECT_EQ(names, "cab");
    TObject* removed = list.Remove(list.FindObject("a"));
    ASSERT_NE(removed, nullptr);
    delete removed;
    EXPECT_EQ(deleted, 1);
  }
  EXPECT_EQ(deleted, 3);
}

TEST(TDirectory, OwnsAttachedObjectsAndTracksCurrent) {
  int deleted = 0;
  TDirectory* saved = gDirectory;
  EXPECT_EQ(saved, gROOT);
  auto* dir = new TDirectory("mem", "in memory");
  {
    TDirectory::TContext ctx(dir);
    EXPECT_EQ(gDirectory, dir);
    auto* a = new Tracked("a", &deleted);
    a->fDir = gDirectory;
    gDirectory->Append(a);
    auto* b = new Tracked("b", &deleted);
    b->fDir = dir;
    dir->Append(b);
    EXPECT_EQ(dir->Get("a"), a);
    EXPECT_EQ(dir->Get<Tracked>("b"), b);
    EXPECT_EQ(dir->Get("missing"), nullptr);
    delete a;  // detaches itself
    EXPECT_EQ(dir->GetList()->GetSize(), 1);
    TDirectory* sub = dir->mkdir("sub/deeper");
    ASSERT_NE(sub, nullptr);
    EXPECT_STREQ(sub->GetPath(), "mem:/sub/deeper");
    EXPECT_EQ(dir->GetDirectory("sub/deeper"), sub);
    EXPECT_EQ(dir->mkdir("sub", "", kTRUE), dir->GetDirectory("sub"));
    auto* c = new Tracked("c", &deleted);
    c->fDir = sub;
    sub->Append(c);
    EXPECT_EQ(dir->Get("sub/deeper/c"), c);
    EXPECT_TRUE(sub->cd());
    EXPECT_EQ(gDirectory, sub);
  }
  EXPECT_EQ(gDirectory, saved);
  dir->cd();
  delete dir;  // deletes b and, through the subdirectories, c
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(gDirectory, gROOT);
}

TEST(TDirectory, InMemoryWriteReportsAndReturnsZero) {
  CapturedMessages capture;
  TObjString s("x");
  EXPECT_EQ(s.Write("key"), 0);
  ASSERT_EQ(CapturedMessages::Lines().size(), 1u);
  EXPECT_EQ(CapturedMessages::Lines()[0],
            "Error in <TROOT::WriteTObject>: The current directory (Rint) is not associated with a file. The object "
            "(key) has not been written.");
}

TEST(TSystem, ExpandsEnvironmentAndChecksAccess) {
  gSystem->Setenv("ROOTCORE_TEST_DIR", "/tmp");
  TString path = "$ROOTCORE_TEST_DIR/x/${ROOTCORE_TEST_DIR}";
  EXPECT_FALSE(gSystem->ExpandPathName(path));
  EXPECT_STREQ(path.Data(), "/tmp/x//tmp");
  TString bad = "$ROOTCORE_UNSET_VARIABLE/x";
  {
    CapturedMessages capture;
    EXPECT_TRUE(gSystem->ExpandPathName(bad));
  }
  EXPECT_STREQ(bad.Data(), "$ROOTCORE_UNSET_VARIABLE/x");
  EXPECT_FALSE(gSystem->AccessPathName("/tmp"));
  EXPECT_TRUE(gSystem->AccessPathName("/no/such/path/really"));
  EXPECT_STREQ(gSystem->BaseName("/a/b/c.root"), "c.root");
  EXPECT_STREQ(gSystem->DirName("/a/b/c.root"), "/a/b");
  EXPECT_STREQ(gSystem->DirName("c.root"), ".");
  EXPECT_EQ(gSystem->Getenv("ROOTCORE_UNSET_VARIABLE"), nullptr);
}

TEST(TDirectory, ReplaceDeleteByNameAndClose) {
  int deleted = 0;
  TDirectory dir("d", "");
  auto* first = new Tracked("h", &deleted);
  first->fDir = &dir;
  dir.Append(first);
  dir.Append(first);  // appending twice keeps one entry (no double delete later)
  EXPECT_EQ(dir.GetList()->GetSize(), 1);
  auto* second = new Tracked("h", &deleted);
  second->fDir = &dir;
  {
    CapturedMessages capture;
    dir.Append(second, kTRUE);  // replaces: the first is detached, not deleted
    ASSERT_EQ(CapturedMessages::Lines().size(), 1u);
    EXPECT_EQ(CapturedMessages::Lines()[0], "Warning in <TDirectory::Append>: Replacing existing Tracked: h (Potential memory leak).");
  }
  EXPECT_EQ(dir.Get("h"), second);
  EXPECT_EQ(deleted, 0);
  first->fDir = nullptr;
  delete first;
  EXPECT_EQ(deleted, 1);
  auto* other = new Tracked("other", &deleted);
  other->fDir = &dir;
  dir.Append(other);
  dir.Delete("h");
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(dir.Get("h"), nullptr);
  EXPECT_EQ(dir.Get("other"), other);
  dir.Close();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(dir.GetList()->GetSize(), 0);
}
