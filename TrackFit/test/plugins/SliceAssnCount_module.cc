// Counts, over the job, the objects the slice-association producer gave to noise slices and to
// other slices, per kind (tracks, prongs, vertices), and prints one line per kind at the end.
// With "VertexFinderLabel" it also counts the vertices that went to the slice the vertex finder
// made them for (its slice-to-vertex associations).
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace trktest {

class SliceAssnCount : public art::EDAnalyzer {
public:
  explicit SliceAssnCount(const fhicl::ParameterSet& p)
    : fLabel(p.get<std::string>("AssnLabel")), fFinderLabel(p.get<std::string>("VertexFinderLabel", ""))
  {
  }

  void analyze(const art::Event& evt) override
  {
    Count<rb::Track>(evt, fCounts[0]);
    Count<rb::Prong>(evt, fCounts[1]);
    Count<rb::Vertex>(evt, fCounts[2]);
    if (fFinderLabel.empty()) return;
    std::map<art::Ptr<rb::Vertex>, art::Ptr<rb::Cluster>> madeFor;
    for (const auto& [slice, vtx] : *evt.getValidHandle<art::Assns<rb::Cluster, rb::Vertex>>(fFinderLabel))
      madeFor[vtx] = slice;
    for (const auto& [slice, vtx] : *evt.getValidHandle<art::Assns<rb::Cluster, rb::Vertex>>(fLabel)) {
      const auto it = madeFor.find(vtx);
      if (it != madeFor.end() && it->second == slice) ++fOwnSlice;
    }
  }
  void endJob() override
  {
    const char* kinds[3] = {"tracks", "prongs", "vertices"};
    for (int k = 0; k < 3; ++k)
      std::cout << "SliceAssnCount: " << kinds[k] << ": " << fCounts[k][0] << " to noise slices, " << fCounts[k][1]
                << " to other slices\n";
    if (!fFinderLabel.empty())
      std::cout << "SliceAssnCount: vertices: " << fOwnSlice << " to the slice \"" << fFinderLabel
                << "\" made them for\n";
  }

private:
  template <class B>
  void Count(const art::Event& evt, unsigned long* counts)
  {
    auto assns = evt.getValidHandle<art::Assns<rb::Cluster, B>>(fLabel);
    for (const auto& [slice, obj] : *assns) ++counts[slice->IsNoise() ? 0 : 1];
  }
  std::string fLabel, fFinderLabel;
  unsigned long fCounts[3][2] = {};
  unsigned long fOwnSlice = 0;
};

}  // namespace trktest

DEFINE_ART_MODULE(trktest::SliceAssnCount)
