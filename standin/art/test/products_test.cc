// Products through the harness: lookup by label and process, getManyByType order, missing
// products, put rules, Ptrs made before the put, associations and the finders.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindMany.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/FindOne.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"

#include <gtest/gtest.h>

namespace arttest {
  /// Puts ints {10,20,30}, floats {1.5,2.5} ("f") and Assns<int,float> with the pairs
  /// (0,0) (0,1) (2,1) (1,null), the int side made from getProductID before the put, and an
  /// Assns<int,int> ("self") among the ints: (0,1) (0,2) (2,0).
  /// "mode": "twice" puts the ints twice, "undeclared" puts a double, "late" calls produces
  /// in produce. Puts the run product int 7 in beginRun.
  class Maker : public art::EDProducer {
  public:
    explicit Maker(fhicl::ParameterSet const& ps) : fMode(ps.get<std::string>("mode", "normal"))
    {
      produces<std::vector<int>>();
      produces<std::vector<float>>("f");
      produces<art::Assns<int, float>>();
      produces<art::Assns<int, int>>("self");
      produces<int, art::InRun>();
    }
    void beginRun(art::Run& r) override { r.put(std::make_unique<int>(7)); }
    void produce(art::Event& e) override
    {
      if (fMode == "late")
        produces<std::vector<double>>();
      if (fMode == "undeclared")
        e.put(std::make_unique<std::vector<double>>());
      auto ints = std::make_unique<std::vector<int>>(std::vector<int>{10, 20, 30});
      art::ProductID const intID = getProductID<std::vector<int>>(e);
      art::Ptr<int> const i0(intID, 0, e.productGetter(intID)), i1(intID, 1, e.productGetter(intID)),
        i2(intID, 2, e.productGetter(intID));
      art::ProductID const put = e.put(std::move(ints));
      EXPECT_EQ(put, intID);
      if (fMode == "twice")
        e.put(std::make_unique<std::vector<int>>());
      art::ProductID const floatID = e.put(std::make_unique<std::vector<float>>(std::vector<float>{1.5f, 2.5f}), "f");
      art::Ptr<float> const f0(floatID, 0, nullptr), f1(floatID, 1, nullptr);
      auto assns = std::make_unique<art::Assns<int, float>>();
      assns->addSingle(i0, f0);
      assns->addSingle(i0, f1);
      assns->addSingle(i2, f1);
      assns->addSingle(i1, art::Ptr<float>());
      e.put(std::move(assns));
      auto self = std::make_unique<art::Assns<int, int>>();
      self->addSingle(i0, i1);
      self->addSingle(i0, i2);
      self->addSingle(i2, i0);
      e.put(std::move(self), "self");
    }

  private:
    std::string fMode;
  };

  /// Reads the maker's run product in beginRun and puts it plus one.
  class RunReader : public art::EDProducer {
  public:
    explicit RunReader(fhicl::ParameterSet const&) { produces<int, art::InRun>(); }
    void beginRun(art::Run& r) override
    {
      art::Handle<int> h;
      r.put(std::make_unique<int>(r.getByLabel("maker", "", h) ? *h + 1 : -1));
    }
    void produce(art::Event&) override {}
  };

  /// Puts a vector<int> labelled like an input product, in the current process.
  class Shadow : public art::EDProducer {
  public:
    explicit Shadow(fhicl::ParameterSet const&) { produces<std::vector<int>>(); }
    void produce(art::Event& e) override { e.put(std::make_unique<std::vector<int>>(1, 2)); }
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::Maker)
DEFINE_ART_MODULE(arttest::RunReader)
DEFINE_ART_MODULE(arttest::Shadow)

namespace {
  std::string
  makerJob(std::string const& mode = "normal")
  {
    return "process_name: T physics: { producers: { maker: { module_type: Maker mode: \"" + mode +
           "\" } reader: { module_type: RunReader } } t: [maker, reader] }";
  }
} // namespace

TEST(Products, LatestProcessNamedProcessAndManyByType)
{
  // Input products from processes A then B under the label "daq"; the job (process C) adds its own.
  art::test::TestJob job("process_name: C physics: { producers: { daq: { module_type: Shadow } } t: [daq] }");
  job.addEvent({1, 1, 1})
    .put("daq", "", "A", std::make_unique<std::vector<int>>(1, 100))
    .put("daq", "", "B", std::make_unique<std::vector<int>>(1, 200))
    .put("other", "x", "A", std::make_unique<std::vector<int>>(1, 300));
  bool seen = false;
  job.onEvent([&](art::Event const& e) {
    seen = true;
    art::Handle<std::vector<int>> h;
    ASSERT_TRUE(e.getByLabel("daq", h));
    EXPECT_EQ(h->front(), 2); // the current process
    ASSERT_TRUE(e.getByLabel(art::InputTag("daq", "", "A"), h));
    EXPECT_EQ(h->front(), 100);
    ASSERT_TRUE(e.getByLabel("daq::B", h));
    EXPECT_EQ(h->front(), 200);
    EXPECT_EQ(h.provenance()->processName(), "B");
    EXPECT_FALSE(e.getByLabel("other", h)); // instance must match
    EXPECT_TRUE(e.getByLabel("other:x", h));

    std::vector<art::Handle<std::vector<int>>> all;
    e.getManyByType(all);
    std::vector<int> firsts;
    for (auto const& a : all)
      firsts.push_back(a->front());
    EXPECT_EQ(firsts, (std::vector<int>{100, 300, 200, 2})); // oldest process first, then put order
    std::vector<art::Handle<std::vector<double>>> none;
    e.getManyByType(none);
    EXPECT_TRUE(none.empty());
  });
  job.run();
  EXPECT_TRUE(seen);
}

TEST(Products, MissingProductGivesFalseAndAThrowingHandle)
{
  art::test::TestJob job(makerJob());
  job.addEvent({1, 1, 1});
  job.onEvent([](art::Event const& e) {
    art::Handle<std::vector<int>> h;
    EXPECT_FALSE(h.failedToGet()); // not yet looked up
    EXPECT_FALSE(e.getByLabel("nobody", h));
    EXPECT_FALSE(h.isValid());
    EXPECT_TRUE(h.failedToGet());
    try {
      (void)h->size();
      ADD_FAILURE() << "no exception";
    }
    catch (cet::exception const& ex) { // catchable as the base type
      EXPECT_EQ(ex.category(), "ProductNotFound");
      EXPECT_NE(std::string(ex.what()).find("nobody"), std::string::npos);
    }
    EXPECT_THROW(e.getValidHandle<std::vector<int>>("nobody"), art::Exception);
    EXPECT_EQ(e.getValidHandle<std::vector<int>>("maker")->size(), 3u);
  });
  job.run();
}

TEST(Products, PutRules)
{
  struct Case {
    char const* mode;
    art::errors::ErrorCodes code;
  } const cases[] = {{"twice", art::errors::ProductPutFailure},
                     {"undeclared", art::errors::ProductPutFailure},
                     {"late", art::errors::LogicError}};
  for (auto const& c : cases) {
    art::test::TestJob job(makerJob(c.mode));
    job.addEvent({1, 1, 1});
    try {
      job.run();
      ADD_FAILURE() << c.mode << ": no exception";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), c.code) << c.mode << '\n' << e.what();
      EXPECT_NE(std::string(e.what()).find("Maker/maker"), std::string::npos) << e.what();
    }
  }
}

TEST(Products, RunProductsOfBeginRunAreSeenByLaterModules)
{
  art::test::TestJob job(makerJob());
  job.addEvent({1, 1, 1});
  job.addEvent({2, 1, 1});
  int runs = 0;
  job.onEvent([&](art::Event const& e) {
    art::Handle<int> h;
    ASSERT_TRUE(e.getRun().getByLabel("reader", "", h));
    EXPECT_EQ(*h, 8);
    ++runs;
  });
  job.run();
  EXPECT_EQ(runs, 2);
}

class Finders : public ::testing::Test {
protected:
  void
  check(std::function<void(art::Event const&)> f)
  {
    art::test::TestJob job(makerJob());
    job.addEvent({1, 1, 1});
    bool ran = false;
    job.onEvent([&](art::Event const& e) {
      ran = true;
      f(e);
    });
    job.run();
    EXPECT_TRUE(ran);
  }
};

TEST_F(Finders, FindManyPInBothDirectionsAndFromEachReferenceForm)
{
  check([](art::Event const& e) {
    auto const ints = e.getValidHandle<std::vector<int>>("maker");
    auto const floats = e.getValidHandle<std::vector<float>>("maker:f");

    art::FindManyP<float> const fromHandle(ints, e, "maker");
    ASSERT_TRUE(fromHandle.isValid());
    ASSERT_EQ(fromHandle.size(), 3u);
    EXPECT_EQ(fromHandle.at(0).size(), 2u);
    EXPECT_FLOAT_EQ(*fromHandle.at(0)[1], 2.5f);
    ASSERT_EQ(fromHandle.at(1).size(), 1u);
    EXPECT_TRUE(fromHandle.at(1)[0].isNull());
    EXPECT_FLOAT_EQ(*fromHandle.at(2)[0], 2.5f);

    // The stored Assns<int,float> also answers Assns<float,int>.
    art::FindManyP<int> const back(floats, e, "maker");
    ASSERT_TRUE(back.isValid());
    ASSERT_EQ(back.at(1).size(), 2u);
    EXPECT_EQ(*back.at(1)[0], 10); // pair order
    EXPECT_EQ(*back.at(1)[1], 30);

    // A reference listed twice gets its partners twice; order follows the list.
    std::vector<art::Ptr<int>> refs{art::Ptr<int>(ints, 2), art::Ptr<int>(ints, 0), art::Ptr<int>(ints, 2)};
    art::FindManyP<float> const fromPtrs(refs, e, "maker");
    EXPECT_EQ(fromPtrs.at(0).size(), 1u);
    EXPECT_EQ(fromPtrs.at(1).size(), 2u);
    EXPECT_EQ(fromPtrs.at(2).size(), 1u);
    art::PtrVector<int> pv;
    pv.push_back(refs[1]);
    art::FindManyP<float> const fromPtrVector(pv, e, "maker");
    std::vector<art::Ptr<float>> got;
    EXPECT_EQ(fromPtrVector.get(0, got), 2u);
    EXPECT_EQ(got.size(), 2u);
  });
}

// With the same type on both sides there is no second direction: a finder matches its
// references against the left side only, so an item that appears only on the right has none.
TEST_F(Finders, SameTypeOnBothSidesAnswersFromTheLeft)
{
  check([](art::Event const& e) {
    auto const ints = e.getValidHandle<std::vector<int>>("maker");
    art::FindManyP<int> const partners(ints, e, "maker:self");
    ASSERT_TRUE(partners.isValid());
    std::vector<std::vector<int>> values;
    for (std::size_t i = 0; i < partners.size(); ++i) {
      values.emplace_back();
      for (auto const& p : partners.at(i))
        values.back().push_back(*p);
    }
    EXPECT_EQ(values, (std::vector<std::vector<int>>{{20, 30}, {}, {10}}));
    // One partner each from the left: FindOneP accepts item 2 alone.
    art::FindOneP<int> const one(std::vector<art::Ptr<int>>{art::Ptr<int>(ints, 2), art::Ptr<int>(ints, 1)}, e,
                                 "maker:self");
    EXPECT_EQ(*one.at(0), 10);
    EXPECT_TRUE(one.at(1).isNull());
  });
}

TEST_F(Finders, MissingAssociationIsInvalidAndAtThrows)
{
  check([](art::Event const& e) {
    auto const ints = e.getValidHandle<std::vector<int>>("maker");
    art::FindManyP<double> const none(ints, e, "maker"); // no Assns<int,double>
    EXPECT_FALSE(none.isValid());
    EXPECT_THROW(none.at(0), art::Exception);
    art::FindOneP<float> const wrongTag(ints, e, "maker:nothing");
    EXPECT_FALSE(wrongTag.isValid());
    try {
      wrongTag.at(0);
      ADD_FAILURE();
    }
    catch (art::Exception const& ex) {
      EXPECT_EQ(ex.categoryCode(), art::errors::LogicError);
    }
    art::FindManyP<float> const ok(ints, e, "maker");
    EXPECT_THROW(ok.at(3), art::Exception); // out of range
  });
}

TEST_F(Finders, OneAndNonPointerForms)
{
  check([](art::Event const& e) {
    auto const ints = e.getValidHandle<std::vector<int>>("maker");
    auto const floats = e.getValidHandle<std::vector<float>>("maker:f");
    // int 0 has two partners: FindOneP refuses.
    EXPECT_THROW((art::FindOneP<float>(ints, e, "maker")), art::Exception);
    // float 1 has two partners as well (the reversed direction).
    EXPECT_THROW((art::FindOneP<int>(floats, e, "maker")), art::Exception);
  });
}

TEST_F(Finders, FindManyAndFindOne)
{
  check([](art::Event const& e) {
    auto const ints = e.getValidHandle<std::vector<int>>("maker");
    art::FindMany<float> const many(ints, e, "maker");
    ASSERT_EQ(many.at(1).size(), 1u);
    EXPECT_EQ(many.at(1)[0], nullptr); // null partner
    EXPECT_FLOAT_EQ(*many.at(0)[0], 1.5f);
    std::vector<art::Ptr<int>> one{art::Ptr<int>(ints, 1), art::Ptr<int>(ints, 2)};
    art::FindOne<float> const fo(one, e, "maker");
    EXPECT_FALSE(fo.at(0).isValid()); // the partner is null
    ASSERT_TRUE(fo.at(1).isValid());
    EXPECT_FLOAT_EQ(fo.at(1).ref(), 2.5f);
    art::FindOneP<float> const fop(one, e, "maker");
    EXPECT_TRUE(fop.at(0).isNull());
    EXPECT_EQ(fop.at(1).key(), 1u);
  });
}
