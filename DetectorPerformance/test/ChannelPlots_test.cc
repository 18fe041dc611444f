// The per-FEB channel plots on planted digits and tracks of the prototype: which bundles a digit
// feeds (watched FEBs, a FEB under two groups, a repeated entry), the good-track cuts at their
// bounds, the booked-channel maps, an empty watch list and an event without digits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace {

using daqchannelmap::DAQChannelMap;
constexpr int kROZI = 3;

struct PlannedHit {
  unsigned plane, cell;
};
struct PlannedEvent {
  std::vector<PlannedHit> digits;
  std::vector<std::vector<PlannedHit>> tracks;
  bool withDigits = true;
};
std::vector<PlannedEvent> gEvents;

unsigned DaqOf(const PlannedHit& h)
{
  return DAQChannelMap::getInstance(kROZI)->ToDChan(DAQChannelMap::encodeLChan(kROZI, h.plane, h.cell));
}
unsigned FebKey(const PlannedHit& h) { return DaqOf(h) & ~0xFFu; }
/// The "FEBs" entry of the FEB of a planted hit in `group`.
unsigned FebEntry(unsigned group, const PlannedHit& h)
{
  const unsigned d = DaqOf(h);
  return group * 1000000 + DAQChannelMap::getDiBlock(d) * 10000 + DAQChannelMap::getDCM(d) * 100 +
         DAQChannelMap::getFEB(d);
}

}  // namespace

namespace cptest {

class PlantDigits : public art::EDProducer {
public:
  explicit PlantDigits(const fhicl::ParameterSet&)
  {
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rb::CellHit>>();
  }
  void produce(art::Event& e) override
  {
    const PlannedEvent& ev = gEvents.at(e.event() - 1);
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    for (const PlannedHit& h : ev.digits) {
      digits->emplace_back();
      digits->back().SetDaqChannel(DaqOf(h));
      digits->back().SetADC(0, 100);
    }
    art::ServiceHandle<geo::Geometry> geom;
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& track : ev.tracks)
      for (const PlannedHit& h : track) {
        rb::CellHit c;
        c.SetDaqChannel(DaqOf(h));
        c.SetADC(0, 200);
        c.SetPlane(h.plane);
        c.SetCell(h.cell);
        c.SetView(geom->Plane(h.plane)->View());
        hits->push_back(c);
      }
    if (ev.withDigits) e.put(std::move(digits));
    e.put(std::move(hits));
  }
};

class PlantTracks : public art::EDProducer {
public:
  explicit PlantTracks(const fhicl::ParameterSet&) { produces<std::vector<rb::Track>>(); }
  void produce(art::Event& e) override
  {
    const auto hits = e.getValidHandle<std::vector<rb::CellHit>>("daq");
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    std::size_t next = 0;
    for (const auto& track : gEvents.at(e.event() - 1).tracks) {
      art::PtrVector<rb::CellHit> cells;
      for (std::size_t k = 0; k < track.size(); ++k) cells.push_back(art::Ptr<rb::CellHit>(hits, next++));
      tracks->emplace_back(cells, TVector3(0, 100, 10), TVector3(0, -1, 0));
    }
    e.put(std::move(tracks));
  }
};

}  // namespace cptest

DEFINE_ART_MODULE(cptest::PlantDigits)
DEFINE_ART_MODULE(cptest::PlantTracks)

namespace {

std::unique_ptr<TFile> RunPlots(const std::string& febs, const std::vector<PlannedEvent>& events)
{
  const std::string path = testing::TempDir() + "channelplots.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} TFileService: { fileName: ")" + path + R"(" } }
services.Geometry.GDML: "Geometry/gdml/rozi-2010.gdml"
physics: { producers: { daq: { module_type: PlantDigits } trk: { module_type: PlantTracks } } p: [daq, trk]
           analyzers: { cp: { module_type: ChannelPlots FEBs: )" + febs + R"( MinPlaneTrack: 4 MinCellTrack: 4
                              MinCellTrackView: 2 RawDigitLabel: "daq" CellHitLabel: "daq" TrackLabel: "trk" } }
           e: [cp] })");
    gEvents = events;
    for (unsigned n = 0; n < events.size(); ++n) job.addEvent({1, 1, n + 1});
    testing::internal::CaptureStdout();
    job.run();
    testing::internal::GetCapturedStdout();
  }
  return std::unique_ptr<TFile>(TFile::Open(path.c_str()));
}

double Entries(TFile& f, const std::string& name)
{
  auto* h = dynamic_cast<TH1*>(f.Get(("cp/" + name).c_str()));
  if (h == nullptr) {
    ADD_FAILURE() << name << " missing";
    return -1;
  }
  return h->GetEntries();
}

// Two planes of each view, cells 0 and 1: a good track at every bound (4 planes, 2 hits a view).
const std::vector<PlannedHit> kGood = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
const std::vector<PlannedHit> kOneView = {{0, 0}, {2, 0}, {4, 0}, {6, 0}};  // no hits of the other view
const std::vector<PlannedHit> kShort = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};   // two planes only

TEST(ChannelPlots, BundlesAndTrackCuts)
{
  const PlannedHit watched = kGood[0], other = {100, 5};
  ASSERT_NE(FebKey(watched), FebKey(other));
  // The watched FEB in groups 1 and 2, listed twice in group 1 (the second bundle replaces the first).
  const std::string febs = "[" + std::to_string(FebEntry(1, watched)) + ", " + std::to_string(FebEntry(2, watched)) +
                           ", " + std::to_string(FebEntry(1, watched)) + "]";
  std::unique_ptr<TFile> f = RunPlots(febs, {{{watched, watched, other}, {kGood, kOneView, kShort}}});
  ASSERT_TRUE(f);
  EXPECT_EQ(Entries(*f, "HRawDigits_X_0") + Entries(*f, "HRawDigits_Y_0"), 3);
  EXPECT_EQ(Entries(*f, "HRawDigits_X_1") + Entries(*f, "HRawDigits_Y_1"), 4);  // the good track only
  for (const char* h : {"HExtentPlaneTrk_", "HNCellTrk_", "HNCellViewTrk_X_", "HNCellViewTrk_Y_"}) {
    EXPECT_EQ(Entries(*f, h + std::string("0")), 3) << h;
    EXPECT_EQ(Entries(*f, h + std::string("1")), 1) << h;
  }
  // Only the watched FEB's digits reach its bundles, in both groups.
  unsigned onTrack = 0;
  for (const PlannedHit& h : kGood) onTrack += FebKey(h) == FebKey(watched);
  const std::string label = [&] {
    const unsigned d = DaqOf(watched);
    char s[64];
    std::snprintf(s, sizeof s, "_3_%02u_%02u_%02u", DAQChannelMap::getDiBlock(d), DAQChannelMap::getDCM(d),
                  DAQChannelMap::getFEB(d));
    return std::string(s);
  }();
  for (const char* g : {"g1", "g2"}) {
    EXPECT_EQ(Entries(*f, g + label + "_All/ADC"), 2) << g;
    EXPECT_EQ(Entries(*f, g + label + "_All/HitsPerEvent"), 1) << g;
    EXPECT_EQ(Entries(*f, g + label + "_OnTracks/ADC"), onTrack) << g;
  }
  // Group 1's map counts both entries' pixels, group 2's one.
  EXPECT_EQ(Entries(*f, "HBookedChanCP_X_1") + Entries(*f, "HBookedChanCP_Y_1"), 64);
  EXPECT_EQ(Entries(*f, "HBookedChanCP_X_2") + Entries(*f, "HBookedChanCP_Y_2"), 32);
}

TEST(ChannelPlots, EmptyWatchListAndMissingDigits)
{
  PlannedEvent noDigits{{}, {kGood}};
  noDigits.withDigits = false;
  std::unique_ptr<TFile> f = RunPlots("[]", {{{{5, 5}}, {kGood}}, noDigits});
  ASSERT_TRUE(f);
  EXPECT_EQ(Entries(*f, "HRawDigits_X_0") + Entries(*f, "HRawDigits_Y_0"), 1);
  EXPECT_EQ(Entries(*f, "HNCellTrk_1"), 1);  // the second event ends at its missing digits
  EXPECT_EQ(f->Get("cp/HBookedChanCP_X_0"), nullptr);
}

}  // namespace
