// The name tables of the trigger ids (docs/trigger-studies.md lists them). Ids without a trigger
// are "Unknown".
#include "DAQDataFormats/TriggerDefines.h"

namespace daqdataformats {

const char* const trigIDStrings[kNTrigIDNames] = {
    "Null trigger",  // 0
    "Beam spill (TARN line)",  // 1
    "Beam spill (VELL line)",  // 2
    "Periodic calibration",  // 3
    "Random calibration",  // 4
    "Manual software trigger",  // 5
    "One pulse per second",  // 6
    "Unknown",  // 7
    "Unknown",  // 8
    "Unknown",  // 9
    "Unknown",  // 10
    "Unknown",  // 11
    "Unknown",  // 12
    "Supernova data trigger",  // 13
    "Energy data trigger",  // 14
    "Calibration muon data trigger",  // 15
    "Upward muon data trigger",  // 16
    "Muon neutrino data trigger",  // 17
    "Electron neutrino data trigger",  // 18
    "Fast monopole data trigger",  // 19
    "Slow monopole data trigger",  // 20
    "FEB overflow data trigger",  // 21
    "Activity data trigger 1",  // 22
    "Activity data trigger 2",  // 23
    "Simulated event",  // 24
    "Supernova alert",  // 25
    "Supernova alert slow heartbeat",  // 26
    "Supernova alert fast heartbeat",  // 27
    "Unknown",  // 28
    "Unknown",  // 29
    "Unknown",  // 30
    "Unknown",  // 31
    "Unknown",  // 32
    "Unknown",  // 33
    "Unknown",  // 34
    "Unknown",  // 35
    "Unknown",  // 36
    "Unknown",  // 37
    "Unknown",  // 38
    "Unknown",  // 39
    "Unknown",  // 40
    "Unknown",  // 41
    "Unknown",  // 42
    "Unknown",  // 43
    "Unknown",  // 44
    "Unknown",  // 45
    "Unknown",  // 46
    "Unknown",  // 47
    "Unknown",  // 48
    "Unknown",  // 49
    "Unknown",  // 50
    "Unknown",  // 51
    "Unknown",  // 52
    "Unknown",  // 53
    "Unknown",  // 54
    "Unknown",  // 55
    "Unknown",  // 56
    "Unknown",  // 57
    "Unknown",  // 58
    "Unknown",  // 59
    "Unknown",  // 60
    "Unknown",  // 61
    "Unknown",  // 62
    "Unknown",  // 63
    "Unknown",  // 64
    "Unknown",  // 65
    "Unknown",  // 66
    "Unknown",  // 67
    "Unknown",  // 68
    "Unknown",  // 69
    "Unknown",  // 70
    "Unknown",  // 71
    "Unknown",  // 72
    "Unknown",  // 73
    "Unknown",  // 74
    "Unknown",  // 75
    "Unknown",  // 76
    "Unknown",  // 77
    "Unknown",  // 78
    "Unknown",  // 79
    "Unknown",  // 80
    "Unknown",  // 81
    "Unknown",  // 82
    "Unknown",  // 83
    "Unknown",  // 84
    "Unknown",  // 85
    "Unknown",  // 86
    "Unknown",  // 87
    "Unknown",  // 88
};

const char* const trigIDShortStrings[kNTrigIDNames] = {
    "NULL",  // 0
    "TARN",  // 1
    "VELL",  // 2
    "CALPER",  // 3
    "CALRND",  // 4
    "MANUAL",  // 5
    "1PPS",  // 6
    "Unknown",  // 7
    "Unknown",  // 8
    "Unknown",  // 9
    "Unknown",  // 10
    "Unknown",  // 11
    "Unknown",  // 12
    "DATASN",  // 13
    "ENERGY",  // 14
    "CALMU",  // 15
    "UPMU",  // 16
    "NUMU",  // 17
    "NUE",  // 18
    "FASTMONO",  // 19
    "SLOWMONO",  // 20
    "FEBOVER",  // 21
    "ACTIV1",  // 22
    "ACTIV2",  // 23
    "MC",  // 24
    "SNEWS",  // 25
    "SNBEATS",  // 26
    "SNBEATF",  // 27
    "Unknown",  // 28
    "Unknown",  // 29
    "Unknown",  // 30
    "Unknown",  // 31
    "Unknown",  // 32
    "Unknown",  // 33
    "Unknown",  // 34
    "Unknown",  // 35
    "Unknown",  // 36
    "Unknown",  // 37
    "Unknown",  // 38
    "Unknown",  // 39
    "Unknown",  // 40
    "Unknown",  // 41
    "Unknown",  // 42
    "Unknown",  // 43
    "Unknown",  // 44
    "Unknown",  // 45
    "Unknown",  // 46
    "Unknown",  // 47
    "Unknown",  // 48
    "Unknown",  // 49
    "Unknown",  // 50
    "Unknown",  // 51
    "Unknown",  // 52
    "Unknown",  // 53
    "Unknown",  // 54
    "Unknown",  // 55
    "Unknown",  // 56
    "Unknown",  // 57
    "Unknown",  // 58
    "Unknown",  // 59
    "Unknown",  // 60
    "Unknown",  // 61
    "Unknown",  // 62
    "Unknown",  // 63
    "Unknown",  // 64
    "Unknown",  // 65
    "Unknown",  // 66
    "Unknown",  // 67
    "Unknown",  // 68
    "Unknown",  // 69
    "Unknown",  // 70
    "Unknown",  // 71
    "Unknown",  // 72
    "Unknown",  // 73
    "Unknown",  // 74
    "Unknown",  // 75
    "Unknown",  // 76
    "Unknown",  // 77
    "Unknown",  // 78
    "Unknown",  // 79
    "Unknown",  // 80
    "Unknown",  // 81
    "Unknown",  // 82
    "Unknown",  // 83
    "Unknown",  // 84
    "Unknown",  // 85
    "Unknown",  // 86
    "Unknown",  // 87
    "Unknown",  // 88
};

std::string trigIDName(int id) {
  return id >= 0 && static_cast<std::size_t>(id) < kNTrigIDNames ? trigIDStrings[id] : "Unknown";
}

std::string trigIDShortName(int id) {
  return id >= 0 && static_cast<std::size_t>(id) < kNTrigIDNames ? trigIDShortStrings[id] : "Unknown";
}

}  // namespace daqdataformats
