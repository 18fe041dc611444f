// lem::MakeLibrary: simulated events -> library event tree entries. From each event (one neutrino
// interaction) the slice with the most charge becomes an image in the fixed library coordinates
// with the interaction's truth; the subruns' protons on target are summed into "hTotalPOT".
// Puts nothing into the event.
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "LEM/LibraryImage.h"
#include "LEM/MatchSettings.h"
#include "LEM/VertexHelpers.h"
#include "LEM/func/EventSummary.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "Simulation/Particle.h"
#include "SummaryData/POTSum.h"

#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "TH1F.h"
#include "TTree.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

// produce needs the tree that beginJob makes, and endJob writes the exposure that endSubRun has
// summed, so the state below lives for the whole job and not for one event.
class MakeLibrary : public art::EDProducer {
 public:
  explicit MakeLibrary(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  void produce(art::Event& evt) override;
  void endSubRun(art::SubRun& sr) override;
  void endJob() override;

 private:
  // Made through TFileService, whose output file owns it; this class must not delete it.
  TTree* fTree = nullptr;
  double fTotalPOT = 0;
  std::string fSlicerLabel, fMCTruthLabel, fParticleLabel;
  // Counted and reported at the end of the job instead of stopping it.
  long fHitsNotCalibrated = 0;
  long fSlicesOneView = 0;
  long fEntries = 0;
};

MakeLibrary::MakeLibrary(const fhicl::ParameterSet& pset) : EDProducer(pset) { reconfigure(pset); }

void MakeLibrary::reconfigure(const fhicl::ParameterSet& pset) {
  fParticleLabel = pset.get<std::string>("ParticleLabel");
  fSlicerLabel = pset.get<std::string>("SlicerLabel");
  fMCTruthLabel = pset.get<std::string>("MCTruthLabel");
  // Library events store the plain corrected photo-electrons.
  EventSummary::fgDecayRate = 0;
  // Both settings are static members of EventSummary, so they hold for the whole process and not
  // only for this module.
  EventSummary::fgChargePower = 1;
  SettingsLastSetBy() = moduleDescription().moduleLabel();
}

void MakeLibrary::beginJob() {
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("tree", "tree");
  // The branches have to exist before produce writes its first entry with ToTree.
  EventSummary::InitToTree(fTree);
}

void MakeLibrary::produce(art::Event& evt) {
  auto fluxs = evt.getValidHandle<std::vector<simb::MCFlux>>(fMCTruthLabel);
  auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMCTruthLabel);
  // An entry carries the truth of one interaction, and element 0 of both vectors is read below, so
  // an event with none or several stops the job.
  if (fluxs->size() != 1)
    throw cet::exception("MakeLibrary") << "event " << evt.id() << ": " << fluxs->size()
                                        << " flux records under \"" << fMCTruthLabel << "\" fail fluxs->size() == 1";
  if (truths->size() != 1)
    throw cet::exception("MakeLibrary") << "event " << evt.id() << ": " << truths->size()
                                        << " truth records under \"" << fMCTruthLabel << "\" fail truths->size() == 1";
  const simb::MCNeutrino& nu = (*truths)[0].GetNeutrino();
  // The start of the neutrino's trajectory serves as the interaction vertex, both for the vertex
  // position in the image and for the search for leading photons.
  const TVector3 vtx = nu.Nu().Position(0).Vect();

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  const rb::Cluster* best = nullptr;
  double bestADC = 0;
  // The strict comparison keeps the first of two slices with equal charge and never picks one
  // whose charge is zero. If nothing qualifies, the event gives no entry and is not counted as a
  // one-view skip.
  for (const rb::Cluster& s : *slices)
    if (!s.IsNoise() && s.TotalADC() > bestADC) {
      best = &s;
      bestADC = s.TotalADC();
    }
  if (!best) return;
  const rb::Cluster& slice = *best;
  if (slice.NXCell() == 0 || slice.NYCell() == 0) {  // no placement without both views
    ++fSlicesOneView;
    return;
  }

  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<cheat::BackTracker> bt;
  const SlicePlacement where = PlaceSlice(slice);
  const int P0 = where.P0, midX = where.midX, midY = where.midY;

  // Two passes over the hits are needed: the indexer must be built from the full set of track IDs
  // before it can give an index to a single hit. hasLeading is kept apart from leading so that no
  // track ID, 0 included, has to stand for "no track".
  std::vector<int> leading(slice.NCell(), 0);
  std::vector<char> hasLeading(slice.NCell(), 0);
  std::set<int> ids;
  for (unsigned k = 0; k < slice.NCell(); ++k) {
    const std::vector<cheat::TrackIDE> ides = bt->HitToTrackIDE(slice.Cell(k));
    if (ides.empty()) continue;
    leading[k] = ides[0].trackID;
    hasLeading[k] = 1;
    ids.insert(ides[0].trackID);
  }
  const ParticleIndexer indexer(ids);
  if (indexer.Overflow()) mf::LogWarning("MakeLibrary") << "Track ID overflow";

  // Hits without a simulated track keep 255.
  std::vector<unsigned char> partIdx(slice.NCell(), 255);
  for (unsigned k = 0; k < slice.NCell(); ++k)
    if (hasLeading[k]) partIdx[k] = indexer.Index(leading[k]);
  const std::vector<LiteHit> hits = SliceImageHits(slice, where, partIdx, fHitsNotCalibrated);
  std::vector<int> pdgs;
  // One code is stored for each indexed track, in the indexer's order. A track whose particle is
  // not found still takes its place with code 0, so the codes after it do not shift.
  for (int id : indexer.Indexed()) {
    const sim::Particle* p = bt->TrackIDToParticle(id);
    pdgs.push_back(p ? p->PdgCode() : 0);
  }

  EventSummary sum(hits, -1, pdgs);
  sum.run = int(evt.run());
  sum.subrun = int(evt.subRun());
  sum.event = int(evt.event());
  // The flux record's neutrino type and the code of the neutrino that interacted are stored
  // separately, since the two may differ.
  sum.origPdg = (*fluxs)[0].fntype;
  sum.pdg = nu.Nu().PdgCode();
  sum.ccnc = nu.CCNC();
  sum.mode = nu.Mode();
  sum.y = nu.Y();
  // A charged-current event (CCNC() is 0) counts the full neutrino energy, any other only the
  // share y passed on by the neutrino: with E = 2 GeV and y = 0.3, that is 2 GeV or 0.6 GeV.
  sum.trueEVis = nu.CCNC() == 0 ? nu.Nu().E() : nu.Nu().E() * nu.Y();
  int plane = 0, cell = 0, other = 0;
  VertexToPlaneAndCell(*geom, vtx, slice, plane, cell, other);
  const bool yView = geom->Plane(unsigned(plane))->View() == geo::kY;
  // The same shift by P0 that places the image is applied to the vertex: with P0 = 100, a vertex
  // on plane 103 lands at kVertexPlane + 3. Planes beyond 255 are held at 255.
  sum.trueVtxPlane = std::min(255, plane + kVertexPlane - P0);
  // The view of the vertex plane decides which centre belongs to which cell: the cell in that
  // plane uses its own view's centre, the other cell the opposite one.
  sum.trueVtxCell = ImageCell(cell, yView ? midY : midX);
  sum.trueVtxCellOther = ImageCell(other, yView ? midX : midY);

  art::Handle<std::vector<sim::Particle>> particles;
  // Unlike the flux and truth records, the particle list is optional; without it the photon fields
  // keep the values the summary was built with.
  if (evt.getByLabel(fParticleLabel, particles) && particles.isValid()) {
    const LeadingPhotons ph = FindLeadingPhotons(*particles, vtx);
    sum.photL0 = ph.L0;
    sum.photL1 = ph.L1;
    sum.photE0 = ph.E0;
    sum.photE1 = ph.E1;
  }
  sum.ToTree(fTree);
  ++fEntries;
}

void MakeLibrary::endSubRun(art::SubRun& sr) {
  auto pot = sr.getValidHandle<sumdata::POTSum>(fMCTruthLabel);
  // The exposure counts whole subruns, including events that gave no library entry, so the entries
  // can be normalised to it. A subrun without the record stops the job.
  fTotalPOT += pot->totgoodpot;
  std::cout << "POT " << pot->totgoodpot << std::endl;
}

void MakeLibrary::endJob() {
  art::ServiceHandle<art::TFileService> tfs;
  // The total is the content of a single bin, so adding up the histograms of several jobs also
  // adds up their exposure.
  TH1F* h = tfs->make<TH1F>("hTotalPOT", ";; POT", 1, 0, 1);
  h->Fill(0.5, fTotalPOT);
  std::cout << "MakeLibrary: " << fEntries << " library events; " << fHitsNotCalibrated
            << " hits left out (not calibrated or PECorr <= 0); " << fSlicesOneView
            << " chosen slices skipped (hits in one view only)" << std::endl;
}

}  // namespace lem

DEFINE_ART_MODULE(lem::MakeLibrary)
