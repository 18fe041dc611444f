// The message facility's destinations, configuration and module context.
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace mf {
namespace detail {
bool gEnabled[5] = {false, true, true, true, true};
} // namespace detail

namespace {

struct Destination {
  ELseverityLevel threshold{ELinfo};
  std::ostream* stream{nullptr};
  std::unique_ptr<std::ofstream> file;  // owns `stream` for file destinations
};

struct State {
  std::vector<Destination> destinations;
  std::vector<MessageCapture*> captures;
  std::vector<std::string> debugModules;
  bool debugAllModules{false};
  bool debugFlag{false};  // SetDebug(true) or MF_DEBUG
  bool debugReachable{false};  // some destination or capture takes debug messages
  std::string module;
  std::string application;
};

bool envDebug()
{
  char const* v = std::getenv("MF_DEBUG");
  return v && *v && std::string_view(v) != "0";
}

void useDefaults(State& s)
{
  s.destinations.clear();
  s.destinations.push_back({ELinfo, &std::cerr, nullptr});
  s.debugModules.clear();
  s.debugAllModules = false;
}

void refresh();

// Never destroyed, so that destructors of statics and of services can still log at exit.
State& state()
{
  static State* s = [] {
    auto* fresh = new State;
    useDefaults(*fresh);
    fresh->debugFlag = envDebug();
    return fresh;
  }();
  return *s;
}

bool debugForCurrentModule(State const& s)
{
  if (s.debugFlag || s.debugAllModules) return true;
  return !s.module.empty() && std::find(s.debugModules.begin(), s.debugModules.end(), s.module) != s.debugModules.end();
}

bool destinationTakes(State const& s, Destination const& d, ELseverityLevel severity)
{
  return severity >= d.threshold || (severity == ELdebug && s.debugFlag);
}

bool exclusiveCapture(State const& s)
{
  return std::any_of(s.captures.begin(), s.captures.end(), [](auto const* c) { return c->exclusive(); });
}

void refresh()
{
  State& s = state();
  bool const toDestinations = !exclusiveCapture(s);
  for (int sev = ELdebug; sev <= ELsevere; ++sev) {
    auto const severity = static_cast<ELseverityLevel>(sev);
    bool on = std::any_of(s.captures.begin(), s.captures.end(), [&](auto const* c) { return severity >= c->threshold(); });
    if (toDestinations)
      on = on || std::any_of(s.destinations.begin(), s.destinations.end(),
                             [&](Destination const& d) { return destinationTakes(s, d, severity); });
    detail::gEnabled[sev] = on;
  }
  s.debugReachable = detail::gEnabled[ELdebug];
  detail::gEnabled[ELdebug] = s.debugReachable && debugForCurrentModule(s);
}

char severityLetter(ELseverityLevel severity)
{
  static char const letters[] = "diwes";
  return letters[severity];
}

ELseverityLevel parseThreshold(std::string const& text, std::string const& key)
{
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "DEBUG") return ELdebug;
  if (upper == "INFO") return ELinfo;
  if (upper == "WARNING") return ELwarning;
  if (upper == "ERROR") return ELerror;
  if (upper == "SYSTEM" || upper == "SEVERE") return ELsevere;
  throw cet::exception("Configuration") << "message facility: " << key << ": unknown threshold \"" << text
                                        << "\" (expected DEBUG, INFO, WARNING, ERROR or SYSTEM)\n";
}

// The key as the configuration names it ("services.message.destinations.log").
std::string fullKey(fhicl::ParameterSet const& pset, std::string const& key)
{
  auto const& prefix = fhicl::detail::Access::prefix(pset);
  return prefix && !prefix->empty() ? *prefix + "." + key : key;
}

std::string baseName(char const* file)
{
  std::string_view f(file);
  auto const slash = f.rfind('/');
  return std::string(slash == std::string_view::npos ? f : f.substr(slash + 1));
}

// Applies MF_DEBUG before the first message.
struct ApplyEnvironment {
  ApplyEnvironment() { refresh(); }
} const gApplyEnvironment;

} // namespace

std::string severityName(ELseverityLevel severity)
{
  static char const* const names[] = {"DEBUG", "INFO", "WARNING", "ERROR", "SYSTEM"};
  return names[severity];
}

void detail::emit(ELseverityLevel severity, bool verbatim, std::string const& category, std::string const& text,
                  char const* file, int line)
{
  State& s = state();
  bool const endsInNewline = !text.empty() && text.back() == '\n';
  std::string formatted;
  if (verbatim) {
    formatted = text;
    if (!endsInNewline) formatted += '\n';
  }
  else {
    formatted = "%MSG-";
    formatted += severityLetter(severity);
    formatted += ' ';
    formatted += category;
    formatted += ':';
    if (!s.module.empty()) {
      formatted += ' ';
      formatted += s.module;
    }
    if (severity == ELdebug && file) formatted += " " + baseName(file) + ":" + std::to_string(line);
    formatted += '\n';
    formatted += text;
    if (!endsInNewline) formatted += '\n';
    formatted += "%MSG\n";
  }
  for (auto* capture : s.captures)
    if (severity >= capture->threshold()) capture->record({severity, category, text, s.module, formatted});
  if (exclusiveCapture(s)) return;
  for (auto& d : s.destinations)
    if (destinationTakes(s, d, severity)) {
      *d.stream << formatted;
      d.stream->flush();
    }
}

void StartMessageFacility(fhicl::ParameterSet const& pset, std::string const& applicationName)
{
  State& s = state();
  std::vector<Destination> destinations;
  auto const debugModules = pset.get<std::vector<std::string>>("debugModules", {});
  if (pset.has_key("destinations")) {
    auto const table = pset.get<fhicl::ParameterSet>("destinations");
    for (auto const& name : table.get_names()) {
      auto const dest = table.get<fhicl::ParameterSet>(name);
      std::string const key = fullKey(pset, "destinations." + name);
      auto const type = dest.get<std::string>("type");
      Destination d;
      d.threshold = parseThreshold(dest.get<std::string>("threshold", "INFO"), key + ".threshold");
      if (type == "cout") d.stream = &std::cout;
      else if (type == "cerr") d.stream = &std::cerr;
      else if (type == "file") {
        auto const filename = dest.get<std::string>("filename");
        bool const append = dest.get<bool>("append", false);
        d.file = std::make_unique<std::ofstream>(filename, append ? std::ios::app : std::ios::trunc);
        if (!*d.file)
          throw cet::exception("Configuration") << "message facility: " << key << ": can't open log file \""
                                                << filename << "\"\n";
        d.stream = d.file.get();
      }
      else {
        throw cet::exception("Configuration") << "message facility: " << key << ".type: unknown destination type \""
                                              << type << "\" (expected cout, cerr or file)\n";
      }
      destinations.push_back(std::move(d));
    }
  }
  else {
    destinations.push_back({debugModules.empty() ? ELinfo : ELdebug, &std::cerr, nullptr});
  }
  // Everything is read and checked: switch over.
  FlushMessageLog();
  s.destinations = std::move(destinations);
  s.debugModules = debugModules;
  s.debugAllModules = std::find(debugModules.begin(), debugModules.end(), "*") != debugModules.end();
  s.application = applicationName;
  refresh();
}

void SetModuleName(std::string const& label)
{
  State& s = state();
  if (s.module == label) return;
  s.module = label;
  // Called around every module call: only the debug switch depends on the module.
  detail::gEnabled[ELdebug] = s.debugReachable && debugForCurrentModule(s);
}

void SetContextSinglet(std::string const& label) { SetModuleName(label); }

std::string const& GetModuleName() { return state().module; }

void SetDebug(bool on)
{
  state().debugFlag = on || envDebug();
  refresh();
}

void FlushMessageLog()
{
  for (auto& d : state().destinations) d.stream->flush();
}

void EndMessageFacility()
{
  FlushMessageLog();
  useDefaults(state());
  refresh();
}

MessageCapture::MessageCapture(ELseverityLevel threshold, bool exclusive) : fThreshold(threshold), fExclusive(exclusive)
{
  state().captures.push_back(this);
  refresh();
}

MessageCapture::~MessageCapture()
{
  auto& captures = state().captures;
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
  refresh();
}

std::string MessageCapture::formatted() const
{
  std::string out;
  for (auto const& m : fMessages) out += m.formatted;
  return out;
}

} // namespace mf
