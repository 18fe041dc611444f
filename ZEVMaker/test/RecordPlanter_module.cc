// Test producer of the per-slice records the summary producer reads, one of each kind listed in
// "Kinds" per non-noise slice of "SliceLabel", associated with the slice; a kind also listed in
// "Empty" is put with no record at all (a valid association without an entry for the slice).
// Kinds: eid lid lem rvp cosrej nuecosrej qepid veto mrccparent numue nuesand numusand. "lid" puts
// an event identification and two shower identifications, the first with a shower.
// "KalmanWithoutReMId" puts one track per slice and an empty track-to-ReMId association. Kind
// "kalman" puts three two-view tracks per slice, out of length order, each with a muon
// identification and a range energy, the second with a Michel cluster:
//   put order  view  length  identification  energy  Michel
//   0          3-D   30 cm   0.9             1 GeV   -
//   1          X     100 cm  0.95            2 GeV   -
//   2          3-D   60 cm   0.2             3 GeV   one (the slice's first hit)
// With "kalmanenergy" in "Empty" the track-to-energy association holds nothing.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CosRej/CosRejObj.h"
#include "CosRej/NueCosRej.h"
#include "LEM/PIDDetails.h"
#include "MichelEFilter/MichelECluster.h"
#include "MuonRemove/art/MRCCParent.h"
#include "NueSandbox/NueSandObj.h"
#include "NumuEnergy/NumuE.h"
#include "NumuSandbox/NumuSandObj.h"
#include "Preselection/Veto.h"
#include "QEEventFinder/QePId.h"
#include "ReMId/ReMId.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Track.h"
#include "RecoQWShower/EID.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace zevtest {

std::set<std::string> SetOf(const fhicl::ParameterSet& p, const char* key) {
  const auto v = p.get<std::vector<std::string>>(key, {});
  return {v.begin(), v.end()};
}

class RecordPlanter : public art::EDProducer {
 public:
  explicit RecordPlanter(const fhicl::ParameterSet& p)
      : art::EDProducer(p),
        fSliceLabel(p.get<std::string>("SliceLabel")),
        fKinds(SetOf(p, "Kinds")),
        fEmpty(SetOf(p, "Empty")),
        fKalmanWithoutReMId(p.get<bool>("KalmanWithoutReMId", false)) {
    Declare<qwshower::EID>();
    Declare<slid::EventLID>();
    Declare<slid::ShowerLID>();
    produces<std::vector<rb::Shower>>();
    produces<art::Assns<slid::ShowerLID, rb::Shower>>();
    Declare<lem::PIDDetails>();
    Declare<rvp::RVP>();
    Declare<cosrej::CosRejObj>();
    Declare<cosrej::NueCosRej>();
    Declare<qeef::QePId>();
    Declare<presel::Veto>();
    Declare<murem::MRCCParent>();
    Declare<numue::NumuE>();
    Declare<nuesand::NueSandObj>();
    Declare<numusand::NumuSandObj>();
    Declare<rb::Track>();
    produces<std::vector<remid::ReMId>>();
    produces<art::Assns<rb::Track, remid::ReMId>>();
    produces<std::vector<rb::Energy>>();
    produces<art::Assns<rb::Energy, rb::Track>>();
    produces<std::vector<me::MichelECluster>>();
    produces<art::Assns<me::MichelECluster, rb::Track>>();
  }

  void produce(art::Event& evt) override {
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    std::vector<art::Ptr<rb::Cluster>> planted;
    for (size_t i = 0; i < slices->size(); ++i)
      if (!(*slices)[i].IsNoise()) planted.emplace_back(slices, i);

    Put<qwshower::EID>(evt, "eid", planted, [] {
      qwshower::EID e;
      e.SetANN(0.25);
      e.SetEvtSumP(2);
      return e;
    });
    Put<slid::EventLID>(evt, "lid", planted, [] { return slid::EventLID(11, 0.5, 0.75f); });
    PutShowerLIDs(evt, planted);
    Put<lem::PIDDetails>(evt, "lem", planted, [] { return lem::PIDDetails(0.125); });
    Put<rvp::RVP>(evt, "rvp", planted, [] {
      rvp::RVP r;
      r.SetVal(0.375);
      return r;
    });
    Put<cosrej::CosRejObj>(evt, "cosrej", planted, [] {
      cosrej::CosRejObj c;
      c.SetAngleKal(0.5f);
      return c;
    });
    Put<cosrej::NueCosRej>(evt, "nuecosrej", planted, [] {
      cosrej::NueCosRej c;
      c.SetHitsPerPlane(2.5);
      return c;
    });
    Put<qeef::QePId>(evt, "qepid", planted, [] { return qeef::QePId(13, 0.625); });
    Put<presel::Veto>(evt, "veto", planted, [] {
      presel::Veto v;
      v.SetNCell(7);
      return v;
    });
    Put<murem::MRCCParent>(evt, "mrccparent", planted, [] {
      murem::MRCCParent m;
      m.SetParentIndex(3);
      return m;
    });
    Put<numue::NumuE>(evt, "numue", planted, [] {
      numue::NumuE n;
      n.SetCalCCE(1.75f);
      return n;
    });
    Put<nuesand::NueSandObj>(evt, "nuesand", planted, [] {
      nuesand::NueSandObj n;
      n.fFilledPlanes = 9;
      return n;
    });
    Put<numusand::NumuSandObj>(evt, "numusand", planted, [] {
      numusand::NumuSandObj n;
      n.SetVtxDst(4.5f);
      return n;
    });
    if (fKinds.count("kalman") && !fKalmanWithoutReMId) PutKalmanTracks(evt, planted);
    if (fKalmanWithoutReMId) {
      auto tracks = std::make_unique<std::vector<rb::Track>>();
      auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
      for (const auto& s : planted) {
        tracks->emplace_back(s->AllCells(), TVector3(0, 0, 0), TVector3(0, 0, 1));
        util::CreateAssn(*this, evt, *tracks, s, *assns);
      }
      evt.put(std::move(tracks));
      evt.put(std::move(assns));
      evt.put(std::make_unique<std::vector<remid::ReMId>>());
      evt.put(std::make_unique<art::Assns<rb::Track, remid::ReMId>>());
    }
  }

 private:
  template <class T>
  void Declare() {
    produces<std::vector<T>>();
    produces<art::Assns<T, rb::Cluster>>();
  }

  template <class T, class Make>
  void Put(art::Event& evt, const std::string& kind, const std::vector<art::Ptr<rb::Cluster>>& slices, Make make) {
    if (!fKinds.count(kind)) return;
    auto records = std::make_unique<std::vector<T>>();
    auto assns = std::make_unique<art::Assns<T, rb::Cluster>>();
    if (!fEmpty.count(kind))
      for (const auto& s : slices) {
        records->push_back(make());
        util::CreateAssn(*this, evt, *records, s, *assns);
      }
    evt.put(std::move(records));
    evt.put(std::move(assns));
  }

  void PutShowerLIDs(art::Event& evt, const std::vector<art::Ptr<rb::Cluster>>& slices) {
    if (!fKinds.count("lid")) return;
    auto ids = std::make_unique<std::vector<slid::ShowerLID>>();
    auto idAssns = std::make_unique<art::Assns<slid::ShowerLID, rb::Cluster>>();
    auto showers = std::make_unique<std::vector<rb::Shower>>();
    auto showerAssns = std::make_unique<art::Assns<slid::ShowerLID, rb::Shower>>();
    const art::PtrMaker<rb::Shower> showerPtr(evt, *this);
    if (!fEmpty.count("lid"))
      for (const auto& s : slices) {
        for (int k = 0; k < 2; ++k) {
          slid::ShowerLID id(11, 0.5 + k);
          id.SetNueEnergy(2.5f + float(k));
          ids->push_back(id);
          util::CreateAssn(*this, evt, *ids, s, *idAssns);
          if (k == 0) {  // only the first has its shower
            showers->emplace_back();
            util::CreateAssn(*this, evt, *ids, showerPtr(showers->size() - 1), *showerAssns);
          }
        }
      }
    evt.put(std::move(ids));
    evt.put(std::move(idAssns));
    evt.put(std::move(showers));
    evt.put(std::move(showerAssns));
  }

  /// The "kalman" kind: the table in the header, per slice (no track at all when it is "Empty").
  void PutKalmanTracks(art::Event& evt, const std::vector<art::Ptr<rb::Cluster>>& slices) {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto trackAssns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    auto ids = std::make_unique<std::vector<remid::ReMId>>();
    auto idAssns = std::make_unique<art::Assns<rb::Track, remid::ReMId>>();
    auto energies = std::make_unique<std::vector<rb::Energy>>();
    auto energyAssns = std::make_unique<art::Assns<rb::Energy, rb::Track>>();
    auto michels = std::make_unique<std::vector<me::MichelECluster>>();
    auto michelAssns = std::make_unique<art::Assns<me::MichelECluster, rb::Track>>();
    const art::PtrMaker<rb::Track> trackPtr(evt, *this);
    const art::PtrMaker<remid::ReMId> idPtr(evt, *this);
    const art::PtrMaker<rb::Energy> energyPtr(evt, *this);
    const art::PtrMaker<me::MichelECluster> michelPtr(evt, *this);
    struct Planted {
      bool is3D;
      double length, pid;
      float energy;
    };
    const Planted table[] = {{true, 30, 0.9, 1}, {false, 100, 0.95, 2}, {true, 60, 0.2, 3}};
    if (!fEmpty.count("kalman"))
      for (const auto& s : slices) {
        std::vector<art::Ptr<rb::CellHit>> xCells;
        for (const auto& h : s->AllCells())
          if (h->View() == geo::kX) xCells.push_back(h);
        for (const Planted& p : table) {
          if (p.is3D) {
            tracks->emplace_back(s->AllCells(), TVector3(0, 0, 0), TVector3(0, 0, 1));
            tracks->back().AppendTrajectoryPoint(TVector3(0, 0, p.length));
          } else {
            tracks->emplace_back(xCells, geo::kX, 0, 0, 0, 1);
            tracks->back().AppendTrajectoryPoint(0, p.length);
          }
          const art::Ptr<rb::Track> track = trackPtr(tracks->size() - 1);
          util::CreateAssn(*this, evt, *tracks, s, *trackAssns);
          remid::ReMId id;
          id.SetVal(p.pid);
          ids->push_back(id);
          idAssns->addSingle(track, idPtr(ids->size() - 1));
          if (!fEmpty.count("kalmanenergy")) {
            energies->emplace_back(p.energy);
            energyAssns->addSingle(energyPtr(energies->size() - 1), track);
          }
          if (p.length == 60) {
            me::MichelECluster m;
            m.Add(s->Cell(0), 1);
            m.SetParentTrack(track);
            michels->push_back(m);
            michelAssns->addSingle(michelPtr(michels->size() - 1), track);
          }
        }
      }
    evt.put(std::move(tracks));
    evt.put(std::move(trackAssns));
    evt.put(std::move(ids));
    evt.put(std::move(idAssns));
    evt.put(std::move(energies));
    evt.put(std::move(energyAssns));
    evt.put(std::move(michels));
    evt.put(std::move(michelAssns));
  }

  std::string fSliceLabel;
  std::set<std::string> fKinds, fEmpty;
  bool fKalmanWithoutReMId;
};

}  // namespace zevtest

DEFINE_ART_MODULE(zevtest::RecordPlanter)
