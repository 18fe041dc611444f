#include "RunHistory/RunHistory.h"

#include "Database/cxx/include/Table.h"
#include "Database/cxx/include/Util.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace onyx {
namespace dbi {

using onyxdaq::cnv::DetInfo;

namespace {
const RunHistory::FEB kDefaultFEB{};
constexpr int kMaxDiBlocks = 14;

/// The integer of `len` characters at `pos` of an application name, as atoi reads them; false
/// when the name is too short.
bool NumberAt(const std::string& text, std::size_t pos, std::size_t len, int& value)
{
  if (text.size() < pos + len) return false;
  value = std::atoi(text.substr(pos, len).c_str());
  return true;
}
}  // namespace

bool SortDiBlocks(const RunHistory::DiBlock& a, const RunHistory::DiBlock& b) { return a.num < b.num; }

RunHistory::RunHistory() { InvalidateCaches(); }

RunHistory::RunHistory(int run, std::string det)
{
  InvalidateCaches();
  _runNumber = run;
  _nsubrun = 0;
  SetDetector(det);
}

RunHistory::RunHistory(int run, onyxdaq::cnv::DetId det)
{
  InvalidateCaches();
  _runNumber = run;
  _nsubrun = 0;
  SetDetector(det);
}

void RunHistory::SetDBInfo(std::string dbname, std::string dbhost, std::string user, std::string port)
{
  _dbname = dbname;
  _dbhost = dbhost;
  _dbuser = user;
  _dbport = port;
}

void RunHistory::SetRunNumber(int run)
{
  if (run != _runNumber) InvalidateCaches();
  _runNumber = run;
}

void RunHistory::SetDetector(onyxdaq::cnv::DetId det)
{
  if (det != 0 && !DetInfo::DetIdOk(det)) {
    std::cerr << "Bad detector id: " << int(det) << std::endl;
    throw std::invalid_argument("RunHistory: bad detector id " + std::to_string(int(det)));
  }
  if (det != _detId) InvalidateCaches();
  _detId = det;
  _detector = DetInfo::GetName(det);
}

void RunHistory::SetDetector(const std::string& name)
{
  if (!DetInfo::DetNameOk(name)) {
    std::cerr << "Bad detector id: " << name << std::endl;
    throw std::invalid_argument("RunHistory: bad detector name \"" + name + "\"");
  }
  SetDetector(static_cast<onyxdaq::cnv::DetId>(DetInfo::GetId(name)));
}

void RunHistory::SetCustomMask(std::vector<bool> mask)
{
  _customMask = 0;
  for (std::size_t i = 0; i < mask.size() && i < 31; ++i)
    if (mask[i]) _customMask |= (1 << i);
}

void RunHistory::InvalidateCaches()
{
  _failedToFindRun = _gotDAQRunHistory = _gotPixelInfo = _gotHardwareInfo = _gotAPDSettings = false;
  _gotCoolingInfo = _gotPOT = _gotGoodDiBlockMask = _isMC = false;
  _goodDiBlockMask = 0;
  _npot = 0;
  _nTotTrig = _nActiveChannels = _nTotalChannels = _nTotalFEBs = _nInstalledAPDs = 0;
  _dbList.clear();
  _bnevbList.clear();
}

bool RunHistory::LoadDAQRunHistory()
{
  if (_gotDAQRunHistory) return true;
  if (_failedToFindRun) {
    std::cerr << "RunHistory::LoadDAQRunHistory: failed to find the run in the runs table." << std::endl;
    return false;
  }
  if (!IsDataRun()) {
    std::cout << "Looks like a MC run number - assume perfect + any mask" << std::endl;
    _isMC = true;
    BuildMC();
    return true;
  }
  Table runs("RunHistory/tables/Runs.xml");
  Table resources("RunHistory/tables/DAQResourcesByRun.xml");
  for (Table* t : {&runs, &resources}) {
    t->SetTimeQueries(_timeQueries);
    t->SetTimeParsing(_timeParsing);
    // Each database setting given to the run history overrides the tables' own.
    const std::pair<const std::string&, void (Table::*)(std::string)> settings[] = {
        {_dbname, &Table::SetDBName}, {_dbhost, &Table::SetDBHost}, {_dbuser, &Table::SetUser}, {_dbport, &Table::SetDBPort}};
    for (const auto& [value, set] : settings)
      if (!value.empty()) {
        (t->*set)(value);
        t->SetIgnoreEnvVar(true);
      }
  }
  if (!DetInfo::DetNameOk(_detector)) throw std::runtime_error("RunHistory::LoadDAQRun: invalid detector name!");
  runs.SetDetector(_detector);
  resources.SetDetector(_detector);

  runs.SetValidityRange("run", _runNumber, _runNumber);
  runs.Load();
  if (runs.NRow() == 0) {
    std::cerr << "RunHistory::LoadDAQRunHistory: no entry found the runs table!" << std::endl;
    _failedToFindRun = true;
    return false;
  }
  Row* row = runs.GetRow(0);
  std::string text;
  if (row->Col(runs.GetColIndex("tstart")).Get(text)) _tStart = text;
  text.clear();
  if (row->Col(runs.GetColIndex("tstop")).Get(text)) _tEnd = text;
  else _tEnd.clear();  // a run still going on (or crashed) has no stop time
  row->Col(runs.GetColIndex("nevents")).Get(_nTotTrig);
  long cfg = 0;
  if (row->Col(runs.GetColIndex("configid")).Get(cfg)) _gCfgId = cfg;
  row->Col(runs.GetColIndex("nsubruns")).Get(_nsubrun);
  row->Col(runs.GetColIndex("nactivechan")).Get(_nActiveChannels);
  row->Col(runs.GetColIndex("partition")).Get(_partition);
  row->Col(runs.GetColIndex("runtype")).Get(_runType);

  resources.SetValidityRange("run", _runNumber, _runNumber);
  resources.AddOrderColumn("appname");
  resources.Load();
  const int typeIdx = resources.GetColIndex("resource_type");
  const int nameIdx = resources.GetColIndex("appname");
  const int ndcm = DetInfo::GetId(_detector) == onyxdaq::cnv::kNEARDET ? 4 : 12;
  for (int i = 0; i < resources.NRow(); ++i) {
    Row* r = resources.GetRow(i);
    std::string type, appname;
    if (!r->Col(typeIdx).Get(type)) continue;
    r->Col(nameIdx).Get(appname);
    if (type == "bnevb") {
      _bnevbList.push_back(BNEVB{"", appname});
    } else if (type == "dcm") {
      int diblock = 0, position = 0;
      if (!NumberAt(appname, 6, 2, diblock) || !NumberAt(appname, 9, 2, position)) {
        std::cerr << "RunHistory::LoadDAQRunHistory: skipping DCM with malformed application name \"" << appname
                  << "\"" << std::endl;
        continue;
      }
      if (position < 1 || position > ndcm) {
        std::cerr << "RunHistory::LoadDAQRunHistory: skipping DCM " << appname << ": position outside 1 ... " << ndcm
                  << std::endl;
        continue;
      }
      if (_useMasking && !IsGoodDiBlock(diblock)) continue;
      int idx = FindDiBlock(diblock);
      if (idx < 0) {
        DiBlock db(ndcm);
        db.num = static_cast<int16_t>(diblock);
        db.hasNoAPDs = true;
        _dbList.push_back(std::move(db));
        idx = int(_dbList.size()) - 1;
      }
      DCM& dcm = _dbList[idx].dcm[position - 1];
      dcm.appname = appname;
      dcm.position = static_cast<int16_t>(position);
      dcm.diblock = static_cast<int16_t>(diblock);
      dcm.isActive = true;
      dcm.feb.assign(64, FEB());
      dcm.nInstrumentedFEBs = 0;
    }
  }
  std::sort(_dbList.begin(), _dbList.end(), SortDiBlocks);
  _gotDAQRunHistory = true;
  return true;
}

void RunHistory::BuildMC()
{
  const bool near = DetInfo::GetId(_detector) == onyxdaq::cnv::kNEARDET;
  const int ndb = near ? 4 : kMaxDiBlocks;
  for (int n = 1; n <= ndb; ++n) {
    if (!IsGoodDiBlock(n)) continue;
    const int ndcm = near ? (n == 4 ? 2 : 4) : 12;
    DiBlock db(ndcm);
    db.num = static_cast<int16_t>(n);
    db.hasNoAPDs = false;
    db.nInstrumentedFEBs = near ? (n == 4 ? 53 : 192) : 64 * ndcm;
    for (int m = 1; m <= ndcm; ++m) {
      DCM& dcm = db.dcm[m - 1];
      dcm.diblock = static_cast<int16_t>(n);
      dcm.position = static_cast<int16_t>(m);
      dcm.isActive = true;
      int nfeb = 64;
      if (near && n <= 3 && (m == 1 || m == 4)) nfeb = 32;
      if (near && n == 4) nfeb = (m == 1) ? 31 : 22;
      dcm.feb.assign(nfeb, FEB());
      dcm.nInstrumentedFEBs = nfeb;
    }
    _dbList.push_back(std::move(db));
  }
  _gotDAQRunHistory = _gotPixelInfo = _gotHardwareInfo = _gotAPDSettings = _gotCoolingInfo = _gotPOT = true;
}

bool RunHistory::LoadAllDetInfo()
{
  return LoadDAQRunHistory() && LoadHardwareInfo() && LoadPixelInfo() && LoadAPDSettings();
}

int RunHistory::NSubruns() { LoadDAQRunHistory(); return _nsubrun; }
int RunHistory::Partition() { LoadDAQRunHistory(); return _partition; }
std::string RunHistory::RunType() { LoadDAQRunHistory(); return _runType; }
int RunHistory::NActiveChannels() { LoadDAQRunHistory(); return _nActiveChannels; }
int RunHistory::NDiBlocks() { LoadDAQRunHistory(); return static_cast<int>(_dbList.size()); }
int RunHistory::NAPDInstalled() { LoadHardwareInfo(); return _nInstalledAPDs; }

int RunHistory::NDCMs() const
{
  int n = 0;
  for (const DiBlock& db : _dbList)
    for (const DCM& d : db.dcm) n += d.isActive;
  return n;
}

int RunHistory::Duration()
{
  if (!HasStopTime()) return 0;
  return static_cast<int>(TStop() - TStart());
}

const RunHistory::DiBlock& RunHistory::GetDiBlock(int i, bool loadAll)
{
  LoadHardwareInfo();
  if (i < 0 || i >= static_cast<int>(_dbList.size())) throw std::runtime_error("RunHistory::GetDiBlock: invalid diblock!");
  if (loadAll) LoadAllDetInfo();
  return _dbList[i];
}

int RunHistory::FindDiBlock(int num) const
{
  for (std::size_t i = 0; i < _dbList.size(); ++i)
    if (_dbList[i].num == static_cast<int16_t>(num)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- masks and exposure

bool RunHistory::LoadGoodDiBlockMask()
{
  if (_gotGoodDiBlockMask) return true;
  _goodDiBlockMask = 0;
  if (!_useMasking) {
    _gotGoodDiBlockMask = true;
    return true;
  }
  const int det = DetInfo::GetId(_detector);
  if (det == onyxdaq::cnv::kNEARDET) {
    _useMasking = false;
    _gotGoodDiBlockMask = true;
    return true;
  }
  if (det == onyxdaq::cnv::kFARDET && _customMasking) {
    _goodDiBlockMask = _customMask;
    _gotGoodDiBlockMask = true;
    std::cout << "RunHistory: Applying custom mask: " << DiBlockMaskToString(_goodDiBlockMask) << std::endl;
    return true;
  }
  Table t("RunHistory/tables/GoodDiBlocksVsRun.xml");
  if (!DetInfo::DetNameOk(_detector)) return false;
  t.SetDetector(_detector);
  const int maskIdx = t.GetColIndex("dbmask");
  t.SetTimeQueries(_timeQueries);
  t.SetTimeParsing(_timeParsing);
  t.SetValidityRange("run", _runNumber, _runNumber);
  t.AddOrderColumn("inserttime");
  t.SetOrderDesc();
  bool fromRow = false;
  if (!t.Load() || t.NRow() == 0) {
    std::cout << "WARNING: RunHistory::LoadGoodDiBlockMask(): No good diblock mask info found for run " << _runNumber
              << ", so assuming all good diblocks" << std::endl;
    _goodDiBlockMask = 0xffff;
  } else {
    t.GetRow(0)->Col(maskIdx).Get(_goodDiBlockMask);
    fromRow = true;
  }
  if (_analysisDiBlockMasking && det == onyxdaq::cnv::kFARDET && fromRow) {
    const int newMask = ApplyAnalysisDiBlockMask(_goodDiBlockMask);
    std::cout << "Applying analysis diblock masking: ";
    if (newMask == _goodDiBlockMask) std::cout << "mask unchanged from " << DiBlockMaskToString(_goodDiBlockMask);
    else std::cout << "mask modified from " << DiBlockMaskToString(_goodDiBlockMask) << " to " << DiBlockMaskToString(newMask);
    std::cout << std::endl;
    _goodDiBlockMask = newMask;
  }
  if (_goodDiBlockMask == 0) {
    std::cout << "WARNING: entire detector masked off by analysis requirements!" << std::endl;
    std::cout << "RunHistory::LoadGoodDiBlockMask(): No analyzable detector region found for run " << _runNumber
              << std::endl;
  }
  _gotGoodDiBlockMask = true;
  return true;
}

bool RunHistory::IsGoodDiBlock(int idb)
{
  if (!_useMasking) return true;
  LoadGoodDiBlockMask();
  if (!_useMasking) return true;
  if (idb <= 0 || idb > 31) return false;
  return (_goodDiBlockMask >> (idb - 1)) & 1;
}

int RunHistory::GoodDiBlockMask()
{
  LoadGoodDiBlockMask();
  return _goodDiBlockMask;
}

void RunHistory::SetGoodDiBlockMask(int mask)
{
  if (mask == 0) _useMasking = false;
  _goodDiBlockMask = mask;
  _gotGoodDiBlockMask = true;
}

std::string RunHistory::DiBlockMaskToString(int mask) const
{
  std::string s;
  for (int i = 0; i < kMaxDiBlocks; ++i) s += ((mask >> i) & 1) ? '#' : '-';
  return s;
}

int RunHistory::ApplyAnalysisDiBlockMask(int mask) const
{
  int answer = 0, previousSize = 0;
  int i = 0;
  while (i < kMaxDiBlocks) {
    if (!((mask >> i) & 1)) {
      ++i;
      continue;
    }
    const int start = i;
    while (i < kMaxDiBlocks && ((mask >> i) & 1)) ++i;
    const int size = i - start;
    if (size > 3 && size >= previousSize) answer = ((1 << size) - 1) << start;
    previousSize = size;
  }
  return answer;
}

bool RunHistory::LoadPOT()
{
  if (_gotPOT) return true;
  _npot = 0;
  Table t("RunHistory/tables/POTByRun.xml");
  if (!DetInfo::DetNameOk(_detector)) return false;
  t.SetDetector(_detector);
  const int potIdx = t.GetColIndex("npot");
  t.SetTimeQueries(_timeQueries);
  t.SetTimeParsing(_timeParsing);
  t.SetValidityRange("run", _runNumber, _runNumber);
  t.Load();
  if (t.NRow() > 0) {
    t.GetRow(0)->Col(potIdx).Get(_npot);
    _gotPOT = true;
    return true;
  }
  std::cerr << "RunHistory::LoadPOT(): No POT info found for run " << _runNumber << std::endl;
  return false;
}

float RunHistory::NPOT()
{
  LoadPOT();
  return _npot;
}

// ---------------------------------------------------------------- channel questions

daqchannelmap::dchan RunHistory::ToDChan(const geo::OfflineChan& chan) const
{
  const daqchannelmap::DAQChannelMap* map = daqchannelmap::DAQChannelMap::getInstance(_detId);
  return map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(_detId, chan.Plane(), chan.Cell()));
}

const RunHistory::FEB* RunHistory::FindBoard(const daqchannelmap::dchan& chan, const DCM** dcmOut) const
{
  using M = daqchannelmap::DAQChannelMap;
  const int idx = FindDiBlock(static_cast<int>(M::getDiBlock(chan)));
  if (idx < 0) return nullptr;
  const DiBlock& db = _dbList[idx];
  const unsigned m = M::getDCM(chan), f = M::getFEB(chan);
  if (db.hasNoAPDs || m < 1 || m > db.dcm.size()) return nullptr;
  const DCM& dcm = db.dcm[m - 1];
  if (dcm.position == -1 || f >= dcm.feb.size()) return nullptr;
  if (dcmOut) *dcmOut = &dcm;
  return &dcm.feb[f];
}

bool RunHistory::HasAPD(const daqchannelmap::dchan& chan)
{
  if (!_gotHardwareInfo) LoadHardwareInfo();
  const int d = static_cast<int>(daqchannelmap::DAQChannelMap::getDiBlock(chan));
  if (!IsDataRun()) return !(_useMasking && !IsGoodDiBlock(d));
  if (_useMasking && !IsGoodDiBlock(d)) return false;
  const DCM* dcm = nullptr;
  const FEB* feb = FindBoard(chan, &dcm);
  return feb != nullptr && dcm->isActive && feb->hasAPD;
}

bool RunHistory::HasAPD(const geo::OfflineChan& chan) { return HasAPD(ToDChan(chan)); }

bool RunHistory::IsDiBlockFullyInstrumented(int idb)
{
  LoadHardwareInfo();
  const int idx = FindDiBlock(idb);
  if (idx < 0) return false;
  const int n = _dbList[idx].nInstrumentedFEBs;
  if (_detId == onyxdaq::cnv::kFARDET) return n >= 700;
  if (_detId == onyxdaq::cnv::kNEARDET) return idb <= 3 ? n >= 175 : (idb == 4 && n > 44);
  return false;
}

bool RunHistory::IsCooled(const daqchannelmap::dchan& chan)
{
  std::cerr << "WARNING: RunHistory::IsCooled() is not yet implemented!" << std::endl;
  if (!LoadPixelInfo()) return false;
  const DCM* dcm = nullptr;
  const FEB* feb = FindBoard(chan, &dcm);
  if (feb == nullptr || !dcm->isActive) return false;
  return feb->isEnabled && feb->hasAPD && feb->isCooled;
}

bool RunHistory::IsCooled(const geo::OfflineChan& chan) { return IsCooled(ToDChan(chan)); }

const RunHistory::FEB& RunHistory::GetFEB(const daqchannelmap::dchan& chan, bool& ok)
{
  ok = false;
  if (!LoadAPDSettings()) return kDefaultFEB;
  if (FindDiBlock(static_cast<int>(daqchannelmap::DAQChannelMap::getDiBlock(chan))) < 0) return kDefaultFEB;
  // Loaded once per run; afterwards the board is read in place, no copy per channel.
  if (!(_gotDAQRunHistory && _gotHardwareInfo && _gotPixelInfo && _gotAPDSettings)) LoadAllDetInfo();
  const DCM* dcm = nullptr;
  const FEB* feb = FindBoard(chan, &dcm);
  if (feb == nullptr) return kDefaultFEB;
  const unsigned f = daqchannelmap::DAQChannelMap::getFEB(chan);
  if (((uint64_t(dcm->febMask) >> f) & 1u) == 0 || !feb->isEnabled || !feb->hasAPD) return kDefaultFEB;
  ok = true;
  return *feb;
}

const RunHistory::FEB& RunHistory::GetFEB(const geo::OfflineChan& chan, bool& ok) { return GetFEB(ToDChan(chan), ok); }

float RunHistory::GetGain(const daqchannelmap::dchan& chan, bool& ok)
{
  const FEB& feb = GetFEB(chan, ok);
  return ok ? feb.gain : 0.f;
}

float RunHistory::GetGain(const geo::OfflineChan& chan, bool& ok) { return GetGain(ToDChan(chan), ok); }

float RunHistory::GetPixelGain(const daqchannelmap::dchan& chan, bool& ok)
{
  const FEB& feb = GetFEB(chan, ok);
  const unsigned p = daqchannelmap::DAQChannelMap::getPixel(chan);
  return (ok && p < feb.pixelGain.size()) ? feb.pixelGain[p] : 0.f;
}

float RunHistory::GetPixelGain(const geo::OfflineChan& chan, bool& ok) { return GetPixelGain(ToDChan(chan), ok); }

std::vector<float> RunHistory::GetPixelGains(const daqchannelmap::dchan& chan, bool& ok)
{
  const FEB& feb = GetFEB(chan, ok);
  return ok ? feb.pixelGain : std::vector<float>(32, 0.f);
}

std::vector<float> RunHistory::GetPixelGains(const geo::OfflineChan& chan, bool& ok) { return GetPixelGains(ToDChan(chan), ok); }

int RunHistory::GetThreshold(const daqchannelmap::dchan& chan, bool& ok)
{
  if (!_gotPixelInfo) LoadPixelInfo();
  ok = false;
  const DCM* dcm = nullptr;
  const FEB* feb = FindBoard(chan, &dcm);
  if (feb == nullptr) return 4095;
  const unsigned f = daqchannelmap::DAQChannelMap::getFEB(chan), p = daqchannelmap::DAQChannelMap::getPixel(chan);
  if (((uint64_t(dcm->febMask) >> f) & 1u) == 0 || !feb->isEnabled) return 4095;
  if (p < 32 && ((uint32_t(feb->pixelMask) >> p) & 1u) && feb->hasAPD && p < feb->pixelThresh.size()) {
    ok = true;
    return feb->pixelThresh[p];
  }
  return 4095;
}

int RunHistory::GetThreshold(const geo::OfflineChan& chan, bool& ok)
{
  if (!_gotPixelInfo) LoadPixelInfo();
  return GetThreshold(ToDChan(chan), ok);
}

void RunHistory::SetChanInfo(geo::OfflineChan chan, float occ, float coinc, time_t t)
{
  _chanInfo[chan].push_back(ChanInfo_t{occ, coinc, t});
}

namespace {
/// The last entry of `list` that starts before `t`, or nullptr.
template <class Entry>
const Entry* LastBefore(const std::vector<Entry>& list, time_t t)
{
  const Entry* last = nullptr;
  for (const Entry& e : list) {
    if (e.tstart >= t) break;
    last = &e;
  }
  return last;
}
}  // namespace

float RunHistory::Occupancy(geo::OfflineChan chan, time_t t)
{
  const ChanInfo_t* e = LastBefore(_chanInfo[chan], t);
  return e ? e->occ : -6.f;
}

float RunHistory::Coincidence(geo::OfflineChan chan, time_t t)
{
  const ChanInfo_t* e = LastBefore(_chanInfo[chan], t);
  return e ? e->coinc : 0.f;
}

void RunHistory::PrintChanInfo()
{
  for (const auto& [chan, list] : _chanInfo)
    for (const ChanInfo_t& e : list) std::cout << chan.Plane() << "," << chan.Cell() << "," << e.occ << std::endl;
}

void RunHistory::SetIsBad(geo::OfflineChan chan, bool isBad, time_t t) { _badChan[chan].push_back(BadChan_t{isBad, t}); }

bool RunHistory::IsBad(geo::OfflineChan chan, time_t t)
{
  const BadChan_t* e = LastBefore(_badChan[chan], t);
  return e ? e->isBad : false;
}

// ---------------------------------------------------------------- times and dump

std::string RunHistory::TStartAsString() { LoadDAQRunHistory(); return _tStart; }
std::string RunHistory::TStopAsString() { LoadDAQRunHistory(); return _tEnd; }

time_t RunHistory::TStart()
{
  LoadDAQRunHistory();
  long t = 0;
  return Util::TimeAsStringToTime_t(_tStart, t) ? time_t(t) : 0;
}

time_t RunHistory::TStop()
{
  LoadDAQRunHistory();
  long t = 0;
  return Util::TimeAsStringToTime_t(_tEnd.empty() ? "2000-01-01 00:00:00" : _tEnd, t) ? time_t(t) : 0;
}

void RunHistory::Dump()
{
  std::cout << "****************************************" << std::endl;
  std::cout << "Dump of run " << _runNumber << std::endl;
  std::cout << "****************************************\n" << std::endl;
  std::cout << "Num Subruns        : " << _nsubrun << std::endl;
  std::cout << "Start time         : " << TStartAsString() << std::endl;
  std::cout << "End time           : " << TStopAsString() << std::endl;
  std::cout << "Trig Tot           : " << _nTotTrig << std::endl;
  std::cout << "Num Active Channels: " << _nActiveChannels << std::endl;
  std::cout << "Num Total Channels:  " << _nTotalChannels << std::endl;
  std::cout << "Num DCMs           : " << NDCMs() << std::endl;
  for (const DiBlock& db : _dbList)
    for (const DCM& d : db.dcm)
      if (d.isActive) std::cout << "\t" << d.appname << std::endl;
  std::cout << "Num BNEVBs         : " << _bnevbList.size() << std::endl;
  for (const BNEVB& b : _bnevbList) std::cout << "\t" << b.appname << std::endl;
}

}  // namespace dbi
}  // namespace onyx
