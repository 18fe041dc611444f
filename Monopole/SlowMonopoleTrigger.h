// Trigger algorithms for slow monopoles: two independent searches (kr and velto) for a slow
// particle that enters through the detector surface, crosses it on a straight line at constant
// speed and leaves through the surface again. Both run at construction on one time-ordered
// trigger window; each appends at most one TRIG_ID_DATA_SLOWMONO decision to its own list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TriggerHits/DAQHit.h"

namespace mono {

class SlowMonopoleTrigger {
public:
  /// Runs the kr and then the velto search over `hits`, which must be ordered by ascending TDC
  /// value (CompareDAQHit<TDC>). The list is read during construction only.
  explicit SlowMonopoleTrigger(const onyxddt::HitList& hits);

  /// Prints both decision lists, checks that the first velto decision lies inside the first kr
  /// decision and returns the kr decisions. std::out_of_range when either search decided nothing;
  /// cet::exception quoting the condition when the two disagree.
  std::vector<onyxddt::TriggerDecision> trigger_decisions() const;
  /// Entry and exit hit of the kr candidate.
  onyxddt::HitList essential_hits() const;

  /// One more run of a search over `hits` (time-ordered); appends to the same lists. True when it
  /// appended a decision.
  bool kr_algorithm(const onyxddt::HitList& hits);
  bool velto_algorithm(const onyxddt::HitList& hits);

  const std::vector<onyxddt::TriggerDecision>& kr_decisions() const { return kr_trigger_decisions_; }
  const std::vector<onyxddt::TriggerDecision>& velto_decisions() const { return velto_trigger_decisions_; }

  // The building blocks, public so that their cuts can be checked one by one.
  bool hit_is_on_surface(const onyxddt::DAQHit& hit) const;
  bool hit_is_on_track(const onyxddt::DAQHit& hit, const onyxddt::DAQHit& track_start,
                       const onyxddt::DAQHit& track_end) const;
  bool hit_is_in_time(double hit_time, double time_to_hit) const;
  double distance(const onyxddt::DAQHit& a, const onyxddt::DAQHit& b) const;
  bool SurfAssign(const onyxddt::DAQHit& hit) const;
  bool ViewCheck(uint32_t p1, uint64_t T1, uint32_t p2, uint64_t T2) const;
  uint32_t IndexLocator(const onyxddt::HitList& list, uint64_t T) const;
  float Dist_(float c1, float c2, float p1, float p2) const;

  using HitMap = std::map<std::string, onyxddt::HitList>;
  void split_by_view(onyxddt::HitList hits, HitMap& map) const;
  void find_view_matched_hits(HitMap& map) const;

  /// The offset subtracted from times in the printed lines, in ticks.
  static constexpr uint64_t kPrintOffset = 9223640785000000ull;
  static void print(const onyxddt::DAQHit& hit, const std::string& prefix);
  static void print(const std::vector<onyxddt::TriggerDecision>& decisions, const std::string& prefix);

private:
  onyxddt::HitList::const_iterator find(const onyxddt::HitList& list, onyxddt::TDC t) const;
  onyxddt::TriggerDecision decision(uint64_t entry, uint64_t exit) const;

  // velto parameters, set first; the kr cuts derive from them.
  float _hf_min = 0.2f;
  uint32_t _minHits = 50;
  float _deltP = 2;
  float _deltC = 6;
  float _sigmaL = 0.01f;
  float _Pmax = 831;
  float _Cmax = 383;
  float _DistMin = 100;
  float _vproMin = 2.3f;
  uint32_t _deltaT = 300;
  uint32_t _sigmaT = 80;
  float _vproMax = 200;

  uint32_t min_hits_;
  uint32_t view_match_time_cut_;
  uint32_t view_match_plane_cut_;
  uint32_t total_planes_;
  uint32_t total_cells_;
  uint32_t surface_plane_cut_;
  uint32_t surface_cell_cut_;
  uint32_t trigger_decision_time_buffer_;
  double aspect_ratio_ = 2.82072;
  double track_time_deviation_;
  double hits_on_track_fraction_;

  onyxddt::HitList essential_hits_;
  std::vector<onyxddt::TriggerDecision> kr_trigger_decisions_;
  std::vector<onyxddt::TriggerDecision> velto_trigger_decisions_;
};

}  // namespace mono

namespace onyxddt {
/// Equal starts and durations; a difference is reported on standard output.
bool operator==(const TriggerDecision& a, const TriggerDecision& b);
/// `subset` starts no earlier and ends no later than `set`; a failure is reported on standard output.
bool is_subset_of(const TriggerDecision& subset, const TriggerDecision& set);
}  // namespace onyxddt
