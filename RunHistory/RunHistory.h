// The conditions of one run of one detector as the conditions databases record them: run record,
// diblocks, DCMs and FEBs that took part, their APDs and settings, good-diblock mask, POT, and
// per-channel rate and bad-state histories. Each piece loads on first use and is kept until the run
// number or the detector changes. Run numbers 10000 ... 999999 are data runs; any other number is a
// simulation run with an idealised detector. One thread only.
#pragma once

#include "RunHistory/HardwareInfo.h"

#include "DAQChannelMap/DAQChannelMap.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/OfflineChan.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace onyx {
namespace dbi {

class Table;

enum DataType { kMCOnly = 1, kDataOnly = 2, kNDataType = 3 };

struct ChanInfo_t {
  float occ = -6;
  float coinc = 0;
  time_t tstart = 0;
};

struct BadChan_t {
  bool isBad = false;
  time_t tstart = 0;
};

class RunHistory {
public:
  struct FEB {
    std::string hwid;
    bool hasAPD = false;
    int16_t block = -1;
    int16_t layer = -1;
    int16_t pos_in_layer = -1;
    int32_t nActivePix = 0;
    int32_t pixelMask = 0;
    std::vector<int16_t> pixelThresh;
    int32_t apdV = 0;
    bool isEnabled = false;
    bool isCooled = false;
    bool tempEnabled = false;
    float temperature = -100;
    float gain = 0;
    std::vector<float> pixelGain = std::vector<float>(32, 100.f);
  };

  struct DCM {
    bool isActive = false;
    int16_t diblock = -1;
    int16_t position = -1;
    int32_t nInstrumentedFEBs = 0;
    std::string hwid;
    std::string appname;
    int64_t febMask = 0;
    std::vector<FEB> feb;
  };

  struct DiBlock {
    DiBlock() = default;
    /// n default DCMs with positions 1 ... n.
    explicit DiBlock(int ndcm) : dcm(ndcm)
    {
      for (int i = 0; i < ndcm; ++i) dcm[i].position = static_cast<int16_t>(i + 1);
    }
    bool hasNoAPDs = true;
    int16_t num = 0;
    int32_t nInstrumentedFEBs = 0;
    std::vector<DCM> dcm;
  };

  struct BNEVB {
    std::string hwid;
    std::string appname;
  };

  RunHistory();
  /// Run `run` of the detector named `det`; throws std::invalid_argument for an unknown name.
  RunHistory(int run, std::string det);
  RunHistory(int run, onyxdaq::cnv::DetId det);
  virtual ~RunHistory() = default;
  RunHistory(const RunHistory&) = default;
  RunHistory& operator=(const RunHistory&) = default;

  // ---- settings ----
  void SetDBInfo(std::string dbname, std::string dbhost, std::string user, std::string port);
  void SetRunNumber(int run);
  /// Changes the detector (caches are dropped on a change). Id 0 is accepted; any other id that
  /// the detector table lacks writes "Bad detector id: <id>" to stderr and throws
  /// std::invalid_argument, leaving the object unchanged.
  void SetDetector(onyxdaq::cnv::DetId det);
  void SetDetector(const std::string& name);
  void SetTimeQueries(bool f) { _timeQueries = f; }
  void SetTimeParsing(bool f) { _timeParsing = f; }
  void SetIfAnyMasking(bool f) { _useMasking = f; }
  void SetAnalysisDiBlockMasking(bool f) { _analysisDiBlockMasking = f; }
  void SetIfCustomMasking(bool f) { _customMasking = f; }
  /// Custom mask, one flag per diblock from diblock 1 (bit layout of the good-diblock mask).
  void SetCustomMask(std::vector<bool> mask);
  void SetDataType(DataType t) { _dataType = t; }
  void SetBadChanVersion(std::string v) { _badChanVersion = v; }

  // ---- loads: each true when loaded, at most once per run ----
  bool LoadDAQRunHistory();
  bool LoadHardwareInfo();
  bool LoadPixelInfo();
  bool LoadAPDSettings();
  bool LoadPOT();
  bool LoadGoodDiBlockMask();
  bool LoadAllDetInfo();
  bool LoadDCSAlarms(int) { return false; }
  bool LoadCoolingInfo() { return _gotCoolingInfo; }

  // ---- run facts ----
  int RunNumber() const { return _runNumber; }
  int NSubruns();
  int Partition();
  std::string RunType();
  int NActiveChannels();
  int NDiBlocks();
  /// Active DCMs of the loaded diblocks (loads nothing).
  int NDCMs() const;
  int NAPDInstalled();
  DataType GetDataType() const { return _dataType; }
  std::string BadChanVersion() const { return _badChanVersion; }
  std::string Detector() const { return _detector; }
  int DetId() const { return _detId; }
  /// Run length in seconds (TStop - TStart).
  int Duration();
  int NTriggers() { LoadDAQRunHistory(); return _nTotTrig; }
  int NBNEVBs() { LoadDAQRunHistory(); return static_cast<int>(_bnevbList.size()); }
  int NTotalChannels() const { return _nTotalChannels; }
  int NFEBs() const { return _nTotalFEBs; }
  int64_t ConfigId() const { return _gCfgId; }
  /// Entry i of the diblock list (after LoadHardwareInfo, and LoadAllDetInfo when loadAll). The
  /// reference stays valid until the next load or change of run. Throws std::runtime_error
  /// "RunHistory::GetDiBlock: invalid diblock!" for i outside the list.
  const DiBlock& GetDiBlock(int i, bool loadAll = true);

  // ---- masks and exposure ----
  bool IsGoodDiBlock(int idb);
  int GoodDiBlockMask();
  /// Stores `mask` for the run (0 also switches masking off); no database access afterwards.
  void SetGoodDiBlockMask(int mask);
  std::string DiBlockMaskToString(int mask) const;
  int ApplyAnalysisDiBlockMask(int mask) const;
  float NPOT();
  int GetConfiguration();

  // ---- channel questions ----
  bool HasAPD(const daqchannelmap::dchan& chan);
  bool HasAPD(const geo::OfflineChan& chan);
  bool IsDiBlockFullyInstrumented(int idb);
  bool IsCooled(const daqchannelmap::dchan& chan);
  bool IsCooled(const geo::OfflineChan& chan);
  /// The board of the channel when it is enabled and has an APD (`ok` true), else a default board.
  /// Returns a reference into the loaded model (no copy), valid until the next load or change of run.
  const FEB& GetFEB(const daqchannelmap::dchan& chan, bool& ok);
  const FEB& GetFEB(const geo::OfflineChan& chan, bool& ok);
  float GetGain(const daqchannelmap::dchan& chan, bool& ok);
  float GetGain(const geo::OfflineChan& chan, bool& ok);
  float GetPixelGain(const daqchannelmap::dchan& chan, bool& ok);
  float GetPixelGain(const geo::OfflineChan& chan, bool& ok);
  std::vector<float> GetPixelGains(const daqchannelmap::dchan& chan, bool& ok);
  std::vector<float> GetPixelGains(const geo::OfflineChan& chan, bool& ok);
  int GetThreshold(const daqchannelmap::dchan& chan, bool& ok);
  int GetThreshold(const geo::OfflineChan& chan, bool& ok);

  void SetChanInfo(geo::OfflineChan chan, float occ, float coinc, time_t t);
  float Occupancy(geo::OfflineChan chan, time_t t);
  float Coincidence(geo::OfflineChan chan, time_t t);
  void PrintChanInfo();
  void SetIsBad(geo::OfflineChan chan, bool isBad, time_t t);
  /// Bad state at `t`: that of the last entry starting before `t`; false when there is none.
  bool IsBad(geo::OfflineChan chan, time_t t);
  void ClearBadChan() { _badChan.clear(); }
  void ClearChanInfo() { _chanInfo.clear(); }

  // ---- times ----
  time_t TStart();
  time_t TStop();
  std::string TStartAsString();
  std::string TStopAsString();
  /// True when the runs table gave a stop time for the run.
  bool HasStopTime() { LoadDAQRunHistory(); return !_tEnd.empty(); }

  void Dump();

  // ---- far-detector installation database (Part of the APD settings load) ----
  std::map<unsigned int, APDInfo> PullAPDInfoFromDB();
  std::map<HardwareLocation, std::pair<FEBInfo, APDInfo>> PullFEBInfoFromDB(std::map<unsigned int, APDInfo> apdinfomap);
  void MapHardwareToLocation();

protected:
  void InvalidateCaches();
  void BuildMC();
  /// Index in _dbList of diblock `num`; -1 when absent.
  int FindDiBlock(int num) const;
  /// The board behind `chan` in the loaded model, or nullptr (with `dcm` set when found).
  const FEB* FindBoard(const daqchannelmap::dchan& chan, const DCM** dcm) const;
  daqchannelmap::dchan ToDChan(const geo::OfflineChan& chan) const;
  std::unique_ptr<Table> MakeHardwareTable() const;
  void SetConfigEnvironment() const;
  std::vector<std::string> ActiveDCMNames() const;
  bool IsDataRun() const { return _runNumber >= 10000 && _runNumber <= 999999; }

  bool _failedToFindRun = false;
  bool _gotDAQRunHistory = false;
  bool _gotPixelInfo = false;
  bool _gotHardwareInfo = false;
  bool _gotAPDSettings = false;
  bool _gotCoolingInfo = false;
  bool _gotPOT = false;
  bool _gotGoodDiBlockMask = false;
  bool _timeQueries = false;
  bool _timeParsing = false;
  bool _analysisDiBlockMasking = false;
  bool _useMasking = true;
  bool _customMasking = false;
  bool _isMC = false;
  int32_t _customMask = 0;
  int32_t _runNumber = -1;
  int32_t _nsubrun = -1;
  int32_t _nTotTrig = 0;
  int32_t _nActiveChannels = 0;
  int32_t _nTotalChannels = 0;
  int32_t _nTotalFEBs = 0;
  int32_t _nInstalledAPDs = 0;
  int32_t _detId = 0;
  DataType _dataType = kNDataType;
  int32_t _partition = -1;
  int32_t _goodDiBlockMask = 0;
  float _npot = 0;
  std::string _dbname, _dbhost, _dbuser, _dbport;
  std::string _runType;
  std::string _detector = "Unknown";
  std::string _tStart = "2010-01-01 00:00:00";
  std::string _tEnd;
  std::string _badChanVersion;
  std::vector<int32_t> _nEvtTrig;
  std::vector<DiBlock> _dbList;
  std::vector<BNEVB> _bnevbList;
  std::map<geo::OfflineChan, std::vector<BadChan_t>> _badChan;
  std::map<geo::OfflineChan, std::vector<ChanInfo_t>> _chanInfo;
  int64_t _gCfgId = 0;
};

/// Strict order of diblock entries by number.
bool SortDiBlocks(const RunHistory::DiBlock& a, const RunHistory::DiBlock& b);

}  // namespace dbi
}  // namespace onyx
