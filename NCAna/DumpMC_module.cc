// The decay-chain dump "DumpMC": per event whose most energetic primary neutral pion decays into
// two photons, the pion's and the photons' energies and momenta as one entry, and every simulated
// particle with the positions of its mother and daughters as debug messages (category "NCAna").
#include <map>
#include <string>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace ncs {

// Looks in each event for the primary neutral pion of highest energy and, if it has exactly two
// daughters and both are photons, writes one tree entry with the energies and the photons'
// momenta. Events that fail any of these tests leave neither an entry nor debug messages. The
// branches are bound once in beginJob to the addresses of the data members, and analyze sets those
// members before Fill copies them out.
class DumpMC : public art::EDAnalyzer {
public:
  explicit DumpMC(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
  {
    mf::LogInfo("NCAna") << "ncs::DumpMC::DumpMC(const fhicl::ParameterSet&)\n";
    reconfigure(p);
  }
  void reconfigure(const fhicl::ParameterSet&) {}
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  TTree* _otree = nullptr;
  int HasPi0 = 0;
  float Epi0 = 0, gam1E = 0, gam1Px = 0, gam1Py = 0, gam1Pz = 0, gam2E = 0, gam2Px = 0, gam2Py = 0, gam2Pz = 0;
};

void DumpMC::beginJob()
{
  art::ServiceHandle<geo::Geometry> geom;  // the job must configure the geometry
  art::ServiceHandle<art::TFileService> tfs;
  _otree = tfs->make<TTree>("DumpMC", "dump MC decay chain");
  _otree->Branch("HasPi0", &HasPi0, "HasPi0/I", 32000);
  // Pairs each branch name with its member, so that the loop below can build the leaf description
  // from the name, "Epi0" becoming "Epi0/F".
  const std::pair<const char*, float*> floats[] = {{"Epi0", &Epi0},     {"gam1E", &gam1E},   {"gam1Px", &gam1Px},
                                                   {"gam1Py", &gam1Py}, {"gam1Pz", &gam1Pz}, {"gam2E", &gam2E},
                                                   {"gam2Px", &gam2Px}, {"gam2Py", &gam2Py}, {"gam2Pz", &gam2Pz}};
  for (const auto& [name, address] : floats) _otree->Branch(name, address, (std::string(name) + "/F").c_str(), 32000);
}

void DumpMC::analyze(const art::Event&)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const sim::Particle* pion = nullptr;
  // Starts below any real energy, so the first neutral pion is accepted. On equal energies the
  // earlier one stays.
  double best = -99;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* p = nav.Primary(i);
    if (p && p->PdgCode() == 111 && p->E(0) > best) {
      best = p->E(0);
      pion = p;
    }
  }
  if (!pion || pion->NumberDaughters() != 2) return;
  // The navigator is indexed by track id here, while Particle(i) below goes by position. The
  // photons keep the order of the daughter list and are not sorted by energy.
  const sim::Particle* d0 = nav[pion->Daughter(0)];
  const sim::Particle* d1 = nav[pion->Daughter(1)];
  if (d0->PdgCode() != 22 || d1->PdgCode() != 22) return;
  HasPi0 = 1;
  Epi0 = pion->E(0);
  gam1E = d0->E(0), gam1Px = d0->Px(0), gam1Py = d0->Py(0), gam1Pz = d0->Pz(0);
  gam2E = d1->E(0), gam2Px = d1->Px(0), gam2Py = d1->Py(0), gam2Pz = d1->Pz(0);

  // Maps track ids to positions, so that relatives are printed by the index that starts their own
  // message: a mother with track id 7 stored at position 3 is printed as 3. Relatives that the
  // navigator does not hold are left out.
  std::map<std::string, int> position;
  for (std::size_t i = 0; i < nav.size(); ++i) position[std::to_string(nav.Particle(i)->TrackId())] = int(i);
  LOG_DEBUG("NCAna") << "# of particles = " << nav.size();
  for (std::size_t i = 0; i < nav.size(); ++i) {
    const sim::Particle& p = *nav.Particle(i);
    LOG_DEBUG("NCAna") << i << " " << p.PdgCode() << " " << p.E(0) << " ";
    if (p.Mother() > 0) {
      LOG_DEBUG("NCAna") << "m: ";
      if (const auto it = position.find(std::to_string(p.Mother())); it != position.end())
        LOG_DEBUG("NCAna") << it->second << " ";
    }
    if (p.NumberDaughters() > 0) {
      LOG_DEBUG("NCAna") << "d: ";
      for (int d = 0; d < p.NumberDaughters(); ++d)
        if (const auto it = position.find(std::to_string(p.Daughter(d))); it != position.end())
          LOG_DEBUG("NCAna") << it->second << " ";
    }
    LOG_DEBUG("NCAna") << "\n";
  }
  _otree->Fill();
}

}  // namespace ncs

DEFINE_ART_MODULE(ncs::DumpMC)
