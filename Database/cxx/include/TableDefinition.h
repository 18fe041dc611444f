// Table definitions: the XML files that declare a conditions table (see docs/conditions.md), and
// the pieces every table class shares (connection settings, quoting, CSV fields). Used by the
// read-side (onyx::dbi) and writable (onyx::database) tables alike.
#pragma once

#include "Database/cxx/include/ColumnDef.h"

#include <libpq-fe.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace onyx {
namespace dbi {

enum DBTableType { kGenericTable = 0, kValidityTable = 1, kHardwareTable = 2, kNTableType = 3 };

/// A parsed definition file.
struct TableDefinition {
  std::string name;                ///< table name in the database schema
  DBTableType type = kGenericTable;
  std::vector<ColumnDef> columns;  ///< in definition order
};

namespace detail {

/// Resolves `def` on FW_SEARCH_PATH (a leading "/" is dropped; an existing absolute path is used
/// as it is) and parses it. Throws std::runtime_error naming the file and the fault.
TableDefinition ReadTableDefinition(const std::string& def);

/// Type code (ColumnType) of a definition type name; kNColumnType for an unknown name.
uint16_t ColumnTypeCode(const std::string& type);

/// `name` as a quoted SQL identifier ("a""b").
std::string QuoteIdentifier(const std::string& name);

/// Connection settings of one table. Empty texts are left to libpq (its environment, service file
/// and password file); ONYX_CONDITIONS_DB or, for hardware tables, ONYX_HARDWARE_DB may hold a
/// libpq connection string that the explicit settings override. With ignoreEnv those two
/// variables are not read.
struct ConnectionSettings {
  std::string dbname, host, user, port;
  DBTableType type = kGenericTable;
  bool ignoreEnv = false;
};

/// Opens a connection. On failure writes "<who>: cannot connect to the database: <libpq reason>"
/// to stderr and returns nullptr; no password is ever part of what is written.
PGconn* Connect(const ConnectionSettings& settings, const std::string& who);

/// Runs `sql` with `params` bound as text parameters ($1, $2, ...). Returns the result (the caller
/// releases it with PQclear) or nullptr when libpq could not run it at all, or when the server
/// gave no answer within $ONYX_DB_QUERY_TIMEOUT seconds (default 300; then `timedOut` says so).
PGresult* Exec(PGconn* conn, const std::string& sql, const std::vector<std::string>& params,
               std::string* timedOut = nullptr);

/// The server of a connection for messages: "host, port N" or "socket directory D, port N".
std::string ServerName(PGconn* conn);

/// libpq's reason why a statement failed: the result's message or, without a result, the
/// connection's, without its trailing newlines.
std::string FailureReason(PGconn* conn, const PGresult* res);

/// The index of column `name` in a table's validity lists `starts` and `ends`; a column not listed
/// yet is added to both as a copy of `column` first.
template <class Col>
std::size_t ValiditySlot(std::vector<Col>& starts, std::vector<Col>& ends, const std::string& name, const Col& column)
{
  std::size_t i = 0;
  while (i < starts.size() && starts[i].Name() != name) ++i;
  if (i == starts.size()) {
    starts.push_back(column);
    ends.push_back(column);
  }
  return i;
}

/// Splits one CSV line at commas (no quoting; see docs/conditions.md). A trailing "\r" is dropped.
std::vector<std::string> SplitCSVLine(const std::string& line);

}  // namespace detail
}  // namespace dbi
}  // namespace onyx
