// Library and head files: written, mapped back (whole-file and on demand) and searched; the
// head tables; corrupted files refused by the verifier and the loaders, naming file and offset.
// Every mapping happens in a forked child at an address found free (or, outside the sanitizer
// build, at the production addresses).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "LEM/func/FindMatches.h"
#include "LEM/func/LibraryFiles.h"
#include "LEM/func/MMap.h"
#include "LEM/test/LemTestUtil.h"

#include "cetlib_except/exception.h"

using namespace lem;

namespace {

std::string SameEvent(const MatchableEvent& a, const MatchableEvent& b) {
  if (a.nhits != b.nhits || a.nParts != b.nParts || a.totalPE != b.totalPE || a.selfEnergy != b.selfEnergy ||
      a.weight != b.weight || a.id != b.id || a.pdg != b.pdg || a.enrich != b.enrich || a.trueEVis != b.trueEVis)
    return "fields differ";
  for (int k = 0; k < a.nhits; ++k)
    if (a.hits[k].cellIdx != b.hits[k].cellIdx || a.hits[k].pecorr != b.hits[k].pecorr ||
        a.hits[k].partIdx != b.hits[k].partIdx)
      return "hit " + std::to_string(k) + " differs";
  for (int k = 0; k < a.nParts; ++k)
    if (a.partPdgs[k] != b.partPdgs[k]) return "particle " + std::to_string(k) + " differs";
  return "";
}

std::string SameLists(const std::vector<Match>& a, const std::vector<Match>& b, const Library& la, const Library& lb) {
  if (a.size() != b.size()) return "list sizes " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].energy != b[k].energy || a[k].qfrac != b[k].qfrac || a[k].flipEven != b[k].flipEven ||
        a[k].flipOdd != b[k].flipOdd || a[k].headSeqNo != b[k].headSeqNo ||
        a[k].evt - la.Events() != b[k].evt - lb.Events())
      return "rank " + std::to_string(k) + " differs";
  return "";
}

/// Packs lib (with heads) into dir for base.
void Pack(const Library& lib, const lemtest::TempDir& dir, const char* base, int H, int L, int repeat = 1) {
  WriteLibraryFile(lib, dir / "map.bin", base, repeat);
  const HeadTables t = ChooseHeads(lib, H, L, 7);
  WriteHeadsFile(t, dir / "heads_map.bin");
  WriteHeadsTransposeFile(t, int(lib.NEvents()), dir / "heads_map_transpose.bin");
}

/// Library in memory vs the same packed and mapped (whole-file or on demand) at base: identical
/// events and identical exhaustive and two-stage searches.
std::string MappedEqualsMemory(char* base, char* headsBase, bool onDemand) {
  lemtest::TempDir dir;
  std::unique_ptr<Library> mem(Library::FromEvents(lemtest::RandomEvents(31, 80), 1));
  Pack(*mem, dir, base, 4, 30);
  std::unique_ptr<Library> mapped(onDemand ? Library::FromMMapOnDemandAt(dir / "map.bin", base)
                                           : Library::FromMMapAt(dir / "map.bin", base, false, ""));
  if (mapped->NEvents() != mem->NEvents()) return "event count";
  if (mapped->Summary().totSig != mem->Summary().totSig || mapped->Summary().nTrueNC != mem->Summary().nTrueNC)
    return "summary";
  for (unsigned i = 0; i < mem->NEvents(); ++i) {
    if (auto d = SameEvent(mem->Event(int(i)), mapped->Event(int(i))); !d.empty()) return "event " + std::to_string(i) + ": " + d;
    if (auto d = SameEvent(mem->DownsampledEvent(int(i)), mapped->DownsampledEvent(int(i))); !d.empty())
      return "downsampled " + std::to_string(i) + ": " + d;
  }
  Heads* hm = onDemand ? Heads::FromMMapOnDemandAt(dir / "heads_map.bin", headsBase)
                       : Heads::FromMMapAt(dir / "heads_map.bin", headsBase, false, "");
  FindMatchesAlg exMem(Library::FromEvents(lemtest::RandomEvents(31, 80), 1), nullptr);
  FindMatchesAlg twoMem(Library::FromEvents(lemtest::RandomEvents(31, 80), 1),
                        Heads::FromMMapAt(dir / "heads_map.bin", lemtest::FreeRange(1 << 20), false, ""));
  FindMatchesAlg exMap(mapped.release(), nullptr);
  FindMatchesAlg twoMap(onDemand ? Library::FromMMapOnDemandAt(dir / "map.bin", base)
                                 : Library::FromMMapAt(dir / "map.bin", base, false, ""),
                        hm);
  for (const MatchableEvent& trial : lemtest::RandomEvents(32, 3))
    for (int enrich : {0, 1}) {
      if (auto d = SameLists(exMem.FindMatches(trial, kMaxNumMatches, enrich), exMap.FindMatches(trial, kMaxNumMatches, enrich),
                             *exMem.GetLibrary(), *exMap.GetLibrary());
          !d.empty())
        return "exhaustive: " + d;
      if (auto d = SameLists(twoMem.FindMatches(trial, kMaxNumMatches, enrich), twoMap.FindMatches(trial, kMaxNumMatches, enrich),
                             *twoMem.GetLibrary(), *twoMap.GetLibrary());
          !d.empty())
        return "two-stage: " + d;
    }
  return VerifyLibraryDir(dir.path, base);
}

TEST(LibraryFiles, MappedLibrarySearchesLikeTheOneInMemory) {
  EXPECT_EQ(lemtest::InChild([] { return MappedEqualsMemory(lemtest::FreeRange(64 << 20), lemtest::FreeRange(64 << 20), false); }), "");
}

TEST(LibraryFiles, OnDemandLibrarySearchesLikeTheOneInMemory) {
  EXPECT_EQ(lemtest::InChild([] {
              char* a = lemtest::FreeRange(256 << 20);
              return MappedEqualsMemory(a, a + (128 << 20), true);
            }),
            "");
}

TEST(LibraryFiles, AtTheProductionAddresses) {
#ifdef LEM_UNDER_SANITIZERS
  GTEST_SKIP() << "0x100cafe0000 and 0x300cafe0000 lie in AddressSanitizer's shadow memory";
#endif
  EXPECT_EQ(lemtest::InChild([] { return MappedEqualsMemory(kLibAddr, kHeadsAddr, false); }), "");
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              std::unique_ptr<Library> mem(Library::FromEvents(lemtest::RandomEvents(3, 20), 1));
              Pack(*mem, dir, kLibAddr, 2, 10);
              std::unique_ptr<Library> a(Library::FromMMap(dir.path, false));
              std::unique_ptr<Library> b(Library::FromMMap(dir.path, false));  // the same file: shared
              if (a->Events() != b->Events()) return std::string("not shared");
              std::unique_ptr<Heads> h(Heads::FromMMap(dir.path, false));
              try {
                std::unique_ptr<HeadsTranspose> t(HeadsTranspose::FromMMap(dir.path));
                return std::string("transposed heads mapped while the heads are alive");
              } catch (const cet::exception& e) {
                if (std::string(e.what()).find("heads_map.bin") == std::string::npos) return std::string(e.what());
              }
              h.reset();
              std::unique_ptr<HeadsTranspose> t(HeadsTranspose::FromMMap(dir.path));
              std::ostringstream os;
              os << *t;
              if (os.str() != "2 heads, for a librar of 20 events.") return os.str();
              return std::string();
            }),
            "");
}

TEST(LibraryFiles, HeadEntriesAndTables) {
  lemtest::TempDir dir;
  const HeadTables t{{5}, 1, {{4 * 1234 + 3}}};
  WriteHeadsFile(t, dir / "h.bin");
  EXPECT_EQ(lemtest::InChild([&] {
              std::unique_ptr<Heads> h(Heads::FromMMapAt(dir / "h.bin", lemtest::FreeRange(1 << 20), false, ""));
              std::ostringstream os;
              os << *h;
              if (os.str() != "1 heads, with 1 events each.") return os.str();
              if (h->ChildIdxFor(0, 0) != 1234 || !h->FlipEvenFor(0, 0) || !h->FlipOddFor(0, 0)) return std::string("entry");
              return std::string();
            }),
            "");
  // Farthest-point heads: distinct, each first in its own list, lists of length L; the transposed
  // table lists every (event, head) pair once.
  std::unique_ptr<Library> lib(Library::FromEvents(lemtest::RandomEvents(41, 50), 1));
  const HeadTables ht = ChooseHeads(*lib, 6, 12, 3);
  ASSERT_EQ(ht.heads.size(), 6u);
  EXPECT_EQ(ChooseHeads(*lib, 6, 12, 3).heads, ht.heads);  // deterministic from the seed
  std::set<int> distinct(ht.heads.begin(), ht.heads.end());
  EXPECT_EQ(distinct.size(), 6u);
  for (size_t h = 0; h < 6; ++h) {
    ASSERT_EQ(ht.children[h].size(), 12u);
    EXPECT_EQ(ht.children[h][0], ht.heads[h] * 4);
  }
  EXPECT_LE(UncoveredEvents(ht, 50), 50 - 12);
}

// ---- corrupted files ----

std::vector<char> Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}
void Spit(const std::string& p, const std::vector<char>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(b.data(), std::streamsize(b.size()));
}

TEST(LibraryFiles, CorruptedFilesAreRefusedNamingFileAndOffset) {
  struct Case {
    const char* what;
    const char* file;
    void (*damage)(std::vector<char>&);
    const char* verify;  // in the verifier's message
    const char* load;    // in the loader's (or search's) message
  } cases[] = {
      {"truncated library", "map.bin", [](std::vector<char>& b) { b.resize(1000); }, "map.bin: offset 0", "N = 12"},
      // The last record's arrays are checked at opening: a file cut inside them is refused then.
      {"truncated arrays", "map.bin", [](std::vector<char>& b) { b.resize(b.size() - 16); }, "map.bin: offset 3544",
       "the record at offset 3536 points its hits outside"},
      {"hit pointer outside the mapping", "map.bin",
       [](std::vector<char>& b) {
         const uint64_t bad = 0x10;
         std::memcpy(b.data() + 40 + 152 * 3 + 8, &bad, 8);
       },
       "offset 504", "offset 496"},
      {"child index not below N", "heads_map.bin",
       [](std::vector<char>& b) {
         const int bad = 4 * 12;  // child 5 of both heads
         std::memcpy(b.data() + 8 + 4 * 2 + 4 * 5, &bad, 4);
         std::memcpy(b.data() + 8 + 4 * 2 + 4 * 13, &bad, 4);
       },
       "heads_map.bin: offset 36", "not below the library's 12"},
      {"heads header longer than the file", "heads_map.bin",
       [](std::vector<char>& b) {
         const int bad = 1000;
         std::memcpy(b.data() + 4, &bad, 4);
       },
       "heads_map.bin: offset 0", "1000 children"},
      {"negative list length", "heads_map.bin",
       [](std::vector<char>& b) {
         const int bad = -3;
         std::memcpy(b.data() + 4, &bad, 4);
       },
       "heads_map.bin: offset 0", "(char*)heads->fHeadSeqs[i] > kHeadsAddr"},
      {"transposed count", "heads_map_transpose.bin",
       [](std::vector<char>& b) {
         const int bad = 7;
         std::memcpy(b.data() + 16, &bad, 4);
       },
       "heads_map_transpose.bin: offset 16", nullptr},
  };
  for (const Case& c : cases) {
    const std::string r = lemtest::InChild([&] {
      lemtest::TempDir dir;
      char* base = lemtest::FreeRange(16 << 20);
      char* headsBase = lemtest::FreeRange(16 << 20);
      std::unique_ptr<Library> mem(Library::FromEvents(lemtest::RandomEvents(12, 12), 1));
      WriteLibraryFile(*mem, dir / "map.bin", base, 1);
      HeadTables t = ChooseHeads(*mem, 2, 8, 1);
      WriteHeadsFile(t, dir / "heads_map.bin");
      WriteHeadsTransposeFile(t, 12, dir / "heads_map_transpose.bin");
      std::vector<char> b = Slurp(dir / c.file);
      c.damage(b);
      Spit(dir / c.file, b);
      const std::string v = VerifyLibraryDir(dir.path, base);
      if (v.find(c.verify) == std::string::npos) return "verify said: " + v;
      if (!c.load) return std::string();
      try {
        FindMatchesAlg alg(Library::FromMMapAt(dir / "map.bin", base, false, ""),
                           Heads::FromMMapAt(dir / "heads_map.bin", headsBase, false, ""));
        FindMatchesAlg ex(Library::FromMMapAt(dir / "map.bin", base, false, ""), nullptr);
        for (const MatchableEvent& trial : lemtest::RandomEvents(2, 2)) {
          alg.FindMatches(trial, 10, 2);
          ex.FindMatches(trial, 10, 2);
        }
      } catch (const cet::exception& e) {
        const std::string m = e.what();
        if (m.find(c.load) == std::string::npos || m.find(c.file) == std::string::npos) return "load said: " + m;
        return std::string();
      }
      return std::string("loaded and searched without complaint");
    });
    EXPECT_EQ(r, "") << c.what;
  }
}

TEST(LibraryFiles, TiledLibraryOnDemandUnderALimitGivesTheWholeFileLists) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              std::unique_ptr<Library> mem(Library::FromEvents(lemtest::RandomEvents(61, 150, 100), 1));
              const int repeat = 200;  // about 48 MB: five chunks
              char* whole = lemtest::FreeRange(64 << 20);
              char* paged = lemtest::FreeRange(64 << 20);
              WriteLibraryFile(*mem, dir / "whole.bin", whole, repeat);
              WriteLibraryFile(*mem, dir / "paged.bin", paged, repeat);
              if (std::filesystem::file_size(dir / "paged.bin") <= 3 * size_t(kPageSize)) return std::string("too small");
              FindMatchesAlg a(Library::FromMMapAt(dir / "whole.bin", whole, false, ""), nullptr);
              SetOnDemandMemoryLimit(20);
              FindMatchesAlg b(Library::FromMMapOnDemandAt(dir / "paged.bin", paged), nullptr);
              for (const MatchableEvent& trial : lemtest::RandomEvents(62, 2, 100)) {
                if (auto d = SameLists(a.FindMatches(trial, kMaxNumMatches, 2), b.FindMatches(trial, kMaxNumMatches, 2),
                                       *a.GetLibrary(), *b.GetLibrary());
                    !d.empty())
                  return d;
                if (OnDemandMappedChunks() > 2) return std::string("more than the limit mapped");
              }
              return std::string();
            }),
            "");
}

TEST(LibraryFiles, AFileForAnotherBaseIsRefused) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              std::unique_ptr<Library> mem(Library::FromEvents(lemtest::RandomEvents(12, 5), 1));
              char* written = lemtest::FreeRange(16 << 20);
              char* mappedAt = written + (8 << 20);
              WriteLibraryFile(*mem, dir / "map.bin", written, 1);
              try {
                std::unique_ptr<Library> l(Library::FromMMapAt(dir / "map.bin", mappedAt, false, ""));
              } catch (const cet::exception& e) {
                const std::string m = e.what();
                return m.find("another base") != std::string::npos && m.find("map.bin") != std::string::npos ? std::string() : m;
              }
              return std::string("accepted");
            }),
            "");
}

TEST(LibraryFiles, EmptyLibraryMapsAndSearchesEmpty) {
  EXPECT_EQ(lemtest::InChild([] {
              lemtest::TempDir dir;
              char* base = lemtest::FreeRange(1 << 20);
              std::unique_ptr<Library> mem(Library::FromEvents({}, 1));
              WriteLibraryFile(*mem, dir / "map.bin", base, 1);
              FindMatchesAlg alg(Library::FromMMapAt(dir / "map.bin", base, false, ""), nullptr);
              if (alg.GetLibrary()->NEvents() != 0) return std::string("events");
              return alg.FindMatches(lemtest::RandomEvents(1, 1)[0], 10, 2).empty() ? std::string() : std::string("matches");
            }),
            "");
}

}  // namespace
