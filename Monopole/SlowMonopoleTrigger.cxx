#include "Monopole/SlowMonopoleTrigger.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <boost/format.hpp>

#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"

namespace mono {
namespace {

using onyxddt::DAQHit;
using onyxddt::HitList;

constexpr uint8_t kXView = 1;
constexpr uint8_t kYView = 2;

uint64_t SaturatingSub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

SlowMonopoleTrigger::SlowMonopoleTrigger(const HitList& hits)
  : min_hits_(_minHits),
    view_match_time_cut_(_deltaT),
    view_match_plane_cut_(static_cast<uint32_t>(_deltP)),
    total_planes_(static_cast<uint32_t>(_Pmax)),
    total_cells_(static_cast<uint32_t>(_Cmax)),
    surface_plane_cut_(static_cast<uint32_t>(_deltP)),
    surface_cell_cut_(static_cast<uint32_t>(_deltC)),
    trigger_decision_time_buffer_(_deltaT),
    track_time_deviation_(_sigmaT),
    hits_on_track_fraction_(_hf_min)
{
  kr_algorithm(hits);
  velto_algorithm(hits);
}

onyxddt::TriggerDecision SlowMonopoleTrigger::decision(uint64_t entry, uint64_t exit) const
{
  const uint32_t before = 2u * trigger_decision_time_buffer_, padding = 4u * trigger_decision_time_buffer_;
  // An entry within the padding of tick 0 starts the window at 0, keeping its end.
  const uint64_t start = SaturatingSub(entry, before);
  const uint64_t duration = entry >= before ? (exit - entry) + padding : exit + (padding - before);
  return onyxddt::TriggerDecision(onyxddt::TDC(start), onyxddt::TDC(duration),
                                  onyxddt::TriggerMask(daqdataformats::TRIG_ID_DATA_SLOWMONO), 1);
}

// ---- kr -----------------------------------------------------------------------------------------

bool SlowMonopoleTrigger::hit_is_on_surface(const DAQHit& hit) const
{
  const uint32_t cell = hit.Cell().val, plane = hit.Plane().val;
  return cell < surface_cell_cut_ || cell > total_cells_ - surface_cell_cut_ || plane < surface_plane_cut_ ||
         plane > total_planes_ - surface_plane_cut_;
}

double SlowMonopoleTrigger::distance(const DAQHit& a, const DAQHit& b) const
{
  const double dc = double(a.Cell().val) - double(b.Cell().val);
  const double dp = double(a.Plane().val) - double(b.Plane().val);
  return std::sqrt(dc * dc + aspect_ratio_ * dp * dp);
}

bool SlowMonopoleTrigger::hit_is_in_time(double hit_time, double time_to_hit) const
{
  return time_to_hit - track_time_deviation_ < hit_time && hit_time < time_to_hit + track_time_deviation_;
}

bool SlowMonopoleTrigger::hit_is_on_track(const DAQHit& hit, const DAQHit& track_start, const DAQHit& track_end) const
{
  const uint64_t t = hit.TDC().val, t0 = track_start.TDC().val, t1 = track_end.TDC().val;
  if (t < t0 || t1 < t) {
    std::cerr << "KR: Hits do not match time ordering: start <= hit <= end."
              << "KR:\tTrack Start TDC = " << t0 << "KR:\tHit TDC         = " << t
              << "KR:\tTrack End TDC   = " << t1 << std::endl;
    ONYX_ASSERT(track_start.TDC().val <= hit.TDC().val && hit.TDC().val <= track_end.TDC().val);
  }
  const double track_distance = distance(track_start, track_end);
  const double track_time = double(t1 - t0);
  const double track_vpro = track_time / track_distance;
  const double distance_to_start = distance(track_start, hit), distance_to_end = distance(track_end, hit);
  const double time_to_start = double(t - t0), time_to_end = double(t1 - t);
  if (distance_to_start > distance_to_end) return hit_is_in_time(time_to_start, distance_to_start * track_vpro);
  return hit_is_in_time(time_to_end, distance_to_end * track_vpro);
}

HitList::const_iterator SlowMonopoleTrigger::find(const HitList& list, onyxddt::TDC t) const
{
  return std::lower_bound(list.begin(), list.end(), t, onyxddt::CompareDAQHit<onyxddt::TDC>());
}

void SlowMonopoleTrigger::split_by_view(HitList hits, HitMap& map) const
{
  const auto mid = std::stable_partition(hits.begin(), hits.end(), [](const DAQHit& h) { return h.View().val == kXView; });
  map["x"] = HitList(hits.begin(), mid);
  map["y"] = HitList(mid, hits.end());
}

void SlowMonopoleTrigger::find_view_matched_hits(HitMap& map) const
{
  const HitList& xs = map["x"];
  const HitList& ys = map["y"];
  HitList& surface = map["x_surface"];
  HitList& contained = map["x_contained"];
  for (const DAQHit& x : xs) {
    const uint64_t t = x.TDC().val;
    // The window starts at tick 0 for hits closer than the cut to it.
    const auto first = find(ys, onyxddt::TDC(SaturatingSub(t, view_match_time_cut_)));
    const auto last = find(ys, onyxddt::TDC(SaturatingAdd(t, view_match_time_cut_)));
    bool met = false;
    for (auto y = first; y != last; ++y) {
      const uint32_t dp = x.Plane().val > y->Plane().val ? x.Plane().val - y->Plane().val : y->Plane().val - x.Plane().val;
      if (dp >= view_match_plane_cut_) continue;
      if (hit_is_on_surface(x) || hit_is_on_surface(*y)) {
        surface.push_back(x);
        break;
      }
      if (!met) contained.push_back(x);
      met = true;
    }
  }
}

bool SlowMonopoleTrigger::kr_algorithm(const HitList& hits)
{
  HitMap map;
  split_by_view(hits, map);
  const HitList& xs = map["x"];
  const HitList& ys = map["y"];
  if (xs.size() < min_hits_ + 2 || ys.size() < min_hits_ + 2) return false;
  std::cout << "KR: Total Hits: " << hits.size() << "; xz hits: " << xs.size() << "; yz hits: " << ys.size() << std::endl;
  map["x_surface"];
  map["x_contained"];
  find_view_matched_hits(map);
  const HitList& surface = map["x_surface"];
  const HitList& contained = map["x_contained"];
  std::cout << "KR: Surface X hits: " << surface.size() << ";  Contained X Hits: " << contained.size() << std::endl;

  // Exit test of (entry, exit): more on-track contained hits between them than the fraction of
  // their distance. A range of contained hits no longer than the required count cannot pass, and
  // the count stops as soon as it passes or can no longer pass; all keep every decision.
  auto passes = [&](const DAQHit& entry, const DAQHit& exit) {
    const auto first = find(contained, entry.TDC());
    const auto last = find(contained, exit.TDC());
    const auto required = static_cast<uint32_t>(hits_on_track_fraction_ * distance(entry, exit));
    if (static_cast<uint64_t>(last - first) <= required) return false;
    uint32_t on_track = 0;
    for (auto h = first; h != last; ++h) {
      if (hit_is_on_track(*h, entry, exit)) {
        if (++on_track > required) return true;
      }
      else if (on_track + static_cast<uint64_t>(last - h - 1) <= required)
        return false;
    }
    return false;
  };

  for (std::size_t e = 0; e < surface.size(); ++e) {
    for (std::size_t x = surface.size() - 1; x > e; --x) {
      if (!passes(surface[e], surface[x])) continue;
      const uint64_t t0 = surface[e].TDC().val;
      kr_trigger_decisions_.push_back(decision(t0, surface[x].TDC().val));
      std::cout << "KR: Adding the hits to the essential hits." << std::endl;
      essential_hits_.push_back(surface[e]);
      essential_hits_.push_back(surface[x]);
      return true;
    }
  }
  return false;
}

// ---- velto --------------------------------------------------------------------------------------

bool SlowMonopoleTrigger::SurfAssign(const DAQHit& hit) const
{
  const float cell = hit.Cell().val, plane = hit.Plane().val;
  return cell > _Cmax - _deltC || cell < _deltC || plane < _deltP || plane > _Pmax - _deltP;
}

bool SlowMonopoleTrigger::ViewCheck(uint32_t p1, uint64_t T1, uint32_t p2, uint64_t T2) const
{
  if (SaturatingAdd(T2, _deltaT) < T1 || SaturatingAdd(T1, _deltaT) < T2) return false;
  return std::fabs(float(p1) - float(p2)) < _deltP;
}

uint32_t SlowMonopoleTrigger::IndexLocator(const HitList& list, uint64_t T) const
{
  if (list.empty()) return 0;
  uint32_t i = 0, f = static_cast<uint32_t>(list.size() - 1);
  if (SaturatingAdd(T, _deltaT) < list.front().TDC().val) return 0;
  if (SaturatingAdd(list.back().TDC().val, _deltaT) < T) return f;
  while (i + 1 < f) {
    const uint32_t m = (i + f) / 2;
    if (list[m].TDC().val <= T)
      i = m;
    else
      f = m;
  }
  return i;
}

float SlowMonopoleTrigger::Dist_(float c1, float c2, float p1, float p2) const
{
  const float dc2 = (c1 - c2) * (c1 - c2);
  const float dp2 = (p1 - p2) * (p1 - p2);
  return static_cast<float>(std::sqrt(double(dc2) + 2.82072 * double(dp2)));
}

bool SlowMonopoleTrigger::velto_algorithm(const HitList& hits)
{
  HitList hl[2];
  for (const DAQHit& h : hits) hl[h.View().val == kYView ? 1 : 0].push_back(h);
  std::cout << "VT: Total Hits: " << hits.size() << "; xz hits: " << hl[0].size() << "; yz hits: " << hl[1].size()
            << std::endl;
  if (hl[0].size() < _minHits + 2 || hl[1].size() < _minHits + 2) return false;

  HitList s_PS, c_PS;
  for (const DAQHit& hx : hl[0]) {
    const uint64_t Tx = hx.TDC().val;
    const uint32_t p1 = hx.Plane().val;
    const uint32_t start_id = IndexLocator(hl[1], SaturatingSub(Tx, _deltaT));
    const uint32_t stop_id = IndexLocator(hl[1], SaturatingAdd(Tx, _deltaT));
    bool met = false;
    for (uint32_t j = start_id; j < stop_id; ++j) {
      const DAQHit& hy = hl[1][j];
      if (!ViewCheck(p1, Tx, hy.Plane().val, hy.TDC().val)) continue;
      if (SurfAssign(hx) || SurfAssign(hy)) {
        s_PS.push_back(hx);
        break;
      }
      if (!met) c_PS.push_back(hx);
      met = true;
    }
  }
  std::cout << "VT: Surface X hits: " << s_PS.size() << ";  Contained X Hits: " << c_PS.size() << std::endl;

  const auto x_con = static_cast<uint32_t>(c_PS.size());
  if (x_con < _minHits + 2 || s_PS.size() < 2) return false;
  const auto minSpan = static_cast<uint32_t>(_DistMin * _vproMin);
  const float sigmaT = float(_sigmaT);
  bool decided = false;
  for (uint32_t i = 0; i < s_PS.size() - 1 && !decided; ++i) {
    const DAQHit& entry = s_PS[i];
    const uint64_t Ti = entry.TDC().val;
    const uint32_t pi = entry.Plane().val, ci = entry.Cell().val;
    const uint32_t ini = IndexLocator(c_PS, Ti) + 1;
    if (x_con <= ini + _minHits + 1) break;
    if (c_PS[x_con - _minHits - 1].TDC().val < Ti) break;
    for (uint32_t j = static_cast<uint32_t>(s_PS.size() - 1); j > i && !decided; --j) {
      if (j < ini + _minHits + 1) break;
      const DAQHit& exit = s_PS[j];
      const uint64_t Tf = exit.TDC().val;
      const uint32_t pf = exit.Plane().val, cf = exit.Cell().val;
      if (c_PS[ini + _minHits + 1].TDC().val > Tf) break;
      if (Tf < Ti + minSpan) break;
      if (c_PS.back().TDC().val + _sigmaT < Tf) continue;
      const uint32_t p_max = std::max(pi, pf), p_min = std::min(pi, pf);
      const uint32_t c_max = std::max(ci, cf), c_min = std::min(ci, cf);
      if (float(p_min) + 2 * _deltP > float(p_max)) continue;
      const float Distance = Dist_(float(ci), float(cf), float(pi), float(pf));
      const float vpro = float(Tf - Ti) / Distance;
      if (Distance < _DistMin) continue;
      if (Ti + static_cast<uint32_t>(_vproMax * Distance) + _sigmaT < Tf) continue;
      if (Ti + static_cast<uint32_t>(_vproMin * Distance) > Tf) continue;
      const uint32_t fin = IndexLocator(c_PS, Tf);
      if (float(ini) + _hf_min * Distance > float(fin)) continue;
      uint32_t h_counts = 0;
      const float disCut = _sigmaL * Distance;
      const auto h_cut = static_cast<uint32_t>(_hf_min * Distance);
      for (uint32_t k = ini; k != fin; ++k) {
        const DAQHit& midP = c_PS[k];
        const uint32_t pk = midP.Plane().val, ck = midP.Cell().val;
        if (pk < p_min || pk > p_max || ck < c_min || ck > c_max) continue;
        const float d1 = Dist_(float(ci), float(ck), float(pi), float(pk));
        const float d2 = Dist_(float(cf), float(ck), float(pf), float(pk));
        if (d1 + d2 > Distance + disCut) continue;
        const float t1 = float(midP.TDC().val - Ti), t2 = float(Tf - midP.TDC().val);
        if (d1 > d2) {
          if (t1 < d1 * vpro + sigmaT && d1 * vpro < t1 + sigmaT) ++h_counts;
        }
        else if (t2 < d2 * vpro + sigmaT && d2 * vpro < t2 + sigmaT)
          ++h_counts;
      }
      if (h_counts > h_cut && h_counts > _minHits - 2) {
        velto_trigger_decisions_.push_back(decision(Ti, Tf));
        decided = true;
      }
    }
  }
  return decided;
}

// ---- results ------------------------------------------------------------------------------------

std::vector<onyxddt::TriggerDecision> SlowMonopoleTrigger::trigger_decisions() const
{
  print(kr_trigger_decisions_, "KR:");
  print(velto_trigger_decisions_, "VT:");
  const onyxddt::TriggerDecision& velto = velto_trigger_decisions_.at(0);
  const onyxddt::TriggerDecision& kr = kr_trigger_decisions_.at(0);
  if (!onyxddt::is_subset_of(velto, kr))
    throw cet::exception("SlowMonopoleTrigger")
        << "the two searches disagree: condition "
           "\"is_subset_of(velto_trigger_decisions_.at(0), kr_trigger_decisions_.at(0))\" failed\n";
  return kr_trigger_decisions_;
}

onyxddt::HitList SlowMonopoleTrigger::essential_hits() const
{
  std::cout << "KR: SlowMonopoleTrigger: n essential hits = " << essential_hits_.size() << std::endl;
  return essential_hits_;
}

void SlowMonopoleTrigger::print(const std::vector<onyxddt::TriggerDecision>& decisions, const std::string& prefix)
{
  for (const auto& d : decisions) {
    const uint64_t t0 = d.start() - kPrintOffset;
    std::cout << prefix << '\t' << boost::format("%20u %6u %6u") % t0 % (t0 + d.duration()) % d.duration() << std::endl;
  }
}

void SlowMonopoleTrigger::print(const DAQHit& hit, const std::string& prefix)
{
  const char* view = hit.View().val == 1 ? "xz" : hit.View().val == 2 ? "yz" : "bad";
  std::cout << prefix << '\t'
            << boost::format("%3s %4u %4u %5u %20u") % view % hit.Plane().val % hit.Cell().val % hit.ADC().val %
                   (hit.TDC().val - kPrintOffset)
            << std::endl;
}

}  // namespace mono

namespace onyxddt {

bool operator==(const TriggerDecision& a, const TriggerDecision& b)
{
  if (a.start() != b.start()) {
    std::cout << "KR: The trigger decision start times do not agree!" << "\nKR:  lhs = " << a.start()
              << "\nKR:  rhs = " << b.start() << "\nKR:  delta = " << a.start() - b.start() << std::endl;
    return false;
  }
  if (a.duration() != b.duration()) {
    std::cout << "KR: The trigger decision duration times do not agree!" << "\nKR:  lhs = " << a.duration()
              << "\nKR:  rhs = " << b.duration() << "\nKR:  delta = " << a.duration() - b.duration() << std::endl;
    return false;
  }
  return true;
}

bool is_subset_of(const TriggerDecision& subset, const TriggerDecision& set)
{
  if (subset.start() < set.start()) {
    std::cout << "KR: The trigger decision is not a subset!" << "\nKR:  subset start = " << subset.start()
              << "\nKR:     set start = " << set.start() << std::endl;
    return false;
  }
  const uint64_t subsetEnd = subset.start() + subset.duration(), setEnd = set.start() + set.duration();
  if (subsetEnd > setEnd) {
    std::cout << "KR: The trigger decision is not a subset!" << "\nKR:  subset end = " << subsetEnd
              << "\nKR:     set end = " << setEnd << std::endl;
    return false;
  }
  return true;
}

}  // namespace onyxddt
