// Study of the two shower reconstructions of each slice: for every three-dimensional prong with
// both a shower-builder record and a reclustered shower, one entry of the tree "tree" with the
// builder's values and the differences reclustered minus builder (hit counts, extents, means,
// energies, identifier value, efficiency and purity against the true primary electron of an
// electron-neutrino CC slice), and a few comparison lines on standard output.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "RecoQWShower/QWShower.h"
#include "ShowerLID/NuEEnergyAlg.h"
#include "ShowerLID/ShowerLID.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindMany.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace slid {

// Works slice by slice and prong by prong, with the tree's branches bound to the members below.
// Each entry is built by overwriting those members and ends with a Fill, so a value that is not
// reset on some path would carry over from the entry before.
class ShowerLIDAna : public art::EDAnalyzer {
public:
  explicit ShowerLIDAna(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  /// Track ids of the primary electron of an electron-neutrino CC slice and of its daughters.
  std::set<int> TruthSet(const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& allhits) const;

  // Empty until the first event, since analyze builds it from the stored parameter set.
  std::unique_ptr<NuEEnergyAlg> fNuEEnergyAlg;
  fhicl::ParameterSet fNuEEnergyAlgPSet;
  std::string fQWLabel, fVertexLabel, fSliceLabel, fProngLabel, fAssn3D, fAssn2D, fShowerLabel, fShowerLIDLabel;

  TTree* t = nullptr;
  // Members with a leading d hold reclustered minus builder, and those without it hold the
  // builder's own value. dnshowers is set to 0 in every entry.
  float dnshowers = 0;
  int dncells = 0, dncellx = 0, dncelly = 0;
  float dtotwt = 0, dtotpe = 0, dtotgev = 0;
  float dmaxx = 0, dmaxy = 0, dmaxz = 0, dminx = 0, dminy = 0, dminz = 0;
  float dmeanx = 0, dmeany = 0, dmeanz = 0, dextentx = 0, dextenty = 0, dextentz = 0;
  double dshe = 0, dshdepe = 0, dhaddepe = 0, dnuee = 0, dvtxe = 0;
  float deff = 0, dpur = 0;
  double dpid = 0;
  int ncells = 0, ncellx = 0, ncelly = 0;
  float totwt = 0, totpe = 0, totgev = 0;
  float maxx = 0, maxy = 0, maxz = 0, minx = 0, miny = 0, minz = 0;
  float meanx = 0, meany = 0, meanz = 0, extentx = 0, extenty = 0, extentz = 0;
  double she = 0, shdepe = 0, haddepe = 0, nuee = 0, vtxe = 0;
  float eff = 0, pur = 0;
  double pid = 0;
  int evtNum = 0, run = 0, srun = 0, prg = 0;
};

// The energy parameters are read here and not in reconfigure, so calling reconfigure again renews
// the labels only.
ShowerLIDAna::ShowerLIDAna(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  fNuEEnergyAlgPSet = p.get<fhicl::ParameterSet>("NuEEnergyAlgPSet");
  reconfigure(p);
}

void ShowerLIDAna::reconfigure(const fhicl::ParameterSet& p)
{
  fQWLabel = p.get<std::string>("QWLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fAssn3D = p.get<std::string>("Assn3D");
  fAssn2D = p.get<std::string>("Assn2D");
  fSliceLabel = p.get<std::string>("SliceLabel");
  fShowerLabel = p.get<std::string>("ShowerLabel");
  fShowerLIDLabel = p.get<std::string>("ShowerLIDLabel");
}

// Each branch keeps the address of a member and takes its type from it. Changing a member from
// float to double therefore changes the type stored in the tree, and the module object has to stay
// in place while the tree is filled.
void ShowerLIDAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  t = tfs->make<TTree>("tree", "tree");
  t->Branch("dnshowers", &dnshowers);
  t->Branch("dncells", &dncells);
  t->Branch("dncellx", &dncellx);
  t->Branch("dncelly", &dncelly);
  t->Branch("dtotwt", &dtotwt);
  t->Branch("dtotpe", &dtotpe);
  t->Branch("dtotgev", &dtotgev);
  t->Branch("dmaxx", &dmaxx);
  t->Branch("dmaxy", &dmaxy);
  t->Branch("dmaxz", &dmaxz);
  t->Branch("dminx", &dminx);
  t->Branch("dminy", &dminy);
  t->Branch("dminz", &dminz);
  t->Branch("dmeanx", &dmeanx);
  t->Branch("dmeany", &dmeany);
  t->Branch("dmeanz", &dmeanz);
  t->Branch("dextentx", &dextentx);
  t->Branch("dextenty", &dextenty);
  t->Branch("dextentz", &dextentz);
  t->Branch("dshe", &dshe);
  t->Branch("dshdepe", &dshdepe);
  t->Branch("dhaddepe", &dhaddepe);
  t->Branch("dnuee", &dnuee);
  t->Branch("dvtxe", &dvtxe);
  t->Branch("deff", &deff);
  t->Branch("dpur", &dpur);
  t->Branch("dpid", &dpid);
  t->Branch("ncells", &ncells);
  t->Branch("ncellx", &ncellx);
  t->Branch("ncelly", &ncelly);
  t->Branch("totwt", &totwt);
  t->Branch("totpe", &totpe);
  t->Branch("totgev", &totgev);
  t->Branch("maxx", &maxx);
  t->Branch("maxy", &maxy);
  t->Branch("maxz", &maxz);
  t->Branch("minx", &minx);
  t->Branch("miny", &miny);
  t->Branch("minz", &minz);
  t->Branch("meanx", &meanx);
  t->Branch("meany", &meany);
  t->Branch("meanz", &meanz);
  t->Branch("extentx", &extentx);
  t->Branch("extenty", &extenty);
  t->Branch("extentz", &extentz);
  t->Branch("she", &she);
  t->Branch("shdepe", &shdepe);
  t->Branch("haddepe", &haddepe);
  t->Branch("nuee", &nuee);
  t->Branch("vtxe", &vtxe);
  t->Branch("eff", &eff);
  t->Branch("pur", &pur);
  t->Branch("pid", &pid);
  t->Branch("evt", &evtNum);
  t->Branch("run", &run);
  t->Branch("srun", &srun);
  t->Branch("prg", &prg);
}

// Returns an empty set when there is no truth information or the slice is not accepted as an
// electron-neutrino CC slice, so callers need no separate flag. The ids come from the particles
// that left hits in the slice, not from the full particle list.
std::set<int> ShowerLIDAna::TruthSet(const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& allhits) const
{
  std::set<int> S;
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return S;
  const std::vector<cheat::NeutrinoEffPur> nus = bt->SliceToNeutrinoInteractions(slice, allhits, false);
  // Only the first interaction in the list is considered. The negated comparison also turns away a
  // purity that is not a number, and a purity of exactly 0.6 fails.
  if (nus.empty() || !(nus.front().purity > 0.6) || nus.front().neutrinoInt.isNull()) return S;
  const simb::MCTruth& truth = *nus.front().neutrinoInt;
  // The absolute value accepts both the neutrino and the antineutrino, codes 12 and -12. A CCNC of
  // 0 means charged current.
  if (!truth.NeutrinoSet() || std::abs(truth.GetNeutrino().Nu().PdgCode()) != 12 || truth.GetNeutrino().CCNC() != 0)
    return S;
  const std::vector<const sim::Particle*> parts = bt->HitsToParticle(allhits);
  const sim::Particle* electron = nullptr;
  for (const sim::Particle* p : parts)
    if (p && std::abs(p->PdgCode()) == 11 && (p->Process() == "Primary" || p->Process() == "primary")) {
      S.insert(p->TrackId());
      electron = p;
    }
  // Takes direct daughters only, so a particle made by a daughter stays out. If several primary
  // electrons left hits, all their ids are in the set, but the daughters are those of the last one
  // found.
  if (electron)
    for (const sim::Particle* p : parts)
      if (p && p->Mother() == electron->TrackId()) S.insert(p->TrackId());
  return S;
}

void ShowerLIDAna::analyze(const art::Event& evt)
{
  // A fresh calculator per event: its shared-hit cache starts empty.
  fNuEEnergyAlg = std::make_unique<NuEEnergyAlg>(fNuEEnergyAlgPSet);
  evtNum = int(evt.event());
  run = int(evt.run());
  srun = int(evt.subRun());
  const art::EventID& id = evt.id();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(art::InputTag(fSliceLabel), slices);
  // The slices are indispensable, so their absence stops the job. The slice-level lookups below
  // are instead checked with isValid, and a missing one leaves an empty list.
  if (!slices.isValid())
    throw cet::exception("ShowerLIDAna") << "no slice collection under \"" << fSliceLabel << "\"\n";
  const art::FindManyP<rb::Prong> prong3D(slices, evt, art::InputTag(fProngLabel, fAssn3D, ""));
  const art::FindManyP<rb::Prong> prong2D(slices, evt, art::InputTag(fProngLabel, fAssn2D, ""));  // looked up only
  const art::FindManyP<rb::Vertex> vertexFinder(slices, evt, art::InputTag(fVertexLabel));
  const art::FindMany<rb::Shower> showerFinder(slices, evt, art::InputTag(fShowerLabel));
  const art::FindMany<qwshower::QWShower> qwFinder(slices, evt, art::InputTag(fQWLabel));  // looked up only
  (void)prong2D;
  (void)qwFinder;

  for (std::size_t is = 0; is < slices->size(); ++is) {
    const rb::Cluster& slice = (*slices)[is];
    if (slice.IsNoise()) continue;
    std::vector<const rb::Shower*> recs;
    if (showerFinder.isValid()) recs = showerFinder.at(is);
    std::vector<art::Ptr<rb::Vertex>> vertices;
    if (vertexFinder.isValid()) vertices = vertexFinder.at(is);
    const art::PtrVector<rb::CellHit> allhits = slice.AllCells();
    // Found once per slice and shared by all its prongs, because it depends only on the slice and
    // its hits.
    const std::set<int> S = TruthSet(art::Ptr<rb::Cluster>(slices, is), allhits);
    const std::set<art::Ptr<rb::CellHit>> inSlice(allhits.begin(), allhits.end());

    std::vector<art::Ptr<rb::Prong>> prongs;
    if (prong3D.isValid()) prongs = prong3D.at(is);
    // These finders are indexed by position in prongs, while showerFinder is indexed by slice.
    // With neither of them valid there is nothing to compare and the slice is skipped. With just
    // one valid, the comparison would be one-sided, which is treated as an error.
    const art::FindOneP<rb::Shower> reOf(prongs, evt, art::InputTag(fShowerLabel));
    const art::FindOneP<qwshower::QWShower> qwOf(prongs, evt, art::InputTag(fQWLabel));
    if (!reOf.isValid() && !qwOf.isValid()) continue;
    // Ending the job at once would lose the output files: an exception ends it in order.
    if (reOf.isValid() != qwOf.isValid()) {
      std::cerr << " fmre or fmqw is not valid " << std::endl;
      throw cet::exception("ShowerLIDAna") << " fmre or fmqw is not valid ";
    }

    for (std::size_t ip = 0; ip < prongs.size(); ++ip) {
      if (prongs[ip]->Is2D()) continue;
      const art::Ptr<rb::Shower> re = reOf.at(ip);
      const art::Ptr<qwshower::QWShower> qw = qwOf.at(ip);
      // Both records must exist for this prong, otherwise no entry is written. Together with the
      // two-dimensional skip this leaves gaps in the prg values of a slice.
      if (qw.isNull() || re.isNull()) continue;
      // The finder is built over a list holding just this shower, hence index 0 below. A shower
      // without an identifier record counts as 0, so dpid then becomes minus the builder's value.
      const art::FindOneP<ShowerLID> lidOf(std::vector<art::Ptr<rb::Shower>>{re}, evt, art::InputTag(fShowerLIDLabel));
      const double lidValue = lidOf.isValid() && !lidOf.at(0).isNull() ? lidOf.at(0)->Value() : 0;

      // The builder shower with each slice hit weighted by its deconvolved share (0 when the
      // summed energy is not positive, so the weight stays a fraction).
      qwshower::QWShower copy(*qw);
      // Collects the weighted hits for the efficiency and purity calls. A builder hit outside the
      // slice is left out of this list and keeps its old weight in the copy, but it still counts
      // in ncells.
      std::vector<rb::WeightedHit> L;
      for (unsigned int i = 0; i < copy.NCell(); ++i) {
        const art::Ptr<rb::CellHit> hit = copy.Cell(i);
        if (!inSlice.count(hit)) continue;
        const double sum = copy.HitSumE(i);
        // A hit with a deconvolved energy of 30 out of a sum of 40 gets weight 0.75. The finite
        // check comes before the result is used because clamp would let a not-a-number value
        // through.
        double w = sum > 0 ? copy.HitDeconvE(i) / sum : 0;
        w = std::isfinite(w) ? std::clamp(w, 0.0, 1.0) : 0;
        L.emplace_back(hit, w);
        copy.SetWeight(i, w);
      }
      // Finds the position of this shower in the slice's list, which the hadronic and neutrino
      // energy calls need. The match is by exactly equal direction: the last match wins, and 0
      // remains if there is none.
      int reidx = 0;
      for (std::size_t k = 0; k < recs.size(); ++k)
        if (recs[k]->Dir() == re->Dir()) reidx = int(k);

      dnshowers = 0;
      ncells = int(copy.NCell());
      ncellx = int(copy.NXCell());
      ncelly = int(copy.NYCell());
      // The counts are converted to int before the subtraction so that a loss of hits comes out
      // negative: 40 reclustered against 55 builder cells gives -15, where unsigned arithmetic
      // would wrap round. The builder's value must be set first, as the difference reads it. The
      // same order holds for the sums, extents and energies below.
      dncells = int(re->NCell()) - ncells;
      dncellx = int(re->NXCell()) - ncellx;
      dncelly = int(re->NYCell()) - ncelly;
      totwt = float(copy.TotalWeight());
      totpe = float(copy.TotalPE());
      totgev = float(copy.TotalGeV());
      dtotwt = float(re->TotalWeight()) - totwt;
      dtotpe = float(re->TotalPE()) - totpe;
      dtotgev = float(re->TotalGeV()) - totgev;
      // The totals above and the positions here are read from the copy, after its weights have
      // been replaced. Both means use the energy weighting, so their difference compares like with
      // like.
      const TVector3 qlo = copy.MinXYZ(), qhi = copy.MaxXYZ(), qmean = copy.MeanXYZ(rb::kByEnergy);
      const TVector3 rlo = re->MinXYZ(), rhi = re->MaxXYZ(), rmean = re->MeanXYZ(rb::kByEnergy);
      maxx = float(qhi.X()), maxy = float(qhi.Y()), maxz = float(qhi.Z());
      minx = float(qlo.X()), miny = float(qlo.Y()), minz = float(qlo.Z());
      meanx = float(qmean.X()), meany = float(qmean.Y()), meanz = float(qmean.Z());
      extentx = float(qhi.X() - qlo.X()), extenty = float(qhi.Y() - qlo.Y()), extentz = float(qhi.Z() - qlo.Z());
      dmaxx = float(rhi.X()) - maxx, dmaxy = float(rhi.Y()) - maxy, dmaxz = float(rhi.Z()) - maxz;
      dminx = float(rlo.X()) - minx, dminy = float(rlo.Y()) - miny, dminz = float(rlo.Z()) - minz;
      dmeanx = float(rmean.X()) - meanx, dmeany = float(rmean.Y()) - meany, dmeanz = float(rmean.Z()) - meanz;
      dextentx = float(rhi.X() - rlo.X()) - extentx;
      dextenty = float(rhi.Y() - rlo.Y()) - extenty;
      dextentz = float(rhi.Z() - rlo.Z()) - extentz;
      pid = copy.ANN(0);
      dpid = lidValue - pid;
      std::cout << "qwcells and recells " << copy.NCell() << " " << re->NCell() << std::endl;
      prg = int(ip);

      art::ServiceHandle<cheat::BackTracker> bt;
      if (bt->HaveTruthInfo()) {
        // Both showers are judged against the same truth set and slice hits with the same options,
        // so deff and dpur reflect only the difference in their weighted hits. The builder side
        // uses the list made above, not all the cells of the copy.
        eff = float(bt->HitCollectionEfficiency(S, L, allhits, geo::kXorY, nullptr, true));
        pur = float(bt->HitCollectionPurity(S, L, nullptr, nullptr, true));
        const std::vector<rb::WeightedHit> reHits = re->WeightedHits();
        deff = float(bt->HitCollectionEfficiency(S, reHits, allhits, geo::kXorY, nullptr, true)) - eff;
        dpur = float(bt->HitCollectionPurity(S, reHits, nullptr, nullptr, true)) - pur;
      } else {
        // Without truth information the four values are cleared, or the tree would repeat those of
        // an earlier entry.
        eff = pur = deff = dpur = 0;
      }
      she = copy.Energy();
      // The shower energies take the shower itself, whereas the hadronic and neutrino energies
      // below take its index in recs. Both forms must refer to the same shower for the row to be
      // consistent.
      const double reShE = fNuEEnergyAlg->ShowerEnergy(re.get(), recs, id);
      dshe = reShE - she;
      shdepe = copy.DepositEnergy();
      dshdepe = fNuEEnergyAlg->ShowerDepEnergy(re.get(), recs, id) - shdepe;
      haddepe = copy.ExclEnergy();
      const double reHad = fNuEEnergyAlg->HadronicDepEnergy(recs, &slice, reidx, id);
      dhaddepe = reHad - haddepe;
      nuee = copy.NueEnergy();
      const double reNuE = fNuEEnergyAlg->NuEEnergy(recs, &slice, reidx, id);
      dnuee = reNuE - nuee;
      std::cout << "slice number " << is << std::endl;
      // A slice without a vertex gets 0 here, so a builder vertex energy of 0.2 gives a dvtxe of
      // -0.2. When there are several vertices the first is used.
      const double reVtx = vertices.empty() ? 0 : fNuEEnergyAlg->VertexEnergy(re.get(), recs, vertices.front().get(), &slice, id);
      vtxe = copy.VtxGeV();
      dvtxe = reVtx - vtxe;

      std::cout << "vertex   e : qw and recluster " << vtxe << " " << reVtx << std::endl;
      std::cout << "shower   e : qw and recluster " << she << " " << reShE << std::endl;
      std::cout << "haddep   e : qw and recluster " << haddepe << " " << reHad << std::endl;
      std::cout << "neutrino e : qw and recluster " << nuee << " " << reNuE << std::endl;
      std::cout << "pid        : qw and recluster " << pid << " " << lidValue << std::endl;
      t->Fill();
    }
  }
}

}  // namespace slid

DEFINE_ART_MODULE(slid::ShowerLIDAna)
