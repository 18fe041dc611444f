// The reconstruction quality check of the fixture jobs: physics figures of each configured
// reconstruction stage against the truth, one line per figure at the end of the job, and a job
// failure when a figure is worse than its bound. Stages are optional tables; a stage without
// its table is not checked (docs/sim-fixtures.md).
//
//   Vertex: { VertexLabel: "elasticarmshs" MinOneVertexFraction: 0.9 MaxDr68: 10 }
//     over non-noise slices that are the mutual-best match of a neutrino interaction: the
//     fraction with exactly one vertex, the RMS of dx, dy, dz (reconstructed - true) and the
//     68 % quantile of |dr|.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class RecoQualityCheck : public art::EDAnalyzer {
public:
  explicit RecoQualityCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
    if (p.has_key("Vertex")) {
      const auto v = p.get<fhicl::ParameterSet>("Vertex");
      fVertex.on = true;
      fVertex.label = v.get<std::string>("VertexLabel");
      fVertex.minOneVertex = v.get<double>("MinOneVertexFraction");
      fVertex.maxDr68 = v.get<double>("MaxDr68");
    }
  }

  void analyze(const art::Event& evt) override
  {
    if (!fVertex.on) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    art::PtrVector<rb::Cluster> list;
    for (std::size_t i = 0; i < slices->size(); ++i) list.push_back(art::Ptr<rb::Cluster>(slices, i));
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    const auto all = bt.allMCTruth();
    const auto table = bt.SlicesToMCTruthsTable(list);
    const auto fave = cheat::getFaveIdsByEfficiency(all, table);
    const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertex.label);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise() || fave[i] < 0) continue;
      const simb::MCTruth& truth = *all[fave[i]].neutrinoInt;
      if (!truth.NeutrinoSet()) continue;
      ++fVertex.slices;
      const auto& v = fmv.at(i);
      if (v.size() != 1) continue;
      ++fVertex.oneVertex;
      const simb::MCParticle& nu = truth.GetNeutrino().Nu();
      const double d[3] = {v[0]->GetX() - nu.Vx(0), v[0]->GetY() - nu.Vy(0), v[0]->GetZ() - nu.Vz(0)};
      for (int k = 0; k < 3; ++k) fVertex.d[k].push_back(d[k]);
      fVertex.dr.push_back(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
  }

  void endJob() override
  {
    if (!fVertex.on) return;
    std::vector<std::string> failed;
    const double frac = fVertex.slices ? double(fVertex.oneVertex) / fVertex.slices : 0;
    Report("vertex", "slices with one vertex", frac, ">=", fVertex.minOneVertex, frac >= fVertex.minOneVertex, failed);
    const char* axes[3] = {"dx", "dy", "dz"};
    for (int k = 0; k < 3; ++k) Report("vertex", std::string("RMS of ") + axes[k] + " (cm)", Rms(fVertex.d[k]), "", 0, true, failed);
    std::vector<double> dr = fVertex.dr;
    double q68 = 0;
    if (!dr.empty()) {
      std::sort(dr.begin(), dr.end());
      q68 = dr[std::min(dr.size() - 1, static_cast<std::size_t>(std::ceil(0.68 * dr.size())) - 1)];
    }
    Report("vertex", "68% quantile of |dr| (cm)", q68, "<=", fVertex.maxDr68, !dr.empty() && q68 <= fVertex.maxDr68, failed);
    std::cout << "RecoQualityCheck: vertex: " << fVertex.slices << " matched neutrino slices" << std::endl;
    if (!failed.empty()) {
      cet::exception e("RecoQualityCheck");
      e << "figures worse than their bounds:";
      for (const auto& f : failed) e << " " << f << ";";
      throw e << "\n";
    }
  }

private:
  static double Rms(const std::vector<double>& x)
  {
    if (x.empty()) return 0;
    double s = 0, s2 = 0;
    for (double v : x) s += v, s2 += v * v;
    const double m = s / x.size();
    return std::sqrt(std::max(0.0, s2 / x.size() - m * m));
  }

  static void Report(const std::string& stage, const std::string& figure, double value, const std::string& op,
                     double bound, bool ok, std::vector<std::string>& failed)
  {
    std::ostringstream line;
    line << "RecoQualityCheck: " << stage << ": " << figure << " = " << std::setprecision(4) << value;
    if (!op.empty()) line << " (bound " << op << " " << bound << (ok ? ", ok)" : ", FAILED)");
    std::cout << line.str() << std::endl;
    if (!ok) failed.push_back(stage + " " + figure);
  }

  std::string fSliceLabel;
  struct {
    bool on = false;
    std::string label;
    double minOneVertex = 0, maxDr68 = 0;
    unsigned long slices = 0, oneVertex = 0;
    std::vector<double> d[3], dr;
  } fVertex;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::RecoQualityCheck)
