// air::AirFilter: passes events with a slice that looks like a bundle of parallel muons from an
// air shower, printing the first such slice's values.
#include <iostream>
#include <string>
#include <vector>

#include "AirShower/func/ParallelMuonCut.h"
#include "RecoBase/Cluster.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace air {

class AirFilter : public art::EDFilter {
public:
  /// Key "slice_label" (required): module label of the slices.
  explicit AirFilter(const fhicl::ParameterSet& pset) : slice_label_(pset.get<std::string>("slice_label")) {}

  bool filter(art::Event& evt) override
  {
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(slice_label_);
    for (const rb::Cluster& slice : *slices) {
      if (!parallel_muon_slice(slice)) continue;
      std::cout << "KR: Event " << evt.event() << "\nKR: \tmean_adc  = " << slice.TotalADC() / slice.NCell()
                << "\nKR: \ttotal_adc = " << slice.TotalADC() << "\nKR: \tz_extent  = " << slice.ExtentZ()
                << "\nKR: \tn_cell    = " << slice.NCell() << std::endl;
      return true;
    }
    return false;
  }

private:
  bool parallel_muon_slice(const rb::Cluster& slice) const
  {
    if (slice.IsNoise()) return false;
    // The cheap tests first: the z extent needs the geometry.
    const unsigned n = slice.NCell();
    const double adc = slice.TotalADC();
    if (n < 250 || n > 300 || adc < 40000 || adc > 50000) return false;
    return IsParallelMuonSlice({false, adc, slice.ExtentZ(), n});
  }

  std::string slice_label_;
};

}  // namespace air

DEFINE_ART_MODULE(air::AirFilter)
