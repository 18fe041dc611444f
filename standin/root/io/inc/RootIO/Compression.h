// ROOT's compressed-block framing: each block has a 9-byte header (algorithm "ZL", method 8, 3-byte
// little-endian compressed and uncompressed sizes) followed by a zlib stream; objects larger
// than 16 MB are split into several blocks. Reading also takes zstd ("ZS": a zstd frame), lz4
// ("L4": the XXH64 of the block, big-endian, then an lz4 block) and lzma ("XZ": an xz stream).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ROOT {
namespace IO {

/// Largest uncompressed size of one block.
constexpr size_t kMaxZipBlock = 0xffffff;

/// Compresses `n` bytes at `in` as zlib streams at `level` (1-9: blocks of 16 kB or more made with
/// libdeflate, smaller ones with one zlib state per thread and level) into ROOT blocks appended to
/// `out`.
/// Returns false, leaving `out` as it was, when the result would not be smaller than the input
/// (ROOT then stores the bytes uncompressed).
bool CompressBlocks(const char* in, size_t n, int level, std::vector<char>& out);

/// Decompresses the ROOT blocks in `n` bytes at `in` into exactly `outLen` bytes at `out`.
/// Throws FormatError mentioning `context` on a bad header, unsupported algorithm, corrupt
/// stream or size mismatch.
void DecompressBlocks(const char* in, size_t n, char* out, size_t outLen, const std::string& context);

}  // namespace IO
}  // namespace ROOT
