// Test analyzer over the records read back from an event file: equal lengths, every truth
// passes SetNeutrino, the generator record agrees with it, and every primary the transport
// driver makes starts with the record's E(0) to 1e-6 GeV. Fails the job on the first fault.
#include <cmath>
#include <vector>

#include "G4Event.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4SystemOfUnits.hh"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "cetlib_except/exception.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/G4Base/ConvertMCTruthToG4.h"
#include "nutools/G4Base/PrimaryParticleInformation.h"

namespace gentest {

class GeneratorRecordChecker : public art::EDAnalyzer {
public:
  explicit GeneratorRecordChecker(fhicl::ParameterSet const& p)
      : art::EDAnalyzer(p), fLabel(p.get<std::string>("GeneratorLabel")), fPerEvent(p.get<long>("InteractionsPerEvent")) {}

  void analyze(art::Event const& e) override {
    art::Handle<std::vector<simb::MCTruth>> truths;
    art::Handle<std::vector<simb::MCFlux>> fluxes;
    art::Handle<std::vector<simb::GTruth>> gtruths;
    e.getByLabel(fLabel, truths);
    e.getByLabel(fLabel, fluxes);
    e.getByLabel(fLabel, gtruths);
    if (!truths.isValid() || !fluxes.isValid() || !gtruths.isValid())
      throw cet::exception("GeneratorRecordChecker") << "records missing under \"" << fLabel << "\"\n";
    if (truths->size() != fluxes->size() || truths->size() != gtruths->size())
      throw cet::exception("GeneratorRecordChecker") << "record vectors of different lengths\n";
    for (size_t i = 0; i < truths->size(); ++i) {
      simb::MCTruth t = (*truths)[i];
      const simb::GTruth& g = (*gtruths)[i];
      const simb::MCNeutrino nu = t.GetNeutrino();
      t.SetNeutrino(nu.CCNC(), nu.Mode(), nu.InteractionType(), nu.Target(), nu.HitNuc(), nu.HitQuark(), nu.W(), nu.X(),
                    nu.Y(), nu.QSqr());  // throws when the record has no neutrino or lepton
      if (!(g.fgQ2 >= 0) || g.fgQ2 != nu.QSqr() || g.fProbePDG != nu.Nu().PdgCode() || (*fluxes)[i].fntype == -9999)
        throw cet::exception("GeneratorRecordChecker") << "event " << e.id() << " interaction " << i
                                                       << ": generator or flux record disagrees with the truth\n";
      // The driver's primaries start with the record's energy.
      g4b::ConvertMCTruthToG4 convert;
      convert.fTruths = {&(*truths)[i]};
      G4Event event;
      convert.GeneratePrimaries(&event);
      for (int v = 0; v < event.GetNumberOfPrimaryVertex(); ++v) {
        const G4PrimaryParticle* p = event.GetPrimaryVertex(v)->GetPrimary(0);
        const auto* info = static_cast<const g4b::PrimaryParticleInformation*>(p->GetUserInformation());
        const double e0 = (*truths)[i].GetParticle(info->GetMCParticleIndex()).E(0);
        if (std::abs(p->GetTotalEnergy() / GeV - e0) > 1e-6)
          throw cet::exception("GeneratorRecordChecker") << "primary " << info->GetMCParticleIndex() << " of interaction "
                                                         << i << " starts with " << p->GetTotalEnergy() / GeV
                                                         << " GeV, the record with " << e0 << " GeV\n";
        ++fPrimaries;
      }
      ++fSeen;
    }
    ++fEvents;
  }

  void endJob() override {
    if (fEvents == 0 || fSeen != fPerEvent * fEvents)
      throw cet::exception("GeneratorRecordChecker") << "read " << fSeen << " interactions in " << fEvents
                                                     << " events, expected " << fPerEvent << " per event\n";
    std::cout << "GeneratorRecordChecker: " << fSeen << " interactions, " << fPrimaries << " primaries checked\n";
  }

private:
  std::string fLabel;
  long fPerEvent;
  long fSeen = 0, fPrimaries = 0, fEvents = 0;
};

}  // namespace gentest

DEFINE_ART_MODULE(gentest::GeneratorRecordChecker)
