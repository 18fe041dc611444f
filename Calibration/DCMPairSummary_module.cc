// One subrun summary of DCM pair offsets from the per-track DCM mean times: for every track
// record and every pair of its DCMs a < b, the pair's entry count, the sum of t_b - t_a (mean time
// of the higher-numbered DCM minus the lower) and its square; the use count of each DCM; and the
// subrun's earliest and latest event time (s). docs/calibration.md gives the sign convention
// through to the constants file.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class DCMPairSummary : public art::EDProducer {
public:
  explicit DCMPairSummary(const fhicl::ParameterSet& pset) : fDCMStatLabel(pset.get<std::string>("DCMStatLabel"))
  {
    produces<caldp::DCMSummary, art::InSubRun>();
  }

  void beginSubRun(art::SubRun&) override { fSummary = std::make_unique<caldp::DCMSummary>(); }

  void produce(art::Event& evt) override
  {
    const unsigned t = evt.time().timeHigh();
    fSummary->SetStartTime(std::min(fSummary->StartTime(), t));
    fSummary->SetEndTime(std::max(fSummary->EndTime(), t));
    caldp::DCMSummary& s = *fSummary;
    for (const caldp::DCMStat& rec : *evt.getValidHandle<std::vector<caldp::DCMStat>>(fDCMStatLabel)) {
      for (const caldp::DCMTime& e : rec.dcmList) {
        CheckDCM(e.dcmNum);
        s.dcmUse[e.dcmNum - 1] += 1;
      }
      for (const caldp::DCMTime& a : rec.dcmList)
        for (const caldp::DCMTime& b : rec.dcmList) {
          if (!(a.dcmNum < b.dcmNum)) continue;
          const float diff = b.dcmTime - a.dcmTime;
          s.dcmOffsetCount[a.dcmNum - 1][b.dcmNum - 1] += 1;
          s.dcmOffsetSum[a.dcmNum - 1][b.dcmNum - 1] += diff;
          s.dcmOffsetSumSquare[a.dcmNum - 1][b.dcmNum - 1] += diff * diff;
        }
    }
  }

  void endSubRun(art::SubRun& sr) override { sr.put(std::move(fSummary)); }

private:
  void CheckDCM(int d) const
  {
    if (d < 1 || d > caldp::kDCMNumMax)
      throw cet::exception("DCMPairSummary") << "a DCM record of \"" << fDCMStatLabel << "\" names DCM " << d
                                             << ", outside 1.." << caldp::kDCMNumMax << "\n";
  }

  std::string fDCMStatLabel;
  std::unique_ptr<caldp::DCMSummary> fSummary = std::make_unique<caldp::DCMSummary>();
};

}  // namespace calib

DEFINE_ART_MODULE(calib::DCMPairSummary)
