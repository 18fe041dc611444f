// User-interface commands, messengers and macro files.
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "G4RunManager.hh"
#include "G4StateManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4UIcmdWithADouble.hh"
#include "G4UIcmdWithADoubleAndUnit.hh"
#include "G4UIcommand.hh"
#include "G4UIdirectory.hh"
#include "G4UImanager.hh"
#include "G4UImessenger.hh"
#include "G4UIparameter.hh"
#include "G4UnitsTable.hh"
#include "G4VUserPhysicsList.hh"
#include "g4lite/Config.hh"

namespace {

std::vector<G4String> Tokenize(const std::string& s) {
  std::vector<G4String> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      const size_t end = s.find('"', i + 1);
      out.push_back(s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      size_t j = i;
      while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back(s.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool ParseDouble(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(v);
}

bool ParseInt(const std::string& s, long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtol(s.c_str(), &end, 10);
  return end && *end == '\0';
}

bool ParseBool(const std::string& s, bool& v) {
  std::string l;
  for (char c : s) l += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (l == "1" || l == "true" || l == "yes" || l == "y" || l == "t") return v = true, true;
  if (l == "0" || l == "false" || l == "no" || l == "n" || l == "f") return v = false, true;
  return false;
}

// Range expressions over named values: comparisons joined by && and ||, with parentheses.
class RangeExpression {
 public:
  RangeExpression(const std::string& text, const std::map<std::string, double>& values) : fText(text), fValues(values) {}
  /// True when the expression holds; `ok` false when it cannot be read.
  bool Evaluate(bool& ok) {
    fPos = 0;
    fOk = true;
    const bool r = Or();
    Skip();
    ok = fOk && fPos == fText.size();
    return r;
  }

 private:
  void Skip() {
    while (fPos < fText.size() && std::isspace(static_cast<unsigned char>(fText[fPos]))) ++fPos;
  }
  bool Accept(const char* op) {
    Skip();
    const size_t n = std::strlen(op);
    if (fText.compare(fPos, n, op) == 0) {
      fPos += n;
      return true;
    }
    return false;
  }
  bool Or() {
    bool r = And();
    while (Accept("||")) r = And() || r;
    return r;
  }
  bool And() {
    bool r = Compare();
    while (Accept("&&")) r = Compare() && r;
    return r;
  }
  bool Compare() {
    Skip();
    if (fPos < fText.size() && fText[fPos] == '(') {
      ++fPos;
      const bool r = Or();
      if (!Accept(")")) fOk = false;
      return r;
    }
    const double a = Term();
    static const char* const kOps[] = {"<=", ">=", "==", "!=", "<", ">"};
    for (const char* op : kOps) {
      if (Accept(op)) {
        const double b = Term();
        const std::string o = op;
        if (o == "<=") return a <= b;
        if (o == ">=") return a >= b;
        if (o == "==") return a == b;
        if (o == "!=") return a != b;
        if (o == "<") return a < b;
        return a > b;
      }
    }
    fOk = false;
    return false;
  }
  double Term() {
    Skip();
    size_t start = fPos;
    if (fPos < fText.size() && (std::isalpha(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '_')) {
      while (fPos < fText.size() && (std::isalnum(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '_')) ++fPos;
      auto it = fValues.find(fText.substr(start, fPos - start));
      if (it == fValues.end()) {
        fOk = false;
        return 0;
      }
      return it->second;
    }
    char* end = nullptr;
    const double v = std::strtod(fText.c_str() + fPos, &end);
    if (end == fText.c_str() + fPos) {
      fOk = false;
      return 0;
    }
    fPos = static_cast<size_t>(end - fText.c_str());
    return v;
  }
  std::string fText;
  const std::map<std::string, double>& fValues;
  size_t fPos = 0;
  bool fOk = true;
};

}  // namespace

void G4UImessenger::SetNewValue(G4UIcommand*, G4String) {}
G4String G4UImessenger::GetCurrentValue(G4UIcommand*) { return ""; }

void G4UIparameter::SetDefaultValue(G4double v) { fDefault = G4UIcommand::ConvertToString(v); }

G4UIcommand::G4UIcommand(const char* commandPath, G4UImessenger* messenger, G4bool)
    : fPath(commandPath), fMessenger(messenger) {
  const size_t slash = fPath.find_last_of('/', fPath.size() > 1 ? fPath.size() - 2 : 0);
  fName = slash == std::string::npos ? fPath : fPath.substr(slash + 1);
  G4UImanager::GetUIpointer()->AddNewCommand(this);
}

G4UIcommand::~G4UIcommand() { G4UImanager::GetUIpointer()->RemoveCommand(this); }

void G4UIcommand::AvailableForStates(G4ApplicationState s1) { fStates = {s1}; }
void G4UIcommand::AvailableForStates(G4ApplicationState s1, G4ApplicationState s2) { fStates = {s1, s2}; }
void G4UIcommand::AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3) {
  fStates = {s1, s2, s3};
}
void G4UIcommand::AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3,
                                     G4ApplicationState s4) {
  fStates = {s1, s2, s3, s4};
}
void G4UIcommand::AvailableForStates(G4ApplicationState s1, G4ApplicationState s2, G4ApplicationState s3,
                                     G4ApplicationState s4, G4ApplicationState s5) {
  fStates = {s1, s2, s3, s4, s5};
}

G4bool G4UIcommand::IsAvailable() const {
  if (fStates.empty()) return true;
  const G4ApplicationState s = G4StateManager::GetStateManager()->GetCurrentState();
  for (G4ApplicationState a : fStates)
    if (a == s) return true;
  return false;
}

G4int G4UIcommand::Check(std::vector<G4String>& tokens) {
  auto fail = [&](G4int code, const std::string& why) {
    fFailure = why;
    return code;
  };
  if (tokens.size() > fParameters.size() && !fParameters.empty()) {
    // extra words go to the last (string) parameter
    if (fParameters.back()->GetParameterType() == 's') {
      std::string rest;
      for (size_t i = fParameters.size() - 1; i < tokens.size(); ++i) rest += (rest.empty() ? "" : " ") + tokens[i];
      tokens.resize(fParameters.size());
      tokens.back() = rest;
    } else {
      return fail(fParameterUnreadable, "too many parameters");
    }
  }
  std::map<std::string, double> values;
  for (size_t i = 0; i < fParameters.size(); ++i) {
    const G4UIparameter* p = fParameters[i].get();
    if (i >= tokens.size()) {
      if (!p->IsOmittable()) return fail(fParameterUnreadable, "parameter \"" + p->GetParameterName() + "\" is missing");
      tokens.push_back(p->GetDefaultValue());
    }
    const std::string& t = tokens[i];
    double v = 0;
    switch (p->GetParameterType()) {
      case 'd':
      case 'D':
        if (!ParseDouble(t, v)) return fail(fParameterUnreadable, "\"" + t + "\" is not a number (" + p->GetParameterName() + ")");
        break;
      case 'i':
      case 'I': {
        long l;
        if (!ParseInt(t, l)) return fail(fParameterUnreadable, "\"" + t + "\" is not an integer (" + p->GetParameterName() + ")");
        v = static_cast<double>(l);
        break;
      }
      case 'b':
      case 'B': {
        bool b;
        if (!ParseBool(t, b)) return fail(fParameterUnreadable, "\"" + t + "\" is not a boolean (" + p->GetParameterName() + ")");
        v = b;
        break;
      }
      default: break;
    }
    if (!p->GetParameterCandidates().empty()) {
      bool found = false;
      for (const auto& c : Tokenize(p->GetParameterCandidates())) found = found || c == t;
      if (!found) return fail(fParameterOutOfCandidates, "\"" + t + "\" is not one of " + p->GetParameterCandidates());
    }
    values[p->GetParameterName()] = v;
  }
  if (!fUnitCategory.empty() && fParameters.size() >= 2) {
    const std::string& unit = tokens[1];
    if (!G4UnitDefinition::IsUnit(unit) || G4UnitDefinition::GetCategory(unit) != fUnitCategory)
      return fail(fParameterOutOfCandidates, "\"" + unit + "\" is not a unit of " + fUnitCategory);
    // Ranges apply to the value in the default unit.
    const std::string& def = fParameters[1]->GetDefaultValue();
    const double scale = G4UnitDefinition::GetValueOf(unit) / (G4UnitDefinition::IsUnit(def) ? G4UnitDefinition::GetValueOf(def) : 1.0);
    values[fParameters[0]->GetParameterName()] *= scale;
  }
  for (const auto& p : fParameters) {
    if (p->GetParameterRange().empty()) continue;
    bool ok;
    const bool inside = RangeExpression(p->GetParameterRange(), values).Evaluate(ok);
    if (!ok) return fail(fParameterUnreadable, "cannot read the range \"" + p->GetParameterRange() + "\"");
    if (!inside) return fail(fParameterOutOfRange, "parameter out of range: " + p->GetParameterRange());
  }
  if (!fRange.empty()) {
    bool ok;
    const bool inside = RangeExpression(fRange, values).Evaluate(ok);
    if (!ok) return fail(fParameterUnreadable, "cannot read the range \"" + fRange + "\"");
    if (!inside) return fail(fParameterOutOfRange, "parameter out of range: " + fRange);
  }
  return fCommandSucceeded;
}

G4int G4UIcommand::DoIt(G4String parameterList) {
  fFailure.clear();
  if (!IsAvailable()) {
    fFailure = "illegal application state (" +
               G4StateManager::GetStateString(G4StateManager::GetStateManager()->GetCurrentState()) + ")";
    return fIllegalApplicationState;
  }
  std::vector<G4String> tokens = Tokenize(parameterList);
  const G4int code = Check(tokens);
  if (code != fCommandSucceeded) return code;
  fValues = tokens;
  std::string joined;
  for (const auto& t : tokens) joined += (joined.empty() ? "" : " ") + t;
  if (fMessenger) fMessenger->SetNewValue(this, joined);
  return fCommandSucceeded;
}

G4double G4UIcommand::ConvertToDouble(const char* st) {
  double v = 0;
  std::istringstream(st ? st : "") >> v;
  return v;
}
G4int G4UIcommand::ConvertToInt(const char* st) {
  int v = 0;
  std::istringstream(st ? st : "") >> v;
  return v;
}
G4bool G4UIcommand::ConvertToBool(const char* st) {
  bool b = false;
  ParseBool(Trim(st ? st : ""), b);
  return b;
}
G4ThreeVector G4UIcommand::ConvertTo3Vector(const char* st) {
  double x = 0, y = 0, z = 0;
  std::istringstream(st ? st : "") >> x >> y >> z;
  return G4ThreeVector(x, y, z);
}
G4double G4UIcommand::ValueOf(const char* unitName) { return G4UnitDefinition::GetValueOf(unitName); }
G4String G4UIcommand::ConvertToString(G4double v) {
  std::ostringstream o;
  o.precision(17);
  o << v;
  return o.str();
}
G4String G4UIcommand::ConvertToString(G4int v) { return std::to_string(v); }
G4String G4UIcommand::ConvertToString(G4bool v) { return v ? "1" : "0"; }

G4UIcmdWithADouble::G4UIcmdWithADouble(const char* path, G4UImessenger* messenger) : G4UIcommand(path, messenger) {
  SetParameter(new G4UIparameter("value", 'd', false));
}
void G4UIcmdWithADouble::SetParameterName(const char* name, G4bool omittable, G4bool) {
  GetParameter(0)->SetParameterName(name);
  GetParameter(0)->SetOmittable(omittable);
}
void G4UIcmdWithADouble::SetDefaultValue(G4double v) { GetParameter(0)->SetDefaultValue(v); }

G4UIcmdWithADoubleAndUnit::G4UIcmdWithADoubleAndUnit(const char* path, G4UImessenger* messenger)
    : G4UIcommand(path, messenger) {
  SetParameter(new G4UIparameter("value", 'd', false));
  auto* unit = new G4UIparameter("unit", 's', true);
  SetParameter(unit);
}
void G4UIcmdWithADoubleAndUnit::SetParameterName(const char* name, G4bool omittable, G4bool) {
  GetParameter(0)->SetParameterName(name);
  GetParameter(0)->SetOmittable(omittable);
}
void G4UIcmdWithADoubleAndUnit::SetDefaultValue(G4double v) { GetParameter(0)->SetDefaultValue(v); }
void G4UIcmdWithADoubleAndUnit::SetUnitCategory(const char* category) { fUnitCategory = category; }
void G4UIcmdWithADoubleAndUnit::SetDefaultUnit(const char* unit) {
  GetParameter(1)->SetDefaultValue(unit);
  if (fUnitCategory.empty()) fUnitCategory = G4UnitDefinition::GetCategory(unit);
}
G4double G4UIcmdWithADoubleAndUnit::GetNewDoubleValue(const char* paramString) {
  const std::vector<G4String> t = Tokenize(paramString ? paramString : "");
  const double v = t.empty() ? 0.0 : ConvertToDouble(t[0].c_str());
  return t.size() > 1 && G4UnitDefinition::IsUnit(t[1]) ? v * G4UnitDefinition::GetValueOf(t[1]) : v;
}
G4double G4UIcmdWithADoubleAndUnit::GetNewUnitValue(const char* paramString) {
  const std::vector<G4String> t = Tokenize(paramString ? paramString : "");
  return t.size() > 1 && G4UnitDefinition::IsUnit(t[1]) ? G4UnitDefinition::GetValueOf(t[1]) : 1.0;
}

G4UImanager* G4UImanager::GetUIpointer() {
  static G4UImanager* manager = new G4UImanager;  // lives to the end: commands unregister late
  return manager;
}

G4UImanager::G4UImanager() = default;
G4UImanager::~G4UImanager() = default;

void G4UImanager::AddNewCommand(G4UIcommand* command) { fCommands[command->GetCommandPath()] = command; }

void G4UImanager::RemoveCommand(G4UIcommand* command) {
  auto it = fCommands.find(command->GetCommandPath());
  if (it != fCommands.end() && it->second == command) fCommands.erase(it);
}

G4UIcommand* G4UImanager::FindCommand(const G4String& path) const {
  auto it = fCommands.find(path);
  return it == fCommands.end() ? nullptr : it->second;
}

G4String G4UImanager::GetCurrentValues(const char* aCommand) {
  G4UIcommand* c = FindCommand(aCommand);
  return c && c->GetMessenger() ? c->GetMessenger()->GetCurrentValue(c) : G4String();
}

G4int G4UImanager::BuiltIn(const G4String& path, const G4String& parameters, bool& handled) {
  handled = true;
  G4StateManager* state = G4StateManager::GetStateManager();
  const G4ApplicationState s = state->GetCurrentState();
  const std::vector<G4String> t = Tokenize(parameters);
  g4lite::Config& cfg = g4lite::Config::Instance();
  auto integer = [&](int& target) {
    long v = 0;
    if (t.size() > 1 || (!t.empty() && !ParseInt(t[0], v))) {
      fLastFailure = "\"" + parameters + "\" is not an integer";
      return static_cast<G4int>(fParameterUnreadable);
    }
    target = static_cast<int>(v);
    return static_cast<G4int>(fCommandSucceeded);
  };
  if (path == "/control/verbose") return integer(fVerbose);
  if (path == "/run/verbose") return integer(cfg.runVerbose);
  if (path == "/event/verbose") return integer(cfg.eventVerbose);
  if (path == "/tracking/verbose") return integer(cfg.trackingVerbose);
  if (path == "/control/execute") {
    if (t.size() != 1) {
      fLastFailure = "/control/execute takes one macro file name";
      return fParameterUnreadable;
    }
    ExecuteMacroFile(t[0].c_str());
    return fCommandSucceeded;
  }
  if (path == "/control/shell" || path == "/control/getEnv" || path == "/control/macroPath") {
    fLastFailure = path + " is refused: macros may not run programs, read the environment or change the macro path";
    return fCommandNotFound;
  }
  if (path == "/run/setCut" || path == "/run/initialize") {
    if (s != G4State_PreInit && s != G4State_Idle) {
      fLastFailure = "illegal application state (" + G4StateManager::GetStateString(s) + ")";
      return fIllegalApplicationState;
    }
    G4RunManager* rm = G4RunManager::GetRunManager();
    if (path == "/run/initialize") {
      if (rm && !rm->IsInitialized()) rm->Initialize();
      return fCommandSucceeded;
    }
    double v;
    if (t.empty() || t.size() > 2 || !ParseDouble(t[0], v)) {
      fLastFailure = "/run/setCut takes a value and a length unit";
      return fParameterUnreadable;
    }
    const std::string unit = t.size() == 2 ? std::string(t[1]) : "mm";
    if (!G4UnitDefinition::IsUnit(unit) || G4UnitDefinition::GetCategory(unit) != "Length") {
      fLastFailure = "\"" + unit + "\" is not a unit of Length";
      return fParameterOutOfCandidates;
    }
    if (v < 0) {
      fLastFailure = "parameter out of range: cut>=0";
      return fParameterOutOfRange;
    }
    const double cut = v * G4UnitDefinition::GetValueOf(unit);
    for (double& c : cfg.cutRange) c = cut / mm;
    if (rm && rm->GetUserPhysicsList()) {
      const_cast<G4VUserPhysicsList*>(rm->GetUserPhysicsList())->SetDefaultCutValue(cut);
      rm->PhysicsHasBeenModified();
    }
    return fCommandSucceeded;
  }
  handled = false;
  return fCommandNotFound;
}

G4int G4UImanager::ApplyCommand(const G4String& aCommand) {
  fLastFailure.clear();
  const std::string line = Trim(aCommand);
  if (line.empty() || line[0] == '#') return fCommandSucceeded;
  const size_t space = line.find_first_of(" \t");
  const G4String path = line.substr(0, space);
  const G4String parameters = space == std::string::npos ? "" : Trim(line.substr(space));
  if (fVerbose > 0) G4cout << line << G4endl;
  bool handled;
  G4int code = BuiltIn(path, parameters, handled);
  if (!handled) {
    G4UIcommand* c = FindCommand(path);
    if (!c || dynamic_cast<G4UIdirectory*>(c)) {
      fLastFailure = "command <" + path + "> not found";
      code = fCommandNotFound;
    } else {
      code = c->DoIt(parameters);
      fLastFailure = c->GetFailureReason();
    }
  }
  if (code != fCommandSucceeded) G4cerr << "***** " << fLastFailure << " (code " << code << ") in \"" << line << "\"" << G4endl;
  return code;
}

std::string G4UImanager::ResolveMacro(const std::string& name, std::string& error) const {
  namespace fs = std::filesystem;
  const char* env = std::getenv("FW_SEARCH_PATH");
  std::vector<fs::path> dirs;
  std::stringstream ss(env ? env : "");
  for (std::string d; std::getline(ss, d, ':');)
    if (!d.empty()) {
      std::error_code ec;
      fs::path c = fs::weakly_canonical(d, ec);
      if (!ec) dirs.push_back(c);
    }
  auto inside = [&](const fs::path& p, const fs::path& dir) {
    const std::string ps = p.string(), ds = dir.string() + "/";
    return ps.compare(0, ds.size(), ds) == 0;
  };
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    const fs::path candidate = fs::weakly_canonical(fs::path(name).is_absolute() ? fs::path(name) : dir / name, ec);
    if (ec || !inside(candidate, dir)) continue;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  error = "macro file \"" + name + "\" not found on FW_SEARCH_PATH";
  return "";
}

void G4UImanager::ExecuteMacroFile(const char* fileName) {
  const std::string name = fileName ? fileName : "";
  auto fatal = [&](const std::string& what) {
    G4Exception("G4UImanager::ExecuteMacroFile", "UImanager0001", FatalException, what.c_str());
  };
  if (fDepth >= kMaxMacroDepth) fatal(name + ": macros nest deeper than " + std::to_string(kMaxMacroDepth));
  std::string error;
  const std::string path = ResolveMacro(name, error);
  if (path.empty()) fatal(error);
  std::ifstream in(path, std::ios::binary);
  if (!in) fatal("cannot open the macro file " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > kMaxMacroBytes) fatal(path + ": the macro file exceeds " + std::to_string(kMaxMacroBytes) + " bytes");
  ++fDepth;
  struct DepthGuard {
    int& d;
    ~DepthGuard() { --d; }
  } guard{fDepth};
  std::istringstream lines(text);
  int lineNo = 0;
  for (std::string line; std::getline(lines, line);) {
    ++lineNo;
    const std::string where = path + " line " + std::to_string(lineNo);
    if (line.size() > kMaxLineLength) fatal(where + ": line longer than " + std::to_string(kMaxLineLength) + " characters");
    G4int code;
    try {
      code = ApplyCommand(line);
    } catch (const G4ExceptionError& e) {
      if (e.Origin() != "G4UImanager::ExecuteMacroFile") throw;
      fatal(where + ": " + e.Message());  // a nested macro failed: say where it was called
      throw;
    }
    if (code != fCommandSucceeded) fatal(where + ": \"" + Trim(line) + "\": " + fLastFailure + " (code " + std::to_string(code) + ")");
  }
}
