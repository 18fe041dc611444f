// The low-energy study on planted digits of the prototype: a stopping muon then a 3-hit cluster
// near its end (the Michel fields and printout, the reference event equal to the current one on
// the first event), a cluster earlier than the muon, a cluster in one view, one-hit windows and
// an event without a raw trigger.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Commissioning/StartupRecords.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "TFile.h"
#include "TH1D.h"
#include "TTree.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {

enum class Cluster { kAfterMuon, kBeforeMuon, kOneView, kNone };
struct PlannedEvent {
  bool muon;         // a muon from the top face stopping in the middle, at 100 µs
  Cluster cluster;   // three hits near the muon's end at 102 µs (98 µs before)
  bool trigger = true;
  std::vector<int> singles = {};  // TDCs of isolated one-hit windows
};
std::vector<PlannedEvent> gEvents;

}  // namespace

namespace leanatest {

class PlantDigits : public art::EDProducer {
public:
  explicit PlantDigits(const fhicl::ParameterSet&)
  {
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rawdata::RawTrigger>>();
  }
  void produce(art::Event& e) override
  {
    const PlannedEvent& ev = gEvents.at(e.event() - 1);
    art::ServiceHandle<geo::Geometry> geom;
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    auto add = [&](unsigned plane, unsigned cell, int tdc, int adc) {
      rawdata::RawDigit d;
      d.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(3, plane, cell));
      d.SetTDC(tdc);
      d.SetADC(0, int16_t(adc));
      digits->push_back(d);
    };
    const unsigned first = 10, last = 29;
    auto cellAt = [&](unsigned p) {  // y falls from the top cell by 3 cells a plane; x stays central
      const unsigned n = geom->Plane(p)->Ncells();
      return geom->Plane(p)->View() == geo::kY ? n - 1 - 3 * (p - first) : n / 2;
    };
    if (ev.muon)
      for (unsigned p = first; p <= last; ++p) add(p, cellAt(p), 100 * 64 + int(p - first) % 3, 500);
    if (ev.cluster != Cluster::kNone) {
      const int tdc = ev.cluster == Cluster::kBeforeMuon ? 98 * 64 : 102 * 64;
      // A compact cluster just past the muon's end: y cells at the end's cell.
      const unsigned p0 = last + 1;
      auto near = [&](unsigned p) {
        return geom->Plane(p)->View() == geo::kY ? geom->Plane(p)->Ncells() - 1 - 3 * (last - first) : cellAt(p);
      };
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned p = ev.cluster == Cluster::kOneView ? p0 + 2 * k : p0 + k;
        add(p, near(p), tdc, 200);
      }
    }
    for (int tdc : ev.singles) add(60, 3, tdc, 321);
    auto triggers = std::make_unique<std::vector<rawdata::RawTrigger>>();
    if (ev.trigger) triggers->emplace_back();
    e.put(std::move(digits));
    e.put(std::move(triggers));
  }
};

}  // namespace leanatest

DEFINE_ART_MODULE(leanatest::PlantDigits)

namespace {

struct Result {
  std::vector<comi::LeanaNt> entries;
  double oneHits = -1, events = -1;
  std::string out, err;
};

Result RunLeana(const std::vector<PlannedEvent>& events, const std::string& settings = "")
{
  const std::string path = testing::TempDir() + "leana.root";
  std::remove(path.c_str());
  Result r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  struct Release {  // a failing job must not leave the test's output captured
    Result& r;
    ~Release()
    {
      if (r.out.empty()) {
        r.out = testing::internal::GetCapturedStdout();
        r.err = testing::internal::GetCapturedStderr();
      }
    }
  } release{r};
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} BadChanList: {}
            TFileService: { fileName: ")" + path + R"(" } }
services.Geometry.GDML: "Geometry/gdml/rozi-2010.gdml"
physics: { producers: { daq: { module_type: PlantDigits } } p: [daq]
           analyzers: { le: { module_type: Leana TimeWindow: 0.5 Nhit: 1 NhitX: 0 NhitY: 0 DcellCut: 8
                              DplaneCut: 2 MuonNhit: 10 MuonNhitX: 4 MuonNhitY: 4 EdgeBuffer: 15
                              DeltaTnamu: 1 DumpMichel: 1 )" + settings + R"( } } e: [le] })");
    gEvents = events;
    for (unsigned n = 0; n < events.size(); ++n) job.addEvent({1000001, 1, n + 1});
    job.run();
  }
  r.out = testing::internal::GetCapturedStdout() + " ";
  r.err = testing::internal::GetCapturedStderr();
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  if (!f) return r;
  if (auto* h = dynamic_cast<TH1D*>(f->Get("le/f1HitADC"))) r.oneHits = h->GetEntries();
  if (auto* h = dynamic_cast<TH1D*>(f->Get("le/fEventCount"))) r.events = h->GetEntries();
  auto* tree = dynamic_cast<TTree*>(f->Get("le/le"));
  if (!tree) {
    ADD_FAILURE() << "tree le missing";
    return r;
  }
  comi::LeanaNt* nt = nullptr;
  tree->SetBranchAddress("fLeanaNt", &nt);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    r.entries.push_back(*nt);
  }
  return r;
}

TEST(Leana, StoppingMuonThenCluster)
{
  const Result r = RunLeana({{true, Cluster::kAfterMuon}});
  ASSERT_EQ(r.entries.size(), 1u) << r.out;
  const comi::LeanaNt& e = r.entries[0];
  EXPECT_EQ(e.evt, 1);
  EXPECT_EQ(e.iwin, 1);  // the muon's window comes first
  EXPECT_EQ(e.nx + e.ny, 3);
  EXPECT_FLOAT_EQ(e.t, 102);
  EXPECT_NEAR(e.tstop, 2, 0.05);  // the muon's weighted time lies within its 2 ticks of spread
  EXPECT_LT(e.dstop, 30);
  EXPECT_LE(e.dperp, e.dstop);
  // First event: the reference slot is the current one.
  EXPECT_EQ(e.tstopna, e.tstop);
  EXPECT_EQ(e.dperpna, e.dperp);
  EXPECT_EQ(e.isstop, -1);
  EXPECT_NE(r.out.find("1000001/1/1 Michel Candidate"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" stop-mu "), std::string::npos) << r.out;
}

TEST(Leana, ClustersWithoutAnEarlierMuonOrOneView)
{
  PlannedEvent noTrigger{true, Cluster::kAfterMuon};
  noTrigger.trigger = false;
  PlannedEvent singles{false, Cluster::kNone};
  singles.singles = {10 * 64, 20 * 64};
  const Result r = RunLeana({{true, Cluster::kBeforeMuon}, {true, Cluster::kOneView}, noTrigger, singles});
  ASSERT_EQ(r.entries.size(), 1u);  // the one-view cluster writes nothing
  EXPECT_TRUE(std::isinf(r.entries[0].dstop));
  EXPECT_TRUE(std::isinf(r.entries[0].tperp));
  EXPECT_EQ(r.out.find("Michel Candidate"), std::string::npos) << r.out;
  EXPECT_EQ(r.oneHits, 2);
  EXPECT_EQ(r.events, 3);  // the event without a trigger is skipped
}

TEST(Leana, RingNeverOverwritesTheReferenceSlot)
{
  // Every event within DeltaTnamu of the first: after 4096 events the current slot would come
  // round to the reference slot, which moves on instead (one warning).
  PlannedEvent single{false, Cluster::kNone};
  single.singles = {64};
  const Result r = RunLeana(std::vector<PlannedEvent>(4100, single), "DeltaTnamu: 1e9");
  EXPECT_EQ(r.oneHits, 4100);
  const auto at = r.err.find("the reference event is advanced");
  EXPECT_NE(at, std::string::npos) << r.err.substr(0, 2000);
  EXPECT_EQ(r.err.find("the reference event is advanced", at + 1), std::string::npos);
}

}  // namespace
