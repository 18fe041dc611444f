// Every trigger-side product survives an event file: nested hit lists, Ptrs to one of them and the
// associations between tracks and hit lists, read back with the finders the studies use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "TriggerHits/DAQHit.h"

namespace trighits_test {

using namespace onyxddt;
using HitLists = std::vector<HitList>;

HitList Hits(int event, int n, uint64_t t0)
{
  const auto* map = daqchannelmap::DAQChannelMap::getInstance(2);
  HitList out;
  for (int i = 0; i < n; ++i) {
    const auto chan = map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(2, 10 + i, 20 + event));
    out.emplace_back(2, chan, onyxddt::ADC(static_cast<uint16_t>(100 + i)), onyxddt::TDC(t0 + uint64_t(i)));
  }
  return out;
}

/// Two slices of 2 and 3 hits; one track per slice with its own track-hit list.
class Planter : public art::EDProducer {
public:
  explicit Planter(fhicl::ParameterSet const&)
  {
    produces<HitList>();
    produces<GroupedHitList<onyxddt::TDC>>();
    produces<HitLists>();
    produces<HitLists>("trackhits");
    produces<std::vector<Track3D>>();
    produces<art::Assns<HitList, Track3D>>("slice");
    produces<art::Assns<Track3D, HitList>>();
    produces<std::vector<Track>>();
    produces<art::Assns<Track, HitList>>();
    produces<std::vector<TriggerDecision>>();
  }
  void produce(art::Event& e) override
  {
    const int ev = static_cast<int>(e.event());
    auto slices = std::make_unique<HitLists>(HitLists{Hits(ev, 2, 5000000000ull), Hits(ev, 3, 6000000000ull)});
    HitList flat;
    for (const auto& s : *slices) flat.insert(flat.end(), s.begin(), s.end());
    auto grouped = std::make_unique<GroupedHitList<onyxddt::TDC>>(flat, std::vector<std::size_t>{0, 2, 5});
    auto trackHits = std::make_unique<HitLists>(HitLists{Hits(ev, 1, 7), Hits(ev, 2, 8)});
    auto tracks = std::make_unique<std::vector<Track3D>>();
    auto tracks2d = std::make_unique<std::vector<Track>>();
    for (int k = 0; k < 2; ++k) {
      tracks->emplace_back(true, 0, TVector3(k, 2 * k, 3 * k + ev), TVector3(10 + k, 20, 30));
      tracks2d->emplace_back(uint8_t(1 + k), 0.5f * float(k + 1), 1.f, 2.f, 3.f, 4.f, 5.f, float(ev));
    }
    auto decisions = std::make_unique<std::vector<TriggerDecision>>();
    decisions->emplace_back(onyxddt::TDC(1000 + ev), onyxddt::TDC(64), onyxddt::TriggerMask(daqdataformats::TRIG_ID_DATA_SLOWMONO), 1);

    const auto sliceID = getProductID<HitLists>(e);
    const auto trackHitID = getProductID<HitLists>(e, "trackhits");
    const auto trackID = getProductID<std::vector<Track3D>>(e);
    const auto track2dID = getProductID<std::vector<Track>>(e);
    auto sliceToTrack = std::make_unique<art::Assns<HitList, Track3D>>();
    auto trackToHits = std::make_unique<art::Assns<Track3D, HitList>>();
    auto track2dToHits = std::make_unique<art::Assns<Track, HitList>>();
    for (std::size_t k = 0; k < 2; ++k) {
      const art::Ptr<Track3D> t(trackID, k, e.productGetter(trackID));
      // Crossed on purpose: slice k holds track 1 - k, so an index mix-up shows.
      sliceToTrack->addSingle(art::Ptr<HitList>(sliceID, 1 - k, e.productGetter(sliceID)), t);
      trackToHits->addSingle(t, art::Ptr<HitList>(trackHitID, k, e.productGetter(trackHitID)));
      track2dToHits->addSingle(art::Ptr<Track>(track2dID, k, e.productGetter(track2dID)),
                               art::Ptr<HitList>(trackHitID, 1 - k, e.productGetter(trackHitID)));
    }
    e.put(std::make_unique<HitList>(flat));
    e.put(std::move(grouped));
    e.put(std::move(slices));
    e.put(std::move(trackHits), "trackhits");
    e.put(std::move(tracks));
    e.put(std::move(sliceToTrack), "slice");
    e.put(std::move(trackToHits));
    e.put(std::move(tracks2d));
    e.put(std::move(track2dToHits));
    e.put(std::move(decisions));
  }
};

}  // namespace trighits_test

DEFINE_ART_MODULE(trighits_test::Planter)

namespace {

using namespace onyxddt;
using trighits_test::HitLists;
using trighits_test::Hits;

void CheckEvent(const art::Event& e)
{
  const int ev = static_cast<int>(e.event());
  const auto slices = e.getValidHandle<HitLists>("plant");
  ASSERT_EQ(slices->size(), 2u);
  EXPECT_EQ((*slices)[0], Hits(ev, 2, 5000000000ull));
  EXPECT_EQ((*slices)[1], Hits(ev, 3, 6000000000ull));
  const auto grouped = e.getValidHandle<GroupedHitList<onyxddt::TDC>>("plant");
  ASSERT_EQ(grouped->n_groups(), 2u);
  EXPECT_EQ(grouped->get(1), (*slices)[1]);
  EXPECT_EQ(e.getValidHandle<HitList>("plant")->size(), 5u);

  const art::FindManyP<Track3D> tracksOfSlice(slices, e, art::InputTag("plant", "slice"));
  ASSERT_TRUE(tracksOfSlice.isValid());
  ASSERT_EQ(tracksOfSlice.size(), 2u);
  std::vector<art::Ptr<Track3D>> tracks;
  for (std::size_t s = 0; s < 2; ++s) {
    const auto found = tracksOfSlice.at(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Start().Z(), 3.0 * double(1 - s) + ev);
    EXPECT_TRUE(found[0]->Is3D());
    tracks.push_back(found[0]);
  }
  const art::FindOneP<HitList> hitsOfTrack(tracks, e, art::InputTag("plant"));
  ASSERT_TRUE(hitsOfTrack.isValid());
  EXPECT_EQ(hitsOfTrack.at(0)->size(), 2u);  // track 1 of slice 0 has the 2-hit track list
  EXPECT_EQ(*hitsOfTrack.at(1), Hits(ev, 1, 7));

  const auto tracks2d = e.getValidHandle<std::vector<Track>>("plant");
  const art::FindOneP<HitList> hitsOf2d(tracks2d, e, art::InputTag("plant"));
  ASSERT_EQ(hitsOf2d.size(), 2u);
  EXPECT_EQ(hitsOf2d.at(0)->size(), 2u);
  EXPECT_EQ((*tracks2d)[1].InverseBeta(), 1.0f);
  EXPECT_EQ((*tracks2d)[0].EndT(), float(ev));

  const auto decisions = e.getValidHandle<std::vector<TriggerDecision>>("plant");
  ASSERT_EQ(decisions->size(), 1u);
  EXPECT_EQ((*decisions)[0].start(), 1000u + unsigned(ev));
  EXPECT_EQ((*decisions)[0].mask(), daqdataformats::TRIG_ID_DATA_SLOWMONO);
}

TEST(TriggerProducts, SurviveTheEventFile)
{
  {
    art::test::TestJob job(
        "process_name: W source: { module_type: EmptyEvent maxEvents: 2 } "
        "physics: { producers: { plant: { module_type: Planter } } p: [plant] o: [out] } "
        "outputs: { out: { module_type: RootOutput fileName: \"trigger_products.root\" } }");
    job.onEvent(CheckEvent);
    job.run();
  }
  int seen = 0;
  art::test::TestJob job("process_name: R source: { module_type: RootInput fileNames: [\"trigger_products.root\"] }");
  job.onEvent([&](const art::Event& e) {
    ++seen;
    CheckEvent(e);
  });
  job.run();
  EXPECT_EQ(seen, 2);
}

}  // namespace
