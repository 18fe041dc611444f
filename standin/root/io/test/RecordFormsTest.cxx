// Record forms ROOT writes that our writer does not: compressed blocks of zstd, lz4 (with its
// checksum) and lzma (zlib alongside, as the reference), and ROOT 5's subdirectory keys recorded 4 bytes short.
#include <gtest/gtest.h>

#include <lz4.h>
#include <lzma.h>
#include <xxhash.h>
#include <zstd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RootIO/Codec.h"
#include "RootIO/Compression.h"
#include "RootIO/Error.h"
#include "TBufferFile.h"
#include "TFile.h"
#include "TList.h"
#include "TObjString.h"

namespace {

// ROOT's 9-byte block header: algorithm, method, compressed and raw sizes (3 bytes each, LE).
std::vector<char> Block(const char* alg, char method, const std::vector<char>& payload, size_t raw) {
  std::vector<char> out = {alg[0], alg[1], method};
  for (size_t v : {payload.size(), raw}) {
    for (int k = 0; k < 3; ++k) out.push_back(char((v >> (8 * k)) & 0xff));
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<char> Zstd(const std::string& in) {
  std::vector<char> out(ZSTD_compressBound(in.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 5));
  return Block("ZS", 1, out, in.size());
}

std::vector<char> Lz4(const std::string& in) {
  std::vector<char> block(size_t(LZ4_compressBound(int(in.size()))));
  block.resize(size_t(LZ4_compress_default(in.data(), block.data(), int(in.size()), int(block.size()))));
  const uint64_t sum = XXH64(block.data(), block.size(), 0);
  std::vector<char> payload;
  for (int k = 7; k >= 0; --k) payload.push_back(char((sum >> (8 * k)) & 0xff));
  payload.insert(payload.end(), block.begin(), block.end());
  return Block("L4", 1, payload, in.size());
}

std::vector<char> Xz(const std::string& in) {
  std::vector<char> out(lzma_stream_buffer_bound(in.size()));
  size_t pos = 0;
  lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                          reinterpret_cast<uint8_t*>(out.data()), &pos, out.size());
  out.resize(pos);
  return Block("XZ", 0, out, in.size());
}

// Our writer's zlib blocks (read with the whole-block inflater, zlib deciding on damage).
std::vector<char> Zlib(const std::string& in) {
  std::vector<char> out;
  EXPECT_TRUE(ROOT::IO::CompressBlocks(in.data(), in.size(), 1, out));
  return out;
}

std::string Sample() {
  std::string s;
  for (int i = 0; i < 4000; ++i) s += "entry " + std::to_string(i % 97) + ";";
  return s;
}

std::string Decompress(const std::vector<char>& blocks, size_t raw) {
  std::string out(raw, '\0');
  ROOT::IO::DecompressBlocks(blocks.data(), blocks.size(), out.data(), out.size(), "key 'x'");
  return out;
}

struct AlgorithmCase {
  const char* fName;
  std::function<std::vector<char>(const std::string&)> fCompress;
};

const AlgorithmCase kAlgorithms[] = {{"zlib", Zlib}, {"zstd", Zstd}, {"lz4", Lz4}, {"lzma", Xz}};

TEST(CompressionTest, BlocksOfEachAlgorithmDecompress) {
  const std::string in = Sample();
  for (const AlgorithmCase& c : kAlgorithms) {
    SCOPED_TRACE(c.fName);
    std::vector<char> blocks = c.fCompress(in);
    ASSERT_LT(blocks.size(), in.size());
    EXPECT_EQ(Decompress(blocks, in.size()), in);
    // Two blocks in a row (objects above 16 MB are split so).
    std::vector<char> two = c.fCompress(in.substr(0, 1000));
    std::vector<char> rest = c.fCompress(in.substr(1000));
    two.insert(two.end(), rest.begin(), rest.end());
    EXPECT_EQ(Decompress(two, in.size()), in);
  }
}

// Damage to each block: an error naming the record, never a short or overlong result.
TEST(CompressionTest, DamagedBlocksGiveAnErrorNamingTheRecord) {
  const std::string in = Sample();
  struct Damage {
    const char* fName;
    std::function<void(std::vector<char>&)> fApply;
  };
  const Damage damages[] = {
      {"stream header damaged", [](std::vector<char>& b) { b[9] ^= 0x55; }},
      {"raw size one short", [](std::vector<char>& b) { b[6] = char(b[6] - 1); }},
      {"stream cut short", [](std::vector<char>& b) { b.resize(b.size() - 8); }},
  };
  for (const AlgorithmCase& c : kAlgorithms) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(std::string(c.fName) + ": " + d.fName);
      std::vector<char> blocks = c.fCompress(in);
      d.fApply(blocks);
      try {
        Decompress(blocks, in.size());
        ADD_FAILURE() << "damaged block accepted";
      } catch (const ROOT::IO::FormatError& e) {
        EXPECT_NE(std::string(e.what()).find("key 'x'"), std::string::npos) << e.what();
      }
    }
  }
  // The lz4 checksum covers the compressed bytes: a flipped byte is named as a checksum error.
  std::vector<char> lz4 = Lz4(in);
  lz4.back() ^= 1;
  try {
    Decompress(lz4, in.size());
    ADD_FAILURE() << "lz4 checksum not checked";
  } catch (const ROOT::IO::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("checksum"), std::string::npos) << e.what();
  }
  // zlib's Adler-32 (the stream's last 4 bytes) is checked; the error is zlib's own.
  std::vector<char> zlib = Zlib(in);
  zlib.back() ^= 1;
  try {
    Decompress(zlib, in.size());
    ADD_FAILURE() << "zlib checksum not checked";
  } catch (const ROOT::IO::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("key 'x': corrupt compressed data (zlib error"), std::string::npos) << e.what();
  }
  // An algorithm we do not read is named.
  std::vector<char> other = Zstd(in);
  other[0] = 'C';
  other[1] = 'S';
  try {
    Decompress(other, in.size());
    ADD_FAILURE() << "unknown algorithm accepted";
  } catch (const ROOT::IO::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("'CS'"), std::string::npos) << e.what();
  }
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("root_forms_test_" + std::to_string(::getpid()) + "_" + name)).string();
}

std::vector<char> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Patches the recorded key length of every copy of subdirectory key "sub" (its own header and
// the parent's key list) by `delta`.
std::string WithSubdirKeylen(int delta) {
  const std::string clean = TempPath("dirs.root");
  {
    TFile f(clean.c_str(), "RECREATE");
    TDirectory* sub = f.mkdir("sub");
    sub->cd();
    TObjString s("inside");
    s.Write("s");
    f.Close();
  }
  std::vector<char> bytes = Slurp(clean);
  std::filesystem::remove(clean);
  const std::string tag = std::string("\x0aTDirectory\x03sub", 15);
  int patched = 0;
  int64_t ownSeek = -1;  // the subdirectory's key: the first copy (written by mkdir)
  for (auto it = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()); it != bytes.end();
       it = std::search(it + 1, bytes.end(), tag.begin(), tag.end())) {
    size_t at = size_t(it - bytes.begin());
    // Small key header: 26 bytes before the class name; 64-bit: 34. The version tells.
    for (size_t before : {size_t(26), size_t(34)}) {
      if (at < before) continue;
      const size_t key = at - before;
      const int version = (static_cast<unsigned char>(bytes[key + 4]) << 8) | static_cast<unsigned char>(bytes[key + 5]);
      if ((before == 26) != (version < 1000) || (version % 1000) != 4) continue;
      int64_t seek = 0;
      for (size_t k = 0; k < (before == 26 ? 4u : 8u); ++k) seek = seek << 8 | static_cast<unsigned char>(bytes[key + 18 + k]);
      if (ownSeek < 0) ownSeek = int64_t(key);
      if (seek != ownSeek) continue;  // the header of the subdirectory's own key list
      int keylen = (static_cast<unsigned char>(bytes[key + 14]) << 8) | static_cast<unsigned char>(bytes[key + 15]);
      keylen += delta;
      bytes[key + 14] = char(keylen >> 8);
      bytes[key + 15] = char(keylen & 0xff);
      ++patched;
    }
  }
  EXPECT_EQ(patched, 2);
  const std::string path = TempPath("dirs-" + std::to_string(-delta) + ".root");
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

TEST(RecordFormsTest, SubdirectoryKeyRecordedFourBytesShortIsReadAsRootDoes) {
  const std::string path = WithSubdirKeylen(-4);
  {
    TFile f(path.c_str());
    ASSERT_FALSE(f.IsZombie());
    auto* s = dynamic_cast<TObjString*>(f.Get("sub/s"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetName(), "inside");
    delete s;
  }
  std::filesystem::remove(path);
}

TEST(RecordFormsTest, KeyLengthsThatDoNotFitAreStillRefused) {
  const std::string path = WithSubdirKeylen(-8);
  testing::internal::CaptureStderr();
  {
    TFile f(path.c_str());
    TObject* s = f.IsZombie() ? nullptr : f.Get("sub/s");
    EXPECT_EQ(s, nullptr);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("malformed key header of 'sub'"), std::string::npos) << err;
  std::filesystem::remove(path);
}

// Object lists read from damaged records: an object read before the list fails is not lost
// (the sanitizer build reports a leak otherwise), and a reference to an object already in the
// list does not make the owning list delete it twice.
TEST(RecordFormsTest, ObjectListsOwnEachObjectOnce) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec("TList");
  ASSERT_NE(codec, nullptr);
  TObjString s("once");
  TList twice;  // not the owner: `s` lives on the stack
  twice.Add(&s);
  twice.Add(&s);
  TBufferFile out(0);
  codec->fWrite(out, &twice);
  const std::vector<char> bytes(out.Buffer(), out.Buffer() + out.Length());
  {
    auto* list = static_cast<TList*>(codec->fNew());
    TBufferFile in(bytes.data(), bytes.size(), 0, "list");
    codec->fRead(in, list);
    EXPECT_EQ(list->GetSize(), 1) << "the back-reference is not a second owned entry";
    codec->fDelete(list);
  }
  // Cut after the first object, before its option string: an error, nothing leaked.
  const size_t name = std::string(bytes.begin(), bytes.end()).find("once");
  ASSERT_NE(name, std::string::npos);
  for (size_t cut : {name + 4, name + 5}) {
    auto* list = static_cast<TList*>(codec->fNew());
    TBufferFile in(bytes.data(), cut, 0, "list");
    EXPECT_THROW(codec->fRead(in, list), ROOT::IO::FormatError);
    codec->fDelete(list);
  }
}

}  // namespace
