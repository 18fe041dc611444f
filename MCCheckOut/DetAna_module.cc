// mcchk::DetAna: raw digits per event, every ADC sample, and the plane-by-cell occupancy of
// each view.
#include <iostream>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RawData/RawDigit.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace mcchk {

namespace {
// Limits the empty-list warning to five per process; this module's own counter.
int msg1cnt = 0;
}  // namespace

// beginRun has to come before analyze, since it books the histograms that analyze fills without
// checking the pointers.
class DetAna : public art::EDAnalyzer {
public:
  explicit DetAna(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fRawDataLabel(p.get<std::string>("RawDataLabel", "daq"))
  {}
  void beginRun(const art::Run& run) override;
  void analyze(const art::Event& evt) override;

private:
  // Also serves as the "already booked" flag: it stays null until the first run has been handled.
  TH1F *fNumDigits = nullptr, *fADCs = nullptr;
  TH2F *fHitCellsXView = nullptr, *fHitCellsYView = nullptr;
  int fCellsX = 0, fCellsY = 0, fPlanes = 0;
  std::string fRawDataLabel;
};

void DetAna::beginRun(const art::Run&)
{
  if (fNumDigits) return;  // the first run's geometry sizes the maps for the job
  art::ServiceHandle<geo::Geometry> geom;
  const auto& xPlanes = geom->GetPlanesByView(geo::kX);
  const auto& yPlanes = geom->GetPlanesByView(geo::kY);
  // The first plane of a view stands for the whole view. An empty view gives 0 cells and avoids
  // dereferencing the begin iterator of an empty set.
  fCellsX = xPlanes.empty() ? 0 : static_cast<int>(geom->Plane(*xPlanes.begin())->Ncells());
  fCellsY = yPlanes.empty() ? 0 : static_cast<int>(geom->Plane(*yPlanes.begin())->Ncells());
  // Both maps span the planes of both views because analyze fills them with the detector-wide
  // plane number, not a number within the view.
  fPlanes = static_cast<int>(xPlanes.size() + yPlanes.size());
  art::ServiceHandle<art::TFileService> tfs;
  fNumDigits = tfs->make<TH1F>("fNumDigits", ";Digits;", 1000, 0, 1000);
  fADCs = tfs->make<TH1F>("fADCs", ";ADC;", 1000, 0, 1000);
  fHitCellsXView = tfs->make<TH2F>("fHitCellsXView", ";Plane; Cell", fPlanes, 0, fPlanes, fCellsX, 0, fCellsX);
  fHitCellsYView = tfs->make<TH2F>("fHitCellsYView", ";Plane; Cell", fPlanes, 0, fPlanes, fCellsY, 0, fCellsY);
}

void DetAna::analyze(const art::Event& evt)
{
  // A missing product throws here, whereas a product that is present but empty is handled below.
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDataLabel);
  if (digits->empty()) {
    if (msg1cnt <= 4) {
      std::cerr << "no raw digit list for this event" << std::endl;
      ++msg1cnt;
    }
    // Events without digits still enter the distribution, at 0.
    fNumDigits->Fill(0);
    return;
  }
  fNumDigits->Fill(digits->size());
  art::ServiceHandle<cmap::CMap> cmap;
  art::ServiceHandle<geo::Geometry> geom;
  for (const rawdata::RawDigit& digit : *digits) {
    // One entry per sample, so a digit with several samples counts several times.
    for (uint32_t i = 0; i < digit.NADC(); ++i) fADCs->Fill(digit.ADC(i));
    const unsigned plane = cmap->GetPlane(&digit), cell = cmap->GetCell(&digit);
    const geo::View_t view = geom->Plane(plane)->View();
    // The half offsets aim at bin centres: plane 3, cell 7 fills (3.5, 7.5), inside the unit bin
    // that starts at (3, 7). Digits of any other view are left out of both maps.
    if (view == geo::kX) fHitCellsXView->Fill(plane + 0.5, cell + 0.5);
    else if (view == geo::kY) fHitCellsYView->Fill(plane + 0.5, cell + 0.5);
  }
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::DetAna)
