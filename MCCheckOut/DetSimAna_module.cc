// mcchk::DetSimAna: checks the transport stage's output: deposit counts and energies, each
// deposit's entry point and extent in its cell's frame, particle counts and codes, and per
// deposit and per event records in histograms indexed by running counters.
//
// The "for the rest particles" family (index 2) receives exactly what the "all particles"
// family (index 0) does, so it is filled once, from index 0, at the end of the job; the
// "for the primary particle" family (index 1) and "fPDG_truth" stay booked and empty.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "Simulation/FLSHitList.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace mcchk {

namespace {
// Events and deposits seen since the process started, shared by this module's instances.
int cntEvent = 0;
// Gives each deposit its x position in the fFLSHit_ histograms. Their axes have a bin for deposits
// 0 to 99999; later ones land in the overflow bin.
int cntFLSHit = 0;
}  // namespace

// beginJob books everything, analyze fills the per-list, per-deposit and per-particle histograms
// and moves the process-wide counters on, and endJob derives the index 2 family from index 0.
class DetSimAna : public art::EDAnalyzer {
public:
  explicit DetSimAna(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fFLSHitListLabel(p.get<std::string>("FLSHitListLabel")),
      fMCTruthModuleLabel(p.get<std::string>("MCTruthModuleLabel"))
  {}
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  // Both labels must be configured as they have no default, even though analyze tolerates the
  // products themselves being absent.
  std::string fFLSHitListLabel, fMCTruthModuleLabel;
  // The histograms named fEvent_ and fFLSHit_ are records rather than distributions: the x axis is
  // a running counter and the bin content is the value itself.
  TH1F *fPDG_detsim = nullptr, *fPDG_truth = nullptr, *fNParticles_detsim = nullptr, *fNParticles_truth = nullptr,
       *fNevents = nullptr, *fFLS_hits = nullptr, *fFLS_EDep = nullptr, *fFLS_EDep_perhit = nullptr,
       *fEvent_FLS_hits = nullptr, *fEvent_NParticles_detsim = nullptr, *fFLSHit_Eventnumber = nullptr,
       *fFLSHit_cellid = nullptr, *fFLSHit_planeid = nullptr, *fFLSHit_EDep = nullptr, *fFLSHit_PDG = nullptr;
  // Here the index is the axis (x, y, z), unlike the arrays below, where it is the particle
  // family.
  TH1F *fFLSHit_Entry_XYZ[3] = {}, *fFLSHit_Exit_XYZ[3] = {};
  TH1F *fFLS_X_entry[3] = {}, *fFLS_Y_entry[3] = {}, *fFLS_Z_entry[3] = {};
  TH1F *fFLS_dX[3] = {}, *fFLS_dY[3] = {}, *fFLS_dZ[3] = {}, *fFLS_dR[3] = {};
  TH2F *fFLS_XY_entry[3] = {}, *fFLS_XZ_entry[3] = {}, *fFLS_YZ_entry[3] = {};
};

void DetSimAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const auto h1 = [&](const char* name, const char* title, int n, double lo, double hi) {
    return tfs->make<TH1F>(name, title, n, lo, hi);
  };
  // Unit bins centred on integers, so each code from -500 to 500 has its own bin; larger ones,
  // such as the proton's 2212, go to the overflow.
  fPDG_detsim = h1("fPDG_detsim", "After DetSim;PDG number;", 1001, -500.5, 500.5);
  fPDG_truth = h1("fPDG_truth", "In MCTruth;PDG number;", 1001, -500.5, 500.5);
  // 505 units over 101 bins makes each bin 5 particles wide, centred on 0, 5, 10 and so on.
  fNParticles_detsim = h1("fNParticles_detsim", "After DetSim;Number of particles in event;", 101, -2.5, 502.5);
  fNParticles_truth = h1("fNParticles_truth", "After MCTruth;Number of particles in event;", 51, -0.25, 50.25);
  fNevents = h1("fNevents", ";Total number of events", 1, -0.5, 0.5);
  fFLS_hits = h1("fFLS_hits", ";FLS hits", 201, -10, 4010);
  fFLS_EDep = h1("fFLS_EDep", ";Total FLS_Edep (GeV)", 1000, 0, 10);
  fFLS_EDep_perhit = h1("fFLS_EDep_perhit", ";FLS_Edep per hit (GeV)", 1000, 0, 0.01);
  // The bins are centred on event counts 0 to 5000; later events go to the overflow.
  fEvent_FLS_hits = h1("fEvent_FLS_hits", ";Event number;FLS hits", 5001, -0.5, 5000.5);
  fEvent_NParticles_detsim =
      h1("fEvent_NParticles_detsim", ";Event number;Number of particles after detsim", 5001, -0.5, 5000.5);
  fFLSHit_Eventnumber = h1("fFLSHit_Eventnumber", ";FLS hit number; Event number", 100000, -0.5, 99999.5);
  fFLSHit_cellid = h1("fFLSHit_cellid", ";FLS hit number; Cell ID", 100000, -0.5, 99999.5);
  fFLSHit_planeid = h1("fFLSHit_planeid", ";FLS hit number; Plane ID", 100000, -0.5, 99999.5);
  fFLSHit_EDep = h1("fFLSHit_EDep", ";FLS hit number; EDep", 100000, -0.5, 99999.5);
  fFLSHit_PDG = h1("fFLSHit_PDG", ";FLS hit number; PDG", 100000, -0.5, 99999.5);

  static const char* const kXYZ[3] = {"X", "Y", "Z"};
  static const char* const kWho[3] = {"for all particles", "for the primary particle", "for the rest particles"};
  // Scratch buffers shared by the loops and lambdas below. Reusing them is possible because a ROOT
  // histogram keeps its own copy of name and title.
  char name[200], title[200];
  for (int k = 0; k < 3; ++k) {
    std::snprintf(name, sizeof name, "fFLSHit_Entry_XYZ[%d]", k);
    std::snprintf(title, sizeof title, " fFLSHit_Entry_%s (cm)", kXYZ[k]);
    fFLSHit_Entry_XYZ[k] = h1(name, title, 100000, -0.5, 99999.5);
  }
  for (int k = 0; k < 3; ++k) {
    std::snprintf(name, sizeof name, "fFLSHit_Exit_XYZ[%d]", k);
    std::snprintf(title, sizeof title, " fFLSHit_Exit_%s (cm)", kXYZ[k]);
    fFLSHit_Exit_XYZ[k] = h1(name, title, 100000, -0.5, 99999.5);
  }
  // Books one histogram per particle family. The stem "FLS_dX" at k = 1 gives the name
  // "fFLS_dX[1]" and the title "FLS_dX for the primary particle (cm)". The three share one
  // binning, which endJob needs in order to add them.
  const auto family = [&](TH1F** out, const char* stem, int n, double lo, double hi) {
    for (int k = 0; k < 3; ++k) {
      std::snprintf(name, sizeof name, "f%s[%d]", stem, k);
      std::snprintf(title, sizeof title, "%s %s (cm)", stem, kWho[k]);
      out[k] = h1(name, title, n, lo, hi);
    }
  };
  family(fFLS_X_entry, "FLS_X_entry", 1000, -10, 10);
  family(fFLS_Y_entry, "FLS_Y_entry", 1000, -10, 10);
  family(fFLS_Z_entry, "FLS_Z_entry", 10000, -210, 210);
  family(fFLS_dX, "FLS_dX", 20000, -10, 10);
  family(fFLS_dY, "FLS_dY", 20000, -10, 10);
  family(fFLS_dZ, "FLS_dZ", 20000, -10, 10);
  family(fFLS_dR, "FLS_dR", 10000, 0, 10);
  // Two-dimensional counterpart of family. The x axis is fixed at -3.5 to 3.5 cm, so callers
  // choose just the y binning; axes carries both axis titles, separated by a semicolon.
  const auto family2 = [&](TH2F** out, const char* stem, const char* axes, int ny, double ylo, double yhi) {
    for (int k = 0; k < 3; ++k) {
      std::snprintf(name, sizeof name, "f%s[%d]", stem, k);
      std::snprintf(title, sizeof title, "%s;%s", kWho[k], axes);
      out[k] = tfs->make<TH2F>(name, title, 1000, -3.5, 3.5, ny, ylo, yhi);
    }
  };
  family2(fFLS_XY_entry, "FLS_XY_entry", "FLS_X_entry (cm);FLS_Y_entry (cm);", 1000, -3.5, 3.5);
  family2(fFLS_XZ_entry, "FLS_XZ_entry", "FLS_X_entry (cm);FLS_Z_entry (cm);", 5000, -210, 210);
  family2(fFLS_YZ_entry, "FLS_YZ_entry", "FLS_Y_entry (cm);FLS_Z_entry (cm);", 5000, -210, 210);
}

void DetSimAna::analyze(const art::Event& evt)
{
  // Filled before any product is looked up, so the single bin counts events with missing lists
  // too.
  fNevents->Fill(0);
  // Both lists are optional here: a missing one only skips its step.
  art::Handle<std::vector<simb::MCTruth>> truths;
  art::Handle<std::vector<sim::FLSHitList>> lists;
  evt.getByLabel(fMCTruthModuleLabel, truths);
  evt.getByLabel(fFLSHitListLabel, lists);
  art::ServiceHandle<cheat::BackTracker> bt;
  // Held by reference and used after the deposit loop, for the particle codes and counts.
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();

  if (lists.isValid()) {
    for (const sim::FLSHitList& list : *lists) {
      fFLS_hits->Fill(list.fHits.size());
      // The second argument of a one-dimensional Fill is a weight, so the bin of this event ends
      // up holding the number of deposits. Several lists in one event add up in the same bin.
      fEvent_FLS_hits->Fill(cntEvent, list.fHits.size());
      double total = 0;
      for (const sim::FLSHit& hit : list.fHits) {
        const float edep = hit.GetEdep();
        total += edep;
        fFLS_EDep_perhit->Fill(edep);
        const float x = hit.GetEntryX(), y = hit.GetEntryY(), z = hit.GetEntryZ();
        // Entry minus exit, so a step towards +x has a negative dX. Entry (1, 0, 0) and exit (1,
        // 3, 4) give differences 0, -3, -4 and dR = 5.
        const float dX = x - hit.GetExitX(), dY = y - hit.GetExitY(), dZ = z - hit.GetExitZ();
        const float dR = std::sqrt(dX * dX + dY * dY + dZ * dZ);
        fFLS_X_entry[0]->Fill(x);
        fFLS_Y_entry[0]->Fill(y);
        fFLS_Z_entry[0]->Fill(z);
        fFLS_dX[0]->Fill(dX);
        fFLS_dY[0]->Fill(dY);
        fFLS_dZ[0]->Fill(dZ);
        fFLS_dR[0]->Fill(dR);
        fFLS_XY_entry[0]->Fill(x, y);
        fFLS_XZ_entry[0]->Fill(x, z);
        fFLS_YZ_entry[0]->Fill(y, z);

        // From here on the deposit's values are weights at its running number: deposit 7 in event
        // 2 leaves the content 2 in the bin at 7. Negative values, such as an antiparticle's code,
        // give negative contents.
        fFLSHit_Eventnumber->Fill(cntFLSHit, cntEvent);
        fFLSHit_cellid->Fill(cntFLSHit, hit.GetCellID());
        fFLSHit_planeid->Fill(cntFLSHit, hit.GetPlaneID());
        fFLSHit_EDep->Fill(cntFLSHit, edep);
        fFLSHit_PDG->Fill(cntFLSHit, hit.GetPDG());
        fFLSHit_Entry_XYZ[0]->Fill(cntFLSHit, x);
        fFLSHit_Entry_XYZ[1]->Fill(cntFLSHit, y);
        fFLSHit_Entry_XYZ[2]->Fill(cntFLSHit, z);
        fFLSHit_Exit_XYZ[0]->Fill(cntFLSHit, hit.GetExitX());
        fFLSHit_Exit_XYZ[1]->Fill(cntFLSHit, hit.GetExitY());
        fFLSHit_Exit_XYZ[2]->Fill(cntFLSHit, hit.GetExitZ());
        // Moves on after the last fill of this deposit, so the same x position identifies it in
        // all the record histograms.
        ++cntFLSHit;
      }
      // One entry per list; a list without deposits enters as 0.
      fFLS_EDep->Fill(total);
    }
  }
  if (truths.isValid())
    for (const simb::MCTruth& truth : *truths) fNParticles_truth->Fill(truth.NParticles());
  // Counts the particles known to the navigator, whether or not they left a deposit.
  for (const auto& entry : nav) fPDG_detsim->Fill(entry.second->PdgCode());
  fNParticles_detsim->Fill(nav.size());
  // Weighted fill again: the bin of this event holds its particle count.
  fEvent_NParticles_detsim->Fill(cntEvent, nav.size());
  // Must stay last, so that the fills above share one event number. It also advances for events in
  // which a list was missing.
  ++cntEvent;
}

// Index 2 is empty up to here, so adding index 0 turns it into a copy. A second call would double
// the contents.
void DetSimAna::endJob()
{
  // Each array decays to a pointer to its first element, which lets one loop reach indices 0 and 2
  // of each family.
  for (auto* family : {fFLS_X_entry, fFLS_Y_entry, fFLS_Z_entry, fFLS_dX, fFLS_dY, fFLS_dZ, fFLS_dR})
    family[2]->Add(family[0]);
  for (auto* family : {fFLS_XY_entry, fFLS_XZ_entry, fFLS_YZ_entry}) family[2]->Add(family[0]);
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::DetSimAna)
