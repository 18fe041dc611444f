// Exceptions, unit names and the application state.
#include <map>

#include "G4Exception.hh"
#include "G4StateManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4UnitsTable.hh"

namespace {
const char* SeverityName(G4ExceptionSeverity s) {
  switch (s) {
    case FatalException: return "FatalException";
    case FatalErrorInArgument: return "FatalErrorInArgument";
    case RunMustBeAborted: return "RunMustBeAborted";
    case EventMustBeAborted: return "EventMustBeAborted";
    case JustWarning: return "JustWarning";
  }
  return "Unknown";
}
}  // namespace

G4ExceptionError::G4ExceptionError(const std::string& origin, const std::string& code, G4ExceptionSeverity severity,
                                   const std::string& message)
    : std::runtime_error(origin + " (" + code + "): " + message),
      fOrigin(origin),
      fCode(code),
      fMessage(message),
      fSeverity(severity) {}

void G4Exception(const char* origin, const char* code, G4ExceptionSeverity severity, const char* description) {
  const std::string o = origin ? origin : "", c = code ? code : "", d = description ? description : "";
  if (severity == JustWarning) {
    std::cerr << "-------- WWWW ------- G4Exception-START -------- WWWW -------\n*** G4Exception : " << c
              << "\n      issued by : " << o << "\n" << d << "\n*** This is just a warning message. ***\n"
              << "-------- WWWW -------- G4Exception-END --------- WWWW -------" << std::endl;
    return;
  }
  std::cerr << "-------- EEEE ------- G4Exception-START -------- EEEE -------\n*** G4Exception : " << c
            << "\n      issued by : " << o << "\n" << d << "\n*** " << SeverityName(severity) << " ***\n"
            << "-------- EEEE -------- G4Exception-END --------- EEEE -------" << std::endl;
  throw G4ExceptionError(o, c, severity, d);
}

void G4Exception(const char* origin, const char* code, G4ExceptionSeverity severity,
                 G4ExceptionDescription& description) {
  G4Exception(origin, code, severity, description.str().c_str());
}

void G4Exception(const char* origin, const char* code, G4ExceptionSeverity severity,
                 G4ExceptionDescription& description, const char* comments) {
  description << "\n" << (comments ? comments : "");
  G4Exception(origin, code, severity, description);
}

namespace {
struct Unit {
  double value;
  const char* category;
};
const std::map<std::string, Unit>& Units() {
  static const std::map<std::string, Unit> units = {
      {"parsec", {parsec, "Length"}}, {"pc", {parsec, "Length"}}, {"kilometer", {km, "Length"}}, {"km", {km, "Length"}},
      {"meter", {m, "Length"}}, {"m", {m, "Length"}}, {"centimeter", {cm, "Length"}}, {"cm", {cm, "Length"}},
      {"millimeter", {mm, "Length"}}, {"mm", {mm, "Length"}}, {"micrometer", {um, "Length"}}, {"um", {um, "Length"}},
      {"nanometer", {nm, "Length"}}, {"nm", {nm, "Length"}}, {"angstrom", {angstrom, "Length"}},
      {"Ang", {angstrom, "Length"}}, {"fermi", {fermi, "Length"}}, {"fm", {fermi, "Length"}},
      {"electronvolt", {eV, "Energy"}}, {"eV", {eV, "Energy"}}, {"kiloelectronvolt", {keV, "Energy"}},
      {"keV", {keV, "Energy"}}, {"megaelectronvolt", {MeV, "Energy"}}, {"MeV", {MeV, "Energy"}},
      {"gigaelectronvolt", {GeV, "Energy"}}, {"GeV", {GeV, "Energy"}}, {"teraelectronvolt", {TeV, "Energy"}},
      {"TeV", {TeV, "Energy"}}, {"petaelectronvolt", {PeV, "Energy"}}, {"PeV", {PeV, "Energy"}},
      {"joule", {joule, "Energy"}}, {"J", {joule, "Energy"}},
      {"second", {s, "Time"}}, {"s", {s, "Time"}}, {"millisecond", {ms, "Time"}}, {"ms", {ms, "Time"}},
      {"microsecond", {microsecond, "Time"}}, {"us", {microsecond, "Time"}}, {"nanosecond", {ns, "Time"}},
      {"ns", {ns, "Time"}}, {"picosecond", {picosecond, "Time"}}, {"ps", {picosecond, "Time"}},
      {"tesla", {tesla, "Magnetic flux density"}}, {"T", {tesla, "Magnetic flux density"}},
      {"kilogauss", {kilogauss, "Magnetic flux density"}}, {"kG", {kilogauss, "Magnetic flux density"}},
      {"gauss", {gauss, "Magnetic flux density"}}, {"G", {gauss, "Magnetic flux density"}},
      {"radian", {rad, "Angle"}}, {"rad", {rad, "Angle"}}, {"milliradian", {mrad, "Angle"}},
      {"mrad", {mrad, "Angle"}}, {"degree", {deg, "Angle"}}, {"deg", {deg, "Angle"}},
      {"eplus", {eplus, "Electric charge"}}, {"e+", {eplus, "Electric charge"}},
      {"coulomb", {coulomb, "Electric charge"}}, {"C", {coulomb, "Electric charge"}},
      {"kilogram", {kg, "Mass"}}, {"kg", {kg, "Mass"}}, {"gram", {g, "Mass"}}, {"g", {g, "Mass"}},
      {"milligram", {mg, "Mass"}}, {"mg", {mg, "Mass"}},
      {"g/cm3", {g / cm3, "Volumic Mass"}}, {"mg/cm3", {mg / cm3, "Volumic Mass"}},
      {"kg/m3", {kg / m3, "Volumic Mass"}},
  };
  return units;
}
}  // namespace

G4double G4UnitDefinition::GetValueOf(const G4String& name) {
  auto it = Units().find(name);
  if (it == Units().end()) {
    G4ExceptionDescription d;
    d << "the unit \"" << name << "\" does not exist in the units table";
    G4Exception("G4UnitDefinition::GetValueOf", "InvalidUnit", FatalErrorInArgument, d);
  }
  return it->second.value;
}

G4String G4UnitDefinition::GetCategory(const G4String& name) {
  auto it = Units().find(name);
  return it == Units().end() ? G4String("None") : G4String(it->second.category);
}

G4bool G4UnitDefinition::IsUnit(const G4String& name) { return Units().count(name) > 0; }

G4StateManager* G4StateManager::GetStateManager() {
  static G4StateManager manager;
  return &manager;
}

G4String G4StateManager::GetStateString(G4ApplicationState state) {
  switch (state) {
    case G4State_PreInit: return "PreInit";
    case G4State_Init: return "Init";
    case G4State_Idle: return "Idle";
    case G4State_GeomClosed: return "GeomClosed";
    case G4State_EventProc: return "EventProc";
    case G4State_Quit: return "Quit";
    case G4State_Abort: return "Abort";
  }
  return "Unknown";
}
