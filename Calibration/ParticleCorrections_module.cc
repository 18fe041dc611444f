// calib::ParticleCorrections: on simulated events, sums per cell the true energy deposited by
// everything descending from each eve particle and histograms the cell sums for electrons,
// positrons, both muons, protons and both pions, plainly and weighted by the sum; also the entry
// times of the deposits whose eve is an electron. The curve tool (pcorr_curves_maker) turns the
// weighted histograms into the correction curves of TestParticleCorrections.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TH1D.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class ParticleCorrections : public art::EDAnalyzer {
public:
  explicit ParticleCorrections(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }
  void analyze(const art::Event& evt) override;
  void beginJob() override;
  void reconfigure(const fhicl::ParameterSet&) {}

  /// The eve codes histogrammed, in filling order.
  static constexpr int kCodes[7] = {11, -11, 13, -13, 2212, 211, -211};

private:
  TH1* fDep[7] = {};   ///< "depe" ... "deppim"
  TH1* fDep2[7] = {};  ///< "depe2" ... "deppim2", weighted by the sum
  TH1* fT = nullptr;
};

void ParticleCorrections::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const char* names[7] = {"depe", "deppos", "depmum", "depmup", "depprot", "deppip", "deppim"};
  const char* particles[7] = {"e^{-}", "e^{+}", "#mu^{-}", "#mu^{+}", "p", "#pi^{+}", "#pi^{-}"};
  for (int k = 0; k < 7; ++k) {
    const std::string title = std::string("True ") + particles[k] + ";True energy deposit (GeV);Cells";
    fDep[k] = tfs->make<TH1D>(names[k], title.c_str(), 1000, 0, 0.1);
  }
  for (int k = 0; k < 7; ++k) {
    const std::string title = std::string("True ") + particles[k] + ";True energy deposit (GeV);Cells";
    fDep2[k] = tfs->make<TH1D>((std::string(names[k]) + "2").c_str(), title.c_str(), 1000, 0, 0.1);
  }
  fT = tfs->make<TH1D>("t", "", 500, 0, 500000);
}

void ParticleCorrections::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const auto& flsls = *evt.getValidHandle<std::vector<sim::FLSHitList>>("geantgen");
  if (flsls.size() != 1)
    throw cet::exception("ParticleCorrections")
        << "event " << evt.id() << " holds " << flsls.size()
        << " deposit lists under \"geantgen\"; the study needs exactly one (flsls->size() == 1)\n";

  std::map<int, std::map<geo::OfflineChan, double>> sums;
  for (const sim::FLSHit& fls : flsls[0].fHits) {
    const sim::Particle* particle = bt->TrackIDToParticle(fls.GetTrackID());
    if (!particle) {
      std::cout << "No particle" << std::endl;
      continue;
    }
    if (particle->Process() == "Decay") continue;
    const int eveId = nav.EveId(fls.GetTrackID());
    const auto eve = nav.find(eveId);
    if (eve == nav.end() || !eve->second) {
      std::cout << "No particle" << std::endl;
      continue;
    }
    const int evePdg = eve->second->PdgCode();
    sums[evePdg][geo::OfflineChan(fls.GetPlaneID(), fls.GetCellID())] += fls.GetEdep();
    if (evePdg == 11) fT->Fill(fls.GetEntryT());
  }
  for (int k = 0; k < 7; ++k)
    if (const auto it = sums.find(kCodes[k]); it != sums.end())
      for (const auto& [chan, sum] : it->second) fDep[k]->Fill(sum);
  for (int k = 0; k < 7; ++k)
    if (const auto it = sums.find(kCodes[k]); it != sums.end())
      for (const auto& [chan, sum] : it->second) fDep2[k]->Fill(sum, sum);
}

}  // namespace calib

DEFINE_ART_MODULE(calib::ParticleCorrections)
