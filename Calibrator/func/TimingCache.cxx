#include "Calibrator/func/TimingCache.h"

#include "Calibrator/func/TableLoad.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {
constexpr const char* kCategory = "TimingCache";
}

void TimingCache::SetVldTime(onyxdaq::cnv::DetId det, uint32_t minTime, uint32_t maxTime)
{
  if (det == fCurDet && minTime == fMinTime && maxTime == fMaxTime) return;
  fMap.clear();
  fInitialized = false;
  fCurDet = det;
  fMinTime = minTime;
  fMaxTime = maxTime;
}

double TimingCache::GetOffset(int dcm, int diblock, uint32_t, bool isData)
{
  if (!fInitialized) LoadFromDatabase(isData);
  const auto it = fMap.find(diblock * 1000 + dcm);
  if (it == fMap.end()) {
    mf::LogDebug(kCategory) << "No timing offset for dcm " << dcm;
    return 0;
  }
  return it->second.dcmoffset;
}

double TimingCache::GetSigma(int dcm, int diblock, uint32_t time, bool isData)
{
  if (!fInitialized) LoadFromDatabase(isData);
  if (time < fMinTime || time > fMaxTime) return 0;
  const auto it = fMap.find(diblock * 1000 + dcm);
  if (it == fMap.end()) {
    mf::LogDebug(kCategory) << "No timing offset sigma for dcm " << dcm;
    return 0;
  }
  return it->second.sigma;
}

void TimingCache::LoadFromDatabase(bool isData)
{
  fInitialized = true;
  mf::LogInfo(kCategory) << "Initializing timing delay cache for " << int(fCurDet) << " from database...\n";
  const detail::TableSetup setup{kCategory, "Calibration/tables/CalibTimingConsts.xml", int(fCurDet), isData, fTag,
                                 time_t(fMinTime), time_t(fMaxTime), fCSVSource,
                                 "Unable to load timing delay tables. No timing delays will be set.", "Loading from ",
                                 fKey};
  std::unique_ptr<onyx::dbi::Table> table = detail::MakeTable(setup);
  if (!detail::LoadTable(*table, setup, false)) return;
  static const char* const kCols[] = {"dcmoffset", "sigma", "stats"};
  int idx[3];
  for (int i = 0; i < 3; ++i) idx[i] = detail::ColumnIndex(*table, kCategory, kCols[i]);
  for (int r = 0; r < table->NRow(); ++r) {
    DelayRec rec;
    double* values[3] = {&rec.dcmoffset, &rec.sigma, &rec.stats};
    bool complete = true;
    for (int i = 0; i < 3 && complete; ++i)
      if (!detail::ReadValue(*table, r, idx[i], *values[i])) {
        if (isData) detail::ThrowBadRow(*table, kCategory, r, kCols[i]);
        complete = false;
      }
    if (complete) fMap[int(table->GetRow(r)->Channel())] = rec;
  }
}

}  // namespace calib
