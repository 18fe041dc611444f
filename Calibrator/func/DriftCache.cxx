#include "Calibrator/func/DriftCache.h"

#include <climits>
#include <string>

#include "Calibrator/func/TableLoad.h"
#include "Database/cxx/include/Table.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {
constexpr const char* kCategory = "DriftCache";
constexpr const char* kDefinition = "CellToCell/tables/DriftConstants.xml";
constexpr const char* kFailText = "Unable to load drift tables. Aborting";
}  // namespace

void DriftCache::SetRun(int det, int run, int subrun)
{
  if (det == fCurDet && run == fCurRun && subrun == fCurSubrun) return;
  fMap.clear();
  fDirty = true;
  fCurDet = det;
  fCurRun = run;
  fCurSubrun = subrun;
}

double DriftCache::GetFactor(int plane, int cell)
{
  ONYX_ASSERT(fCurRun >= 0);
  if (fDirty) {
    fDirty = false;
    LoadFromDatabase();
  }
  const auto it = fMap.find(geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell)));
  if (it == fMap.end()) {
    mf::LogWarning(kCategory) << "No drift constants for plane " << plane << " cell " << cell;
    return 1.0;
  }
  return it->second;
}

void DriftCache::LoadFromDatabase()
{
  std::string shortName;
  switch (fCurDet) {
    case onyxdaq::cnv::kFARDET: shortName = "fd"; break;
    case onyxdaq::cnv::kROZI: shortName = "rozi"; break;
    case onyxdaq::cnv::kNEARDET: shortName = "nd"; break;
    default: throw cet::exception(kCategory) << "Unknown detector ID " << fCurDet << '\n';
  }
  mf::LogInfo(kCategory) << "Initializing drift cache for " << shortName << " from database...\n";

  std::unique_ptr<onyx::dbi::Table> table;
  try {
    table = std::make_unique<onyx::dbi::Table>(detail::FindOnSearchPath(kDefinition));
  }
  catch (const std::exception& e) {
    throw cet::exception(kCategory) << kFailText << "\ntable definition " << kDefinition << ": " << e.what() << '\n';
  }
  table->SetDetector(fCurDet);
  table->SetVerbosity(100);
  table->SetValidityRange("detector", shortName);
  table->SetValidityRange("release", std::string("S12.02.14"));
  // Rows with minrun <= run < maxrun, as bound ranges rather than SQL text.
  table->SetValidityRange("minrun", INT_MIN, fCurRun);
  table->SetValidityRange("maxrun", fCurRun + 1, INT_MAX);

  std::string cause;
  if (!table->GetConnection()) cause = "no connection to the conditions database";
  else if (!table->LoadFromDB()) cause = "the database load failed (the table library's reason is on standard error)";
  else if (table->NRow() == 0) cause = "no rows for run " + std::to_string(fCurRun);
  if (!cause.empty()) {
    table->CloseConnection();
    throw cet::exception(kCategory) << kFailText << "\ntable " << table->TableName() << " (" << kDefinition
                                    << "): " << cause << '\n';
  }
  static const char* const kCols[] = {"plane", "cell", "driftconst"};
  int idx[3];
  for (int i = 0; i < 3; ++i) idx[i] = detail::ColumnIndex(*table, kCategory, kCols[i]);
  for (int r = 0; r < table->NRow(); ++r) {
    int plane = 0, cell = 0;
    double factor = 0;
    if (!detail::ReadValue(*table, r, idx[0], plane)) detail::ThrowBadRow(*table, kCategory, r, kCols[0]);
    if (!detail::ReadValue(*table, r, idx[1], cell)) detail::ThrowBadRow(*table, kCategory, r, kCols[1]);
    if (!detail::ReadValue(*table, r, idx[2], factor)) detail::ThrowBadRow(*table, kCategory, r, kCols[2]);
    fMap[geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell))] = factor;
  }
  table->CloseConnection();
}

}  // namespace calib
