// Trigger ids of the data-acquisition trigger system, with a long and a short name per id.
// The name tables cover ids 0 to 88 so that any 8-bit trigger type seen in practice indexes them
// safely; ids without a trigger are "Unknown". The texts are this system's own (see
// docs/trigger-studies.md).
#pragma once

#include <cstddef>
#include <string>

namespace daqdataformats {

enum trigID : int {
  TRIG_ID_NULL = 0,
  TRIG_ID_BEAM_TARN = 1,
  TRIG_ID_BEAM_VELL = 2,
  TRIG_ID_SOFT_CAL_PER = 3,
  TRIG_ID_SOFT_CAL_RND = 4,
  TRIG_ID_SOFT_MANUAL = 5,
  TRIG_ID_BEAM_1PPS = 6,
  TRIG_ID_DATA_SN = 13,
  TRIG_ID_DATA_ENERGY = 14,
  TRIG_ID_DATA_CALMU = 15,
  TRIG_ID_DATA_UPMU = 16,
  TRIG_ID_DATA_NUMU = 17,
  TRIG_ID_DATA_NUE = 18,
  TRIG_ID_DATA_FASTMONO = 19,
  TRIG_ID_DATA_SLOWMONO = 20,
  TRIG_ID_DATA_FEBOVERFLOW = 21,
  TRIG_ID_DATA_ACTIVITY_1 = 22,
  TRIG_ID_DATA_ACTIVITY_2 = 23,
  TRIG_ID_SOFT_MONTECARLO = 24,
  TRIG_ID_SNEWS_TRIGGER = 25,
  TRIG_ID_SNEWS_BEAT_SLOW = 26,
  TRIG_ID_SNEWS_BEAT_FAST = 27,
};

/// Number of entries of each name table (ids 0 to kNTrigIDNames - 1).
inline constexpr std::size_t kNTrigIDNames = 89;

/// Long names, indexed by trigger id.
extern const char* const trigIDStrings[kNTrigIDNames];
/// Short names (at most 8 characters), indexed by trigger id.
extern const char* const trigIDShortStrings[kNTrigIDNames];

/// The long or short name of `id`; "Unknown" for an id outside the tables (negative included).
std::string trigIDName(int id);
std::string trigIDShortName(int id);

}  // namespace daqdataformats
