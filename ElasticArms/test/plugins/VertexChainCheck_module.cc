// Test analyzer of the Hough-line and vertex chain: per slice, either no Hough result or an
// x-view result followed by a y-view one (never for the noise slice or a slice whose scrubbed
// hits fall below "HitMin" in a view), at most one vertex, and one all-hit prong per arm starting
// at the vertex, all associated with their slice. "ExpectArms" (optional) lists the arm count of
// every fitted slice of the job in order; "ExpectFitted" (optional, -1 = any) the fitted slices;
// "EveryFittedArms" (optional, 0 = any) the arms of each; "CheckHough" false skips the Hough
// checks (for planted results); "MinFitted" (optional) the fewest fitted slices.
// Any violation ends the job with a message.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "HoughTransform/ScrubHits.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace earmstest {

class VertexChainCheck : public art::EDAnalyzer {
public:
  explicit VertexChainCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fHoughLabel(p.get<std::string>("HoughLabel", "multihough")),
      fVertexLabel(p.get<std::string>("VertexLabel", "elasticarmshs")),
      fHitMin(p.get<unsigned int>("HitMin")),
      fExpectArms(p.get<std::vector<unsigned int>>("ExpectArms", {})),
      fExpectFitted(p.get<int>("ExpectFitted", -1)),
      fEveryArms(p.get<unsigned int>("EveryFittedArms", 0)),
      fCheckHough(p.get<bool>("CheckHough", true)),
      fMinFitted(p.get<unsigned int>("MinFitted", 0))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto hough = evt.getValidHandle<std::vector<rb::HoughResult>>(fHoughLabel);
    auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>(fVertexLabel);
    auto prongs = evt.getValidHandle<std::vector<rb::Prong>>(fVertexLabel);
    const art::FindManyP<rb::Cluster> houghSlice(hough, evt, fHoughLabel);
    const art::FindManyP<rb::Cluster> vtxSlice(vertices, evt, fVertexLabel);
    const art::FindManyP<rb::Cluster> prongSlice(prongs, evt, fVertexLabel);

    // Hough results: consecutive x, y pairs of one slice.
    std::map<std::size_t, unsigned int> resultsOf;
    for (std::size_t k = 0; fCheckHough && k < hough->size(); ++k) {
      Require(houghSlice.at(k).size() == 1, evt, "a Hough result without exactly one slice");
      const std::size_t s = houghSlice.at(k)[0].key();
      Require((*hough)[k].fView == (k % 2 == 0 ? geo::kX : geo::kY), evt, "Hough results not in x, y order");
      if (k % 2 == 1) Require(houghSlice.at(k - 1)[0].key() == s, evt, "the views of a slice are split");
      ++resultsOf[s];
    }
    art::ServiceHandle<chaninfo::BadChanList> bcl;
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    for (std::size_t s = 0; fCheckHough && s < slices->size(); ++s) {
      const rb::Cluster& slice = (*slices)[s];
      const rb::Cluster scrubbed(
        hough::ScrubHits(slice.AllCells(), hough::kScrubMaxGap, geom, [&](int p, int c) { return bcl->IsBad(p, c); }), 0);
      const bool enough = scrubbed.NXCell() >= fHitMin && scrubbed.NYCell() >= fHitMin;
      Require(resultsOf[s] == ((!slice.IsNoise() && enough) ? 2u : 0u), evt,
              "slice " + std::to_string(s) + " has " + std::to_string(resultsOf[s]) + " Hough results");
    }

    // Vertices and arms.
    std::map<std::size_t, std::vector<std::size_t>> vtxOf, prongsOf;
    for (std::size_t v = 0; v < vertices->size(); ++v) {
      Require(vtxSlice.at(v).size() == 1, evt, "a vertex without exactly one slice");
      vtxOf[vtxSlice.at(v)[0].key()].push_back(v);
    }
    for (std::size_t p = 0; p < prongs->size(); ++p) {
      Require(prongSlice.at(p).size() == 1, evt, "a prong without exactly one slice");
      prongsOf[prongSlice.at(p)[0].key()].push_back(p);
    }
    for (const auto& [s, vs] : vtxOf) {
      Require(vs.size() == 1, evt, "a slice with more than one vertex");
      Require(!(*slices)[s].IsNoise(), evt, "a vertex for the noise slice");
      Require(!fCheckHough || resultsOf[s] == 2, evt, "a vertex for a slice without Hough lines");
      const auto& ps = prongsOf[s];
      Require(!ps.empty(), evt, "a fitted slice without arms");
      for (std::size_t p : ps) {
        Require((*prongs)[p].NCell() == (*slices)[s].NCell(), evt, "an arm without every hit of its slice");
        Require(((*prongs)[p].Start() - (*vertices)[vs[0]].GetXYZ()).Mag() < 1e-9, evt, "an arm not starting at the vertex");
      }
      Require(fEveryArms == 0 || ps.size() == fEveryArms, evt,
              "a slice with " + std::to_string(ps.size()) + " arms, expected " + std::to_string(fEveryArms));
      fArms.push_back(static_cast<unsigned int>(ps.size()));
    }
    for (const auto& [s, ps] : prongsOf) Require(vtxOf.count(s) == 1, evt, "arms of a slice without vertex");
  }

  void endJob() override
  {
    std::cout << "VertexChainCheck: " << fArms.size() << " fitted slices, arms:";
    for (unsigned int a : fArms) std::cout << " " << a;
    std::cout << std::endl;
    if (!fExpectArms.empty() && fArms != fExpectArms)
      throw cet::exception("VertexChainCheck") << "arm counts differ from \"ExpectArms\"\n";
    if (fArms.size() < fMinFitted)
      throw cet::exception("VertexChainCheck") << fArms.size() << " fitted slices, fewer than " << fMinFitted << "\n";
    if (fExpectFitted >= 0 && fArms.size() != static_cast<std::size_t>(fExpectFitted))
      throw cet::exception("VertexChainCheck") << fArms.size() << " fitted slices, expected " << fExpectFitted << "\n";
  }

private:
  static void Require(bool ok, const art::Event& evt, const std::string& what)
  {
    if (!ok) throw cet::exception("VertexChainCheck") << "event " << evt.event() << ": " << what << "\n";
  }

  std::string fSliceLabel, fHoughLabel, fVertexLabel;
  unsigned int fHitMin;
  std::vector<unsigned int> fExpectArms;
  int fExpectFitted;
  unsigned int fEveryArms;
  bool fCheckHough;
  unsigned int fMinFitted;
  std::vector<unsigned int> fArms;
};

}  // namespace earmstest

DEFINE_ART_MODULE(earmstest::VertexChainCheck)
