// The channel plots on events of 10^5 prototype digits with 50 watched FEBs, against an analyzer
// that only makes the detector-wide raw-digit map fills (channel to plane and cell, the plane's
// view, one fill per digit). Each job runs 10 events, so set-up is shared by both.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {
using daqchannelmap::DAQChannelMap;
constexpr int kDigits = 100000, kEvents = 10, kFEBs = 50;

std::vector<rawdata::RawDigit> MakeDigits()
{
  // The fixed seed gives the same digits on every call, so the watch list BM_ChannelPlots builds
  // from its own MakeDigits() call fits the digits RunJob() makes.
  std::mt19937 rng(7);
  std::uniform_int_distribution<unsigned> plane(0, 127), cell(0, 95);
  const DAQChannelMap* map = DAQChannelMap::getInstance(3);
  std::vector<rawdata::RawDigit> digits(kDigits);
  for (rawdata::RawDigit& d : digits) {
    const auto l = DAQChannelMap::encodeLChan(3, plane(rng), cell(rng));
    d.SetChannel(l);
    d.SetDaqChannel(map->ToDChan(l));
    d.SetADC(0, 100);
  }
  return digits;
}

/// The "FEBs" list of the first 50 distinct FEBs among the digits, in group 1.
std::string WatchedFEBs(const std::vector<rawdata::RawDigit>& digits)
{
  std::vector<unsigned> keys;
  std::string list = "[";
  for (const rawdata::RawDigit& d : digits) {
    // Clearing the low eight bits gives the channels of one FEB the same key, from which the
    // diblock, DCM and FEB numbers can still be read.
    const unsigned key = d.DaqChannel() & ~0xFFu;
    bool seen = false;
    for (unsigned k : keys) seen |= k == key;
    if (seen) continue;
    keys.push_back(key);
    // An entry packs its four numbers into decimal digits: group 1, diblock 2, DCM 3 and FEB 4
    // give 1000000 + 20000 + 300 + 4 = 1020304. The first entry gets no comma before it.
    list += (keys.size() > 1 ? ", " : "") +
            std::to_string(1000000 + DAQChannelMap::getDiBlock(key) * 10000 + DAQChannelMap::getDCM(key) * 100 +
                           DAQChannelMap::getFEB(key));
    if (keys.size() == kFEBs) break;
  }
  return list + "]";
}
}  // namespace

namespace cpbench {
/// The raw-digit map fills of the channel plots alone.
class MapFillsOnly : public art::EDAnalyzer {
public:
  explicit MapFillsOnly(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void beginJob() override
  {
    // Bins are centred on whole numbers, so planes 0 to 127 and cells 0 to 95 from MakeDigits()
    // each have a bin of their own.
    fMap[0] = art::ServiceHandle<art::TFileService>()->make<TH2F>("x", "", 129, -0.5, 128.5, 97, -0.5, 96.5);
    fMap[1] = art::ServiceHandle<art::TFileService>()->make<TH2F>("y", "", 129, -0.5, 128.5, 97, -0.5, 96.5);
  }
  void analyze(const art::Event& e) override
  {
    art::ServiceHandle<cmap::CMap> cmap;
    art::ServiceHandle<geo::Geometry> geom;
    for (const rawdata::RawDigit& d : *e.getValidHandle<std::vector<rawdata::RawDigit>>("daq")) {
      // The channel is looked up from the DAQ channel rather than read from the digit, which keeps
      // the map lookup in the measured work.
      const auto l = cmap->Map()->ToLChan(d.DaqChannel());
      const unsigned plane = DAQChannelMap::getPlane(l);
      fMap[geom->Plane(plane)->View() == geo::kX ? 0 : 1]->Fill(plane, DAQChannelMap::getCell(l));
    }
  }

private:
  TH2F* fMap[2] = {};
};
}  // namespace cpbench

DEFINE_ART_MODULE(cpbench::MapFillsOnly)

namespace {
void RunJob(benchmark::State& state, const std::string& analyzer)
{
  // Made once, ahead of the timed loop. Building the job and copying the digits into its events
  // happen inside the loop and are timed for both analyzers.
  const std::vector<rawdata::RawDigit> digits = MakeDigits();
  for (auto _ : state) {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} TFileService: { fileName: "/dev/null" } }
services.Geometry.GDML: "Geometry/gdml/rozi-2010.gdml"
physics: { analyzers: { a: { )" + analyzer + R"( } } e: [a] })");
    for (int n = 1; n <= kEvents; ++n)
      job.addEvent({1, 1, unsigned(n)}).put("daq", "", "Sim", std::make_unique<std::vector<rawdata::RawDigit>>(digits));
    job.run();
  }
  // Items are digits: 3 iterations of 10 events with 100000 digits make 3000000.
  state.SetItemsProcessed(state.iterations() * kEvents * kDigits);
}
void BM_MapFillsOnly(benchmark::State& state) { RunJob(state, "module_type: MapFillsOnly"); }
void BM_ChannelPlots(benchmark::State& state)
{
  // The watch list is complete before RunJob() enters its loop, so choosing the FEBs is not timed.
  RunJob(state, "module_type: ChannelPlots FEBs: " + WatchedFEBs(MakeDigits()) +
                  " MinPlaneTrack: 4 MinCellTrack: 4 MinCellTrackView: 2 RawDigitLabel: \"daq\""
                  " CellHitLabel: \"calhit\" TrackLabel: \"trk\"");
}
BENCHMARK(BM_MapFillsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChannelPlots)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
