// Files written by our own writer, then damaged in one field each: every size, offset and type
// the reader takes from a file is checked before use, and a bad one gives an error naming the
// file, the tree, the branch and the entry (never a write outside the caller's buffer, never
// a crash, never a silent zero).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RootIO/Codec.h"
#include "RootIO/Error.h"
#include "SplitRecordsFill.h"
#include "TBufferFile.h"
#include "TBranch.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TTree.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("root_damaged_test_" + std::to_string(::getpid()) + "_" + name)).string();
}

std::vector<char> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

size_t Find(const std::vector<char>& bytes, const std::string& what, size_t from = 0) {
  auto it = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), what.begin(), what.end());
  return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

void PutInt(std::vector<char>& bytes, size_t at, int32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char(uint32_t(v) >> (24 - 8 * k));
}

int32_t GetInt(const std::vector<char>& bytes, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(k)]);
  return int32_t(v);
}

// Leaf list "alpha/I:beta/D" (fixed size) and a variable-size counted array, uncompressed so
// the records can be patched in place.
struct Row {
  Int_t alpha;
  Double_t beta;
};

const std::string& CleanFile() {
  static const std::string path = [] {
    std::string p = TempPath("clean.root");
    TFile f(p.c_str(), "RECREATE", "", 0);
    auto* t = new TTree("t", "damage target");
#pragma pack(push, 1)
    struct {
      Int_t alpha;
      Double_t beta;
    } row{};
#pragma pack(pop)
    Int_t nv = 0;
    Float_t vals[8] = {};
    t->Branch("row", &row, "alpha/I:beta/D");
    t->Branch("nv", &nv, "nv/I");
    t->Branch("vals", vals, "vals[nv]/F");
    for (int i = 0; i < 20; ++i) {
      row.alpha = i;
      row.beta = 0.5 * i;
      nv = i % 5;
      for (int k = 0; k < nv; ++k) vals[k] = float(i + k);
      t->Fill();
    }
    t->Write();
    f.Close();
    return p;
  }();
  static const struct RemoveAtExit {
    ~RemoveAtExit() { std::filesystem::remove(path); }
  } removeAtExit;
  return path;
}

// Position of a leaf's fLen in the tree record: after its name and title strings.
size_t LeafLenAt(const std::vector<char>& bytes, const std::string& leaf) {
  const std::string named = std::string(1, char(leaf.size())) + leaf + std::string(1, char(leaf.size())) + leaf;
  const size_t at = Find(bytes, named);
  return at == std::string::npos ? at : at + named.size();
}

// The key header of branch "vals"'s basket (64-bit seeks: its class name 34 bytes in).
size_t ValsBasketKey(const std::vector<char>& b) {
  const size_t name = Find(b, std::string("\x07TBasket\x04vals", 12));
  return name == std::string::npos ? name : name - 34;
}

// The basket's recorded object length made 2 GB: beyond any compression of its bytes.
bool PatchImplausibleBasketLength(std::vector<char>& b) {
  const size_t key = ValsBasketKey(b);
  if (key == std::string::npos) return false;
  PutInt(b, key + 6, 0x7f000000);  // fObjlen
  return true;
}

struct DamageCase {
  const char* fName;
  std::function<bool(std::vector<char>&)> fPatch;  // false: the field to patch was not found
  const char* fMessage;                            // part of the error line
  const char* fBranch;
};

TEST(DamagedFileTest, EachDamagedFieldGivesAnErrorNamingFileBranchAndEntry) {
  const std::vector<char> clean = Slurp(CleanFile());
  const DamageCase cases[] = {
      {"leaf offset past the buffer",
       [](std::vector<char>& b) {
         const size_t at = LeafLenAt(b, "beta");
         if (at == std::string::npos) return false;
         PutInt(b, at + 8, 1 << 20);  // fOffset
         return true;
       },
       "offset 1048576 does not match its place", "row"},
      {"huge leaf length",
       [](std::vector<char>& b) {
         const size_t at = LeafLenAt(b, "alpha");
         if (at == std::string::npos) return false;
         PutInt(b, at, 0x40000000);  // fLen
         return true;
       },
       "length 1073741824 does not match its title", "row"},
      {"element size wider than the type",
       [](std::vector<char>& b) {
         const size_t at = LeafLenAt(b, "alpha");
         if (at == std::string::npos) return false;
         PutInt(b, at + 4, 8);  // fLenType of an int
         return true;
       },
       "element size 8 does not match its type 'I'", "row"},
      {"short entry-offset table",
       [](std::vector<char>& b) {
         // The basket key of branch "vals": its header's fLast locates the offset table.
         const size_t name = Find(b, std::string("\x07TBasket\x04vals", 12));
         if (name == std::string::npos) return false;
         const size_t key = name - 34;  // 64-bit key header before the class name
         const int keylen = (static_cast<unsigned char>(b[key + 14]) << 8) | static_cast<unsigned char>(b[key + 15]);
         const int last = GetInt(b, key + size_t(keylen) - 5);
         const int count = GetInt(b, key + size_t(last));
         if (count != 21) return false;
         PutInt(b, key + size_t(last), 3);
         return true;
       },
       "entry offset table holds 3 offsets for 20 entries", "vals"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.fName);
    std::vector<char> bytes = clean;
    ASSERT_TRUE(c.fPatch(bytes)) << "field not found in the clean file";
    const std::string path = TempPath("damaged.root");
    Spit(path, bytes);
    TFile f(path.c_str());
    auto* t = f.Get<TTree>("t");
    ASSERT_NE(t, nullptr);
    struct {
      char fBytes[64];
    } row{};
    Int_t nv = 0;
    Float_t vals[64] = {};
    ASSERT_EQ(t->SetBranchAddress("row", &row), 0);
    ASSERT_EQ(t->SetBranchAddress("nv", &nv), 0);
    ASSERT_EQ(t->SetBranchAddress("vals", vals), 0);
    testing::internal::CaptureStderr();
    const Int_t got = t->GetEntry(7);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, -1);
    EXPECT_NE(err.find("file " + path), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("branch ") + c.fBranch), std::string::npos) << err;
    EXPECT_NE(err.find("entry 7"), std::string::npos) << err;
    EXPECT_NE(err.find(c.fMessage), std::string::npos) << err;
    std::filesystem::remove(path);
  }
}

// The implausible basket length is refused before a buffer of that size is made (the fuzzer
// found a 100 kB file that took 2 GB so). Not in the table above: the peak memory of this
// process is the measure, and the table's other reads would not show it.
TEST(DamagedFileTest, ImplausibleBasketLengthIsRefusedBeforeAllocating) {
  std::vector<char> bytes = Slurp(CleanFile());
  ASSERT_TRUE(PatchImplausibleBasketLength(bytes));
  const std::string path = TempPath("implausible.root");
  Spit(path, bytes);
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  Int_t nv = 0;
  Float_t vals[64] = {};
  ASSERT_EQ(t->SetBranchAddress("nv", &nv), 0);
  ASSERT_EQ(t->SetBranchAddress("vals", vals), 0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  testing::internal::CaptureStderr();
  EXPECT_EQ(t->GetEntry(7), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  getrusage(RUSAGE_SELF, &after);
  EXPECT_NE(err.find("implausible basket length"), std::string::npos) << err;
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512L * 1024) << "peak memory grew by " << (after.ru_maxrss - before.ru_maxrss) << " kB";
  std::filesystem::remove(path);
}

// A basket table whose first entries do not ascend within the branch's entries is refused
// when the tree is read (entry arithmetic relies on it).
TEST(DamagedFileTest, BasketEntryTableOutOfOrderIsRefused) {
  std::vector<char> bytes = Slurp(CleanFile());
  // Branch "row" (the first): one basket of its 20 entries, fBasketEntry = {0, 20, ...}.
  const size_t at = Find(bytes, "\x01" + std::string(15, '\0') + "\x14");
  ASSERT_NE(at, std::string::npos);
  PutInt(bytes, at + 1, 0x70000000);  // first entry of basket 0: 0x7000000000000000
  const std::string path = TempPath("entries.root");
  Spit(path, bytes);
  testing::internal::CaptureStderr();
  {
    TFile f(path.c_str());
    EXPECT_EQ(f.Get<TTree>("t"), nullptr);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("basket entry table of branch row does not ascend"), std::string::npos) << err;
  std::filesystem::remove(path);
}

// A clean copy reads: the patches above are what fails, not the file.
TEST(DamagedFileTest, TheUndamagedFileReads) {
  TFile f(CleanFile().c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
#pragma pack(push, 1)
  struct {
    Int_t alpha;
    Double_t beta;
  } row{};
#pragma pack(pop)
  Int_t nv = 0;
  Float_t vals[8] = {};
  t->SetBranchAddress("row", &row);
  t->SetBranchAddress("nv", &nv);
  t->SetBranchAddress("vals", vals);
  for (int i = 0; i < 20; ++i) {
    ASSERT_GT(t->GetEntry(i), 0);
    const Int_t alpha = row.alpha;  // copies: members of a packed struct are not aligned
    const Double_t beta = row.beta;
    EXPECT_EQ(alpha, i);
    EXPECT_EQ(beta, 0.5 * i);
    ASSERT_EQ(nv, i % 5);
    for (int k = 0; k < nv; ++k) EXPECT_EQ(vals[k], float(i + k));
  }
}

// A member whose type on file is not the class's in memory (here a float member of a split
// collection's records recorded as double, as a file written with an older class says): the
// branch is refused at SetBranchAddress with a message naming it and both types; every other
// member still reads.
TEST(DamagedFileTest, MemberOfAnotherTypeOnFileIsRefusedNotCrashed) {
  const std::string clean = TempPath("split.root");
  {
    TFile f(clean.c_str(), "RECREATE", "", 0);
    auto* t = new TTree("t", "split records");
    auto* e = new splittest::Event;
    t->Branch("ev", "splittest::Event", &e, 1000, 99);
    for (int i = 0; i < 30; ++i) {
      splittest::FillEvent(*e, i);
      t->Fill();
    }
    t->Write();
    f.Close();
    delete e;
  }
  std::vector<char> bytes = Slurp(clean);
  // The branch record of "ev.parts.energy": after its name, fType 41 then fStreamerType 5 (float).
  const size_t name = Find(bytes, "\x0f" "ev.parts.energy");
  ASSERT_NE(name, std::string::npos);
  const size_t types = Find(bytes, std::string("\0\0\0\x29\0\0\0\x05", 8), name);
  ASSERT_NE(types, std::string::npos);
  PutInt(bytes, types + 4, 8);  // double
  const std::string path = TempPath("split-retyped.root");
  Spit(path, bytes);
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  auto* e = new splittest::Event;
  testing::internal::CaptureStderr();
  t->SetBranchAddress("ev", &e);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ev.parts.energy"), std::string::npos) << err;
  EXPECT_NE(err.find("double"), std::string::npos) << err;
  EXPECT_NE(err.find("float"), std::string::npos) << err;
  splittest::Event expected;
  for (int i = 0; i < 30; ++i) {
    ASSERT_GT(t->GetEntry(i), 0) << "entry " << i;
    splittest::FillEvent(expected, i);
    ASSERT_EQ(e->parts.size(), expected.parts.size());
    for (size_t k = 0; k < e->parts.size(); ++k) {
      EXPECT_EQ(e->parts[k].id, expected.parts[k].id);
      EXPECT_EQ(e->parts[k].energy, 0.f) << "a refused member is left alone";
    }
  }
  delete e;
  std::filesystem::remove(clean);
  std::filesystem::remove(path);
}

// Record forms ROOT writes and our writer does not: a leaf list with two counted arrays inside
// it ("n/I:a[n]/F:b[n]/F:x/I"). Made from a file of fixed arrays "a[3]", "b[3]" whose leaves
// are rewritten into counted ones (length 1, counter n, packed offsets); the entry words are
// laid out as the counted form reads them.
TEST(RecordFormsTest, LeafListWithCountedArraysInsideReadsByItsCounters) {
  const std::string clean = TempPath("counted-inside.root");
  auto words = [](int i) {
    const int n = i % 4;
    std::vector<uint32_t> w(8, 0);
    w[0] = uint32_t(n);
    for (int k = 0; k < n; ++k) {
      const float a = float(i) + 0.25f * float(k), b = -float(i) - 0.5f * float(k);
      std::memcpy(&w[size_t(1 + k)], &a, 4);
      std::memcpy(&w[size_t(1 + n + k)], &b, 4);
    }
    w[size_t(1 + 2 * n)] = uint32_t(1000 + i);
    return w;
  };
  {
    TFile f(clean.c_str(), "RECREATE", "", 0);
    auto* t = new TTree("t", "counted inside");
    std::vector<uint32_t> row(8);
    t->Branch("row", row.data(), "n/I:a[3]/F:b[3]/F:x/I");
    for (int i = 0; i < 12; ++i) {
      const std::vector<uint32_t> w = words(i);
      std::copy(w.begin(), w.end(), row.begin());
      // Leaf n's running maximum must be the largest count: entry 3 holds n = 3 first.
      t->Fill();
    }
    t->Write();
    f.Close();
  }
  std::vector<char> bytes = Slurp(clean);
  // The tree's own leaf list holds references to the branch's leaves: the first names leaf n.
  size_t list = std::string::npos;
  for (size_t at = Find(bytes, std::string("\0\0\0\x04\0\0\0\0", 8)); at != std::string::npos;
       at = Find(bytes, std::string("\0\0\0\x04\0\0\0\0", 8), at + 1)) {
    if ((GetInt(bytes, at + 8) & 0x40000000) == 0 && GetInt(bytes, at + 8) != 0) list = at + 8;
  }
  ASSERT_NE(list, std::string::npos);
  const int32_t refN = GetInt(bytes, list);
  struct Rewrite {
    const char* fLeaf;
    int32_t fOffset;
  };
  for (const Rewrite& r : {Rewrite{"a", 4}, Rewrite{"b", 8}, Rewrite{"x", 12}}) {
    SCOPED_TRACE(r.fLeaf);
    const std::string name = r.fLeaf;
    const bool counted = name != "x";
    const std::string title = counted ? name + "[3]" : name;
    const std::string named = std::string(1, char(name.size())) + name + std::string(1, char(title.size())) + title;
    const size_t at = Find(bytes, named);
    ASSERT_NE(at, std::string::npos);
    const size_t fields = at + named.size();
    if (counted) {
      bytes[at + named.size() - 2] = 'n';  // title "a[n]"
      PutInt(bytes, fields, 1);            // fLen
      PutInt(bytes, fields + 14, refN);    // fLeafCount, after fLenType, fOffset, fIsRange, fIsUnsigned
    }
    PutInt(bytes, fields + 8, r.fOffset);
  }
  const std::string path = TempPath("counted-inside-patched.root");
  Spit(path, bytes);
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  // In memory each counted array gets room for its counter's largest value (3).
#pragma pack(push, 1)
  struct {
    Int_t n;
    Float_t a[3];
    Float_t b[3];
    Int_t x;
  } row{};
#pragma pack(pop)
  ASSERT_EQ(t->SetBranchAddress("row", &row), 0);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(t->GetEntry(i), 0);
    const int n = i % 4;
    const Int_t count = row.n, x = row.x;  // copies: members of a packed struct
    ASSERT_EQ(count, n);
    for (int k = 0; k < n; ++k) {
      const Float_t a = row.a[k], b = row.b[k];
      EXPECT_EQ(a, float(i) + 0.25f * float(k));
      EXPECT_EQ(b, -float(i) - 0.5f * float(k));
    }
    EXPECT_EQ(x, 1000 + i);
  }
  std::filesystem::remove(clean);
  std::filesystem::remove(path);
}

// A counter leaf that appears only inside the leaf it counts (no branch of the tree lists it):
// the tree owns it once read (the sanitizer build reports a leak otherwise).
TEST(RecordFormsTest, CounterLeafMetOnlyInsideTheLeafItCountsIsOwnedByTheTree) {
  const std::string path = TempPath("orphan-counter.root");
  {
    TTree counters("counters", "in memory, never written");
    Int_t n = 0;
    TBranch* nb = counters.Branch("n", &n, "n/I");
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TTree("t", "counted by a leaf of another tree");
    Float_t v[4] = {};
    TBranch* vb = t->Branch("v", v, "v/F");  // one element per count
    vb->GetLeaves()[0]->SetLeafCount(nb->GetLeaves()[0]);
    for (int i = 0; i < 5; ++i) {
      n = 1 + i % 4;
      for (int k = 0; k < n; ++k) v[k] = float(10 * i + k);
      t->Fill();
    }
    t->Write();
    f.Close();
  }
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetEntries(), 5);
  TBranch* vb = t->GetBranch("v");
  ASSERT_NE(vb, nullptr);
  const TLeaf* counter = vb->GetLeaves()[0]->GetLeafCount();
  ASSERT_NE(counter, nullptr);
  EXPECT_STREQ(counter->GetName(), "n");
  std::filesystem::remove(path);
}

// A tree record whose branch list holds a reference to an object read before (here a leaf)
// instead of a branch: refused, not taken as a branch with a second owner.
TEST(RecordFormsTest, BranchListReferenceToAnotherObjectIsRefused) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec("TTree");
  ASSERT_NE(codec, nullptr);
  TTree t("t", "two branches");
  Int_t a = 1, b = 2;
  t.Branch("a", &a, "a/I");
  t.Branch("b", &b, "b/I");
  t.Fill();
  TBufferFile out(0);
  codec->fWrite(out, &t);
  std::vector<char> bytes(out.Buffer(), out.Buffer() + out.Length());
  // The tree's own leaf list: two references, the first to leaf a.
  size_t list = std::string::npos;
  for (size_t at = Find(bytes, std::string("\0\0\0\x02\0\0\0\0", 8)); at != std::string::npos;
       at = Find(bytes, std::string("\0\0\0\x02\0\0\0\0", 8), at + 1)) {
    if ((GetInt(bytes, at + 8) & 0x40000000) == 0 && GetInt(bytes, at + 8) != 0) list = at + 8;
  }
  ASSERT_NE(list, std::string::npos);
  const int32_t refA = GetInt(bytes, list);
  // The branch list: the first two-slot array holding objects; branch b follows branch a.
  const size_t branches = Find(bytes, std::string("\0\0\0\x02\0\0\0\0", 8));
  ASSERT_NE(branches, std::string::npos);
  ASSERT_TRUE(GetInt(bytes, branches + 8) & 0x40000000);
  const size_t second = branches + 8 + 4 + size_t(GetInt(bytes, branches + 8) & ~0x40000000);
  ASSERT_LT(second + 4, bytes.size());
  PutInt(bytes, second, refA);
  void* tree = codec->fNew();
  TBufferFile in(bytes.data(), bytes.size(), 0, "tree record");
  try {
    codec->fRead(in, tree);
    ADD_FAILURE() << "a reference in the branch list was accepted";
  } catch (const ROOT::IO::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("reference"), std::string::npos) << e.what();
  }
  codec->fDelete(tree);
}

}  // namespace
