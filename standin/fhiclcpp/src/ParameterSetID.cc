// fhicl::ParameterSetID: SHA-1 (FIPS 180-4) of the canonical form.
#include "fhiclcpp/ParameterSetID.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstring>
#include <ostream>

namespace fhicl {
namespace {

std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::array<std::uint8_t, 20> sha1(std::string const& message)
{
  std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::string data = message;
  std::uint64_t const bitLength = static_cast<std::uint64_t>(message.size()) * 8;
  data += static_cast<char>(0x80);
  while (data.size() % 64 != 56) data += '\0';
  for (int i = 7; i >= 0; --i) data += static_cast<char>((bitLength >> (8 * i)) & 0xff);

  for (std::size_t chunk = 0; chunk < data.size(); chunk += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      auto const* p = reinterpret_cast<unsigned char const*>(data.data() + chunk + 4 * i);
      w[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999u;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1u;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDCu;
      else f = b ^ c ^ d, k = 0xCA62C1D6u;
      std::uint32_t const t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<std::uint8_t, 20> digest{};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  return digest;
}

} // namespace

ParameterSetID::ParameterSetID(ParameterSet const& ps) : ParameterSetID(ps.id()) {}

ParameterSetID ParameterSetID::fromCanonicalString(std::string const& canonical)
{
  ParameterSetID id;
  id.fDigest = sha1(canonical);
  id.fValid = true;
  return id;
}

std::string ParameterSetID::to_string() const
{
  static char const hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(40);
  for (auto byte : fDigest) {
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

std::size_t ParameterSetID::hash() const noexcept
{
  std::size_t h = 0;
  std::memcpy(&h, fDigest.data(), sizeof h);
  return h;
}

std::ostream& operator<<(std::ostream& os, ParameterSetID const& id) { return os << id.to_string(); }

} // namespace fhicl
