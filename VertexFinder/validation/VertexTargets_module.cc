// The vertex figure of the validations (docs/validation.md, docs/hough-transform.md): over the
// non-noise slices that are the mutual-best match of a generated neutrino interaction, the 68 %
// quantile of the 3-D distance between the slice's vertex and the interaction's, per sample
// (muon-neutrino CC, electron-neutrino CC, the rest), with its statistical error.
//
//   SliceLabel: "slicer"  VertexLabel: "elasticarmshs"
//   Recorded: [ { Sample: "numu CC" Dr68: 10.4 }, ... ]   the full-size figures recorded in docs;
//     each sample's figure is judged against its own ("no regression": a figure above the
//     recorded one by more than twice its error ends the job with an error)
//   ValuesFile: ""   when set, one line "SAMPLE_WITH_UNDERSCORES DR" per slice with one vertex, for
//     the full-size script that pools several jobs
// A slice with no vertex or several counts in "slices with one vertex" only. A vertex farther than
// 60 m from its interaction is printed with its event.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"
#include "Utilities/func/TargetCheck.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace vf {

class VertexTargets : public art::EDAnalyzer {
public:
  static constexpr const char* kSamples[] = {"numu CC", "nue CC", "other"};
  static constexpr double kFarCm = 6000;

  explicit VertexTargets(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fSliceLabel(p.get<std::string>("SliceLabel")), fVertexLabel(p.get<std::string>("VertexLabel")),
      fValuesFile(p.get<std::string>("ValuesFile", ""))
  {
    for (const auto& r : p.get<std::vector<fhicl::ParameterSet>>("Recorded", {})) {
      const std::string sample = r.get<std::string>("Sample");
      if (!fSamples.count(sample))
        throw cet::exception("Configuration") << "VertexTargets: \"Recorded\" names the sample \"" << sample
                                              << "\"; the samples are \"numu CC\", \"nue CC\" and \"other\"\n";
      const double dr68 = r.get<double>("Dr68");
      if (!(dr68 > 0))
        throw cet::exception("Configuration") << "VertexTargets: \"Recorded\" Dr68 of \"" << sample
                                              << "\" must be positive, not " << dr68 << "\n";
      fRecorded[sample] = dr68;
    }
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    art::PtrVector<rb::Cluster> list;
    for (std::size_t i = 0; i < slices->size(); ++i) list.push_back(art::Ptr<rb::Cluster>(slices, i));
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    const auto all = bt.allMCTruth();
    const auto fave = cheat::getFaveIdsByEfficiency(all, bt.SlicesToMCTruthsTable(list));
    const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertexLabel);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise() || fave[i] < 0) continue;
      const simb::MCTruth& truth = *all[fave[i]].neutrinoInt;
      if (!truth.NeutrinoSet()) continue;
      const simb::MCNeutrino& nu = truth.GetNeutrino();
      const int flavour = std::abs(nu.Nu().PdgCode());
      const std::string sample = nu.CCNC() == simb::kCC && flavour == 14 ? "numu CC"
                                 : nu.CCNC() == simb::kCC && flavour == 12 ? "nue CC"
                                                                           : "other";
      Sample& s = fSamples[sample];
      ++s.slices;
      const auto& v = fmv.at(i);
      if (v.size() != 1) continue;
      const double dx = v[0]->GetX() - nu.Nu().Vx(0), dy = v[0]->GetY() - nu.Nu().Vy(0), dz = v[0]->GetZ() - nu.Nu().Vz(0);
      const double dr = std::sqrt(dx * dx + dy * dy + dz * dz);
      s.dr.push_back(dr);
      // Farther than the detector is long: name the event, it is a fault to look at.
      if (!(dr < kFarCm))
        std::cout << "vertex " << sample << ": run " << evt.run() << " subrun " << evt.subRun() << " event " << evt.event()
                  << " slice " << i << ": vertex (" << v[0]->GetX() << ", " << v[0]->GetY() << ", " << v[0]->GetZ()
                  << ") is " << dr << " cm from the interaction's\n";
    }
  }

  void endJob() override
  {
    std::ostringstream missed;
    for (const char* name : kSamples) {
      const Sample& s = fSamples[name];
      if (s.slices == 0 && !fRecorded.count(name)) continue;
      const double fig = target::Quantile(s.dr, 0.68), err = target::QuantileError(s.dr, 0.68);
      char line[256];
      std::snprintf(line, sizeof line, "vertex %s: %lu matched slices, %.3f with one vertex, 68%% of |dr| %.2f +- %.2f cm",
                    name, s.slices, s.slices ? double(s.dr.size()) / s.slices : 0.0, s.dr.empty() ? 0.0 : fig,
                    s.dr.empty() ? 0.0 : err);
      std::cout << line << "\n";
      const auto r = fRecorded.find(name);
      if (r == fRecorded.end()) continue;
      const target::Verdict v = target::Judge(std::string("vertex ") + name + " 68% of |dr| (cm) against the recorded figure",
                                              fig, err, "<=", r->second);
      std::cout << "target: " << v.line << "\n";
      if (v.failed) missed << " " << v.line << ";";
    }
    std::cout << std::flush;
    if (!fValuesFile.empty()) WriteValues();
    if (!missed.str().empty())
      throw cet::exception("VertexTargets") << "vertex figures worse than recorded by more than 2 sigma:" << missed.str()
                                            << "\n";
  }

private:
  struct Sample {
    unsigned long slices = 0;
    std::vector<double> dr;
  };

  void WriteValues()
  {
    std::ofstream out(fValuesFile);
    out << "# sample |dr| (cm) of each matched slice with one vertex\n";
    for (const char* name : kSamples) {
      std::string tag = name;
      for (char& c : tag)
        if (c == ' ') c = '_';
      for (double d : fSamples[name].dr) out << tag << ' ' << d << '\n';
    }
    out.close();
    if (!out)
      throw cet::exception("VertexTargets") << "cannot write the values file \"" << fValuesFile << "\" (key \"ValuesFile\")\n";
  }

  std::string fSliceLabel, fVertexLabel, fValuesFile;
  std::map<std::string, Sample> fSamples{{"numu CC", {}}, {"nue CC", {}}, {"other", {}}};
  std::map<std::string, double> fRecorded;
};

}  // namespace vf

DEFINE_ART_MODULE(vf::VertexTargets)
