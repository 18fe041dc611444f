#include "Database/cxx/include/Table.h"

#include "OnyxDAQConventions/DAQConventions.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>

namespace onyx {
namespace dbi {

namespace {

bool IsNumeric(uint16_t type)
{
  return type == kColInt || type == kColBigInt || type == kColSmallInt || type == kColFloat || type == kColDouble ||
         type == kColAutoIncr || type == kColBool;
}

/// Orders two non-null texts as values of a column of `type`: numbers as numbers, the rest as
/// text (the "YYYY-MM-DD hh:mm:ss" form orders correctly as text).
int CompareValues(const char* a, const char* b, uint16_t type)
{
  if (IsNumeric(type)) {
    const long double x = std::strtold(a, nullptr), y = std::strtold(b, nullptr);
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  const int c = std::string_view(a).compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

/// Booleans are held as "1"/"0" whatever the source wrote.
std::string NormaliseBool(const std::string& v)
{
  static const std::set<std::string> kTrue{"1", "t", "T", "true", "TRUE", "True", "y", "yes", "on"};
  return kTrue.count(v) ? "1" : "0";
}

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

Table::Table() = default;

Table::Table(const char* def) : fDefinition(def)
{
  TableDefinition d = detail::ReadTableDefinition(def);
  fTableName = d.name;
  fTableType = d.type;
  fCol = std::move(d.columns);
  fChannelIdx = FindColIndex("channel");
  fTvIdx = FindColIndex("tv");
  fTvEndIdx = FindColIndex("tvend");
  fDataTypeIdx = FindColIndex("datatype");
  fTagIdx = FindColIndex("tag");
}

Table::~Table() { CloseConnection(); }

bool Table::SetDetector(std::string det)
{
  if (!onyxdaq::cnv::DetInfo::DetNameOk(det)) return false;
  if (det != fDetector) CloseConnection();
  fDetector = det;
  return true;
}

bool Table::SetDetector(int detId)
{
  if (!onyxdaq::cnv::DetInfo::DetIdOk(detId)) return false;
  return SetDetector(onyxdaq::cnv::DetInfo::GetName(detId));
}

void Table::ClearValidity()
{
  fValidityStart.clear();
  fValidityEnd.clear();
  fValiditySQL.clear();
  fValidityChanged = true;
}

bool Table::AddOrderColumn(std::string name)
{
  if (FindColIndex(name) < 0) return false;
  fOrderCol.push_back(name);
  return true;
}

ColumnDef* Table::FindCol(const std::string& name)
{
  for (ColumnDef& c : fCol)
    if (c.fName == name) return &c;
  return nullptr;
}

int Table::FindColIndex(const std::string& name) const
{
  for (std::size_t i = 0; i < fCol.size(); ++i)
    if (fCol[i].fName == name) return static_cast<int>(i);
  return -1;
}

int Table::GetColIndex(std::string name) const
{
  const int i = FindColIndex(name);
  if (i < 0) std::cerr << "Table::GetColIndex: table " << Where() << " has no column \"" << name << "\"" << std::endl;
  return i;
}

std::string Table::Where() const { return (fDetector.empty() ? std::string() : fDetector + ".") + fTableName; }

bool Table::GetConnection(int)
{
  if (fConn != nullptr && PQstatus(fConn) == CONNECTION_OK) return true;
  CloseConnection();
  detail::ConnectionSettings s{fDBName, fDBHost, fUser, fDBPort, fTableType, fIgnoreEnvVar};
  fConn = detail::Connect(s, "Table " + Where());
  return fConn != nullptr;
}

bool Table::CloseConnection()
{
  if (fConn == nullptr) return false;
  PQfinish(fConn);
  fConn = nullptr;
  return true;
}

bool Table::ExecuteSQL(std::string sql, PGresult*& res) { return ExecuteSQL(sql, {}, res); }

bool Table::ExecuteSQL(std::string sql, const std::vector<std::string>& params, PGresult*& res)
{
  res = nullptr;
  if (!GetConnection(0)) return false;
  const auto start = std::chrono::steady_clock::now();
  std::string timedOut;
  res = detail::Exec(fConn, sql, params, &timedOut);
  if (fTimeQueries) std::cerr << "Table " << Where() << ": query took " << Seconds(start) << " s" << std::endl;
  if (res == nullptr) {
    std::cerr << "Table " << Where() << ": the query to the database server (" << detail::ServerName(fConn)
              << ") failed: " << (timedOut.empty() ? detail::FailureReason(fConn, nullptr) : timedOut) << std::endl;
    CloseConnection();  // the next query connects afresh
    return false;
  }
  return true;
}

void Table::Clear()
{
  fRow.clear();
  fChanRowMap.clear();
}

bool Table::Load()
{
  const char* dir = std::getenv("ONYX_CONDITIONS_CSV_DIR");
  if (dir != nullptr && *dir != '\0') {
    const std::string path = std::string(dir) + "/" + (fDetector.empty() ? "" : fDetector + "/") + fTableName + ".csv";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return LoadFromCSV(path);
  }
  return LoadFromDB();
}

bool Table::LoadFromDB()
{
  Clear();
  if (fTableName.empty() || fCol.empty()) {
    std::cerr << "Table::LoadFromDB: a table without definition cannot be loaded" << std::endl;
    return false;
  }
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < fCol.size(); ++i) {
    const std::string q = detail::QuoteIdentifier(fCol[i].fName);
    if (i) sql += ", ";
    const uint16_t type = detail::ColumnTypeCode(fCol[i].fType);
    if (type == kColTimestamp) sql += "to_char(" + q + ", 'YYYY-MM-DD HH24:MI:SS')";
    else if (type == kColBool) sql += "(" + q + ")::int";
    else sql += q;
  }
  sql += " FROM ";
  if (!fDetector.empty()) sql += detail::QuoteIdentifier(fDetector) + ".";
  sql += detail::QuoteIdentifier(fTableName);

  std::vector<std::string> params;
  std::vector<std::string> where;
  auto param = [&](std::string value) {
    params.push_back(std::move(value));
    return "$" + std::to_string(params.size());
  };
  for (std::size_t i = 0; i < fValidityStart.size(); ++i) {
    const std::string q = detail::QuoteIdentifier(fValidityStart[i].fName);
    if (fValidityStart[i].fValue == fValidityEnd[i].fValue) where.push_back(q + " = " + param(fValidityStart[i].fValue));
    else
      where.push_back(q + " >= " + param(fValidityStart[i].fValue) + " AND " + q + " <= " + param(fValidityEnd[i].fValue));
  }
  if (fChannelIdx >= 0) {
    const std::string q = detail::QuoteIdentifier("channel");
    if (fMinChannel > 0) where.push_back(q + " >= " + param(std::to_string(fMinChannel)));
    if (fMaxChannel < uint64_t(std::numeric_limits<int64_t>::max()))
      where.push_back(q + " <= " + param(std::to_string(fMaxChannel)));
  }
  if (fTvIdx >= 0 && fMaxTSVld != 0) where.push_back(detail::QuoteIdentifier("tv") + " <= " + param(std::to_string(fMaxTSVld)));
  if (fTvEndIdx >= 0 && fMinTSVld != 0) {
    const std::string q = detail::QuoteIdentifier("tvend");
    where.push_back("(" + q + " IS NULL OR " + q + " > " + param(std::to_string(fMinTSVld)) + ")");
  }
  if (fDataTypeIdx >= 0 && fDataTypeMask != 0)
    where.push_back("(" + detail::QuoteIdentifier("datatype") + " & " + param(std::to_string(fDataTypeMask)) + "::integer) <> 0");
  if (fTagIdx >= 0 && !fTag.empty()) where.push_back(detail::QuoteIdentifier("tag") + " = " + param(fTag));
  if (!fValiditySQL.empty()) where.push_back("(" + fValiditySQL + ")");
  for (std::size_t i = 0; i < where.size(); ++i) sql += (i ? " AND " : " WHERE ") + where[i];

  std::vector<std::string> order;
  for (const std::string& c : fOrderCol) order.push_back(detail::QuoteIdentifier(c) + (fDescOrder ? " DESC" : " ASC"));
  if (fTvIdx >= 0) order.push_back(detail::QuoteIdentifier("tv") + " ASC");
  if (fChannelIdx >= 0) order.push_back(detail::QuoteIdentifier("channel") + " ASC");  // ties: same order as CSV
  for (std::size_t i = 0; i < order.size(); ++i) sql += (i ? ", " : " ORDER BY ") + order[i];

  PGresult* res = nullptr;
  if (!ExecuteSQL(sql, params, res)) {
    if (res) PQclear(res);
    return false;
  }
  if (PQresultStatus(res) != PGRES_TUPLES_OK) {
    std::cerr << "Table::LoadFromDB: query on " << Where() << " at the database server (" << detail::ServerName(fConn)
              << ") failed: " << detail::FailureReason(fConn, res) << std::endl;
    PQclear(res);
    if (PQstatus(fConn) != CONNECTION_OK) CloseConnection();
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  const int n = PQntuples(res);
  fRow.reserve(n);
  for (int r = 0; r < n; ++r) {
    Row row(fCol.size());
    for (std::size_t c = 0; c < fCol.size(); ++c) {
      row.fCol[c].fType = detail::ColumnTypeCode(fCol[c].fType);
      if (!PQgetisnull(res, r, int(c))) row.fCol[c].SetValue(PQgetvalue(res, r, int(c)));
    }
    row.fInDB = true;
    SetRowValidity(row);
    fRow.push_back(std::move(row));
  }
  PQclear(res);
  if (fTimeParsing) std::cerr << "Table " << Where() << ": reading " << n << " rows took " << Seconds(start) << " s" << std::endl;
  DropSupersededRows();
  return true;
}

bool Table::LoadFromCSV(std::string path)
{
  Clear();
  std::ifstream in(path);
  if (!in) {
    std::cerr << "Table::LoadFromCSV: cannot open " << path << std::endl;
    return false;
  }
  if (!fValiditySQL.empty())
    std::cerr << "Table::LoadFromCSV: " << path << ": the validity SQL condition is not applied to CSV files" << std::endl;
  const auto start = std::chrono::steady_clock::now();
  std::vector<int> columnOfField;  // definition column of each field
  for (std::size_t i = 0; i < fCol.size(); ++i) columnOfField.push_back(int(i));
  // With a channel range, lines of other channels are skipped before they are split into a row
  // (piecewise loads read one large file many times).
  const bool ranged = fChannelIdx >= 0 && (fMinChannel > 0 || fMaxChannel != std::numeric_limits<uint64_t>::max());
  int channelField = ranged ? fChannelIdx : -1;
  auto OutsideChannelRange = [&](const std::string& text, int field, std::size_t nFields) {
    // Only a well-formed line (the right number of fields, a plain number) is judged here; any
    // other goes the normal way, which reports it.
    if (std::size_t(std::count(text.begin(), text.end(), ',')) + 1 != nFields) return false;
    std::size_t start = 0;
    for (int f = 0; f < field; ++f) start = text.find(',', start) + 1;
    const char* begin = text.c_str() + start;
    if (*begin < '0' || *begin > '9') return false;
    char* end = nullptr;
    const uint64_t chan = std::strtoull(begin, &end, 10);
    if (*end != ',' && *end != '\0') return false;
    return chan < fMinChannel || chan > fMaxChannel;
  };
  std::string line;
  int lineNo = 0;
  bool first = true;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (first && line[0] == '#') {
      first = false;
      columnOfField.clear();
      for (const std::string& name : detail::SplitCSVLine(line.substr(1))) {
        const int idx = FindColIndex(name);
        if (idx < 0) {
          std::cerr << "Table::LoadFromCSV: " << path << ":" << lineNo << ": column \"" << name
                    << "\" is not a column of table " << fTableName << std::endl;
          Clear();
          return false;
        }
        columnOfField.push_back(idx);
      }
      if (ranged) {
        const auto at = std::find(columnOfField.begin(), columnOfField.end(), fChannelIdx);
        channelField = at == columnOfField.end() ? -1 : int(at - columnOfField.begin());
      }
      continue;
    }
    first = false;
    if (channelField >= 0 && OutsideChannelRange(line, channelField, columnOfField.size())) continue;
    const std::vector<std::string> fields = detail::SplitCSVLine(line);
    if (fields.size() != columnOfField.size()) {
      std::cerr << "Table::LoadFromCSV: " << path << ":" << lineNo << ": " << fields.size() << " fields, expected "
                << columnOfField.size() << std::endl;
      Clear();
      return false;
    }
    Row row(fCol.size());
    for (std::size_t c = 0; c < fCol.size(); ++c) row.fCol[c].fType = detail::ColumnTypeCode(fCol[c].fType);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (fields[f].empty()) continue;  // NULL
      Column& cell = row.fCol[columnOfField[f]];
      cell.SetValue(cell.fType == kColBool ? NormaliseBool(fields[f]).c_str() : fields[f].c_str());
    }
    for (std::size_t c = 0; c < fCol.size(); ++c)
      if (!fCol[c].fCanBeNull && row.fCol[c].IsNull()) {
        std::cerr << "Table::LoadFromCSV: " << path << ":" << lineNo << ": column " << fCol[c].fName
                  << " may not be empty" << std::endl;
        Clear();
        return false;
      }
    SetRowValidity(row);
    if (Selected(row)) fRow.push_back(std::move(row));
  }
  if (fTimeParsing) std::cerr << "Table " << Where() << ": reading " << path << " took " << Seconds(start) << " s" << std::endl;
  // The database sorts in the query; a file is sorted here by the same rule.
  std::vector<std::pair<int, bool>> keys;
  for (const std::string& c : fOrderCol) keys.emplace_back(FindColIndex(c), fDescOrder);
  if (fTvIdx >= 0) keys.emplace_back(fTvIdx, false);
  if (fChannelIdx >= 0) keys.emplace_back(fChannelIdx, false);
  SortRows(keys);
  DropSupersededRows();
  return true;
}

void Table::SortRows(const std::vector<std::pair<int, bool>>& keys)
{
  // Each key is parsed once per row (a comparison that parsed both texts took most of a large
  // file's load); the order is that of comparing the texts by CompareValues, stable.
  struct Key {
    const char* text;    ///< nullptr: NULL
    long double number;  ///< the text as a number, for numeric columns
  };
  const std::size_t nkey = keys.size(), nrow = fRow.size();
  std::vector<bool> numeric(nkey);
  for (std::size_t k = 0; k < nkey; ++k) numeric[k] = nrow && IsNumeric(fRow[0].fCol[keys[k].first].fType);
  std::vector<Key> parsed(nrow * nkey);
  for (std::size_t r = 0; r < nrow; ++r)
    for (std::size_t k = 0; k < nkey; ++k) {
      const char* v = fRow[r].fCol[keys[k].first].fValue;
      parsed[r * nkey + k] = {v, v && numeric[k] ? std::strtold(v, nullptr) : 0.0L};
    }
  std::vector<std::size_t> order(nrow);
  for (std::size_t r = 0; r < nrow; ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < nkey; ++k) {
      const Key& x = parsed[a * nkey + k];
      const Key& y = parsed[b * nkey + k];
      if (x.text == y.text) continue;
      int c;
      if (x.text == nullptr) c = 1;  // NULLs last
      else if (y.text == nullptr) c = -1;
      else if (numeric[k]) c = x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
      else c = CompareValues(x.text, y.text, kColText);
      if (c == 0) continue;
      if (keys[k].second && x.text && y.text) c = -c;
      return c < 0;
    }
    return false;
  });
  std::vector<Row> sorted;
  sorted.reserve(nrow);
  for (std::size_t r : order) sorted.push_back(std::move(fRow[r]));
  fRow = std::move(sorted);
}

void Table::SetRowValidity(Row& row) const
{
  row.fIsVldRow = fTvIdx >= 0;
  if (fChannelIdx >= 0 && row.fCol[fChannelIdx].fValue) row.fChannel = std::strtoull(row.fCol[fChannelIdx].fValue, nullptr, 10);
  auto time = [&](int idx) -> time_t {
    if (idx < 0 || row.fCol[idx].fValue == nullptr) return 0;
    if (row.fCol[idx].fType == kColTimestamp) {
      long t = 0;
      return Util::TimeAsStringToTime_t(row.fCol[idx].fValue, t) ? time_t(t) : 0;
    }
    return static_cast<time_t>(std::strtoll(row.fCol[idx].fValue, nullptr, 10));
  };
  row.fVldTime = time(fTvIdx);
  row.fVldTimeEnd = time(fTvEndIdx);
}

bool Table::Selected(const Row& row) const
{
  for (std::size_t i = 0; i < fValidityStart.size(); ++i) {
    const int idx = FindColIndex(fValidityStart[i].fName);
    const char* v = row.fCol[idx].fValue;
    if (v == nullptr) return false;
    const uint16_t type = row.fCol[idx].fType;
    std::string lo = fValidityStart[i].fValue, hi = fValidityEnd[i].fValue;
    if (type == kColBool) lo = hi = NormaliseBool(lo);
    if (CompareValues(v, lo.c_str(), type) < 0 || CompareValues(v, hi.c_str(), type) > 0) return false;
  }
  if (fChannelIdx >= 0 && (row.fChannel < fMinChannel || row.fChannel > fMaxChannel)) return false;
  if (fTvIdx >= 0 && fMaxTSVld != 0 && row.fVldTime > fMaxTSVld) return false;
  if (fTvEndIdx >= 0 && fMinTSVld != 0 && row.fCol[fTvEndIdx].fValue && row.fVldTimeEnd <= fMinTSVld) return false;
  if (fDataTypeIdx >= 0 && fDataTypeMask != 0) {
    const char* v = row.fCol[fDataTypeIdx].fValue;
    if (v == nullptr || (std::atoi(v) & fDataTypeMask) == 0) return false;
  }
  if (fTagIdx >= 0 && !fTag.empty()) {
    const char* v = row.fCol[fTagIdx].fValue;
    if (v == nullptr || fTag != v) return false;
  }
  return true;
}

void Table::DropSupersededRows()
{
  // Validity tables without an end column: a row holds until the next row of its channel, so rows
  // superseded before the window opens are dropped. Rows are in ascending tv per channel here.
  if (fTvIdx < 0 || fTvEndIdx >= 0 || fMinTSVld == 0) return;
  std::map<uint64_t, time_t> lastBeforeWindow;
  for (const Row& r : fRow)
    if (r.fVldTime <= fMinTSVld) {
      time_t& t = lastBeforeWindow[r.fChannel];
      t = std::max(t, r.fVldTime);
    }
  std::vector<Row> kept;
  kept.reserve(fRow.size());
  for (Row& r : fRow) {
    const auto it = lastBeforeWindow.find(r.fChannel);
    if (it == lastBeforeWindow.end() || r.fVldTime >= it->second) kept.push_back(std::move(r));
  }
  fRow = std::move(kept);
}

void Table::FillChanRowMap()
{
  fChanRowMap.clear();
  for (std::size_t i = 0; i < fRow.size(); ++i) fChanRowMap[fRow[i].fChannel].push_back(static_cast<int>(i));
}

std::vector<Row*> Table::GetVldRows(uint64_t channel)
{
  std::vector<Row*> rows;
  const auto it = fChanRowMap.find(channel);
  if (it == fChanRowMap.end()) return rows;
  for (int i : it->second) rows.push_back(&fRow[i]);
  return rows;
}

}  // namespace dbi
}  // namespace onyx
