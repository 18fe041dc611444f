#pragma once
// art::Principal: the products of one event, subrun or run, indexed by branch. EventPrincipal,
// SubRunPrincipal and RunPrincipal add the entry's ID and times. Modules never see principals;
// they see Event/SubRun/Run views over them.
//
// A product may be known before it is read: an event-file source announces each product of the
// entry with putDelayed, and the first lookup that needs its content (a lookup by label or by
// type, a Ptr resolution, a writer) reads it through the principal's DelayedReader. A product
// declared but not put in the input is found absent once read.

#include "art/Framework/Principal/ProductRegistry.h"
#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/EDProductGetter.h"
#include "canvas/Persistency/Provenance/EventAuxiliary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace art {
  /// Reads the products of one input entry on demand (the source's side of delayed products).
  class DelayedReader {
  public:
    virtual ~DelayedReader();
    /// The product of `branch` stored under `token` (the source's own number, given to
    /// putDelayed); nullptr when the input holds it as declared but not put. Throws
    /// art::Exception(FileReadError) naming the file, branch and entry when it cannot be read,
    /// LogicError when the source has moved past the entry.
    virtual std::unique_ptr<EDProduct> readProduct(BranchDescription const& branch, std::size_t token) const = 0;
  };

  class Principal : public EDProductGetter {
  public:
    struct Found {
      BranchDescription const* branch = nullptr;
      EDProduct const* product = nullptr;
      explicit operator bool() const { return product != nullptr; }
    };

    Principal(BranchType, ProductRegistry const&);
    ~Principal() override;
    Principal(Principal const&) = delete;
    Principal& operator=(Principal const&) = delete;

    BranchType branchType() const { return fBranchType; }
    ProductRegistry const& registry() const { return *fRegistry; }

    /// Stores a product of a registered branch of this principal's type. Throws
    /// ProductPutFailure when the branch already has a product, LogicError for a branch of another
    /// kind (event, subrun, run).
    void put(BranchDescription const&, std::unique_ptr<EDProduct>);
    /// Announces a product left in the input: `reader` (setDelayedReader) reads it, with
    /// `token`, on the first lookup that needs it. Throws as put does.
    void putDelayed(BranchDescription const&, std::size_t token);
    /// The reader of this principal's delayed products (shared with the source, which disables
    /// it when it moves on).
    void setDelayedReader(std::shared_ptr<DelayedReader const> reader) { fReader = std::move(reader); }
    /// True when the branch holds a product here (reading a delayed one).
    bool has(BranchDescription const&) const;
    /// The product of a branch (reading a delayed one), or nullptr.
    EDProduct const* product(BranchDescription const&) const;
    /// The product with this ID in this principal, then (for events and subruns) in the enclosing
    /// subrun and run; nullptr when absent.
    EDProduct const* getIt(ProductID) const override;
    /// As getIt, with where the product's elements lie (remembered with the product).
    ProductElements elementsOf(ProductID) const override;

    /// The present product of (type, label, instance) from `process`, or when `process` is empty
    /// from the latest process that has one.
    Found findLatest(std::string_view friendlyType,
                     std::string_view label,
                     std::string_view instance,
                     std::string_view process) const;
    /// The reversed view of an association product (built once, then cached).
    EDProduct const* reversed(Found const&) const;
    /// Every present product of a type: oldest process first, then put order.
    std::vector<Found> findAllOfType(std::string_view friendlyType) const;

    /// Present products in branch order, for writers (reads every delayed one).
    std::vector<Found> presentProducts() const;

    /// The enclosing principal (subrun of an event, run of a subrun), or nullptr.
    Principal const* parent() const { return fParent; }
    void setParent(Principal const* p)
    {
      fParent = p;
      fFound = {};
      forgetLast();
    }

  private:
    static constexpr std::size_t kNotDelayed = static_cast<std::size_t>(-1);
    struct Group {
      mutable std::unique_ptr<EDProduct> product;
      mutable std::unique_ptr<EDProduct> reversed;
      std::uint64_t sequence = 0;
      mutable std::size_t delayed = kNotDelayed; // the reader's token while still in the input
    };
    /// Room for the group of `bd`, checking that it is of this principal's kind and empty.
    Group& groupToFill(BranchDescription const&);
    /// True when the branch holds a product or one not read yet.
    bool mayHold(BranchDescription const&) const;

    BranchType fBranchType;
    ProductRegistry const* fRegistry;
    std::vector<Group> fGroups; // indexed by BranchDescription::index()
    std::uint64_t fNextSequence = 1;
    Principal const* fParent = nullptr;
    std::shared_ptr<DelayedReader const> fReader;
    /// Products getIt found, by ProductID: resolving the Ptrs of a collection looks each
    /// product up once, not once per Ptr. A product stays where it is, unchanged, for the
    /// principal's life (groups are only ever filled), so an entry never goes stale; absent
    /// products are not kept. The last one found is also the getter's inline answer
    /// (EDProductGetter::elementsFor).
    struct FoundProduct {
      ProductID id;
      ProductElements elements;
    };
    mutable std::array<FoundProduct, 8> fFound{};
    /// The entry of `id` in fFound, looked up and filled when needed; nullptr when absent.
    FoundProduct const* found(ProductID id) const;
  };

  class RunPrincipal : public Principal {
  public:
    RunPrincipal(RunAuxiliary const& aux, ProductRegistry const& reg) : Principal(InRun, reg), fAux(aux) {}
    RunAuxiliary const& aux() const { return fAux; }
    RunID const& id() const { return fAux.id(); }
    RunNumber_t run() const { return fAux.id().run(); }
    Timestamp const& beginTime() const { return fAux.beginTime(); }

  private:
    RunAuxiliary fAux;
  };

  class SubRunPrincipal : public Principal {
  public:
    SubRunPrincipal(SubRunAuxiliary const& aux, ProductRegistry const& reg)
      : Principal(InSubRun, reg), fAux(aux)
    {}
    SubRunAuxiliary const& aux() const { return fAux; }
    SubRunID const& id() const { return fAux.id(); }
    RunNumber_t run() const { return fAux.id().run(); }
    SubRunNumber_t subRun() const { return fAux.id().subRun(); }
    Timestamp const& beginTime() const { return fAux.beginTime(); }
    RunPrincipal const* runPrincipal() const { return fRun; }
    void setRunPrincipal(RunPrincipal const* r)
    {
      fRun = r;
      setParent(r);
    }

  private:
    SubRunAuxiliary fAux;
    RunPrincipal const* fRun = nullptr;
  };

  class EventPrincipal : public Principal {
  public:
    EventPrincipal(EventAuxiliary const& aux, ProductRegistry const& reg)
      : Principal(InEvent, reg), fAux(aux)
    {}
    EventAuxiliary const& aux() const { return fAux; }
    EventID const& id() const { return fAux.id(); }
    Timestamp const& time() const { return fAux.time(); }
    SubRunPrincipal const* subRunPrincipal() const { return fSubRun; }
    void setSubRunPrincipal(SubRunPrincipal const* s)
    {
      fSubRun = s;
      setParent(s);
    }

  private:
    EventAuxiliary fAux;
    SubRunPrincipal const* fSubRun = nullptr;
  };
} // namespace art
