#ifndef messagefacility_MessageLogger_MessageLogger_h
#define messagefacility_MessageLogger_MessageLogger_h
// The message facility: severity-tagged log streams with a category.
//
//   mf::LogInfo("Geometry") << "loaded " << n << " planes";
//
// Each stream object collects its text and emits one message when it is destroyed (at the end of
// the full expression for a temporary). A stream whose severity no destination accepts does not
// format its operands. Message layout (no time stamps, so that output is reproducible):
//   %MSG-i Geometry: calhit
//   loaded 896 planes
//   %MSG
// where the letter is d/i/w/e/s for debug/info/warning/error/system and "calhit" is the current
// module label (omitted when none is set). The Verbatim/Trace/Print/Problem/Absolute forms have
// no header: only the text. Messages go to stderr unless configured otherwise.
//
// Debug messages (LogDebug, LogTrace, LOG_DEBUG, LOG_TRACE) are emitted only for the modules listed
// in `debugModules` ("*" = all) of the configuration, or for every module after SetDebug(true)
// (the framework's --debug flag) or when the environment variable MF_DEBUG is set to anything but
// "" or "0". LOG_DEBUG/LOG_TRACE do not even evaluate their operands when debug is off.

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fhicl {
class ParameterSet;
}

namespace mf {

enum ELseverityLevel : int { ELdebug = 0, ELinfo = 1, ELwarning = 2, ELerror = 3, ELsevere = 4 };

namespace detail {
/// Per severity: does any destination (for debug: and the current module) accept it?
extern bool gEnabled[5];
/// Sends one finished message to the destinations.
void emit(ELseverityLevel severity, bool verbatim, std::string const& category, std::string const& text,
          char const* file, int line);
struct Voidify {
  template <class T>
  void operator&(T const&) const noexcept
  {}
};
} // namespace detail

/// True when a debug message issued now would be emitted.
inline bool isDebugEnabled() noexcept { return detail::gEnabled[ELdebug]; }
inline bool isInfoEnabled() noexcept { return detail::gEnabled[ELinfo]; }
inline bool isWarningEnabled() noexcept { return detail::gEnabled[ELwarning]; }

/// A log stream of one severity; `Verbatim` streams print no header.
template <ELseverityLevel Severity, bool Verbatim>
class MaybeLogger_ {
public:
  explicit MaybeLogger_(std::string_view category) : MaybeLogger_(category, nullptr, 0) {}
  MaybeLogger_(std::string_view category, char const* file, int line) : fFile(file), fLine(line)
  {
    if (detail::gEnabled[Severity]) {
      fStream = std::make_unique<std::ostringstream>();
      fCategory = category;
    }
  }
  MaybeLogger_(MaybeLogger_&&) noexcept = default;
  MaybeLogger_(MaybeLogger_ const&) = delete;
  MaybeLogger_& operator=(MaybeLogger_ const&) = delete;
  ~MaybeLogger_()
  {
    if (fStream) {
      try {
        detail::emit(Severity, Verbatim, fCategory, fStream->str(), fFile, fLine);
      }
      catch (...) {
        // A failing log destination must not end the job from a destructor.
      }
    }
  }

  template <class T>
  MaybeLogger_& operator<<(T const& t)
  {
    if (fStream) *fStream << t;
    return *this;
  }
  MaybeLogger_& operator<<(std::ostream& (*f)(std::ostream&))
  {
    if (fStream) *fStream << f;
    return *this;
  }
  MaybeLogger_& operator<<(std::ios_base& (*f)(std::ios_base&))
  {
    if (fStream) *fStream << f;
    return *this;
  }

private:
  std::unique_ptr<std::ostringstream> fStream;  // null when the message will not be emitted
  std::string fCategory;
  char const* fFile;
  int fLine;
};

using LogDebug = MaybeLogger_<ELdebug, false>;
using LogTrace = MaybeLogger_<ELdebug, true>;
using LogInfo = MaybeLogger_<ELinfo, false>;
using LogVerbatim = MaybeLogger_<ELinfo, true>;
using LogWarning = MaybeLogger_<ELwarning, false>;
using LogPrint = MaybeLogger_<ELwarning, true>;
using LogError = MaybeLogger_<ELerror, false>;
using LogProblem = MaybeLogger_<ELerror, true>;
using LogSystem = MaybeLogger_<ELsevere, false>;
using LogAbsolute = MaybeLogger_<ELsevere, true>;

// ---- set-up (called by the framework)

/// Configures the destinations from the job's `services.message` table (replacing any earlier
/// configuration):
///   destinations: { <name>: { type: "cout"|"cerr"|"file" threshold: "DEBUG"|"INFO"|"WARNING"|"ERROR"
///                             filename: "x.log" (file only) append: false (file only) } ... }
///   debugModules: ["calhit", ...] or ["*"]
/// Without `destinations` one stderr destination is used, of threshold DEBUG when debugModules is
/// not empty and INFO otherwise. Throws cet::exception("Configuration") for bad values.
void StartMessageFacility(fhicl::ParameterSet const& pset, std::string const& applicationName = {});
/// The label of the module now running ("" outside modules); shown in headers and used for
/// debugModules.
void SetModuleName(std::string const& label);
/// Same as SetModuleName.
void SetContextSinglet(std::string const& label);
std::string const& GetModuleName();
/// Debug messages for every module on every stream destination (--debug); or back to configured.
void SetDebug(bool on);
/// Flushes every destination.
void FlushMessageLog();
/// Flushes and closes the configured destinations and returns to the default (stderr, INFO).
void EndMessageFacility();
/// "DEBUG", "INFO", "WARNING", "ERROR", "SYSTEM".
std::string severityName(ELseverityLevel severity);

// ---- capture for tests

struct CapturedMessage {
  ELseverityLevel severity;
  std::string category;
  std::string text;       ///< what was streamed, unchanged
  std::string module;     ///< the module label current when it was issued
  std::string formatted;  ///< the message as a stream destination prints it
};

/// While alive, records every message at or above `threshold`. With `exclusive` (the default)
/// the other destinations receive nothing in the meantime, so tests stay quiet.
class MessageCapture {
public:
  explicit MessageCapture(ELseverityLevel threshold = ELdebug, bool exclusive = true);
  ~MessageCapture();
  MessageCapture(MessageCapture const&) = delete;
  MessageCapture& operator=(MessageCapture const&) = delete;

  std::vector<CapturedMessage> const& messages() const noexcept { return fMessages; }
  /// All formatted messages, concatenated.
  std::string formatted() const;
  void clear() noexcept { fMessages.clear(); }

  ELseverityLevel threshold() const noexcept { return fThreshold; }
  bool exclusive() const noexcept { return fExclusive; }
  void record(CapturedMessage message) { fMessages.push_back(std::move(message)); }

private:
  ELseverityLevel fThreshold;
  bool fExclusive;
  std::vector<CapturedMessage> fMessages;
};

} // namespace mf

/// Debug stream whose operands are not evaluated when debug is off.
#define LOG_DEBUG(category)                                                                                  \
  !::mf::isDebugEnabled() ? (void)0 : ::mf::detail::Voidify() & ::mf::LogDebug(category, __FILE__, __LINE__)
#define LOG_TRACE(category)                                                                                  \
  !::mf::isDebugEnabled() ? (void)0 : ::mf::detail::Voidify() & ::mf::LogTrace(category, __FILE__, __LINE__)

#endif
