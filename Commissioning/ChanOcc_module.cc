// comi::ChanOcc: counts, per plane and cell, the raw digits at or above an ADC threshold and, at
// the end of a subrun once more than 10000 events have been seen, writes one "occ" row per
// channel of the detector: its digits per event.
#include <cstdint>
#include <cstring>
#include <vector>

#include "CMap/CMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "TNtuple.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

class ChanOcc : public art::EDAnalyzer {
public:
  explicit ChanOcc(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }
  void reconfigure(const fhicl::ParameterSet& p) { fADCThresh = p.get<float>("ADCThresh"); }
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endSubRun(const art::SubRun& sr) override;
  void endJob() override;

private:
  static constexpr unsigned kPLANE_MAX = 2048;
  static constexpr unsigned kCELL_MAX = 512;

  double fNhit[kPLANE_MAX][kCELL_MAX] = {};
  double fNevt = 0;
  TNtuple* fNt = nullptr;
  float fADCThresh = 0;
  unsigned long fOutside = 0;  // digits whose plane or cell has no place in the table
};

void ChanOcc::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fNt = tfs->make<TNtuple>("occ", "Channel Occupancies", "run:subrun:view:ip:ic:occ");
}

void ChanOcc::analyze(const art::Event& evt)
{
  fNevt += 1;
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
  art::ServiceHandle<cmap::CMap> cmap;
  for (const rawdata::RawDigit& d : *digits) {
    if (float(d.ADC()) < fADCThresh) continue;
    const unsigned p = cmap->GetPlane(&d), c = cmap->GetCell(&d);
    if (p >= kPLANE_MAX || c >= kCELL_MAX) {
      if (fOutside++ == 0)
        mf::LogWarning("ChanOcc") << "digit of plane " << p << ", cell " << c
                                  << " lies outside the occupancy table: skipped (and counted)";
      continue;
    }
    fNhit[p][c] += 1;
  }
}

void ChanOcc::endSubRun(const art::SubRun& sr)
{
  if (!(fNevt > 10000)) return;
  art::ServiceHandle<geo::Geometry> geom;
  for (unsigned i = 0; i < geom->NPlanes() && i < kPLANE_MAX; ++i) {
    const geo::PlaneGeo* plane = geom->Plane(i);
    for (unsigned j = 0; j < plane->Ncells() && j < kCELL_MAX; ++j)
      fNt->Fill(float(sr.run()), float(sr.subRun()), float(plane->View() == geo::kX ? 0 : 1), float(i), float(j),
                float(fNhit[i][j] / fNevt));
  }
  std::memset(fNhit, 0, sizeof(fNhit));
  fNevt = 0;
}

void ChanOcc::endJob()
{
  if (fNevt > 0)
    mf::LogWarning("ChanOcc") << fNevt << " events since the last write are not written (rows are written at a "
                              << "subrun's end once more than 10000 events are counted)";
  if (fOutside > 0) mf::LogWarning("ChanOcc") << fOutside << " digits outside the occupancy table were skipped";
}

}  // namespace comi

DEFINE_ART_MODULE(comi::ChanOcc)
