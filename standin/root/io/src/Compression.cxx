#include "RootIO/Compression.h"

#include <zlib.h>

#include <cstring>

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
}  // namespace

bool CompressBlocks(const char* in, size_t n, int level, std::vector<char>& out) {
  const size_t start = out.size();
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, level) != Z_OK) throw FormatError("zlib initialisation failed");
  size_t done = 0;
  bool ok = true;
  while (done < n) {
    size_t chunk = std::min(n - done, kMaxZipBlock);
    size_t bound = deflateBound(&zs, chunk);
    size_t pos = out.size();
    out.resize(pos + kHeader + bound);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in + done));
    zs.avail_in = static_cast<uInt>(chunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + pos + kHeader);
    zs.avail_out = static_cast<uInt>(bound);
    int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) {
      ok = false;
      break;
    }
    size_t clen = bound - zs.avail_out;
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
  deflateEnd(&zs);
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
    if (!(h[0] == 'Z' && h[1] == 'L' && h[2] == Z_DEFLATED)) {
      std::string alg(h, 2);
      for (char& c : alg) {
        if (c < 32 || c > 126) c = '?';
      }
      throw FormatError(context + ": unsupported compression '" + alg + "' (only zlib is read)");
    }
    // One inflate state per thread, reset per block (uncompress() would allocate it each time).
    thread_local struct Inflater {
      z_stream fZ{};
      bool fReady = inflateInit(&fZ) == Z_OK;
      ~Inflater() { inflateEnd(&fZ); }
    } inflater;
    if (!inflater.fReady) throw FormatError(context + ": zlib initialisation failed");
    z_stream& zs = inflater.fZ;
    inflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(h + kHeader));
    zs.avail_in = static_cast<uInt>(clen);
    zs.next_out = reinterpret_cast<Bytef*>(out + opos);
    zs.avail_out = static_cast<uInt>(ulen);
    int rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END || zs.avail_out != 0) {
      throw FormatError(context + ": corrupt compressed data (zlib error " + std::to_string(rc) + ")");
    }
    ipos += kHeader + clen;
    opos += ulen;
  }
}

}  // namespace IO
}  // namespace ROOT
