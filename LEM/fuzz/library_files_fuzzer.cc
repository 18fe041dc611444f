// The library and head files are outside input (copied between machines, cut short, written for
// another address): any bytes must be refused at opening or before the first match with
// cet::exception "LEM", or matched, in both search orders, without reading outside a mapping.
// The production addresses lie in AddressSanitizer's shadow memory, so the files are packed for
// bases in ordinary high memory (the packer's --base); the checks are the same for every base.
// Input: uint32 length and bytes of map.bin, uint32 length and bytes of heads_map.bin, then the
// bytes of heads_map_transpose.bin. With LEM_FUZZ_WRITE_SEEDS=DIR the program writes seed inputs
// packed from small random libraries into DIR and exits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LEM/func/FindMatches.h"
#include "LEM/func/Library.h"
#include "LEM/func/LibraryFiles.h"
#include "LEM/func/TransposeMatch.h"
#include "LEM/test/LemTestUtil.h"
#include "cetlib_except/exception.h"
#include "standin/root/io/fuzz/MemoryFile.h"

namespace {

char* const kLibBase = reinterpret_cast<char*>(0x520000000000L);
char* const kHeadsBase = reinterpret_cast<char*>(0x530000000000L);
char* const kTransposeBase = reinterpret_cast<char*>(0x540000000000L);

std::string Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void AppendPart(std::string& out, const std::string& part, bool withLength)
{
  if (withLength) {
    const uint32_t n = uint32_t(part.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
  }
  out += part;
}

void WriteSeeds(const std::string& dir)
{
  struct Case {
    const char* name;
    unsigned seed;
    int events, hits, heads, children, repeat;
  };
  for (const Case& c : {Case{"small", 3, 12, 20, 3, 6, 1}, Case{"tiled", 5, 8, 15, 2, 8, 2}, Case{"one-head", 7, 6, 10, 1, 6, 1}}) {
    std::unique_ptr<lem::Library> lib(lem::Library::FromEvents(lemtest::RandomEvents(c.seed, c.events, c.hits), 1));
    const lem::HeadTables heads = lem::ChooseHeads(*lib, c.heads, c.children, 1);
    const std::string tmp = dir + "/." + c.name;
    lem::WriteLibraryFile(*lib, tmp + ".map", kLibBase, c.repeat);
    lem::WriteHeadsFile(heads, tmp + ".heads");
    lem::WriteHeadsTransposeFile(heads, int(lib->NEvents()) * c.repeat, tmp + ".transpose");
    std::string input;
    AppendPart(input, Slurp(tmp + ".map"), true);
    AppendPart(input, Slurp(tmp + ".heads"), true);
    AppendPart(input, Slurp(tmp + ".transpose"), false);
    std::ofstream(dir + "/" + c.name, std::ios::binary) << input;
    for (const char* ext : {".map", ".heads", ".transpose"}) std::remove((tmp + ext).c_str());
  }
}

/// Cuts the next part: a uint32 length and that many bytes (what is left when shorter).
std::pair<const uint8_t*, size_t> Part(const uint8_t*& p, const uint8_t* end)
{
  uint32_t n = 0;
  const size_t have = std::min<size_t>(sizeof n, size_t(end - p));
  std::memcpy(&n, p, have);
  p += have;
  const size_t len = std::min<size_t>(n, size_t(end - p));
  const uint8_t* at = p;
  p += len;
  return {at, len};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  if (const char* dir = std::getenv("LEM_FUZZ_WRITE_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static onyx::fuzz::MemoryFile mapFile("lem-map"), headsFile("lem-heads"), transposeFile("lem-transpose");
  static const std::vector<lem::MatchableEvent> trials = lemtest::RandomEvents(9, 2, 20);
  // The trials' potentials do not depend on the files: built once (they are most of a search).
  static const std::vector<std::unique_ptr<lem::FlippedPotentials>> potentials = [] {
    std::vector<std::unique_ptr<lem::FlippedPotentials>> v;
    for (const auto& t : trials) {
      v.push_back(std::make_unique<lem::FlippedPotentials>());
      lem::FillPotential(t, *v.back());
    }
    return v;
  }();
  static const std::vector<lem::TransposeTrial> transposeTrials = [] {
    std::vector<lem::TransposeTrial> t;
    for (const auto& e : trials) t.emplace_back(e, 1);
    return t;
  }();
  const uint8_t *p = data, *end = data + size;
  const auto [mapAt, mapLen] = Part(p, end);
  const auto [headsAt, headsLen] = Part(p, end);
  const std::string& mapPath = mapFile.Write(mapAt, mapLen);
  const std::string& headsPath = headsFile.Write(headsAt, headsLen);
  const std::string& transposePath = transposeFile.Write(p, size_t(end - p));

  auto library = [&]() -> lem::Library* {
    try {
      return lem::Library::FromMMapAt(mapPath, kLibBase, false, "");
    } catch (const cet::exception&) {
      return nullptr;
    }
  };
  // Exhaustive, then two-stage through the heads.
  for (bool withHeads : {false, true}) {
    try {
      lem::Library* lib = library();
      if (!lib) return 0;
      lem::Heads* heads = nullptr;
      if (withHeads) {
        try {
          heads = lem::Heads::FromMMapAt(headsPath, kHeadsBase, false, "");
        } catch (const cet::exception&) {
          delete lib;
          continue;
        }
        // A table of no head stops the two-stage search by assertion, as its test specifies.
        if (heads->NHeads() == 0) {
          delete heads;
          delete lib;
          continue;
        }
      }
      lem::FindMatchesAlg alg(lib, heads);
      for (std::size_t i = 0; i < trials.size(); ++i)
        for (int enrich : {0, 2}) (void)alg.FindMatches(*potentials[i], trials[i], 20, enrich);
    } catch (const cet::exception&) {
    }
  }
  // Library-major.
  try {
    std::unique_ptr<lem::Library> lib(library());
    if (!lib) return 0;
    std::unique_ptr<lem::HeadsTranspose> table(lem::HeadsTranspose::FromMMapAt(transposePath, kTransposeBase));
    std::vector<int> bestHead;
    std::vector<float> bestE;
    lem::FindBestHeads(transposeTrials, *lib, *table, bestHead, bestE, nullptr);
    (void)lem::MatchTransposed(transposeTrials, *lib, *table, bestHead, 20, nullptr);
  } catch (const cet::exception&) {
  }
  return 0;
}
