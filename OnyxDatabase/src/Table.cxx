#include "OnyxDatabase/Table.h"

#include "OnyxDAQConventions/DAQConventions.h"

#include <iostream>

namespace onyx {
namespace database {

using onyx::dbi::detail::FailureReason;
using onyx::dbi::detail::QuoteIdentifier;

Table::Table(const char* def)
{
  onyx::dbi::TableDefinition d = onyx::dbi::detail::ReadTableDefinition(def);
  fName = d.name;
  fSettings.type = d.type;
  for (const onyx::dbi::ColumnDef& c : d.columns) fCol.emplace_back(c.Name(), c.Type(), c.CanBeNull(), c.Tolerance());
}

Table::~Table()
{
  if (fConn) PQfinish(fConn);
}

bool Table::SetDetector(std::string det)
{
  if (!onyxdaq::cnv::DetInfo::DetNameOk(det)) return false;
  fDetector = det;
  return true;
}

bool Table::SetDetector(int detId) { return SetDetector(onyxdaq::cnv::DetInfo::GetName(detId)); }

std::string Table::QualifiedName() const
{
  return (fDetector.empty() ? std::string() : QuoteIdentifier(fDetector) + ".") + QuoteIdentifier(fName);
}

bool Table::Connect()
{
  if (fConn != nullptr && PQstatus(fConn) == CONNECTION_OK) return true;
  if (fConn) PQfinish(fConn);
  fConn = onyx::dbi::detail::Connect(fSettings, "Table " + fName);
  return fConn != nullptr;
}

bool Table::LoadFromDB()
{
  fRow.clear();
  if (!Connect()) return false;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < fCol.size(); ++i) {
    const std::string q = QuoteIdentifier(fCol[i].fName);
    sql += (i ? ", " : "");
    if (fCol[i].fType == "bool") sql += "(" + q + ")::int";
    else if (fCol[i].fType == "timestamp") sql += "to_char(" + q + ", 'YYYY-MM-DD HH24:MI:SS')";
    else sql += q;
  }
  sql += " FROM " + QualifiedName();
  std::vector<std::string> params;
  std::vector<std::string> where;
  for (std::size_t i = 0; i < fValidityStart.size(); ++i) {
    const std::string q = QuoteIdentifier(fValidityStart[i].fName);
    params.push_back(fValidityStart[i].fValue);
    if (fValidityStart[i].fValue == fValidityEnd[i].fValue) {
      where.push_back(q + " = $" + std::to_string(params.size()));
    } else {
      params.push_back(fValidityEnd[i].fValue);
      where.push_back(q + " >= $" + std::to_string(params.size() - 1) + " AND " + q + " <= $" + std::to_string(params.size()));
    }
  }
  if (!fValiditySQL.empty()) where.push_back("(" + fValiditySQL + ")");
  for (std::size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];

  PGresult* res = onyx::dbi::detail::Exec(fConn, sql, params);
  if (res == nullptr || PQresultStatus(res) != PGRES_TUPLES_OK) {
    std::cerr << "Table::LoadFromDB: query on " << fName << " failed: " << FailureReason(fConn, res) << std::endl;
    if (res) PQclear(res);
    return false;
  }
  for (int r = 0; r < PQntuples(res); ++r) {
    Row row(fCol);
    for (std::size_t c = 0; c < fCol.size(); ++c) {
      Column& cell = row.fCol[c];
      cell.fIsNull = PQgetisnull(res, r, int(c));
      cell.fValue = cell.fIsNull ? "" : PQgetvalue(res, r, int(c));
    }
    row.fInDB = true;
    fRow.push_back(std::move(row));
  }
  PQclear(res);
  return true;
}

bool Table::WriteToDB(bool commit)
{
  if (!Connect()) return false;
  // Runs one statement with `params` bound ($1, $2, ...; nullptr is SQL NULL); a failure is
  // reported with libpq's reason.
  auto run = [&](const std::string& sql, const std::vector<const char*>& params) {
    PGresult* res = PQexecParams(fConn, sql.c_str(), int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    const bool ok = res != nullptr && PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) std::cerr << "Table::WriteToDB: " << fName << ": " << FailureReason(fConn, res) << std::endl;
    if (res) PQclear(res);
    return ok;
  };
  if (!run("BEGIN", {})) return false;
  bool ok = true;
  for (Row& row : fRow) {
    if (row.fInDB) continue;
    // NULL cells are bound as SQL NULL; an empty autoincr cell is left to the database.
    std::string names, values;
    std::vector<const char*> params;
    for (const Column& c : row.fCol) {
      if (c.fType == "autoincr" && c.fValue.empty()) continue;
      names += (params.empty() ? "" : ", ") + QuoteIdentifier(c.fName);
      params.push_back(c.fIsNull ? nullptr : c.fValue.c_str());
      values += (params.size() > 1 ? ", $" : "$") + std::to_string(params.size());
    }
    ok = run("INSERT INTO " + QualifiedName() + " (" + names + ") VALUES (" + values + ")", params);
    if (!ok) break;
  }
  if (!ok || !commit) {
    run("ROLLBACK", {});
    return ok;
  }
  if (!run("COMMIT", {})) return false;
  for (Row& row : fRow) row.fInDB = true;
  return true;
}

}  // namespace database
}  // namespace onyx
