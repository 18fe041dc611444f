// slicer::IdenticalSlicerAna: checks, event by event, that two slice collections are identical
// hit by hit (the noise slice of the collection under test excepted) and that neither the hit
// collection nor any slice holds the same hit twice. Meant for test jobs: the uniqueness checks
// compare all pairs. The first difference ends the job.
#include <iostream>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class IdenticalSlicerAna : public art::EDAnalyzer {
public:
  explicit IdenticalSlicerAna(const fhicl::ParameterSet& pset);
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& pset) override;

private:
  std::string fCellHitInput;
  std::string fOldSlicerLabel;
  std::string fNewSlicerLabel;
};

namespace {
[[noreturn]] void Fail(const std::string& condition)
{
  throw cet::exception("IdenticalSlicerAna") << "Check failed: " << condition << "\n";
}
}  // namespace

IdenticalSlicerAna::IdenticalSlicerAna(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
}

void IdenticalSlicerAna::reconfigure(const fhicl::ParameterSet& pset)
{
  fCellHitInput = pset.get<std::string>("CellHitInput");
  fOldSlicerLabel = pset.get<std::string>("OldSlicerLabel");
  fNewSlicerLabel = pset.get<std::string>("NewSlicerLabel");
}

void IdenticalSlicerAna::analyze(const art::Event& evt)
{
  auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitInput);
  std::vector<art::Ptr<rb::CellHit>> hits;
  for (size_t i = 0; i < hitHandle->size(); ++i) hits.emplace_back(hitHandle, i);
  const std::vector<rb::Cluster> oldSlices = *evt.getValidHandle<std::vector<rb::Cluster>>(fOldSlicerLabel);
  const std::vector<rb::Cluster> newSlices = *evt.getValidHandle<std::vector<rb::Cluster>>(fNewSlicerLabel);

  if (!(newSlices.size() == oldSlices.size())) Fail("newSlices.size() == oldSlices.size()");

  for (size_t iSlc = 0; iSlc < newSlices.size(); ++iSlc) {
    if (newSlices[iSlc].IsNoise()) continue;
    if (!(newSlices[iSlc].NCell() == oldSlices[iSlc].NCell()))
      Fail("newSlices[iSlc].NCell() == oldSlices[iSlc].NCell() (slice " + std::to_string(iSlc) + ")");
    for (unsigned int iHit = 0; iHit < newSlices[iSlc].NCell(); ++iHit)
      if (!(*oldSlices[iSlc].Cell(iHit) == *newSlices[iSlc].Cell(iHit)))
        Fail("*oldSlices[iSlc].Cell(iHit) == *newSlices[iSlc].Cell(iHit) (slice " + std::to_string(iSlc) + ", hit " +
             std::to_string(iHit) + ")");
  }

  for (size_t a = 0; a < hits.size(); ++a)
    for (size_t b = 0; b < hits.size(); ++b)
      if (a != b && *hits[a] == *hits[b]) Fail("CalHits are not unique!");

  for (const rb::Cluster& slice : newSlices) {
    const unsigned int n = slice.NCell();
    for (unsigned int a = 0; a < n; ++a)
      for (unsigned int b = 0; b < n; ++b) {
        if (a == b || !(*slice.Cell(a) == *slice.Cell(b))) continue;
        for (unsigned int k : {a, b}) {
          const rb::CellHit& h = *slice.Cell(k);
          std::cout << k << "   " << h.Cell() << "  " << h.Plane() << "  " << h.PE() << "  " << h.TDC() << std::endl;
        }
        Fail("Cells are not unique");
      }
  }

  std::cout << " slices are idential " << std::endl;
}

}  // namespace slicer

DEFINE_ART_MODULE(slicer::IdenticalSlicerAna)
