// How the front-end boards encode each version of the per-hit readout block (the nanoslice):
// sample encoding, samples per hit, and samples before the trigger point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DAQDataFormats/DataFormatException.h"

namespace daqdataformats {

enum Encode_Type : int32_t { DCSENCODE_12_in_16 = 0, RAWENCODE_12_in_16 = 1, ENCODE_UNKNOWN = 0xFFFFF };

typedef int32_t version_t;

class FEBVersioningRegisters {
public:
  FEBVersioningRegisters(Encode_Type encode, uint32_t nsamples, uint32_t npretriggered_samples)
    : _encode(encode), _nSamples(nsamples), _nPretriggeredSamples(npretriggered_samples)
  {}
  Encode_Type getEncode() const { return _encode; }
  uint32_t getNSamples() const { return _nSamples; }
  uint32_t getNPretriggeredSamples() const { return _nPretriggeredSamples; }

private:
  Encode_Type _encode;
  uint32_t _nSamples;
  uint32_t _nPretriggeredSamples;
};

class NanoSliceVersionConvention {
public:
  NanoSliceVersionConvention() { setup(); }

  /// True for the versions 0, 2, 3, 4, 5; for others false, or a DataFormatException when
  /// `throw_exception` is set.
  bool checkVersion(version_t ver, bool throw_exception) const
  {
    const bool bad = ver == -1 || ver == 1 || ver >= static_cast<version_t>(_versionRegisters.size()) || ver < 0;
    if (!bad) return true;
    if (!throw_exception) return false;
    throw DataFormatException(
      "bool daqdataformats::NanoSliceVersionConvention::checkVersion(daqdataformats::version_t, bool) const", __FILE__,
      175, "NanoSlice Version " + std::to_string(ver) + " is not allowed", "", "");
  }
  /// Samples per hit of version `ver`; throws DataFormatException for a rejected version.
  uint32_t getNSamples(version_t ver) const
  {
    checkVersion(ver, true);
    return _versionRegisters[ver].getNSamples();
  }
  /// Samples before the trigger point of version `ver`; throws as getNSamples.
  uint32_t getNPretriggeredSamples(version_t ver) const
  {
    checkVersion(ver, true);
    return _versionRegisters[ver].getNPretriggeredSamples();
  }

private:
  void setup()
  {
    _versionRegisters = {{DCSENCODE_12_in_16, 1, 0},  {DCSENCODE_12_in_16, 0, 0},  {RAWENCODE_12_in_16, 8, 3},
                         {RAWENCODE_12_in_16, 4, 3},  {RAWENCODE_12_in_16, 14, 0}, {RAWENCODE_12_in_16, 20, 0}};
  }

  std::vector<FEBVersioningRegisters> _versionRegisters;
};

}  // namespace daqdataformats
