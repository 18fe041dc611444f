// The hit format of the online trigger: small value types for a hit's time, charge, plane, cell
// and view, the hit record, the orderings that sort hits, a hit list cut into consecutive groups,
// the trigger decision and the online trigger's track records. Member order and widths are part of
// the event-file format (docs/trigger-studies.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/TriggerDefines.h"
#include "TVector3.h"

namespace onyxddt {

/// Time in ticks of the detector clock (64 per microsecond) and a sub-tick fraction.
struct TDC {
  using value_type = uint64_t;
  using fraction_type = uint8_t;
  TDC() = default;
  TDC(value_type v) : val(v) {}
  TDC(value_type v, fraction_type f) : val(v), frac(f) {}
  double fraction() const { return frac / 256.0; }
  value_type val = 0;
  fraction_type frac = 0;
};

struct ADC {
  using value_type = uint16_t;
  ADC() = default;
  ADC(value_type v) : val(v) {}
  value_type val = 0;
};

struct Plane {
  using value_type = uint16_t;
  Plane() = default;
  Plane(value_type v) : val(v) {}
  value_type val = 0;
};

struct Cell {
  using value_type = uint16_t;
  Cell() = default;
  Cell(value_type v) : val(v) {}
  value_type val = 0;
};

/// View code of the electronics channel map: 0 unset, 1 x-measuring plane, 2 y-measuring plane.
struct View {
  using value_type = uint8_t;
  View() = default;
  View(value_type v) : val(v) {}
  value_type val = 0;
};

struct DCM {
  using value_type = daqchannelmap::dcm_id_t;
  DCM() = default;
  DCM(value_type v) : val(v) {}
  value_type val = 0;
};

struct TriggerMask {
  using value_type = daqdataformats::trigID;
  TriggerMask() = default;
  TriggerMask(value_type v) : val(v) {}
  value_type val = daqdataformats::TRIG_ID_NULL;
};

// Times compare by tick value only; the fraction is ignored.
inline bool operator==(const TDC& a, const TDC& b) { return a.val == b.val; }
inline bool operator<(const TDC& a, const TDC& b) { return a.val < b.val; }
/// Tick difference, modulo 2^64 (a later right operand wraps).
inline TDC::value_type operator-(const TDC& a, const TDC& b) { return a.val - b.val; }
inline bool operator==(const Plane& a, const Plane& b) { return a.val == b.val; }
inline bool operator<(const Plane& a, const Plane& b) { return a.val < b.val; }
inline bool operator<(const Cell& a, const Cell& b) { return a.val < b.val; }

/// One hit of one channel. Plain value record: no virtual operations.
class DAQHit {
public:
  DAQHit() = default;
  /// Plane, cell and view from the channel map of detector `det`; a channel the detector lacks is
  /// the map's daqchannelmap::ChannelMapError.
  DAQHit(int32_t det, daqchannelmap::dchan chan, onyxddt::ADC adc, onyxddt::TDC tdc);
  /// Every field as given, nothing decoded: for hits planted by fixtures (any view code).
  DAQHit(int32_t det, daqchannelmap::dchan chan, onyxddt::Plane plane, onyxddt::Cell cell, onyxddt::View view,
         onyxddt::ADC adc, onyxddt::TDC tdc)
    : _theDetID(det), _theChannel(chan), _thePlane(plane), _theCell(cell), _theView(view), _theADC(adc), _theTDC(tdc)
  {}

  const onyxddt::Plane& Plane() const { return _thePlane; }
  const onyxddt::Cell& Cell() const { return _theCell; }
  const onyxddt::View& View() const { return _theView; }
  const onyxddt::ADC& ADC() const { return _theADC; }
  const onyxddt::TDC& TDC() const { return _theTDC; }
  int32_t DetID() const { return _theDetID; }
  daqchannelmap::dchan Chan() const { return _theChannel; }
  bool FEBOverflowError() const { return _FEBOverflowError; }
  /// The hit's DCM as diblock * 1000 + DCM of its channel.
  onyxddt::DCM getDCM() const;

  void reset() { *this = DAQHit(); }
  void print(std::ostream& os) const;

  friend bool operator==(const DAQHit& a, const DAQHit& b);

private:
  int32_t _theDetID = 0;
  daqchannelmap::dchan _theChannel = 0;
  onyxddt::Plane _thePlane;
  onyxddt::Cell _theCell;
  onyxddt::View _theView;
  onyxddt::ADC _theADC;
  onyxddt::TDC _theTDC;
  bool _FEBOverflowError = false;
};

using HitList = std::vector<DAQHit>;

template <class VAL>
struct CompareDAQHit;

template <>
struct CompareDAQHit<onyxddt::TDC> {
  bool operator()(const DAQHit& a, const DAQHit& b) const {
    if (a.TDC().val != b.TDC().val) return a.TDC().val < b.TDC().val;
    if (a.Plane().val != b.Plane().val) return a.Plane().val < b.Plane().val;
    return a.Cell().val < b.Cell().val;
  }
  bool operator()(const DAQHit& a, const onyxddt::TDC& t) const { return a.TDC().val < t.val; }
};

template <>
struct CompareDAQHit<onyxddt::Plane> {
  bool operator()(const DAQHit& a, const DAQHit& b) const { return a.Plane().val < b.Plane().val; }
  bool operator()(const DAQHit& a, const onyxddt::Plane& p) const { return a.Plane().val < p.val; }
};

template <>
struct CompareDAQHit<onyxddt::Cell> {
  bool operator()(const DAQHit& a, const DAQHit& b) const { return a.Cell().val < b.Cell().val; }
  bool operator()(const DAQHit& a, const onyxddt::Cell& c) const { return a.Cell().val < c.val; }
};

/// A hit list cut into consecutive groups: group g holds hits_[bound_list_[g], bound_list_[g+1]).
template <class VAL>
class GroupedHitList {
public:
  GroupedHitList() = default;
  GroupedHitList(HitList hits, std::vector<std::size_t> bounds)
    : hits_(std::move(hits)), bound_list_(std::move(bounds)) {}

  uint32_t n_groups() const {
    return bound_list_.empty() ? 0u : static_cast<uint32_t>(bound_list_.size() - 1);
  }
  /// Copies of the hits of group g; std::out_of_range for g >= n_groups() and for boundaries that
  /// decrease or pass the end of the list (a damaged product).
  HitList get(uint32_t g) const {
    const auto [lo, hi] = bounds(g);
    return HitList(get_it(lo), get_it(hi));
  }
  /// All hits, group after group.
  const HitList& get() const { return hits_; }
  std::size_t group_size(uint32_t g) const {
    const auto [lo, hi] = bounds(g);
    return hi - lo;
  }
  bool check_empty() const { return hits_.empty(); }

private:
  std::size_t low(uint32_t g) const { return bound_list_.at(g); }
  std::size_t high(uint32_t g) const { return bound_list_.at(std::size_t(g) + 1); }
  std::pair<std::size_t, std::size_t> bounds(uint32_t g) const {
    const std::size_t lo = low(g), hi = high(g);
    if (lo > hi || hi > hits_.size())
      throw std::out_of_range("GroupedHitList: group " + std::to_string(g) + " has boundaries [" + std::to_string(lo) +
                              ", " + std::to_string(hi) + "), not an increasing range inside the " +
                              std::to_string(hits_.size()) + " hits");
    return {lo, hi};
  }
  HitList::const_iterator get_it(std::size_t i) const {
    return hits_.begin() + static_cast<std::ptrdiff_t>(i);
  }

  HitList hits_;
  std::vector<std::size_t> bound_list_;
};

class TriggerDecision {
public:
  TriggerDecision() = default;
  TriggerDecision(onyxddt::TDC start, onyxddt::TDC duration, onyxddt::TriggerMask mask, uint32_t prescale);

  TDC::value_type start() const { return _start.val; }
  TDC::value_type duration() const { return _duration.val; }
  daqdataformats::trigID mask() const { return _mask.val; }
  uint32_t prescale() const { return _prescale; }

private:
  onyxddt::TDC _start;
  onyxddt::TDC _duration;
  onyxddt::TriggerMask _mask;
  uint32_t _prescale = 0;
};

class Track3D {
public:
  Track3D() = default;
  Track3D(const bool& is3D, const int& view, const TVector3& start, const TVector3& end)
    : fIs3D(is3D), fView(view), fStart(start), fEnd(end) {}

  const bool& Is3D() const { return fIs3D; }
  const int& View() const { return fView; }
  const TVector3& Start() const { return fStart; }
  const TVector3& End() const { return fEnd; }

private:
  bool fIs3D = false;
  int32_t fView = 0;
  TVector3 fStart;
  TVector3 fEnd;
};

class Track {
public:
  Track() = default;
  Track(const uint8_t& view, const float& inverseBeta, const float& startV, const float& startZ,
        const float& startT, const float& endV, const float& endZ, const float& endT)
    : fView(view), fInverseBeta(inverseBeta), fStartV(startV), fStartZ(startZ), fStartT(startT),
      fEndV(endV), fEndZ(endZ), fEndT(endT) {}

  const uint8_t& View() const { return fView; }
  const float& InverseBeta() const { return fInverseBeta; }
  const float& StartV() const { return fStartV; }
  const float& StartZ() const { return fStartZ; }
  const float& StartT() const { return fStartT; }
  const float& EndV() const { return fEndV; }
  const float& EndZ() const { return fEndZ; }
  const float& EndT() const { return fEndT; }

private:
  uint8_t fView = 0;
  float fInverseBeta = 0;
  float fStartV = 0, fStartZ = 0, fStartT = 0;
  float fEndV = 0, fEndZ = 0, fEndT = 0;
};

}  // namespace onyxddt
