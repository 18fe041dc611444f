// Reclustering: every prong of a slice regrows by taking in nearby slice hits it does not hold (a
// narrow corridor around its axis in its first planes, a wider one further on), the hits several
// regrown prongs then share are optionally divided among them, and each becomes an rb::Shower
// associated with its slice and with the prong it came from.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "ShowerLID/DeconvolveAlg.h"
#include "ShowerLID/RegrowAlg.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

namespace slid {

// Turns each slice's prongs into showers once per event. The settings are read at construction,
// the deconvolution helper is built at the start of each run, and the event step then works slice
// by slice: it gathers prongs and the first vertex, picks out weak unclaimed hits, copies and
// regrows the prongs, divides shared hits and stores showers with their associations. Regrowing
// and dividing are separate switches, so with both off the prongs pass into showers with their
// hits as they were. Slices share nothing but the output collections.
class Recluster : public art::EDProducer {
public:
  explicit Recluster(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

private:
  void Regrow(rb::Prong& prong, const rb::Cluster& slice, const rb::Cluster& orphans, const rb::Vertex& vtx) const;

  std::string fSliceLabel, fProngLabel, fVertexLabel, fProng3DInstLabel, fProng2DInstLabel;
  bool fRespectFilter = false, fRecluster = false, fDeconvolve = false, fConsider2D = false, fApplyPEThreshold = false;
  float fMaxPlane = 0, fMIPPlane = 0, fMaxRadius = 0, fMIPRadius = 0, fPEThreshold = 0;
  std::unique_ptr<DeconvolveAlg> fDeconvolveAlg;
  // Kept from construction because the helper is rebuilt from it at every run; reconfigure does
  // not refresh it.
  fhicl::ParameterSet fDeconvolveAlgPSet;
};

Recluster::Recluster(const fhicl::ParameterSet& p)
{
  fDeconvolveAlgPSet = p.get<fhicl::ParameterSet>("DeconvolveAlgPSet");
  reconfigure(p);
  produces<std::vector<rb::Shower>>();
  produces<art::Assns<rb::Shower, rb::Cluster>>();
  produces<art::Assns<rb::Shower, rb::Prong>>();
}

void Recluster::reconfigure(const fhicl::ParameterSet& p)
{
  // No key has a default, so a configuration that lacks one throws here.
  fSliceLabel = p.get<std::string>("SliceLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fProng3DInstLabel = p.get<std::string>("Prong3DInstLabel");
  fProng2DInstLabel = p.get<std::string>("Prong2DInstLabel");
  fMaxPlane = p.get<float>("MaxPlane");
  fMIPPlane = p.get<float>("MIPPlane");
  fMaxRadius = p.get<float>("MaxRadius");
  fMIPRadius = p.get<float>("MIPRadius");
  fPEThreshold = p.get<float>("PEThreshold");
  fRespectFilter = p.get<bool>("RespectFilter");
  fRecluster = p.get<bool>("Recluster");
  fDeconvolve = p.get<bool>("Deconvolve");
  fConsider2D = p.get<bool>("Consider2D");
  fApplyPEThreshold = p.get<bool>("ApplyPEThreshold");
}

void Recluster::beginRun(art::Run&) { fDeconvolveAlg = std::make_unique<DeconvolveAlg>(fDeconvolveAlgPSet); }

// Changes the prong in place, so the caller hands in a copy. The orphans matter only with the PE
// threshold on; otherwise the cluster passed in is empty.
void Recluster::Regrow(rb::Prong& prong, const rb::Cluster& slice, const rb::Cluster& orphans,
                       const rb::Vertex& vtx) const
{
  RegrowConfig config;
  config.mipPlane = fMIPPlane;
  config.mipRadius = fMIPRadius;
  config.maxRadius = fMaxRadius;
  config.removeOrphans = fApplyPEThreshold;
  RegrowProng(*art::ServiceHandle<geo::Geometry>(), prong, slice, orphans, vtx, config);
}

void Recluster::produce(art::Event& evt)
{
  auto showers = std::make_unique<std::vector<rb::Shower>>();
  auto toSlice = std::make_unique<art::Assns<rb::Shower, rb::Cluster>>();
  auto toProng = std::make_unique<art::Assns<rb::Shower, rb::Prong>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(art::InputTag(fSliceLabel), slices);
  if (!slices.isValid())
    throw cet::exception("Recluster") << "no slice collection under \"" << fSliceLabel << "\"\n";
  const art::FindManyP<rb::Prong> prong3D(slices, evt, art::InputTag(fProngLabel, fProng3DInstLabel, ""));
  // The second lookup needs both instance names. If either is empty, only the first lookup
  // supplies prongs.
  const bool both = !fProng3DInstLabel.empty() && !fProng2DInstLabel.empty();
  const art::FindManyP<rb::Vertex> vertexFinder(slices, evt, art::InputTag(fVertexLabel));
  // Missing prong or vertex associations give empty output collections, whereas a missing slice
  // collection, or missing two-dimensional prongs when both names are set, throws.
  if (prong3D.isValid() && vertexFinder.isValid()) {
    std::unique_ptr<art::FindManyP<rb::Prong>> prong2D;
    if (both) {
      prong2D = std::make_unique<art::FindManyP<rb::Prong>>(slices, evt, art::InputTag(fProngLabel, fProng2DInstLabel, ""));
      if (!prong2D->isValid())
        throw cet::exception("Recluster") << "no two-dimensional prongs under \"" << fProngLabel << ":"
                                          << fProng2DInstLabel << "\"\n";
    }
    for (std::size_t is = 0; is < slices->size(); ++is) {
      const rb::Cluster& slice = (*slices)[is];
      if (slice.IsNoise() || (fRespectFilter && rb::IsFiltered(evt, slices, int(is)))) continue;
      std::vector<art::Ptr<rb::Prong>> prongs = prong3D.at(is);
      if (both)
        for (const auto& p : prong2D->at(is)) prongs.push_back(p);
      const auto vertices = vertexFinder.at(is);
      // Regrowing needs a vertex, so a slice without one yields no showers, even with regrowing
      // switched off.
      if (vertices.empty()) continue;
      const rb::Vertex& vtx = *vertices.front();

      // Dimension is tested on the prong itself, not on the lookup it came from.
      auto considered = [&](const rb::Prong& p) { return p.Is3D() || fConsider2D; };
      rb::Cluster orphans;
      if (fApplyPEThreshold) {
        // Starts from the whole slice and takes away hits of considered prongs, then bright hits.
        // Hits held only by a skipped 2D prong therefore stay candidates.
        orphans = slice;
        for (const auto& p : prongs)
          if (considered(*p))
            for (unsigned int i = 0; i < p->NCell(); ++i) orphans.RemoveHit(p->Cell(i));
        // Runs backwards because removing a hit shifts the indices after it. A hit exactly at the
        // threshold stays: with a threshold of 50, 50 PE is kept as an orphan and 51 is removed.
        for (unsigned int i = orphans.NCell(); i-- > 0;)
          if (orphans.Cell(i)->PE() > fPEThreshold) orphans.RemoveHit(i);
      }

      std::vector<rb::Prong> regrown;
      // Maps each regrown prong to its place in prongs, since skipped ones leave gaps. With 3D,
      // 2D, 3D and 2D prongs not considered, it holds 0 and 2, so shower 1 is linked to prong 2.
      std::vector<std::size_t> source;
      for (std::size_t k = 0; k < prongs.size(); ++k) {
        if (!considered(*prongs[k])) continue;
        rb::Prong copy(*prongs[k]);
        if (fRecluster) Regrow(copy, slice, orphans, vtx);
        regrown.push_back(copy);
        source.push_back(k);
      }
      // One total PE per regrown prong, in the same order.
      std::vector<float> totpe;
      // Uses the input prongs, so hits gained in regrowing do not count towards the totals.
      for (std::size_t k : source) totpe.push_back(float(prongs[k]->TotalPE()));
      // Needs all the slice's regrown prongs at once, and must come before the showers are built
      // from them.
      if (fDeconvolve && fDeconvolveAlg) fDeconvolveAlg->GetWeights(regrown, totpe);

      for (std::size_t k = 0; k < regrown.size(); ++k) {
        // The ID is the position within this slice and restarts at 0 for the next, so it is not
        // unique across the event.
        showers->emplace_back(regrown[k], int(k), regrown[k].TotalLength());
        // No shower index is passed, so the association refers to the last shower in the
        // collection; both calls must follow its emplace_back directly.
        util::CreateAssn(*this, evt, *showers, art::Ptr<rb::Cluster>(slices, is), *toSlice);
        util::CreateAssn(*this, evt, *showers, prongs[source[k]], *toProng);
      }
    }
  }
  // Reached even when no shower was made, so all three declared products are stored, possibly
  // empty.
  evt.put(std::move(showers));
  evt.put(std::move(toSlice));
  evt.put(std::move(toProng));
}

}  // namespace slid

DEFINE_ART_MODULE(slid::Recluster)
