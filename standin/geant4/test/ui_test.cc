// User-interface commands and macro files: codes, ranges, units, states, refused commands and
// macro-file errors naming the file and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "G4StateManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4UIcmdWithADouble.hh"
#include "G4UIcmdWithADoubleAndUnit.hh"
#include "G4UIdirectory.hh"
#include "G4UImanager.hh"
#include "G4UImessenger.hh"
#include "G4UIparameter.hh"
#include "g4lite/Config.hh"

namespace {

class Messenger : public G4UImessenger {
 public:
  Messenger() {
    dir = std::make_unique<G4UIdirectory>("/test/");
    dir->SetGuidance("test commands");
    setup = std::make_unique<G4UIcommand>("/test/setup", this);
    auto* q = new G4UIparameter("qmag", 'd', false);
    q->SetDefaultValue("1");
    setup->SetParameter(q);
    auto* mass = new G4UIparameter("mass", 'd', false);
    mass->SetParameterRange("mass>0.");
    setup->SetParameter(mass);
    auto* unit = new G4UIparameter("unit", 's', false);
    unit->SetDefaultValue("GeV");
    setup->SetParameter(unit);
    setup->AvailableForStates(G4State_PreInit);
    scale = std::make_unique<G4UIcmdWithADouble>("/test/scale", this);
    scale->SetParameterName("scale", false);
    scale->SetRange("scale>=0 && scale<=10");
    energy = std::make_unique<G4UIcmdWithADoubleAndUnit>("/test/energy", this);
    energy->SetParameterName("E", false);
    energy->SetUnitCategory("Energy");
    energy->SetDefaultUnit("GeV");
    energy->SetRange("E>0.");
  }
  void SetNewValue(G4UIcommand* c, G4String v) override {
    last = c->GetCommandPath() + " " + v;
    if (c == energy.get()) value = G4UIcmdWithADoubleAndUnit::GetNewDoubleValue(v.c_str());
  }
  std::unique_ptr<G4UIdirectory> dir;
  std::unique_ptr<G4UIcommand> setup;
  std::unique_ptr<G4UIcmdWithADouble> scale;
  std::unique_ptr<G4UIcmdWithADoubleAndUnit> energy;
  std::string last;
  double value = 0;
};

struct CommandCase {
  const char* line;
  G4ApplicationState state;
  int code;
  const char* delivered;  // what the messenger received ("" when nothing)
};

const CommandCase kCommands[] = {
    {"/test/setup 2 500 GeV", G4State_PreInit, 0, "/test/setup 2 500 GeV"},
    {"/test/setup 2 0 GeV", G4State_PreInit, 300, ""},
    {"/test/setup 2 -1 GeV", G4State_PreInit, 300, ""},
    {"/test/setup 2 abc GeV", G4State_PreInit, 400, ""},
    {"/test/setup 2", G4State_PreInit, 400, ""},
    {"/test/setup 2 500 GeV", G4State_Idle, 200, ""},
    {"/test/scale 10", G4State_Idle, 0, "/test/scale 10"},
    {"/test/scale 10.5", G4State_Idle, 300, ""},
    {"/test/energy 5 MeV", G4State_Idle, 0, "/test/energy 5 MeV"},
    {"/test/energy 5", G4State_Idle, 0, "/test/energy 5 GeV"},
    {"/test/energy 5 cm", G4State_Idle, 500, ""},
    {"/test/energy -5 MeV", G4State_Idle, 300, ""},
    {"/test/nothing 1", G4State_Idle, 100, ""},
    {"/test/", G4State_Idle, 100, ""},
    {"/control/shell ls", G4State_Idle, 100, ""},
    {"/control/getEnv HOME", G4State_Idle, 100, ""},
    {"/control/macroPath /tmp", G4State_Idle, 100, ""},
    {"/run/verbose 2", G4State_Idle, 0, ""},
    {"/run/verbose two", G4State_Idle, 400, ""},
    {"# a comment", G4State_Idle, 0, ""},
    {"", G4State_Idle, 0, ""},
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, CodesAndDeliveredValues) {
  const CommandCase& c = GetParam();
  Messenger m;
  G4StateManager::GetStateManager()->SetNewState(c.state);
  EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand(c.line), c.code) << c.line;
  EXPECT_EQ(m.last, c.delivered) << c.line;
  G4StateManager::GetStateManager()->SetNewState(G4State_PreInit);
}

INSTANTIATE_TEST_SUITE_P(Table, Commands, ::testing::ValuesIn(kCommands));

TEST(Commands, UnitValuesAndCommandsLiveWithTheirMessenger) {
  {
    Messenger m;
    EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand("/test/energy 250 MeV"), 0);
    EXPECT_DOUBLE_EQ(m.value, 250 * MeV);
    EXPECT_DOUBLE_EQ(G4UIcmdWithADoubleAndUnit::GetNewDoubleValue("1 tesla"), tesla);
  }
  EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand("/test/energy 250 MeV"), 100);
  EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand("/run/verbose 3"), 0);
  EXPECT_EQ(g4lite::Config::Instance().runVerbose, 3);
}

class Macros : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("g4macros_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    setenv("FW_SEARCH_PATH", dir.string().c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // The message of the fatal exception of running `name`, "" when it ran.
  std::string Run(const std::string& name) {
    try {
      G4UImanager::GetUIpointer()->ApplyCommand("/control/execute " + name);
    } catch (const G4ExceptionError& e) {
      return e.Message();
    }
    return "";
  }
  std::filesystem::path dir;
};

TEST_F(Macros, RunsNestedMacrosAndReportsTheFileAndLineOfAFailure) {
  Messenger m;
  Write("sub/inner.mac", "# inner\n/test/scale 2\n");
  Write("outer.mac", "/run/verbose 1\n\n/control/execute sub/inner.mac\n/test/setup 1 50 GeV\n");
  EXPECT_EQ(Run("outer.mac"), "");
  EXPECT_EQ(m.last, "/test/setup 1 50 GeV");

  struct Case {
    const char* text;
    const char* expected;  // substring of the message after "<file> line N: "
    int line;
  } cases[] = {
      {"/run/verbose 1\n/no/such/command\n/test/scale 1\n", "command </no/such/command> not found", 2},
      {"/control/shell rm -rf /\n", "/control/shell is refused", 1},
      {"/control/getEnv HOME\n", "/control/getEnv is refused", 1},
      {"/test/scale 11\n", "parameter out of range", 1},
      {"/control/execute ../../etc/passwd\n", "not found on FW_SEARCH_PATH", 1},
      {"/control/execute /etc/passwd\n", "not found on FW_SEARCH_PATH", 1},
  };
  for (const Case& c : cases) {
    Write("bad.mac", c.text);
    m.last.clear();
    const std::string msg = Run("bad.mac");
    const std::string where = (std::filesystem::weakly_canonical(dir / "bad.mac")).string() + " line " + std::to_string(c.line) + ": ";
    EXPECT_NE(msg.find(where), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
    EXPECT_EQ(m.last, "") << "nothing after the failing line runs: " << c.text;
  }
}

TEST_F(Macros, NestingLineLengthAndSizeAreCapped) {
  Write("self.mac", "/control/execute self.mac\n");
  EXPECT_NE(Run("self.mac").find("nest deeper than 8"), std::string::npos);
  Write("long.mac", "/run/verbose " + std::string(5000, '1') + "\n");
  EXPECT_NE(Run("long.mac").find("line longer than"), std::string::npos);
  Write("big.mac", std::string(G4UImanager::kMaxMacroBytes + 1, '#'));
  EXPECT_NE(Run("big.mac").find("exceeds"), std::string::npos);
  EXPECT_NE(Run("missing.mac").find("not found on FW_SEARCH_PATH"), std::string::npos);
}

}  // namespace
