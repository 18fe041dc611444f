// A writable table: rows read by validity settings from, and added rows written to, the detector's
// schema of the conditions database. The definition file has the format of the read-side tables
// (docs/conditions.md). Values and identifiers reach SQL only as bound parameters and quoted names.
#pragma once

#include "OnyxDatabase/Column.h"
#include "OnyxDatabase/Row.h"

#include "Database/cxx/include/TableDefinition.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace onyx {
namespace database {

class Table {
public:
  /// A table defined by the definition file `def` (resolved on FW_SEARCH_PATH; a leading "/" is
  /// dropped). Throws std::runtime_error when it cannot be found or parsed.
  explicit Table(const char* def);
  explicit Table(const std::string& def) : Table(def.c_str()) {}
  virtual ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  /// Detector (database schema) by name or id; false for one the detector table lacks.
  bool SetDetector(std::string det);
  bool SetDetector(int detId);
  void SetUser(std::string s) { fSettings.user = s; }
  void SetDBName(std::string s) { fSettings.dbname = s; }
  void SetDBHost(std::string s) { fSettings.host = s; }
  void SetDBPort(std::string s) { fSettings.port = s; }
  void SetIgnoreEnvVar(bool f) { fSettings.ignoreEnv = f; }

  /// Selects rows whose column `name` equals `value`.
  template <class T>
  bool SetValidityRange(std::string name, T value)
  {
    return SetValidityRange<T>(name, value, value);
  }
  /// Selects rows with start <= column `name` <= end. False for an unknown column, or for a
  /// "bool" column with differing bounds.
  template <class T>
  bool SetValidityRange(std::string name, T start, T end)
  {
    std::unique_ptr<Row> tmp(NewRow());
    Column* c = tmp->Col(name);
    if (c == nullptr) return false;
    if (c->Type() == "bool" && boost::lexical_cast<std::string>(start) != boost::lexical_cast<std::string>(end)) return false;
    const bool autoincr = c->Type() == "autoincr";
    Column lo = *c, hi = *c;
    lo.Set(start, autoincr);
    hi.Set(end, autoincr);
    const std::size_t i = onyx::dbi::detail::ValiditySlot(fValidityStart, fValidityEnd, name, *c);
    fValidityStart[i] = lo;
    fValidityEnd[i] = hi;
    fValidityChanged = true;
    return true;
  }
  /// A condition ANDed into selections; only for conditions the system builds from numbers.
  void SetValiditySQL(std::string sql)
  {
    fValiditySQL = sql;
    fValidityChanged = true;
  }

  /// Replaces the held rows by the stored rows that match the validity settings. False when the
  /// connection or the query fails.
  bool LoadFromDB();
  /// Inserts the held rows not yet stored, in one transaction; with commit false the transaction
  /// is rolled back (a trial). True when every insert succeeded.
  bool WriteToDB(bool commit = true);

  int NRow() const { return static_cast<int>(fRow.size()); }
  /// Row i; nullptr outside 0 ... NRow()-1.
  const Row* GetRow(int i) const { return (i >= 0 && i < NRow()) ? &fRow[i] : nullptr; }
  /// A new empty row of this table's columns, owned by the caller and not added.
  Row* NewRow() const { return new Row(fCol); }
  /// Adds a copy of `row` (the caller keeps its own).
  void AddRow(const Row* row) { fRow.push_back(*row); }
  void Clear() { fRow.clear(); }
  std::string Name() const { return fName; }

  std::vector<Column> fCol;
  std::vector<Row> fRow;
  std::vector<Column> fValidityStart;
  std::vector<Column> fValidityEnd;
  std::string fValiditySQL;
  bool fValidityChanged = false;

private:
  bool Connect();
  std::string QualifiedName() const;

  std::string fName;
  std::string fDetector;
  onyx::dbi::detail::ConnectionSettings fSettings;
  PGconn* fConn = nullptr;
};

}  // namespace database
}  // namespace onyx
