// The transport module: every std::vector<simb::MCTruth> of the event goes through the driver;
// puts the deposit lists, the stored particles and each particle's association with its
// interaction. The driver is built once, at the first start of run, and rebuilt only when a run
// brings a geometry with different GDML text; one such module per job (process-wide transport).
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/Simulation.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "g4onyx/G4Alg.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/G4Base/UserActionManager.h"

namespace g4ox {

class G4Gen : public art::EDProducer {
public:
  explicit G4Gen(fhicl::ParameterSet const& pset);
  ~G4Gen() override;
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

private:
  static std::string ReadFile(const std::string& path);

  std::unique_ptr<G4Alg> fG4Alg;
  fhicl::ParameterSet fG4AlgPSet;
  std::string fGDMLText;  // the geometry the driver was built on
  std::string fBaseName;
  std::chrono::steady_clock::time_point fStart;
  static bool fInstanceExists;
};

bool G4Gen::fInstanceExists = false;

G4Gen::G4Gen(fhicl::ParameterSet const& pset)
    : fG4AlgPSet(pset.get<fhicl::ParameterSet>("G4AlgPSet")), fStart(std::chrono::steady_clock::now()) {
  const unsigned int defaultSeed = sim::GetRandomNumberSeed();
  const unsigned int seed = pset.get<unsigned int>("Seed", defaultSeed);
  if (fInstanceExists)
    throw cet::exception("G4Gen") << "a second G4Gen module in one job is refused: the transport engine and its "
                                     "user actions are process-wide\n";
  createEngine(seed, "G4Engine");
  produces<std::vector<sim::FLSHitList>>();
  produces<std::vector<sim::Particle>>();
  produces<art::Assns<sim::Particle, simb::MCTruth>>();
  fInstanceExists = true;
}

G4Gen::~G4Gen() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
  mf::LogVerbatim("G4Gen") << "real time to run through Geant4: " << seconds;
  fG4Alg.reset();
  g4b::UserActionManager::Instance()->Clear();
  fInstanceExists = false;
}

std::string G4Gen::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void G4Gen::beginRun(art::Run&) {
  art::ServiceHandle<geo::Geometry> geo;
  // The geometry service reloads through temporary files, so compare content, not path.
  std::string text = ReadFile(geo->GDMLFile());
  if (fG4Alg && text == fGDMLText) return;
  if (fG4Alg) {
    mf::LogInfo("G4Gen") << "geometry changed from " << fBaseName << " to " << geo->FileBaseName()
                         << ": rebuilding the Geant4 driver";
    fG4Alg.reset();
    g4b::UserActionManager::Instance()->Clear();
  }
  fG4Alg = std::make_unique<G4Alg>(fG4AlgPSet);
  fGDMLText = std::move(text);
  fBaseName = geo->FileBaseName();
}

void G4Gen::produce(art::Event& evt) {
  auto flslists = std::make_unique<std::vector<sim::FLSHitList>>();
  auto particles = std::make_unique<std::vector<sim::Particle>>();
  auto assns = std::make_unique<art::Assns<sim::Particle, simb::MCTruth>>();

  std::vector<art::Handle<std::vector<simb::MCTruth>>> mclists;
  evt.getManyByType(mclists);
  G4Alg::IndexTable index;
  fG4Alg->RunGeant(mclists, *flslists, *particles, index);

  for (size_t c = 0; c < mclists.size(); ++c) {
    for (size_t i = 0; i < index[c].size(); ++i) {
      const art::Ptr<simb::MCTruth> ptr(mclists[c], i);
      const auto [start, end] = index[c][i];
      if (end > start) util::CreateAssn(*this, evt, *particles, ptr, *assns, start, end);
    }
  }
  evt.put(std::move(flslists));
  evt.put(std::move(particles));
  evt.put(std::move(assns));
}

}  // namespace g4ox

DEFINE_ART_MODULE(g4ox::G4Gen)
