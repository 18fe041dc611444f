// The rules of the digit <-> trigger-hit converters, free of the framework
// (docs/trigger-studies.md, "Time bases").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zirconv {

/// Absolute hit time: trigger start plus the digit's TDC widened with its sign, modulo 2^64.
inline uint64_t HitTime(uint64_t triggerStart, int32_t digitTDC)
{
  return triggerStart + static_cast<uint64_t>(static_cast<int64_t>(digitTDC));
}

/// Hit pulse height: the low 16 bits of the digit's signed ADC, read as unsigned.
inline uint16_t HitADC(int16_t digitADC) { return static_cast<uint16_t>(digitADC); }

/// Digit TDC of a hit: the low 32 bits of its absolute time, as a signed number.
inline int32_t DigitTDC(uint64_t hitTime) { return static_cast<int32_t>(static_cast<uint32_t>(hitTime)); }

/// Digit ADC sample 0 of a hit: its 16-bit pulse height reinterpreted as signed.
inline int16_t DigitADC(uint16_t hitADC) { return static_cast<int16_t>(hitADC); }

/// Synthetic trigger start of a converted event: one step per run (31,556,926 s), subrun (one day)
/// and event (0.1 s) at 64 ticks per microsecond. Wraps 2^64 from run 9134 on.
inline uint64_t SyntheticTriggerStart(uint32_t run, uint32_t subrun, uint32_t event)
{
  return uint64_t(run) * 2019643264000000ull + uint64_t(subrun) * 5529600000000ull + uint64_t(event) * 6400000ull;
}

/// The last component of a path: after the last slash, the whole name without one, empty when the
/// name ends in a slash.
inline std::string LastPathComponent(const std::string& path)
{
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// Detector named by a file name (case-sensitive, first match wins): "rozi"/"ROZI" 3,
/// "fardet"/"FarDet" 2, "neardet"/"NearDet" 1, otherwise 0.
inline int DetectorFromFileName(std::string_view name)
{
  auto has = [&](std::string_view s) { return name.find(s) != std::string_view::npos; };
  if (has("rozi") || has("ROZI")) return 3;
  if (has("fardet") || has("FarDet")) return 2;
  if (has("neardet") || has("NearDet")) return 1;
  return 0;
}

}  // namespace zirconv
