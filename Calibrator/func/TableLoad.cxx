#include "Calibrator/func/TableLoad.h"

#include <fstream>
#include <stdexcept>

#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib::detail {

std::string FindOnSearchPath(const std::string& name)
{
  if (!name.empty() && name[0] == '/') return name;
  std::string path;
  if (std::getenv("FW_SEARCH_PATH") && cet::search_path("FW_SEARCH_PATH").find_file(name, path)) return path;
  return name;
}

std::unique_ptr<onyx::dbi::Table> MakeTable(const TableSetup& s)
{
  std::unique_ptr<onyx::dbi::Table> table;
  try {
    table = std::make_unique<onyx::dbi::Table>(s.definition);
  }
  catch (const std::exception& e) {
    throw cet::exception(s.category) << s.failText << "\ntable definition " << s.definition << ": " << e.what() << '\n';
  }
  table->SetDetector(s.detector);
  table->SetDataTypeMask(s.isData ? 2 : 1);
  if (!s.tag.empty()) table->SetTag(s.tag);
  table->SetVerbosity(100);
  table->SetMinTSVld(s.minTS);
  table->SetMaxTSVld(s.maxTS);
  return table;
}

bool LoadTable(onyx::dbi::Table& table, const TableSetup& s, bool fatal)
{
  bool ok = false;
  std::string cause;
  if (s.csvSource.empty()) {
    ok = table.Load();
    if (!ok) cause = "the conditions database load failed (the table library's reason is on standard error)";
  }
  else {
    const std::string path = FindOnSearchPath(s.csvSource);
    mf::LogInfo(s.category) << s.csvLogPrefix << path;
    const std::string key = s.csvKey.empty() ? std::string() : " (key \"" + s.csvKey + "\")";
    if (!std::ifstream(path)) cause = "cannot read CSV file " + path + key;
    else {
      ok = table.LoadFromCSV(path);
      if (!ok) cause = "CSV file " + path + key + " was refused (the table library's reason is on standard error)";
    }
  }
  if (ok) return true;
  if (fatal)
    throw cet::exception(s.category) << s.failText << "\ntable " << table.TableName() << " (" << s.definition
                                     << "): " << cause << '\n';
  mf::LogError(s.category) << s.failText << " (table " << table.TableName() << ": " << cause << ")";
  return false;
}

int ColumnIndex(onyx::dbi::Table& table, const char* category, const char* name)
{
  const int i = table.GetColIndex(name);
  if (i < 0)
    throw cet::exception(category) << "table " << table.TableName() << " has no column \"" << name << "\"\n";
  return i;
}

void ThrowBadRow(onyx::dbi::Table& table, const char* category, int irow, const char* column)
{
  throw cet::exception(category) << "table " << table.TableName() << " row " << irow << " (channel "
                                 << table.GetRow(irow)->Channel() << "), column \"" << column
                                 << "\": no value; condition \"ok\" failed\n";
}

}  // namespace calib::detail
