#include "DatabaseUtils/ConfigDataTree.h"

#include "Database/cxx/include/TableDefinition.h"
#include "OnyxDAQConventions/DAQConventions.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace dbutils {
namespace daqconfig {

using onyx::dbi::detail::QuoteIdentifier;

ConfigDataTree::ConfigDataTree(const std::string& table, const std::vector<std::string>& columns, bool hasFeb,
                               const int64_t& cfg, const std::vector<std::string>& dcms)
{
  const char* env = std::getenv("ONYXDAQ_ENVIRONMENT");
  const std::string schema = env ? env : "";
  if (!onyxdaq::cnv::DetInfo::DetNameOk(schema)) {
    std::cerr << "ConfigDataTree: ONYXDAQ_ENVIRONMENT \"" << schema << "\" is not a detector name" << std::endl;
    return;
  }
  PGconn* conn = onyx::dbi::detail::Connect({}, "DAQ configuration " + schema + "." + table);
  if (conn == nullptr) return;
  std::string sql = "SELECT " + QuoteIdentifier("dcm") + ", " + (hasFeb ? QuoteIdentifier("feb") : std::string("-1"));
  for (const std::string& c : columns) sql += ", " + QuoteIdentifier(c);
  sql += " FROM " + QuoteIdentifier(schema) + "." + QuoteIdentifier(table) + " WHERE " + QuoteIdentifier("configid") + " = $1";
  PGresult* res = onyx::dbi::detail::Exec(conn, sql, {std::to_string(cfg)});
  if (res != nullptr && PQresultStatus(res) == PGRES_TUPLES_OK) {
    for (int r = 0; r < PQntuples(res); ++r) {
      const std::string dcm = PQgetvalue(res, r, 0);
      if (std::find(dcms.begin(), dcms.end(), dcm) == dcms.end()) continue;
      std::vector<std::pair<bool, std::string>> values;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int col = int(c) + 2;
        values.emplace_back(!PQgetisnull(res, r, col), PQgetvalue(res, r, col));
      }
      fRows[{dcm, std::atoi(PQgetvalue(res, r, 1))}] = std::move(values);
    }
    fValid = !fRows.empty();
  } else {
    std::cerr << "ConfigDataTree: cannot read " << schema << "." << table << ": "
              << (res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
  }
  if (res) PQclear(res);
  PQfinish(conn);
}

bool ConfigDataTree::Get(const std::string& dcm, int feb, std::size_t column, std::string& value) const
{
  const auto it = fRows.find({dcm, feb});
  if (it == fRows.end() || column >= it->second.size() || !it->second[column].first) return false;
  value = it->second[column].second;
  return true;
}

}  // namespace daqconfig
}  // namespace dbutils
