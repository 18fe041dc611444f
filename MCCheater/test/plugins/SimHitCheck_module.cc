// Test analyzer: compares the cheated hits and tracks of "Label" with the expectations of the
// configuration, and stops the job at the first difference.
//   NumHits: n   NumTracks: n
//   Hits: [ { plane: 0 cell: 1 np: 2 trid: [10, 11] pid: [13, 211] end: [0.04, 0.02] tim: [2, 3]
//             tote: 0.06 } ... ]        (energies in GeV, compared to 1e-6 relative)
//   NoHits: [[plane, cell], ...]
//   Tracks: [ { id: 10 pid: 13 points: [[x, y, z], ...] dir: [x, y, z] } ... ]   in product order
//   Events: [n, ...]   the events that must hold the products (others must hold none)
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "MCCheater/SimHit.h"
#include "MCCheater/SimTrack.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class SimHitCheck : public art::EDAnalyzer {
public:
  explicit SimHitCheck(const fhicl::ParameterSet& pset)
    : fLabel(pset.get<std::string>("Label")),
      fNumHits(pset.get<unsigned int>("NumHits")),
      fNumTracks(pset.get<unsigned int>("NumTracks")),
      fHits(pset.get<std::vector<fhicl::ParameterSet>>("Hits", {})),
      fNoHits(pset.get<std::vector<std::vector<int>>>("NoHits", {})),
      fTracks(pset.get<std::vector<fhicl::ParameterSet>>("Tracks", {})),
      fEvents(pset.get<std::vector<unsigned int>>("Events"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<cheat::SimHit>> hits;
    art::Handle<std::vector<cheat::SimTrack>> tracks;
    const bool haveHits = evt.getByLabel(fLabel, "", hits), haveTracks = evt.getByLabel(fLabel, "", tracks);
    const bool expected = std::find(fEvents.begin(), fEvents.end(), evt.event()) != fEvents.end();
    if (!expected) {
      if (haveHits || haveTracks) Fail(evt) << "products present in an event that must have none";
      return;
    }
    if (!haveHits || !haveTracks) Fail(evt) << "products missing";
    if (hits->size() != fNumHits) Fail(evt) << hits->size() << " hits, expected " << fNumHits;
    if (tracks->size() != fNumTracks) Fail(evt) << tracks->size() << " tracks, expected " << fNumTracks;
    for (std::size_t i = 1; i < hits->size(); ++i)
      if ((*hits)[i] < (*hits)[i - 1] || !((*hits)[i - 1] < (*hits)[i])) Fail(evt) << "hits not in (plane, cell) order";

    for (const fhicl::ParameterSet& e : fHits) {
      const int plane = e.get<int>("plane"), cell = e.get<int>("cell");
      const auto it = std::find_if(hits->begin(), hits->end(),
                                   [&](const cheat::SimHit& h) { return h.Plane() == plane && h.Cell() == cell; });
      if (it == hits->end()) Fail(evt) << "no hit in plane " << plane << " cell " << cell;
      const cheat::SimHit& h = *it;
      const std::string where = "hit (" + std::to_string(plane) + ", " + std::to_string(cell) + ")";
      if (h.NP() != e.get<unsigned int>("np")) Fail(evt) << where << ": NP " << h.NP();
      if (h.TrID() != e.get<std::vector<int>>("trid")) Fail(evt) << where << ": track ids differ";
      if (h.PID() != e.get<std::vector<int>>("pid")) Fail(evt) << where << ": PDG codes differ";
      Near(evt, where + " energies", h.EnD(), e.get<std::vector<double>>("end"));
      Near(evt, where + " times", h.Tim(), e.get<std::vector<double>>("tim"));
      Near(evt, where + " total energy", {h.TotE()}, {e.get<double>("tote")});
      Near(evt, where + " PE", {h.PE()}, {5000 * e.get<double>("tote")});
      if (h.Channel() != 1) Fail(evt) << where << ": channel " << h.Channel();
    }
    for (const auto& pc : fNoHits)
      for (const cheat::SimHit& h : *hits)
        if (h.Plane() == pc.at(0) && h.Cell() == pc.at(1)) Fail(evt) << "unexpected hit in plane " << pc[0] << " cell " << pc[1];

    for (std::size_t i = 0; i < fTracks.size() && i < tracks->size(); ++i) {
      const cheat::SimTrack& t = (*tracks)[i];
      const fhicl::ParameterSet& e = fTracks[i];
      const std::string where = "track " + std::to_string(i);
      if (t.TrackID() != e.get<int>("id")) Fail(evt) << where << ": track id " << t.TrackID();
      if (t.PID() != e.get<int>("pid")) Fail(evt) << where << ": PDG code " << t.PID();
      const auto points = e.get<std::vector<std::vector<double>>>("points");
      if (t.NTrajectoryPoints() != points.size()) Fail(evt) << where << ": " << t.NTrajectoryPoints() << " points";
      for (std::size_t p = 0; p < points.size(); ++p) {
        const TVector3 v = t.TrajectoryPoint(p);
        Near(evt, where + " point " + std::to_string(p), {v.X(), v.Y(), v.Z()}, points[p]);
      }
      const TVector3 d = t.Dir();
      Near(evt, where + " direction", {d.X(), d.Y(), d.Z()}, e.get<std::vector<double>>("dir"));
    }
  }

private:
  struct Failure {
    explicit Failure(const art::Event& e) { os << "SimHitCheck, event " << e.event() << ": "; }
    [[noreturn]] ~Failure() noexcept(false) { throw cet::exception("SimHitCheck") << os.str() << "\n"; }
    template <class T>
    Failure& operator<<(const T& v)
    {
      os << v;
      return *this;
    }
    std::ostringstream os;
  };
  static Failure Fail(const art::Event& e) { return Failure(e); }
  static void Near(const art::Event& evt, const std::string& what, const std::vector<double>& got,
                   const std::vector<double>& want)
  {
    bool ok = got.size() == want.size();
    for (std::size_t i = 0; ok && i < got.size(); ++i)
      ok = std::abs(got[i] - want[i]) <= 1e-6 * std::max(1.0, std::abs(want[i]));
    if (!ok) {
      std::ostringstream os;
      for (double g : got) os << " " << g;
      Fail(evt) << what << " differ: got" << os.str();
    }
  }

  std::string fLabel;
  unsigned int fNumHits, fNumTracks;
  std::vector<fhicl::ParameterSet> fHits;
  std::vector<std::vector<int>> fNoHits;
  std::vector<fhicl::ParameterSet> fTracks;
  std::vector<unsigned int> fEvents;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::SimHitCheck)
