// Simulated-event fixture, planted line events: cell hits laid along straight segments or listed
// one by one, grouped into slices as the configuration says, with an optional noise flag and a
// filter list naming the slices marked "Filtered". For reconstruction tests that need a precise
// picture (gaps of planes, side-by-side tracks, lone hits) rather than simulated particles.
//
// Per slice: "Lines" [[x0, y0, z0, x1, y1, z1], ...] (cm; the cells each segment crosses, PE =
// "PEPerCm" x the path in the cell, time "Time" ns), "Hits" [[plane, cell, PE, TNS, ADC], ...],
// "Noise" (false), "Filtered" (false). Hits follow the chain's rule ADC = PE / "PEPerADC" (listed
// hits give their ADC), carry the channel map's logical channel and the simulation bit. A cell
// crossed twice within a slice is one hit with the summed PE.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBaseHit/CellHit.h"
#include "SimFixtures/func/StraightTrack.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class PlantedHits : public art::EDProducer {
public:
  explicit PlantedHits(const fhicl::ParameterSet& p)
    : fPEPerCm(p.get<double>("PEPerCm", 20)),
      fPEPerADC(p.get<double>("PEPerADC", 1)),
      fTime(p.get<double>("Time", 1000)),
      fSlices(p.get<std::vector<fhicl::ParameterSet>>("Slices", {}))
  {
    if (!(fPEPerADC > 0)) throw cet::exception("Configuration") << "PlantedHits: \"PEPerADC\" must be positive\n";
    if (!(fPEPerCm > 0)) throw cet::exception("Configuration") << "PlantedHits: \"PEPerCm\" must be positive\n";
    for (std::size_t s = 0; s < fSlices.size(); ++s) {
      for (const auto& l : fSlices[s].get<std::vector<std::vector<double>>>("Lines", {}))
        if (l.size() != 6)
          throw cet::exception("Configuration")
            << "PlantedHits: \"Slices\"[" << s << "].\"Lines\": each line needs 6 numbers (x0 y0 z0 x1 y1 z1)\n";
      for (const auto& h : fSlices[s].get<std::vector<std::vector<double>>>("Hits", {}))
        if (h.size() != 5 || h[0] < 0 || h[1] < 0)
          throw cet::exception("Configuration")
            << "PlantedHits: \"Slices\"[" << s << "].\"Hits\": each hit needs 5 numbers (plane cell PE TNS ADC)\n";
    }
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rb::Cluster>>();
    produces<rb::FilterList<rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    auto filtered = std::make_unique<rb::FilterList<rb::Cluster>>();
    const art::PtrMaker<rb::Cluster> slicePtr(evt, *this);
    std::vector<std::vector<std::size_t>> members;  // hit keys per slice

    for (std::size_t s = 0; s < fSlices.size(); ++s) {
      const fhicl::ParameterSet& cfg = fSlices[s];
      struct Planted {
        double pe = 0, tns = 0;
        int adc = -1;  // -1: from PE
      };
      std::map<std::pair<unsigned, unsigned>, Planted> cells;
      for (const auto& l : cfg.get<std::vector<std::vector<double>>>("Lines", {})) {
        for (const Chord& c : CellsAlong(geom, TVector3(l[0], l[1], l[2]), TVector3(l[3], l[4], l[5]))) {
          if (!(c.Length() > 1e-6)) continue;
          Planted& p = cells[{c.chan.Plane(), c.chan.Cell()}];
          p.pe += fPEPerCm * c.Length();
          p.tns = fTime;
        }
      }
      for (const auto& h : cfg.get<std::vector<std::vector<double>>>("Hits", {})) {
        const auto plane = static_cast<unsigned>(h[0]), cell = static_cast<unsigned>(h[1]);
        if (plane >= geom.NPlanes() || cell >= geom.Plane(plane)->Ncells())
          throw cet::exception("Configuration") << "PlantedHits: \"Slices\"[" << s << "].\"Hits\": no cell (" << plane
                                                << ", " << cell << ") in this detector\n";
        cells[{plane, cell}] = Planted{h[2], h[3], static_cast<int>(h[4])};
      }
      std::vector<std::size_t>& keys = members.emplace_back();
      for (const auto& [chan, p] : cells) {
        keys.push_back(hits->size());
        hits->push_back(MakeHit(geom, chan.first, chan.second, p));
      }
    }
    // The slices read their hits' views through the Ptrs before the hits are in the event, so
    // each Ptr also holds its hit's address (the vector's buffer moves into the event with it).
    const art::ProductID hitsID = getProductID<std::vector<rb::CellHit>>(evt);
    for (std::size_t s = 0; s < fSlices.size(); ++s) {
      rb::Cluster slice;
      for (const std::size_t k : members[s]) slice.Add(art::Ptr<rb::CellHit>(hitsID, &(*hits)[k], k));
      slice.SetNoise(fSlices[s].get<bool>("Noise", false));
      slice.SetID(static_cast<int>(s));
      slices->push_back(slice);
      if (fSlices[s].get<bool>("Filtered", false)) filtered->Add(slicePtr(slices->size() - 1));
    }
    evt.put(std::move(hits));
    evt.put(std::move(slices));
    evt.put(std::move(filtered));
  }

private:
  template <class P>
  rb::CellHit MakeHit(const geo::GeometryBase& geom, unsigned plane, unsigned cell, const P& p) const
  {
    rb::CellHit h;
    h.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), plane, cell));
    h.SetMC();
    const double adc = p.adc >= 0 ? p.adc : std::lround(p.pe / fPEPerADC);
    h.SetADC(0, static_cast<int16_t>(std::min(32767.0, adc)));
    h.SetTDC(static_cast<int32_t>(std::lround(p.tns / 15.625)));
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(cell));
    h.SetView(geom.Plane(plane)->View());
    h.SetPE(static_cast<float>(p.pe));
    h.SetTNS(static_cast<float>(p.tns), true);
    return h;
  }

  double fPEPerCm, fPEPerADC, fTime;
  std::vector<fhicl::ParameterSet> fSlices;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::PlantedHits)
