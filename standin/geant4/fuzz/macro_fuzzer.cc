// Macro files are outside input: any text must run its commands or stop with a G4ExceptionError
// naming the file and line, never crash, hang or recurse without end. The commands registered are
// those of every kind the engine offers (parameters with ranges and defaults, a double, a double
// with a unit category, a directory) beside the built-in /control and /run commands; the first
// byte picks the application state. The macro may call itself or a fixed inner macro.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "G4Exception.hh"
#include "G4StateManager.hh"
#include "G4UIcmdWithADouble.hh"
#include "G4UIcmdWithADoubleAndUnit.hh"
#include "G4UIdirectory.hh"
#include "G4UImanager.hh"
#include "G4UImessenger.hh"
#include "G4UIparameter.hh"

namespace {

class Messenger : public G4UImessenger {
public:
  Messenger()
  {
    dir = std::make_unique<G4UIdirectory>("/fuzz/");
    setup = std::make_unique<G4UIcommand>("/fuzz/setup", this);
    auto* q = new G4UIparameter("qmag", 'd', true);
    q->SetDefaultValue("1");
    setup->SetParameter(q);
    auto* mass = new G4UIparameter("mass", 'd', false);
    mass->SetParameterRange("mass>0.");
    setup->SetParameter(mass);
    auto* n = new G4UIparameter("n", 'i', true);
    n->SetDefaultValue("3");
    n->SetParameterRange("n>=0 && n<100");
    setup->SetParameter(n);
    auto* flag = new G4UIparameter("flag", 'b', true);
    flag->SetDefaultValue("true");
    setup->SetParameter(flag);
    auto* unit = new G4UIparameter("unit", 's', true);
    unit->SetDefaultValue("GeV");
    setup->SetParameter(unit);
    setup->AvailableForStates(G4State_PreInit);
    scale = std::make_unique<G4UIcmdWithADouble>("/fuzz/scale", this);
    scale->SetParameterName("scale", false);
    scale->SetRange("scale>=0 && scale<=10");
    energy = std::make_unique<G4UIcmdWithADoubleAndUnit>("/fuzz/energy", this);
    energy->SetParameterName("E", false);
    energy->SetUnitCategory("Energy");
    energy->SetDefaultUnit("GeV");
    energy->SetRange("E>0.");
  }
  void SetNewValue(G4UIcommand* c, G4String v) override
  {
    if (c == energy.get()) (void)G4UIcmdWithADoubleAndUnit::GetNewDoubleValue(v.c_str());
    if (c == scale.get()) (void)G4UIcommand::ConvertToDouble(v.c_str());
  }
  std::unique_ptr<G4UIdirectory> dir;
  std::unique_ptr<G4UIcommand> setup;
  std::unique_ptr<G4UIcmdWithADouble> scale;
  std::unique_ptr<G4UIcmdWithADoubleAndUnit> energy;
};

std::string MacroDir()
{
  char templ[] = "/dev/shm/macro-fuzz-XXXXXX";
  if (!::mkdtemp(templ)) std::abort();
  const std::string dir = templ;
  std::ofstream(dir + "/inner.mac") << "# inner\n/fuzz/scale 2\n/fuzz/energy 3 MeV\n/control/verbose 0\n";
  ::setenv("FW_SEARCH_PATH", dir.c_str(), 1);
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  static const std::string dir = MacroDir();
  static Messenger messenger;
  G4StateManager::GetStateManager()->SetNewState(data[0] & 1 ? G4State_Idle : G4State_PreInit);
  {
    std::ofstream out(dir + "/fuzz.mac", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
  }
  try {
    G4UImanager::GetUIpointer()->ExecuteMacroFile("fuzz.mac");
  } catch (const G4ExceptionError&) {
  }
  return 0;
}
