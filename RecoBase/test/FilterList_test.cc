// Filter lists from several producers and IsFiltered, run through the framework harness.
#include <gtest/gtest.h>

#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"

namespace edmtest {

/// Puts "NSlices" empty slices.
class SliceMaker : public art::EDProducer {
public:
  explicit SliceMaker(const fhicl::ParameterSet& ps) : fN(ps.get<int>("NSlices"))
  {
    produces<std::vector<rb::Cluster>>();
  }
  void produce(art::Event& e) override { e.put(std::make_unique<std::vector<rb::Cluster>>(fN)); }

private:
  int fN;
};

/// Puts a filter list naming the slices "Reject" (indices, repeats allowed) of "SliceLabel".
class Preselect : public art::EDProducer {
public:
  explicit Preselect(const fhicl::ParameterSet& ps)
    : fLabel(ps.get<std::string>("SliceLabel")), fReject(ps.get<std::vector<int>>("Reject"))
  {
    produces<rb::FilterList<rb::Cluster>>();
  }
  void produce(art::Event& e) override
  {
    art::Handle<std::vector<rb::Cluster>> slices;
    e.getByLabel(fLabel, slices);
    auto list = std::make_unique<rb::FilterList<rb::Cluster>>();
    for (int idx : fReject) list->Add(slices, idx);
    e.put(std::move(list));
  }

private:
  std::string fLabel;
  std::vector<int> fReject;
};

}  // namespace edmtest

DEFINE_ART_MODULE(edmtest::SliceMaker)
DEFINE_ART_MODULE(edmtest::Preselect)

namespace {

const char* kSlicers = R"(
  slicerA: { module_type: SliceMaker NSlices: 4 }
  slicerB: { module_type: SliceMaker NSlices: 4 }
)";

/// Runs one event with the two slicers and `presels` (FHiCL producer entries named in `path`), and
/// returns for each slice of A then B whether it is filtered, checking both call forms agree.
std::vector<bool> Filtered(const std::string& presels, const std::string& path)
{
  art::test::TestJob job(std::string("process_name: T physics: { producers: {") + kSlicers + presels +
                         "} p: [slicerA, slicerB" + path + "] }");
  job.addEvent({1, 1, 1});
  std::vector<bool> result;
  job.onEvent([&](const art::Event& e) {
    for (const char* label : {"slicerA", "slicerB"}) {
      art::Handle<std::vector<rb::Cluster>> h;
      ASSERT_TRUE(e.getByLabel(label, h));
      for (int i = 0; i < int(h->size()); ++i) {
        const bool byPtr = rb::IsFiltered(e, art::Ptr<rb::Cluster>(h, i));
        EXPECT_EQ(rb::IsFiltered(e, h, i), byPtr) << label << " " << i;
        result.push_back(byPtr);
      }
    }
  });
  job.run();
  return result;
}

}  // namespace

TEST(IsFiltered, NoFilterListFiltersNothing)
{
  EXPECT_EQ(Filtered("", ""), std::vector<bool>(8, false));
}

TEST(IsFiltered, ListsOfSeveralProducersAreJoined)
{
  const std::string presels = R"(
    first:  { module_type: Preselect SliceLabel: slicerA Reject: [1, 1] }
    second: { module_type: Preselect SliceLabel: slicerA Reject: [3] }
    third:  { module_type: Preselect SliceLabel: slicerB Reject: [2, 3] }
    empty:  { module_type: Preselect SliceLabel: slicerB Reject: [] }
  )";
  // A: 1 named twice in one list, 3 only in the second list; B: 2 and 3 by the third list. The
  // same index in the other slicer's collection is another slice.
  EXPECT_EQ(Filtered(presels, ", first, second, third, empty"),
            (std::vector<bool>{false, true, false, true, false, false, true, true}));
  EXPECT_EQ(Filtered(presels, ", empty"), std::vector<bool>(8, false));
  EXPECT_EQ(Filtered(presels, ", second"), (std::vector<bool>{false, false, false, true, false, false, false, false}));
}
