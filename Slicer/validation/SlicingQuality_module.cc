// slicer::SlicingQuality: the slicing-quality figures of one slicer against the truth of the
// back-tracking service (func/SlicingQuality.h), printed as one block at the end of the job.
// Events without truth are counted as spills but add no interaction.
//
// "JudgeTargets" (default false): also judge the physics targets (docs/slicing.md) by the
// validations' rule and end the job with an error when one is missed by more than 2σ.
// "ValuesFile" (default empty: none): one line per counted interaction, "completeness purity
// purity_with_noise noise_slice_GeV energy_GeV", for the full-size script that pools several jobs.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Slicer/func/SlicingQuality.h"
#include "Slicer/validation/SliceTruthRows.h"

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class SlicingQualityAna : public art::EDAnalyzer {
public:
  explicit SlicingQualityAna(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")), fCellHitLabel(pset.get<std::string>("CellHitLabel")),
      fJudgeTargets(pset.get<bool>("JudgeTargets", false)), fValuesFile(pset.get<std::string>("ValuesFile", ""))
  {
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    auto sliceHandle = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
    if (!bt->HaveTruthInfo()) {
      fQuality.AddSpill({}, 0, 0);
      return;
    }
    art::PtrVector<rb::Cluster> slices;
    for (size_t i = 0; i < sliceHandle->size(); ++i) slices.push_back(art::Ptr<rb::Cluster>(sliceHandle, i));
    unsigned int noiseInNoiseSlice = 0;
    const std::vector<SliceTruthRow> rows = SliceTruthRows(*bt, slices, noiseInNoiseSlice);
    unsigned int noiseHits = 0;
    for (size_t i = 0; i < hitHandle->size(); ++i)
      if (bt->IsNoise(art::Ptr<rb::CellHit>(hitHandle, i))) ++noiseHits;
    fQuality.AddSpill(rows, noiseHits, noiseInNoiseSlice);
  }

  void endJob() override
  {
    const SlicingQualityFigures f = fQuality.Figures();
    std::cout << SlicingQuality::Format(f, fSlicerLabel) << std::flush;
    if (!fValuesFile.empty()) WriteValues();
    if (!fJudgeTargets) return;
    std::ostringstream missed;
    for (const target::Verdict& v : SlicingQuality::JudgeTargets(f, fSlicerLabel)) {
      std::cout << "target: " << v.line << "\n";
      if (v.failed) missed << " " << v.line << ";";
    }
    std::cout << std::flush;
    if (!missed.str().empty())
      throw cet::exception("SlicingQuality") << "slicing targets missed by more than 2 sigma (docs/slicing.md):"
                                             << missed.str() << "\n";
  }

private:
  void WriteValues() const
  {
    std::ofstream out(fValuesFile);
    out << "# completeness purity purity_with_noise noise_slice_GeV energy_GeV\n";
    char line[160];
    for (const InteractionQuality& q : fQuality.Interactions()) {
      std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f %.6f\n", q.completeness, q.purity, q.purityWithNoise,
                    q.noiseSliceGeV, q.energyGeV);
      out << line;
    }
    out.close();
    if (!out)
      throw cet::exception("SlicingQuality") << "cannot write the values file \"" << fValuesFile
                                             << "\" (key \"ValuesFile\")\n";
  }

  std::string fSlicerLabel;
  std::string fCellHitLabel;
  bool fJudgeTargets;
  std::string fValuesFile;
  SlicingQuality fQuality;
};

}  // namespace slicer

DEFINE_ART_MODULE(slicer::SlicingQualityAna)
