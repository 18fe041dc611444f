// Test analyzer: reads the reclustered showers back through their associations and prints, per
// slice, what the job expectations look for; it ends the job when a shower's slice or prong
// association is missing, or ("CheckShares") when the weights of a hit in the slice's showers
// do not add up to 1.
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slidtest {

// Compares each reclustered shower with the prong associated to it and sums hit weights over the
// showers of a slice. One pass over the showers looks up slice and prong by the shower's index,
// sorts the shower into counters and adds its weights to a per-slice map. The sums are tested only
// after that pass, since a hit's shares may be spread over several showers. Nothing is carried
// from one event to the next; the fields hold configuration only.
class ReclusterCheck : public art::EDAnalyzer {
public:
  explicit ReclusterCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fLabel(p.get<std::string>("ShowerLabel", "recluster")),
      fVertexLabel(p.get<std::string>("VertexLabel", "plant")),
      fDeconvolve(p.get<bool>("CheckShares", false))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto showers = evt.getValidHandle<std::vector<rb::Shower>>(fLabel);
    const art::FindOneP<rb::Cluster> toSlice(showers, evt, art::InputTag(fLabel));
    const art::FindOneP<rb::Prong> toProng(showers, evt, art::InputTag(fLabel));
    // Keyed by slice first, so the same plane and cell in two slices are summed apart. A hit
    // shared by two showers with weights 0.7 and 0.3 ends at 1.
    std::map<std::size_t, std::map<std::pair<unsigned, unsigned>, double>> weights;  // slice -> hit -> sum
    std::size_t grown = 0, same = 0, turned = 0;
    for (std::size_t i = 0; i < showers->size(); ++i) {
      const rb::Shower& s = (*showers)[i];
      const auto slice = toSlice.at(i);
      const auto prong = toProng.at(i);
      if (slice.isNull() || prong.isNull()) throw cet::exception("ReclusterCheck") << "shower " << i << " lacks an association";
      if (s.NCell() > prong->NCell()) ++grown;
      if (s.NCell() == prong->NCell() && std::abs(s.TotalLength() - prong->TotalLength()) < 1e-9) ++same;
      // The counters overlap: a shower with its prong's hits and length but another start point
      // counts as both same and turned.
      if ((s.Start() - prong->Start()).Mag() > 1e-6) ++turned;
      if (s.NCell() < prong->NCell()) throw cet::exception("ReclusterCheck") << "shower " << i << " lost hits";
      for (unsigned int h = 0; h < s.NCell(); ++h)
        weights[slice.key()][{s.Cell(h)->Plane(), s.Cell(h)->Cell()}] += s.Weight(h);
      std::cout << "ReclusterCheck: event " << evt.event() << " shower " << i << " id " << s.ID() << " slice "
                << slice.key() << std::endl;
    }
    for (const auto& [slice, hits] : weights)
      for (const auto& [hit, w] : hits) {
        // The tolerance absorbs rounding in the sum. Only hits held by some shower are in the map,
        // so a slice hit that no shower took is not tested.
        if (fDeconvolve && std::abs(w - 1) > 1e-6)
          throw cet::exception("ReclusterCheck") << "hit (" << hit.first << ", " << hit.second << ") weights add to " << w;
      }
    std::cout << "ReclusterCheck: event " << evt.event() << " showers " << showers->size() << " grown " << grown
              << " same " << same << " turned " << turned << std::endl;
  }

private:
  std::string fLabel, fVertexLabel;
  bool fDeconvolve;
};

}  // namespace slidtest

DEFINE_ART_MODULE(slidtest::ReclusterCheck)
