// The persistent vocabulary: tags, names, IDs, Ptr and PtrVector semantics.

#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Persistency/Provenance/IDs.h"
#include "canvas/Persistency/Provenance/Timestamp.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/InputTag.h"
#include "canvas/Utilities/TypeID.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <type_traits>

namespace {
  struct Hit {
    int plane, cell;
    bool operator<(Hit const& o) const { return plane != o.plane ? plane < o.plane : cell < o.cell; }
  };
  struct Base {
    virtual ~Base() = default;
    int b = 1;
  };
  struct Derived : Base {
    int d = 2;
  };

  /// A getter holding products by ID, as a principal would.
  struct MapGetter : art::EDProductGetter {
    std::map<art::ProductID, std::unique_ptr<art::EDProduct>> products;
    art::EDProduct const* getIt(art::ProductID id) const override
    {
      auto it = products.find(id);
      return it == products.end() ? nullptr : it->second.get();
    }
  };
} // namespace

TEST(InputTag, ParsesLabelInstanceProcess)
{
  struct Case {
    char const* text;
    char const* label;
    char const* instance;
    char const* process;
  } const cases[] = {{"calhit", "calhit", "", ""},
                     {"slicer:noise", "slicer", "noise", ""},
                     {"daq::Reco", "daq", "", "Reco"},
                     {"a:b:c", "a", "b", "c"},
                     {"", "", "", ""}};
  for (auto const& c : cases) {
    art::InputTag const t = c.text; // implicit, as the Parts use it
    EXPECT_EQ(t.label(), c.label) << c.text;
    EXPECT_EQ(t.instance(), c.instance) << c.text;
    EXPECT_EQ(t.process(), c.process) << c.text;
    EXPECT_EQ(art::InputTag(t.encode()), t) << c.text;
  }
  EXPECT_THROW(art::InputTag("a:b:c:d"), art::Exception);
}

TEST(TypeID, FriendlyNamesAreStableAndShort)
{
  EXPECT_EQ(art::friendlyTypeName<std::vector<Hit>>(), "(anonymousnamespace)::Hits");
  EXPECT_EQ(art::classTypeName<std::vector<int>>(), "std::vector<int>");
  EXPECT_EQ(art::friendlyTypeName<std::vector<int>>(), "ints");
  EXPECT_EQ(art::friendlyTypeName<std::vector<unsigned int>>(), "uints");
  EXPECT_EQ(art::friendlyTypeName<std::string>(), "string");
  EXPECT_EQ(art::friendlyTypeName<std::vector<std::vector<int>>>(), "intss");
  EXPECT_EQ((art::friendlyTypeName<art::Assns<int, float>>()), "intfloatvoidart::Assns");
  EXPECT_EQ((art::classTypeName<std::map<int, std::string>>()), "std::map<int,std::string>");
  EXPECT_EQ(art::detail::canonicalizeName("std::vector<art::Ptr<rb::CellHit>, std::allocator<art::Ptr<rb::CellHit> > >"),
            "std::vector<art::Ptr<rb::CellHit> >");
}

TEST(IDs, PrintAndOrder)
{
  std::ostringstream os;
  os << art::EventID(1, 2, 3) << '|' << art::SubRunID(4, 5) << '|' << art::RunID(6);
  EXPECT_EQ(os.str(), "run: 1 subRun: 2 event: 3|run: 4 subRun: 5|run: 6");
  EXPECT_LT(art::EventID(1, 1, 9), art::EventID(1, 2, 1));
  EXPECT_LT(art::EventID(1, 9, 9), art::EventID(2, 0, 0));
  art::Timestamp const t((std::uint64_t(1400000000) << 32) | 123);
  EXPECT_EQ(t.timeHigh(), 1400000000u);
  EXPECT_EQ(t.timeLow(), 123u);
}

TEST(ErrorCodes, KeepTheirNumbersAndNames)
{
  struct Case {
    art::errors::ErrorCodes code;
    int number;
    char const* name;
  } const cases[] = {{art::errors::ProductNotFound, 6, "ProductNotFound"},
                     {art::errors::Configuration, 9, "Configuration"},
                     {art::errors::LogicError, 10, "LogicError"},
                     {art::errors::NullPointerError, 14, "NullPointerError"},
                     {art::errors::FileOpenError, 20, "FileOpenError"},
                     {art::errors::FileReadError, 21, "FileReadError"}};
  for (auto const& c : cases) {
    art::Exception const e(c.code);
    EXPECT_EQ(e.returnCode(), c.number);
    EXPECT_EQ(e.category(), c.name);
  }
  // operator<< keeps the derived type.
  auto thrower = [] { throw art::Exception(art::errors::LogicError) << "x " << 3; };
  EXPECT_THROW(thrower(), art::Exception);
}

TEST(ProductID, IsAStableHashOfTheBranchName)
{
  auto const a = art::ProductID::forBranchName("ints_prod__A");
  EXPECT_TRUE(a.isValid());
  EXPECT_EQ(a, art::ProductID::forBranchName("ints_prod__A"));
  EXPECT_NE(a, art::ProductID::forBranchName("ints_prod__B"));
  EXPECT_FALSE(art::ProductID().isValid());
}

class PtrTest : public ::testing::Test {
protected:
  art::ProductID const hitsID = art::ProductID::forBranchName("Hits_hits__T");
  art::ProductID const derivedID = art::ProductID::forBranchName("Deriveds_d__T");
  art::ProductID const intID = art::ProductID::forBranchName("int_one__T");
  MapGetter getter;
  void SetUp() override
  {
    getter.products[hitsID] = std::make_unique<art::Wrapper<std::vector<Hit>>>(
      std::make_unique<std::vector<Hit>>(std::vector<Hit>{{3, 1}, {1, 5}, {1, 2}, {2, 0}}));
    getter.products[derivedID] = std::make_unique<art::Wrapper<std::vector<Derived>>>(
      std::make_unique<std::vector<Derived>>(2));
    getter.products[intID] = std::make_unique<art::Wrapper<int>>(std::make_unique<int>(4));
  }
};

TEST_F(PtrTest, IsSmallAndTriviallyCopyable)
{
  EXPECT_LE(sizeof(art::Ptr<Hit>), 32u);
  EXPECT_TRUE(std::is_trivially_copyable_v<art::Ptr<Hit>>);
}

TEST_F(PtrTest, ResolvesOnceThenCaches)
{
  art::Ptr<Hit> const p(hitsID, 1, &getter);
  EXPECT_EQ(p.cachedItem(), nullptr);
  EXPECT_TRUE(p.isAvailable());
  EXPECT_EQ(p->cell, 5);
  Hit const* first = p.cachedItem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(p.get(), first);
  art::Ptr<Hit> const copy = p;
  EXPECT_EQ(copy.cachedItem(), first);
}

TEST_F(PtrTest, NullAndUnresolvableDereferencesThrow)
{
  art::Ptr<Hit> const null;
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.get(), nullptr);
  EXPECT_FALSE(null.isAvailable());
  EXPECT_THROW(*null, art::Exception);

  struct Case {
    char const* what;
    art::Ptr<Hit> ptr;
    art::errors::ErrorCodes code;
  } const cases[] = {
    {"dropped branch", art::Ptr<Hit>(art::ProductID::forBranchName("Hits_gone__T"), 0, &getter), art::errors::ProductNotFound},
    {"key out of range", art::Ptr<Hit>(hitsID, 4, &getter), art::errors::InvalidReference},
    {"not a vector", art::Ptr<Hit>(intID, 0, &getter), art::errors::ProductDoesNotSupportPtr},
    {"unrelated element type", art::Ptr<Hit>(derivedID, 0, &getter), art::errors::TypeConversion},
  };
  for (auto const& c : cases) {
    EXPECT_FALSE(c.ptr.isNull()) << c.what;
    try {
      (void)c.ptr->plane;
      ADD_FAILURE() << c.what << ": no exception";
    }
    catch (art::Exception const& e) {
      EXPECT_EQ(e.categoryCode(), c.code) << c.what << '\n' << e.what();
    }
  }
  EXPECT_FALSE(cases[0].ptr.isAvailable());
  EXPECT_FALSE(cases[1].ptr.isAvailable());
}

TEST_F(PtrTest, BaseClassPtrIntoDerivedVector)
{
  art::Ptr<Base> const viaBase(derivedID, 1, &getter);
  EXPECT_EQ(viaBase->b, 1);
  art::Ptr<Derived> const d(derivedID, 1, &getter);
  art::Ptr<Base> const converted = d;
  EXPECT_EQ(converted, viaBase);
  EXPECT_EQ(converted.get(), static_cast<Base const*>(d.get()));
}

TEST_F(PtrTest, EqualityAndOrder)
{
  art::Ptr<Hit> const a(hitsID, 1, &getter), b(hitsID, 1, nullptr), c(hitsID, 2, &getter);
  EXPECT_EQ(a, b); // the getter does not take part
  EXPECT_NE(a, c);
  EXPECT_EQ(art::Ptr<Hit>(), art::Ptr<Hit>());
  EXPECT_NE(art::Ptr<Hit>(), a);
  std::set<art::Ptr<Hit>> s{c, a, b};
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.begin()->key(), 1u);
}

TEST_F(PtrTest, PtrVectorSortsByObjects)
{
  art::PtrVector<Hit> v;
  for (std::size_t k = 0; k < 4; ++k)
    v.push_back(art::Ptr<Hit>(hitsID, k, &getter));
  v.sort();
  std::vector<std::size_t> keys;
  for (auto const& p : v)
    keys.push_back(p.key());
  EXPECT_EQ(keys, (std::vector<std::size_t>{2, 1, 3, 0}));
  v.sort([](Hit const& a, Hit const& b) { return a.cell < b.cell; });
  EXPECT_EQ(v[0].key(), 3u);
  std::vector<art::Ptr<Hit>> plain(v.begin(), v.end());
  art::PtrVector<Hit> back;
  back.insert(back.end(), plain.begin(), plain.end());
  EXPECT_EQ(back, v);
  back.erase(back.begin());
  EXPECT_EQ(back.size(), 3u);
}

TEST(Assns, ReversedKeepsPairOrderAndNulls)
{
  art::ProductID const l = art::ProductID::forBranchName("a"), r = art::ProductID::forBranchName("b");
  art::Assns<int, float> a;
  a.addSingle(art::Ptr<int>(l, 0, nullptr), art::Ptr<float>(r, 5, nullptr));
  a.addSingle(art::Ptr<int>(), art::Ptr<float>(r, 6, nullptr));
  auto const rev = a.reversed();
  ASSERT_EQ(rev.size(), 2u);
  EXPECT_EQ(rev[0].first.key(), 5u);
  EXPECT_EQ(rev[0].second.key(), 0u);
  EXPECT_TRUE(rev[1].second.isNull());
}
