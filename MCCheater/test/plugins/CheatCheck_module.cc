// Test analyzer: compares the truth-built tracks or prongs of "Label" (and their associations to
// hits, read back with FindManyP) with the configuration.
//   Kind: "track" | "prong"
//   Objects: [ { id: 5 hits: [2, 5, 0, 4] start: [x, y, z] dir: [x, y, z] points: 3 } ... ]
//   hits are the keys of the object's hits in its own order (X view first), assns (default: hits)
//   those of its associated hits in association order; points (tracks only) counts trajectory
//   points.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class CheatCheck : public art::EDAnalyzer {
public:
  explicit CheatCheck(const fhicl::ParameterSet& pset)
    : fLabel(pset.get<std::string>("Label")),
      fKind(pset.get<std::string>("Kind")),
      fObjects(pset.get<std::vector<fhicl::ParameterSet>>("Objects"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    if (fKind == "track") Check<rb::Track>(evt);
    else Check<rb::Prong>(evt);
  }

private:
  template <class T>
  void Check(const art::Event& evt)
  {
    const auto objects = evt.getValidHandle<std::vector<T>>(fLabel);
    if (objects->size() != fObjects.size()) Fail() << objects->size() << " objects, expected " << fObjects.size();
    const art::FindManyP<rb::CellHit> fmh(objects, evt, fLabel);
    for (std::size_t i = 0; i < fObjects.size(); ++i) {
      const T& o = (*objects)[i];
      const fhicl::ParameterSet& e = fObjects[i];
      const std::string where = fKind + " " + std::to_string(i);
      if (o.ID() != e.get<int>("id")) Fail() << where << ": id " << o.ID();
      const auto keys = e.get<std::vector<unsigned long>>("hits");
      std::vector<unsigned long> got, assn;
      const art::PtrVector<rb::CellHit> cells = o.AllCells();
      for (const auto& h : cells) got.push_back(h.key());
      for (const auto& h : fmh.at(i)) assn.push_back(h.key());
      if (got != keys) Fail() << where << ": hits " << Show(got);
      if (assn != e.get<std::vector<unsigned long>>("assns", keys)) Fail() << where << ": associated hits " << Show(assn);
      Near(where + " start", o.Start(), e.get<std::vector<double>>("start"));
      Near(where + " direction", o.Dir(), e.get<std::vector<double>>("dir"));
      if constexpr (std::is_same_v<T, rb::Track>)
        if (o.NTrajectoryPoints() != e.get<unsigned long>("points"))
          Fail() << where << ": " << o.NTrajectoryPoints() << " trajectory points";
    }
  }

  struct Failure {
    [[noreturn]] ~Failure() noexcept(false) { throw cet::exception("CheatCheck") << os.str() << "\n"; }
    template <class V>
    Failure& operator<<(const V& v)
    {
      os << v;
      return *this;
    }
    std::ostringstream os;
  };
  static Failure Fail() { return Failure(); }
  static std::string Show(const std::vector<unsigned long>& v)
  {
    std::ostringstream os;
    for (auto k : v) os << k << " ";
    return os.str();
  }
  static void Near(const std::string& what, const TVector3& got, const std::vector<double>& want)
  {
    if (want.size() != 3 || std::abs(got.X() - want[0]) > 1e-9 || std::abs(got.Y() - want[1]) > 1e-9 ||
        std::abs(got.Z() - want[2]) > 1e-9)
      Fail() << what << ": got (" << got.X() << ", " << got.Y() << ", " << got.Z() << ")";
  }

  std::string fLabel, fKind;
  std::vector<fhicl::ParameterSet> fObjects;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::CheatCheck)
