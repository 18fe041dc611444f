// trigfix::TriggerPlanter (test support): puts, in every event, trigger-side products written out
// in its configuration, for studies run on exact cases from FHiCL alone.
//   "Hits": [ { plane: P cell: C view: V adc: A tdc: T }, ... ]   -> std::vector<DAQHit>
//   "TimeSlices", "RemoveNoiseSlices": [ [hit index, ...], ... ]  -> GroupedHitList<TDC>, instances
//                                                                    "time" and "removenoise"
//   "SpaceSlices": [ [hit index, ...], ... ]                      -> std::vector<std::vector<DAQHit>>,
//                                                                    instance "space"
//   "Tracks": [ { start: [x cell, y cell, plane] end: [...] hits: [index, ...] slice: k is3D: true } ]
//             -> std::vector<Track3D>, one hit list per track, Assns<Track3D, hit list> and, under
//                instance "slicetracks", Assns<space slice, Track3D>
//   "Decisions": [ { start: T duration: D mask: M prescale: P }, ... ] -> std::vector<TriggerDecision>
// A hit index or slice number outside its list stops the job naming the key and the value.
#include <memory>
#include <string>
#include <vector>

#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class TriggerPlanter : public art::EDProducer {
public:
  explicit TriggerPlanter(const fhicl::ParameterSet& p);
  void produce(art::Event& e) override;

private:
  using Groups = std::vector<std::vector<std::size_t>>;
  onyxddt::HitList Pick(const std::vector<std::size_t>& indices, const char* key) const;
  onyxddt::GroupedHitList<onyxddt::TDC> Grouped(const Groups& groups, const char* key) const;

  struct PlannedTrack {
    onyxddt::Track3D track;
    std::vector<std::size_t> hits;
    std::size_t slice;
  };
  onyxddt::HitList fHits;
  Groups fTime, fRemoveNoise, fSpace;
  std::vector<PlannedTrack> fTracks;
  std::vector<onyxddt::TriggerDecision> fDecisions;
};

TriggerPlanter::TriggerPlanter(const fhicl::ParameterSet& p)
  : fTime(p.get<Groups>("TimeSlices", {})),
    fRemoveNoise(p.get<Groups>("RemoveNoiseSlices", {})),
    fSpace(p.get<Groups>("SpaceSlices", {}))
{
  for (const auto& h : p.get<std::vector<fhicl::ParameterSet>>("Hits", {}))
    fHits.emplace_back(2, 0, onyxddt::Plane(h.get<uint16_t>("plane")), onyxddt::Cell(h.get<uint16_t>("cell")),
                       onyxddt::View(static_cast<uint8_t>(h.get<unsigned>("view"))), onyxddt::ADC(h.get<uint16_t>("adc")),
                       onyxddt::TDC(h.get<uint64_t>("tdc")));
  for (const auto& t : p.get<std::vector<fhicl::ParameterSet>>("Tracks", {})) {
    const auto start = t.get<std::vector<double>>("start"), end = t.get<std::vector<double>>("end");
    if (start.size() != 3 || end.size() != 3)
      throw cet::exception("Configuration") << "TriggerPlanter: a track's \"start\" and \"end\" need 3 values\n";
    const std::size_t slice = t.get<std::size_t>("slice");
    if (slice >= fSpace.size())
      throw cet::exception("Configuration") << "TriggerPlanter: track slice " << slice << " outside \"SpaceSlices\" ("
                                            << fSpace.size() << ")\n";
    fTracks.push_back({onyxddt::Track3D(t.get<bool>("is3D", true), 0, TVector3(start[0], start[1], start[2]),
                                        TVector3(end[0], end[1], end[2])),
                       t.get<std::vector<std::size_t>>("hits"), slice});
  }
  for (const auto& d : p.get<std::vector<fhicl::ParameterSet>>("Decisions", {}))
    fDecisions.emplace_back(onyxddt::TDC(d.get<uint64_t>("start")), onyxddt::TDC(d.get<uint64_t>("duration")),
                            onyxddt::TriggerMask(static_cast<daqdataformats::trigID>(d.get<int>("mask", 0))),
                            d.get<uint32_t>("prescale", 1));
  // Check every index now, so that a bad table stops the job before its first event.
  for (const auto* g : {&fTime, &fRemoveNoise, &fSpace})
    for (const auto& group : *g) Pick(group, "slice");
  for (const PlannedTrack& t : fTracks) Pick(t.hits, "Tracks");
  produces<std::vector<onyxddt::DAQHit>>();
  produces<onyxddt::GroupedHitList<onyxddt::TDC>>("time");
  produces<onyxddt::GroupedHitList<onyxddt::TDC>>("removenoise");
  produces<std::vector<onyxddt::HitList>>("space");
  produces<std::vector<onyxddt::Track3D>>();
  produces<std::vector<onyxddt::HitList>>();
  produces<art::Assns<onyxddt::Track3D, onyxddt::HitList>>();
  produces<art::Assns<onyxddt::HitList, onyxddt::Track3D>>("slicetracks");
  produces<std::vector<onyxddt::TriggerDecision>>();
}

onyxddt::HitList TriggerPlanter::Pick(const std::vector<std::size_t>& indices, const char* key) const
{
  onyxddt::HitList out;
  for (const std::size_t i : indices) {
    if (i >= fHits.size())
      throw cet::exception("Configuration") << "TriggerPlanter: hit index " << i << " in \"" << key
                                            << "\" outside \"Hits\" (" << fHits.size() << " hits)\n";
    out.push_back(fHits[i]);
  }
  return out;
}

onyxddt::GroupedHitList<onyxddt::TDC> TriggerPlanter::Grouped(const Groups& groups, const char* key) const
{
  onyxddt::HitList all;
  std::vector<std::size_t> bounds;
  if (!groups.empty()) bounds.push_back(0);
  for (const auto& g : groups) {
    const onyxddt::HitList hits = Pick(g, key);
    all.insert(all.end(), hits.begin(), hits.end());
    bounds.push_back(all.size());
  }
  return onyxddt::GroupedHitList<onyxddt::TDC>(std::move(all), std::move(bounds));
}

void TriggerPlanter::produce(art::Event& e)
{
  auto space = std::make_unique<std::vector<onyxddt::HitList>>();
  for (const auto& g : fSpace) space->push_back(Pick(g, "SpaceSlices"));
  auto tracks = std::make_unique<std::vector<onyxddt::Track3D>>();
  auto lists = std::make_unique<std::vector<onyxddt::HitList>>();
  auto toHits = std::make_unique<art::Assns<onyxddt::Track3D, onyxddt::HitList>>();
  auto fromSlice = std::make_unique<art::Assns<onyxddt::HitList, onyxddt::Track3D>>();
  const art::PtrMaker<onyxddt::Track3D> trackPtr(e, *this);
  const art::PtrMaker<onyxddt::HitList> listPtr(e, *this);
  const art::PtrMaker<onyxddt::HitList> slicePtr(e, *this, "space");
  for (std::size_t t = 0; t < fTracks.size(); ++t) {
    tracks->push_back(fTracks[t].track);
    lists->push_back(Pick(fTracks[t].hits, "Tracks"));
    toHits->addSingle(trackPtr(t), listPtr(t));
    fromSlice->addSingle(slicePtr(fTracks[t].slice), trackPtr(t));
  }
  e.put(std::make_unique<std::vector<onyxddt::DAQHit>>(fHits));
  e.put(std::make_unique<onyxddt::GroupedHitList<onyxddt::TDC>>(Grouped(fTime, "TimeSlices")), "time");
  e.put(std::make_unique<onyxddt::GroupedHitList<onyxddt::TDC>>(Grouped(fRemoveNoise, "RemoveNoiseSlices")),
        "removenoise");
  e.put(std::move(space), "space");
  e.put(std::move(tracks));
  e.put(std::move(lists));
  e.put(std::move(toHits));
  e.put(std::move(fromSlice), "slicetracks");
  e.put(std::make_unique<std::vector<onyxddt::TriggerDecision>>(fDecisions));
}

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::TriggerPlanter)
