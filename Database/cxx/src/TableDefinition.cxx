#include "Database/cxx/include/TableDefinition.h"

#include "Database/cxx/include/Column.h"

#include "cetlib/search_path.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace onyx {
namespace dbi {
namespace detail {

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

struct TypeName {
  const char* name;
  uint16_t code;
};
constexpr TypeName kTypes[] = {{"int", kColInt},       {"bigint", kColBigInt}, {"smallint", kColSmallInt},
                               {"float", kColFloat},   {"double", kColDouble}, {"text", kColText},
                               {"bool", kColBool},     {"timestamp", kColTimestamp},
                               {"autoincr", kColAutoIncr}};

void InitXerces()
{
  // Once per process; never terminated because definitions may be read at any time.
  static const bool initialised = [] {
    xc::XMLPlatformUtils::Initialize();
    return true;
  }();
  (void)initialised;
}

std::string ToString(const XMLCh* text)
{
  if (text == nullptr) return {};
  char* c = xc::XMLString::transcode(text);
  std::string s(c);
  xc::XMLString::release(&c);
  return s;
}

std::string Attribute(const xc::DOMElement* e, const char* name)
{
  XMLCh* key = xc::XMLString::transcode(name);
  std::string value = ToString(e->getAttribute(key));
  xc::XMLString::release(&key);
  return value;
}

bool FileExists(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Resolve(const std::string& def)
{
  if (!def.empty() && def[0] == '/' && FileExists(def)) return def;
  std::string name = def;
  while (!name.empty() && name[0] == '/') name.erase(0, 1);
  std::string path;
  if (cet::search_path("FW_SEARCH_PATH").find_file(name, path)) return path;
  throw std::runtime_error("table definition \"" + def + "\" not found on FW_SEARCH_PATH");
}

[[noreturn]] void Fail(const std::string& path, const std::string& what)
{
  throw std::runtime_error("table definition " + path + ": " + what);
}

}  // namespace

uint16_t ColumnTypeCode(const std::string& type)
{
  for (const TypeName& t : kTypes)
    if (type == t.name) return t.code;
  return kNColumnType;
}

TableDefinition ReadTableDefinition(const std::string& def)
{
  const std::string path = Resolve(def);
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  // Definitions are plain documents: a document type declaration could pull in outside entities.
  if (xml.find("<!DOCTYPE") != std::string::npos || xml.find("<!ENTITY") != std::string::npos)
    Fail(path, "document type declarations and entities are not allowed");

  InitXerces();
  xc::XercesDOMParser parser;
  parser.setValidationScheme(xc::XercesDOMParser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setCreateEntityReferenceNodes(false);
  parser.setDisableDefaultEntityResolution(true);
  xc::HandlerBase errors;
  parser.setErrorHandler(&errors);
  xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), path.c_str());
  try {
    parser.parse(source);
  } catch (const xc::SAXParseException& e) {
    Fail(path, "line " + std::to_string(e.getLineNumber()) + ": " + ToString(e.getMessage()));
  } catch (const xc::XMLException& e) {
    Fail(path, ToString(e.getMessage()));
  } catch (const xc::DOMException& e) {
    Fail(path, ToString(e.getMessage()));
  }
  const xc::DOMDocument* doc = parser.getDocument();
  const xc::DOMElement* root = doc ? doc->getDocumentElement() : nullptr;
  if (root == nullptr || ToString(root->getTagName()) != "table") Fail(path, "the root element must be <table>");

  TableDefinition result;
  result.name = Attribute(root, "name");
  if (result.name.empty()) Fail(path, "<table> needs a name");
  const std::string type = Attribute(root, "type");
  if (type.empty() || type == "generic") result.type = kGenericTable;
  else if (type == "validity") result.type = kValidityTable;
  else if (type == "hardware") result.type = kHardwareTable;
  else Fail(path, "unknown table type \"" + type + "\"");

  for (const xc::DOMNode* n = root->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    if (n->getNodeType() != xc::DOMNode::ELEMENT_NODE) continue;
    const auto* e = static_cast<const xc::DOMElement*>(n);
    if (ToString(e->getTagName()) != "column") Fail(path, "unexpected element <" + ToString(e->getTagName()) + ">");
    const std::string name = Attribute(e, "name"), ctype = Attribute(e, "type");
    if (name.empty()) Fail(path, "a <column> needs a name");
    if (ColumnTypeCode(ctype) == kNColumnType) Fail(path, "column " + name + ": unknown type \"" + ctype + "\"");
    for (const ColumnDef& c : result.columns)
      if (c.Name() == name) Fail(path, "column " + name + " is declared twice");
    const std::string null = Attribute(e, "null"), tol = Attribute(e, "tolerance");
    if (!null.empty() && null != "true" && null != "false") Fail(path, "column " + name + ": null must be true or false");
    float tolerance = 0.f;
    if (!tol.empty()) {
      char* end = nullptr;
      tolerance = std::strtof(tol.c_str(), &end);
      if (end == tol.c_str() || *end != '\0') Fail(path, "column " + name + ": bad tolerance \"" + tol + "\"");
    }
    result.columns.emplace_back(name, ctype, null != "false", tolerance);
  }
  if (result.columns.empty()) Fail(path, "no columns");
  return result;
}

std::string QuoteIdentifier(const std::string& name)
{
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

PGconn* Connect(const ConnectionSettings& s, const std::string& who)
{
  std::vector<const char*> keys, values;
  std::string base;
  if (!s.ignoreEnv) {
    const char* env = std::getenv(s.type == kHardwareTable ? "ONYX_HARDWARE_DB" : "ONYX_CONDITIONS_DB");
    if (env != nullptr && *env != '\0') base = env;
  }
  if (!base.empty()) {
    // expand_dbname: the first dbname entry is read as a connection string; later keys override it.
    keys.push_back("dbname");
    values.push_back(base.c_str());
  }
  auto add = [&](const char* key, const std::string& value) {
    if (!value.empty()) {
      keys.push_back(key);
      values.push_back(value.c_str());
    }
  };
  add("dbname", s.dbname);
  add("host", s.host);
  add("user", s.user);
  add("port", s.port);
  keys.push_back("connect_timeout");
  values.push_back("10");
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), values.data(), base.empty() ? 0 : 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    std::string reason = conn ? PQerrorMessage(conn) : "out of memory";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    std::cerr << who << ": cannot connect to the database: " << reason << std::endl;
    if (conn) PQfinish(conn);
    return nullptr;
  }
  return conn;
}

int QueryTimeoutSeconds()
{
  const char* env = std::getenv("ONYX_DB_QUERY_TIMEOUT");
  const int s = env ? std::atoi(env) : 0;
  return s > 0 ? s : 300;
}

std::string ServerName(PGconn* conn)
{
  const char* host = conn ? PQhost(conn) : nullptr;
  const char* port = conn ? PQport(conn) : nullptr;
  std::string h = host && *host ? host : "(default)";
  if (!h.empty() && h[0] == '/') h = "socket directory " + h;
  return h + (port && *port ? std::string(", port ") + port : std::string());
}

PGresult* Exec(PGconn* conn, const std::string& sql, const std::vector<std::string>& params, std::string* timedOut)
{
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& p : params) values.push_back(p.c_str());
  // Sent and awaited under a deadline: a server that stops answering (stopped, frozen, its host
  // gone) must end the query, not hold the job for ever.
  if (!PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
    return nullptr;
  const int limit = QueryTimeoutSeconds();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  for (;;) {
    const int flushed = PQflush(conn);
    if (flushed < 0) return nullptr;
    if (flushed == 0 && !PQisBusy(conn)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (timedOut) *timedOut = "no answer within " + std::to_string(limit) + " s";
      return nullptr;
    }
    pollfd p{PQsocket(conn), short(POLLIN | (flushed ? POLLOUT : 0)), 0};
    const int r = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    if (r < 0 && errno != EINTR) return nullptr;
    if (r > 0 && !PQconsumeInput(conn)) break;  // the connection failed: its result says why
  }
  PGresult* last = nullptr;
  while (PGresult* r = PQgetResult(conn)) {
    if (last) PQclear(last);
    last = r;
  }
  return last;
}

std::string FailureReason(PGconn* conn, const PGresult* res)
{
  std::string reason = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  return reason;
}

std::vector<std::string> SplitCSVLine(const std::string& line)
{
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  std::string text = line;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  while (true) {
    const auto comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

}  // namespace detail
}  // namespace dbi
}  // namespace onyx
