// Time order and time windows of raw digits: stable order of equal times, the gap rule at its
// bound, windows dropped by the hit minimum, an empty list, and (inside a job, for the views of the
// prototype's planes) the per-view minimums and view counts.
#include <gtest/gtest.h>

#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "Utilities/TimeSlice.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace {

using Windows = std::vector<std::pair<unsigned, unsigned>>;

struct Digits {
  std::vector<rawdata::RawDigit> store;
  std::vector<art::Ptr<rawdata::RawDigit>> ptrs;
  explicit Digits(const std::vector<int>& tdcs)
  {
    for (int t : tdcs) {
      store.emplace_back();
      store.back().SetTDC(t);
    }
    for (std::size_t i = 0; i < store.size(); ++i) ptrs.emplace_back(art::ProductID(), &store[i], i);
  }
};

TEST(TimeSlice, SortIsStableByTDC)
{
  Digits d({30, 10, 30, 20, 10});
  util::TimeSort(d.ptrs);
  std::vector<std::size_t> keys;
  for (const auto& p : d.ptrs) keys.push_back(p.key());
  EXPECT_EQ(keys, (std::vector<std::size_t>{1, 4, 3, 0, 2}));
}

TEST(TimeSlice, GapLongerThanTicksClosesAWindow)
{
  struct Case {
    std::vector<int> tdcs;
    int ticks;
    unsigned nhit;
    Windows expected;
  };
  const std::vector<Case> cases = {
    {{0, 5, 10, 16, 100, 101}, 5, 1, {{0, 2}, {3, 3}, {4, 5}}},  // a gap of exactly 5 keeps the window
    {{0, 5, 10, 16, 100, 101}, 5, 2, {{0, 2}, {4, 5}}},          // the single digit is dropped
    {{0, 5, 10, 16, 100, 101}, 100, 7, {}},
    {{0, 1000}, 0, 1, {{0, 0}, {1, 1}}},
    {{}, 5, 0, {}},
  };
  for (const Case& c : cases) {
    Digits d(c.tdcs);
    Windows out = {{99, 99}};  // appended to
    const unsigned n = util::TimeSlice(d.ptrs, c.ticks, c.nhit, 0, 0, out);
    Windows expected = {{99, 99}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected) << c.tdcs.size() << " digits, ticks " << c.ticks << ", nhit " << c.nhit;
    EXPECT_EQ(n, c.expected.size());
  }
}

// Windows of x and y digits, planted on planes of the right view: the event number picks the case.
struct ViewCase {
  std::vector<char> views;  // 'x' or 'y' per digit, all within one window
  unsigned nhitX, nhitY;
  bool kept;
  unsigned nx, ny;
};
const std::vector<ViewCase> kViewCases = {
  {{'x', 'x', 'y'}, 2, 1, true, 2, 1},
  {{'x', 'x', 'y'}, 3, 0, false, 2, 1},  // one x digit short
  {{'x', 'x', 'y'}, 0, 2, false, 2, 1},  // one y digit short
  {{'y', 'y', 'y'}, 1, 0, false, 0, 3},  // no x digit at all
  {{'x', 'y', 'x', 'y'}, 2, 2, true, 2, 2},
};
struct ViewResult {
  Windows windows;
  unsigned nx = 0, ny = 0;
};
std::vector<ViewResult> gViewResults;

}  // namespace

namespace tstest {
class SliceByView : public art::EDAnalyzer {
public:
  explicit SliceByView(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override
  {
    const ViewCase& c = kViewCases.at(e.event() - 1);
    art::ServiceHandle<geo::Geometry> geom;
    unsigned planeOf[2] = {0, 0};  // the first plane of each view
    for (unsigned p = geom->NPlanes(); p-- > 0;) planeOf[geom->Plane(p)->View() == geo::kX ? 0 : 1] = p;
    std::vector<rawdata::RawDigit> store;
    for (std::size_t i = 0; i < c.views.size(); ++i) {
      store.emplace_back();
      store.back().SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(3, planeOf[c.views[i] == 'x' ? 0 : 1], i));
      store.back().SetTDC(int(i));
    }
    std::vector<art::Ptr<rawdata::RawDigit>> ptrs;
    for (std::size_t i = 0; i < store.size(); ++i) ptrs.emplace_back(art::ProductID(), &store[i], i);
    ViewResult r;
    util::TimeSlice(ptrs, 5, 0, c.nhitX, c.nhitY, r.windows);
    util::CountXY(ptrs, 0, unsigned(ptrs.size() - 1), r.nx, r.ny);
    gViewResults.push_back(r);
  }
};
}  // namespace tstest
DEFINE_ART_MODULE(tstest::SliceByView)

namespace {
TEST(TimeSlice, PerViewMinimumsDropWindows)
{
  gViewResults.clear();
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd CMap: {} }
services.Geometry.GDML: "Geometry/gdml/rozi-2010.gdml"
physics: { analyzers: { s: { module_type: SliceByView } } e: [s] })");
    for (unsigned n = 1; n <= kViewCases.size(); ++n) job.addEvent({1000001, 1, n});
    job.run();
  }
  ASSERT_EQ(gViewResults.size(), kViewCases.size());
  for (std::size_t i = 0; i < kViewCases.size(); ++i) {
    const ViewCase& c = kViewCases[i];
    const Windows expected = c.kept ? Windows{{0, unsigned(c.views.size() - 1)}} : Windows{};
    EXPECT_EQ(gViewResults[i].windows, expected) << "case " << i;
    EXPECT_EQ(gViewResults[i].nx, c.nx) << "case " << i;
    EXPECT_EQ(gViewResults[i].ny, c.ny) << "case " << i;
  }
}
}  // namespace
