// Ptrs resolving through a principal that remembers the products it found: Ptrs into many
// products, interleaved (more products than the principal remembers at once, so that entries
// replace each other), reach the right elements; the errors of unresolvable Ptrs are unchanged,
// a product found absent is found once it is put, and an event that moves to another subrun
// forgets the subrun products it found.

#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Utilities/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
  using Ints = std::vector<int>;

  struct Event {
    static constexpr int kProducts = 20;
    art::ProductRegistry registry{"P"};
    std::vector<art::BranchDescription const*> branches;
    std::unique_ptr<art::EventPrincipal> principal;

    Event()
    {
      for (int m = 0; m <= kProducts; ++m) // the last one is put only when a test asks
        branches.push_back(&registry.addBranch(art::BranchDescription(
          art::InEvent, "ints", "std::vector<int>", "m" + std::to_string(m), "", "P", &typeid(Ints))));
      principal = std::make_unique<art::EventPrincipal>(art::EventAuxiliary(art::EventID(1, 1, 1), {}, false), registry);
      for (int m = 0; m < kProducts; ++m)
        principal->put(*branches[m], std::make_unique<art::Wrapper<Ints>>(std::make_unique<Ints>(Ints{m, 100 + m, 200 + m})));
      art::detail::setCurrentProductGetter(principal.get());
    }
    ~Event() { art::detail::setCurrentProductGetter(nullptr); }

    art::ProductID id(int m) const { return branches[m]->productID(); }
  };

  TEST(PtrResolution, InterleavedPtrsIntoManyProductsReachTheirElements)
  {
    Event e;
    for (int round = 0; round < 3; ++round)
      for (int k = 0; k < Event::kProducts * 3; ++k) {
        int const m = (k * 7) % Event::kProducts;
        std::size_t const key = (k + round) % 3;
        art::Ptr<int> const p(e.id(m), key, nullptr);
        ASSERT_EQ(*p, m + 100 * int(key)) << "product " << m << " key " << key;
        // Through the getter's own answer as well.
        art::Ptr<int> const q(e.id(m), key, e.principal.get());
        ASSERT_EQ(q.get(), p.get());
      }
  }

  struct Unresolvable {
    char const* name;
    art::errors::ErrorCodes code;
    std::function<void(Event const&)> deref;
  };

  class PtrResolutionError : public ::testing::TestWithParam<Unresolvable> {};

  TEST_P(PtrResolutionError, ThrowsAsBefore)
  {
    Event e;
    art::Ptr<int>(e.id(3), 1, nullptr).get(); // the product is now remembered
    try {
      GetParam().deref(e);
      FAIL() << "no exception";
    }
    catch (art::Exception const& x) {
      EXPECT_EQ(x.categoryCode(), GetParam().code) << x.what();
    }
  }

  INSTANTIATE_TEST_SUITE_P(
    Cases,
    PtrResolutionError,
    ::testing::Values(
      Unresolvable{"key_out_of_range", art::errors::InvalidReference, [](Event const& e) { *art::Ptr<int>(e.id(3), 3, nullptr); }},
      Unresolvable{"other_element_type", art::errors::TypeConversion, [](Event const& e) { *art::Ptr<float>(e.id(3), 0, nullptr); }},
      Unresolvable{"absent_product", art::errors::ProductNotFound,
                   [](Event const& e) { *art::Ptr<int>(e.id(Event::kProducts), 0, nullptr); }},
      Unresolvable{"unknown_product", art::errors::ProductNotFound,
                   [](Event const&) { *art::Ptr<int>(art::ProductID(12345), 0, nullptr); }}),
    [](auto const& info) { return std::string(info.param.name); });

  TEST(PtrResolution, ProductFoundAbsentIsFoundOncePut)
  {
    Event e;
    art::Ptr<int> const before(e.id(Event::kProducts), 2, nullptr);
    EXPECT_FALSE(before.isAvailable());
    EXPECT_THROW(before.get(), art::Exception);
    e.principal->put(*e.branches[Event::kProducts],
                     std::make_unique<art::Wrapper<Ints>>(std::make_unique<Ints>(Ints{7, 8, 9})));
    art::Ptr<int> const after(e.id(Event::kProducts), 2, nullptr);
    EXPECT_EQ(*after, 9);
  }

  TEST(PtrResolution, EventMovedToAnotherSubRunReachesThatSubRunsProduct)
  {
    Event e;
    auto const& bd = e.registry.addBranch(
      art::BranchDescription(art::InSubRun, "ints", "std::vector<int>", "sr", "", "P", &typeid(Ints)));
    art::SubRunPrincipal first(art::SubRunAuxiliary(art::SubRunID(1, 1), {}), e.registry);
    art::SubRunPrincipal second(art::SubRunAuxiliary(art::SubRunID(1, 2), {}), e.registry);
    first.put(bd, std::make_unique<art::Wrapper<Ints>>(std::make_unique<Ints>(Ints{1, 2})));
    second.put(bd, std::make_unique<art::Wrapper<Ints>>(std::make_unique<Ints>(Ints{3, 4})));
    e.principal->setSubRunPrincipal(&first);
    EXPECT_EQ(*art::Ptr<int>(bd.productID(), 1, nullptr), 2);
    // Same ProductID, now in the other subrun: neither the principal's table nor its last
    // answer may hand back the first subrun's elements.
    e.principal->setSubRunPrincipal(&second);
    EXPECT_EQ(*art::Ptr<int>(bd.productID(), 1, nullptr), 4);
    EXPECT_EQ(*art::Ptr<int>(bd.productID(), 0, e.principal.get()), 3);
  }
} // namespace
