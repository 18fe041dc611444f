// util::CreateAssn in its six forms, run inside framework jobs: the pointers name the elements
// of the module's vectors once those are put, and a framework failure gives a warning and false.
#include <gtest/gtest.h>

#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"

#include <map>

namespace utiltest {

using IntDoubleAssns = art::Assns<int, double>;

std::map<std::string, bool> gResults;  // what each call returned, by name

class AssnMaker : public art::EDProducer {
public:
  explicit AssnMaker(fhicl::ParameterSet const&)
  {
    produces<std::vector<int>>();
    produces<std::vector<double>>("made");
    for (const char* i : {"f1", "f2", "f2empty", "f3", "f3empty", "f4", "f5", "f5empty", "fail"})
      produces<IntDoubleAssns>(i);
  }
  void produce(art::Event& e) override
  {
    const auto src = e.getValidHandle<std::vector<double>>("src");
    const auto srcInts = e.getValidHandle<std::vector<int>>("src");
    const art::Ptr<double> d0(src, 0), d1(src, 1);
    auto ints = std::make_unique<std::vector<int>>();
    auto made = std::make_unique<std::vector<double>>(3, 0.5);
    std::map<std::string, std::unique_ptr<IntDoubleAssns>> a;
    for (const char* i : {"f1", "f2", "f2empty", "f3", "f3empty", "f4", "f5", "f5empty", "fail"})
      a[i] = std::make_unique<IntDoubleAssns>();

    ints->push_back(10);
    gResults["f1 last"] = util::CreateAssn(*this, e, *ints, d0, *a["f1"]);  // (0, d0)
    ints->push_back(11);
    ints->push_back(12);
    gResults["f1 index"] = util::CreateAssn(*this, e, *ints, d1, *a["f1"], 0);              // (0, d1)
    gResults["f1 near end"] = util::CreateAssn(*this, e, *ints, d1, *a["f1"], 4294967294UL);  // used as it is
    gResults["f2"] = util::CreateAssn(*this, e, *ints, d1, *a["f2"], 1, 4294967295UL);      // (1, d1), (2, d1)
    gResults["f2 empty"] = util::CreateAssn(*this, e, *ints, d1, *a["f2empty"], 3, 3);
    gResults["f3"] = util::CreateAssn(*this, e, *ints, std::vector<art::Ptr<double>>{d1, d0}, *a["f3"]);
    gResults["f3 empty"] = util::CreateAssn(*this, e, *ints, std::vector<art::Ptr<double>>{}, *a["f3empty"], 1);
    // Form 4: two existing objects; the association lists input int 1 with d0 and d1.
    art::Ptr<int> existing(srcInts, 1);
    art::Assns<int, double>& f4 = *a["f4"];
    gResults["f4"] = util::CreateAssn(*this, e, existing, std::vector<art::Ptr<double>>{d0, d1}, f4);
    gResults["f5"] = util::CreateAssn(*this, e, *ints, *made, *a["f5"], 0, 3, 1, "", "made");  // (1, made 0..2)
    gResults["f5 empty"] = util::CreateAssn(*this, e, *ints, *made, *a["f5empty"], 2, 2);
    gResults["fail"] = util::CreateAssn(*this, e, *ints, d0, *a["fail"], 4294967295UL, "undeclared");

    e.put(std::move(ints));
    e.put(std::move(made), "made");
    for (auto& [i, p] : a) e.put(std::move(p), i);
  }
};

class AssnFilter : public art::EDFilter {
public:
  explicit AssnFilter(fhicl::ParameterSet const&)
  {
    produces<std::vector<int>>();
    produces<IntDoubleAssns>();
  }
  bool filter(art::Event& e) override
  {
    const auto src = e.getValidHandle<std::vector<double>>("src");
    auto ints = std::make_unique<std::vector<int>>(2, 7);
    auto assn = std::make_unique<IntDoubleAssns>();
    gResults["f6"] = util::CreateAssn(*this, e, *ints, art::Ptr<double>(src, 1), *assn);
    e.put(std::move(ints));
    e.put(std::move(assn));
    return true;
  }
};

}  // namespace utiltest

DEFINE_ART_MODULE(utiltest::AssnMaker)
DEFINE_ART_MODULE(utiltest::AssnFilter)

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;  // (key of the first side, key of the second)

Pairs Keys(const art::Event& e, const std::string& label, const std::string& instance)
{
  Pairs keys;
  for (const auto& [l, r] : *e.getValidHandle<utiltest::IntDoubleAssns>(art::InputTag(label, instance)))
    keys.emplace_back(l.key(), r.key());
  return keys;
}

TEST(CreateAssn, AllSixForms)
{
  utiltest::gResults.clear();
  art::test::TestJob job(R"(process_name: A
    physics: { producers: { maker: { module_type: AssnMaker } }
               filters: { gate: { module_type: AssnFilter } }
               t: [maker, gate] })");
  job.addEvent({1, 1, 1})
    .put("src", "", "Input", std::make_unique<std::vector<double>>(std::vector<double>{1.5, 2.5}))
    .put("src", "", "Input", std::make_unique<std::vector<int>>(std::vector<int>{4, 5}));
  bool checked = false;
  job.onEvent([&](const art::Event& e) {
    checked = true;
    EXPECT_EQ(Keys(e, "maker", "f1"), (Pairs{{0, 0}, {0, 1}, {4294967294UL, 1}}));
    EXPECT_EQ(Keys(e, "maker", "f2"), (Pairs{{1, 1}, {2, 1}}));
    EXPECT_TRUE(Keys(e, "maker", "f2empty").empty());
    EXPECT_EQ(Keys(e, "maker", "f3"), (Pairs{{2, 1}, {2, 0}}));
    EXPECT_TRUE(Keys(e, "maker", "f3empty").empty());
    EXPECT_EQ(Keys(e, "maker", "f4"), (Pairs{{1, 0}, {1, 1}}));
    EXPECT_EQ(Keys(e, "maker", "f5"), (Pairs{{1, 0}, {1, 1}, {1, 2}}));
    EXPECT_TRUE(Keys(e, "maker", "f5empty").empty());
    EXPECT_TRUE(Keys(e, "maker", "fail").empty());
    EXPECT_EQ(Keys(e, "gate", ""), (Pairs{{1, 1}}));

    // The pointers resolve to the module's elements once the vectors are put.
    const auto f1 = e.getValidHandle<utiltest::IntDoubleAssns>(art::InputTag("maker", "f1"));
    EXPECT_EQ(*(*f1)[0].first, 10);
    EXPECT_EQ(*(*f1)[0].second, 1.5);
    const auto f5 = e.getValidHandle<utiltest::IntDoubleAssns>(art::InputTag("maker", "f5"));
    EXPECT_EQ(*(*f5)[2].first, 11);
    EXPECT_EQ(*(*f5)[2].second, 0.5);
    EXPECT_EQ(*(*e.getValidHandle<utiltest::IntDoubleAssns>(art::InputTag("maker", "f4")))[0].first, 5);
  });
  mf::MessageCapture capture(mf::ELwarning);
  job.run();
  ASSERT_TRUE(checked);

  for (const char* ok : {"f1 last", "f1 index", "f1 near end", "f2", "f2 empty", "f3", "f3 empty", "f4", "f5",
                         "f5 empty", "f6"})
    EXPECT_TRUE(utiltest::gResults.at(ok)) << ok;
  EXPECT_FALSE(utiltest::gResults.at("fail"));

  std::vector<mf::CapturedMessage> warnings;
  for (const auto& m : capture.messages())
    if (m.category == "AssociationUtil") warnings.push_back(m);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].severity, mf::ELwarning);
  EXPECT_EQ(warnings[0].text.rfind("unable to create requested art:Assns, exception thrown: ", 0), 0u);
  EXPECT_NE(warnings[0].text.find("undeclared"), std::string::npos) << warnings[0].text;
}

}  // namespace
