#include "ShowerLID/DeconvolveAlg.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace slid {

DeconvolveAlg::DeconvolveAlg(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  mf::LogInfo("DeconvolveAlg") << " DeconvolveAlg::DeconvolveAlg()\n";
}

void DeconvolveAlg::reconfigure(const fhicl::ParameterSet& pset) { fExpConst = pset.get<float>("ExpConst"); }

float DeconvolveAlg::DistanceToCore(const geo::GeometryBase& geom, const rb::CellHit& hit, const rb::Prong& prong)
{
  if (prong.Is2D() && prong.View() != hit.View()) return 9999;
  double c[3];
  geom.Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(c);
  const TVector3 q0(c[0], c[1], c[2]);
  const TVector3 q1 = q0 + (hit.View() == geo::kX ? TVector3(0, 1, 0) : TVector3(1, 0, 0));
  const TVector3 p0 = prong.Start();
  const double d2 = geo::ClosestApproach(p0, p0 + prong.Dir(), q0, q1, nullptr, nullptr, nullptr, nullptr);
  return float(std::sqrt(std::max(d2, 0.0)));
}

float DeconvolveAlg::DistanceToCore(art::Ptr<rb::CellHit> hit, const rb::Prong& prong) const
{
  return DistanceToCore(*art::ServiceHandle<geo::Geometry>(), *hit, prong);
}

void DeconvolveAlg::GetWeights(std::vector<rb::Prong>& prongs, const std::vector<float>& totpe) const
{
  GetWeights(*art::ServiceHandle<geo::Geometry>(), prongs, totpe);
}

void DeconvolveAlg::GetWeights(const geo::GeometryBase& geom, std::vector<rb::Prong>& prongs,
                               const std::vector<float>& totpe) const
{
  // channel -> (prong -> position of the hit in that prong). A hash of each prong's hits by
  // channel finds the equal hits of later prongs without comparing every pair; the last
  // matching position per prong and channel wins, as a pairwise scan in order would give.
  std::map<std::uint32_t, std::map<int, int>> shared;
  const int n = int(prongs.size());
  std::vector<std::unordered_multimap<std::uint32_t, int>> byChannel(n);
  for (int j = 0; j < n; ++j)
    for (unsigned int b = 0; b < prongs[j].NCell(); ++b) byChannel[j].emplace(prongs[j].Cell(b)->Channel(), int(b));
  for (int i = 0; i < n; ++i)
    for (unsigned int a = 0; a < prongs[i].NCell(); ++a) {
      const art::Ptr<rb::CellHit> hi = prongs[i].Cell(a);
      for (int j = i + 1; j < n; ++j) {
        auto [lo, hiEnd] = byChannel[j].equal_range(hi->Channel());
        int last = -1;
        for (auto it = lo; it != hiEnd; ++it)
          if (*prongs[j].Cell(unsigned(it->second)) == *hi) last = std::max(last, it->second);
        if (last < 0) continue;
        auto& m = shared[hi->Channel()];
        m[i] = int(a);
        m[j] = last;
      }
    }

  for (const auto& [channel, entries] : shared) {
    std::vector<double> raw;
    double total = 0;
    for (const auto& [p, c] : entries) {
      const float d = DistanceToCore(geom, *prongs[p].Cell(unsigned(c)), prongs[p]);
      if (d == 9999) {
        raw.push_back(-1);
        continue;
      }
      raw.push_back(double(totpe.at(p)) * std::exp(-double(fExpConst) * d));
      total += raw.back();
    }
    int seeing = 0;
    for (double r : raw) seeing += r >= 0;
    std::size_t k = 0;
    for (const auto& [p, c] : entries) {
      const double r = raw[k++];
      double w = 0;
      if (r >= 0) w = total > 0 ? r / total : 1.0 / seeing;
      prongs[p].SetWeight(unsigned(c), w);
    }
  }
}

}  // namespace slid
