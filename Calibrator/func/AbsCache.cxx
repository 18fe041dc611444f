#include "Calibrator/func/AbsCache.h"

#include "Calibrator/func/TableLoad.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {
constexpr const char* kCategory = "AbsCache";
}

double AbsCache::GetPECorrToGeVScale(int det, int diblock, bool isData)
{
  if (!fInitialized) LoadFromVldDatabase(det, isData);
  const auto it = fRecords.find(diblock);
  if (it == fRecords.end()) return -1;
  return it->second.meuGeV / it->second.meu;
}

void AbsCache::LoadFromVldDatabase(int det, bool isData)
{
  fInitialized = true;
  mf::LogInfo(kCategory) << "Loading absolute energy constants for " << onyxdaq::cnv::DetInfo::GetName(det)
                         << " from database...\n";
  const detail::TableSetup setup{kCategory, "Calibration/tables/CalibAbsConsts.xml", det, isData, fTag, 1, 100,
                                 fCSVSource, "Unable to load absolute tables. Aborting", "Loading from ", fKey};
  std::unique_ptr<onyx::dbi::Table> table = detail::MakeTable(setup);
  detail::LoadTable(*table, setup);
  static const char* const kCols[] = {"meu", "meu_err", "meu_gev"};
  int idx[3];
  for (int i = 0; i < 3; ++i) idx[i] = detail::ColumnIndex(*table, kCategory, kCols[i]);
  for (int r = 0; r < table->NRow(); ++r) {
    Record rec;
    double* values[3] = {&rec.meu, &rec.meuErr, &rec.meuGeV};
    for (int i = 0; i < 3; ++i)
      if (!detail::ReadValue(*table, r, idx[i], *values[i])) detail::ThrowBadRow(*table, kCategory, r, kCols[i]);
    fRecords[int(table->GetRow(r)->Channel())] = rec;
  }
}

}  // namespace calib
