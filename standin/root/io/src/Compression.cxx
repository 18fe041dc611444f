#include "RootIO/Compression.h"

#include <libdeflate.h>
#include <lz4.h>
#include <lzma.h>
#include <xxhash.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "RootIO/Error.h"

namespace ROOT {
namespace IO {

namespace {
constexpr size_t kHeader = 9;

void Put3(char* p, size_t v) {
  p[0] = static_cast<char>(v & 0xff);
  p[1] = static_cast<char>((v >> 8) & 0xff);
  p[2] = static_cast<char>((v >> 16) & 0xff);
}
size_t Get3(const char* p) {
  auto u = reinterpret_cast<const unsigned char*>(p);
  return size_t(u[0]) | size_t(u[1]) << 8 | size_t(u[2]) << 16;
}

// Each block decoder fills exactly `ulen` bytes or throws: a block that yields fewer or more
// bytes than its header says is as corrupt as one that does not decode.
void InflateZlibStream(const char* in, size_t clen, char* out, size_t ulen, const std::string& context) {
  // One inflate state per thread, reset per block (uncompress() would allocate it each time).
  thread_local struct Inflater {
    z_stream fZ{};
    bool fReady = inflateInit(&fZ) == Z_OK;
    ~Inflater() { inflateEnd(&fZ); }
  } inflater;
  if (!inflater.fReady) throw FormatError(context + ": zlib initialisation failed");
  z_stream& zs = inflater.fZ;
  inflateReset(&zs);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  zs.avail_in = static_cast<uInt>(clen);
  zs.next_out = reinterpret_cast<Bytef*>(out);
  zs.avail_out = static_cast<uInt>(ulen);
  int rc = inflate(&zs, Z_FINISH);
  if (rc != Z_STREAM_END || zs.avail_out != 0) {
    throw FormatError(context + ": corrupt compressed data (zlib error " + std::to_string(rc) + ")");
  }
}

// Blocks are inflated whole into a buffer of the size their header gives: libdeflate does that
// about twice as fast as zlib's streaming inflate (checksum included). A block it refuses goes
// through zlib, which decides and words the error, so damaged input reads exactly as before.
void InflateZlib(const char* in, size_t clen, char* out, size_t ulen, const std::string& context) {
  thread_local struct Decompressor {
    libdeflate_decompressor* fD = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(fD); }
  } decompressor;
  if (decompressor.fD && libdeflate_zlib_decompress(decompressor.fD, in, clen, out, ulen, nullptr) == LIBDEFLATE_SUCCESS) return;
  InflateZlibStream(in, clen, out, ulen, context);
}

void InflateZstd(const char* in, size_t clen, char* out, size_t ulen, const std::string& context) {
  thread_local struct Context {
    ZSTD_DCtx* fCtx = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(fCtx); }
  } dctx;
  if (!dctx.fCtx) throw FormatError(context + ": zstd initialisation failed");
  size_t got = ZSTD_decompressDCtx(dctx.fCtx, out, ulen, in, clen);
  if (ZSTD_isError(got)) {
    throw FormatError(context + ": corrupt compressed data (zstd: " + ZSTD_getErrorName(got) + ")");
  }
  if (got != ulen) throw FormatError(context + ": zstd block gives " + std::to_string(got) + " bytes, its header says " + std::to_string(ulen));
}

// An lz4 block is preceded by the XXH64 checksum (seed 0, big-endian) of the compressed bytes.
void InflateLz4(const char* in, size_t clen, char* out, size_t ulen, const std::string& context) {
  constexpr size_t kChecksum = 8;
  if (clen < kChecksum) throw FormatError(context + ": lz4 block shorter than its checksum");
  uint64_t stored = 0;
  for (size_t i = 0; i < kChecksum; ++i) stored = stored << 8 | static_cast<unsigned char>(in[i]);
  const char* block = in + kChecksum;
  const size_t blockLen = clen - kChecksum;
  if (XXH64(block, blockLen, 0) != stored) throw FormatError(context + ": lz4 block checksum mismatch");
  if (blockLen > size_t(INT32_MAX) || ulen > size_t(INT32_MAX)) throw FormatError(context + ": lz4 block too large");
  int got = LZ4_decompress_safe(block, out, int(blockLen), int(ulen));
  if (got < 0) throw FormatError(context + ": corrupt compressed data (lz4)");
  if (size_t(got) != ulen) throw FormatError(context + ": lz4 block gives " + std::to_string(got) + " bytes, its header says " + std::to_string(ulen));
}

void InflateXz(const char* in, size_t clen, char* out, size_t ulen, const std::string& context) {
  lzma_stream xs = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&xs, UINT64_MAX, 0) != LZMA_OK) throw FormatError(context + ": lzma initialisation failed");
  xs.next_in = reinterpret_cast<const uint8_t*>(in);
  xs.avail_in = clen;
  xs.next_out = reinterpret_cast<uint8_t*>(out);
  xs.avail_out = ulen;
  lzma_ret rc = lzma_code(&xs, LZMA_FINISH);
  const size_t left = xs.avail_out;
  lzma_end(&xs);
  if (rc != LZMA_STREAM_END) throw FormatError(context + ": corrupt compressed data (lzma error " + std::to_string(int(rc)) + ")");
  if (left != 0) throw FormatError(context + ": lzma block gives " + std::to_string(ulen - left) + " bytes, its header says " + std::to_string(ulen));
}
}  // namespace

namespace {
// One deflate state per thread and level, reset per block: deflateInit allocates and clears some
// 256 kB, which cost more than compressing a basket. deflateReset gives the stream a fresh
// deflateInit would, byte for byte. The pointers are plain thread-locals, valid to the thread's
// very end: files still open at exit are written after the owner has ended the states (and a
// state made then is left to the exit).
thread_local z_stream* tDeflaters[11] = {};  // levels -1 (zlib's default) to 9
struct DeflaterOwner {
  ~DeflaterOwner() {
    for (z_stream*& z : tDeflaters) {
      if (z) {
        deflateEnd(z);
        delete z;
      }
      z = nullptr;
    }
  }
};
thread_local DeflaterOwner tDeflaterOwner;

// Blocks of at least kLargeBlock bytes at levels 1 to 9 (tree baskets) deflate with libdeflate, in
// about half of zlib's time; smaller ones (histograms, small objects) with zlib: libdeflate's
// streams of the shower builder's 2 kB histograms inflated about 40 % slower than zlib's, a second
// more start-up for the default job. Compressors per thread and level, kept like the states.
constexpr size_t kLargeBlock = 16384;
thread_local libdeflate_compressor* tCompressors[10] = {};
struct CompressorOwner {
  ~CompressorOwner() {
    for (auto*& c : tCompressors) {
      if (c) libdeflate_free_compressor(c);
      c = nullptr;
    }
  }
};
thread_local CompressorOwner tCompressorOwner;

libdeflate_compressor* CompressorOf(int level) {
  libdeflate_compressor*& c = tCompressors[level];
  if (!c) {
    c = libdeflate_alloc_compressor(level);
    if (!c) throw FormatError("deflate initialisation failed");
    (void)&tCompressorOwner;  // its destructor frees them at the thread's end
  }
  return c;
}

z_stream& DeflaterOf(int level) {
  if (level < -1 || level > 9) throw FormatError("zlib initialisation failed");  // as deflateInit refuses it
  z_stream*& z = tDeflaters[level + 1];
  if (!z) {
    auto fresh = std::make_unique<z_stream>();
    std::memset(fresh.get(), 0, sizeof(z_stream));
    if (deflateInit(fresh.get(), level) != Z_OK) throw FormatError("zlib initialisation failed");
    z = fresh.release();
    (void)&tDeflaterOwner;  // its destructor ends them at the thread's end
  }
  return *z;
}
}  // namespace

bool CompressBlocks(const char* in, size_t n, int level, std::vector<char>& out) {
  const size_t start = out.size();
  z_stream& zs = DeflaterOf(level);
  deflateReset(&zs);
  size_t done = 0;
  bool ok = true;
  while (done < n) {
    size_t chunk = std::min(n - done, kMaxZipBlock);
    size_t bound = deflateBound(&zs, chunk);
    size_t pos = out.size();
    out.resize(pos + kHeader + bound);
    size_t clen;
    if (chunk >= kLargeBlock && level >= 1) {
      libdeflate_compressor* c = CompressorOf(level);
      const size_t lbound = libdeflate_zlib_compress_bound(c, chunk);
      out.resize(pos + kHeader + lbound);
      clen = libdeflate_zlib_compress(c, in + done, chunk, out.data() + pos + kHeader, lbound);
      if (clen == 0) {
        ok = false;
        break;
      }
    }
    else {
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in + done));
      zs.avail_in = static_cast<uInt>(chunk);
      zs.next_out = reinterpret_cast<Bytef*>(out.data() + pos + kHeader);
      zs.avail_out = static_cast<uInt>(bound);
      if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
        ok = false;
        break;
      }
      clen = bound - zs.avail_out;
    }
    if (clen > kMaxZipBlock) {
      ok = false;
      break;
    }
    char* h = out.data() + pos;
    h[0] = 'Z';
    h[1] = 'L';
    h[2] = Z_DEFLATED;
    Put3(h + 3, clen);
    Put3(h + 6, chunk);
    out.resize(pos + kHeader + clen);
    done += chunk;
    deflateReset(&zs);
  }
  if (!ok || out.size() - start >= n) {
    out.resize(start);
    return false;
  }
  return true;
}

void DecompressBlocks(const char* in, size_t n, char* out, size_t outLen, const std::string& context) {
  size_t ipos = 0, opos = 0;
  while (opos < outLen) {
    if (n - ipos < kHeader) throw FormatError(context + ": compressed data truncated");
    const char* h = in + ipos;
    size_t clen = Get3(h + 3), ulen = Get3(h + 6);
    if (clen > n - ipos - kHeader) throw FormatError(context + ": compressed block runs past the record");
    if (ulen > outLen - opos || ulen == 0) throw FormatError(context + ": compressed block size does not match the object length");
    const char* data = h + kHeader;
    char* dest = out + opos;
    if (h[0] == 'Z' && h[1] == 'L' && h[2] == Z_DEFLATED) {
      InflateZlib(data, clen, dest, ulen, context);
    } else if (h[0] == 'Z' && h[1] == 'S') {
      InflateZstd(data, clen, dest, ulen, context);
    } else if (h[0] == 'L' && h[1] == '4') {
      InflateLz4(data, clen, dest, ulen, context);
    } else if (h[0] == 'X' && h[1] == 'Z') {
      InflateXz(data, clen, dest, ulen, context);
    } else {
      std::string alg(h, 2);
      for (char& c : alg) {
        if (c < 32 || c > 126) c = '?';
      }
      throw FormatError(context + ": unsupported compression '" + alg + "' (zlib, zstd, lz4 and lzma are read)");
    }
    ipos += kHeader + clen;
    opos += ulen;
  }
}

}  // namespace IO
}  // namespace ROOT
