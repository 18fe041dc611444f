#include "art/Framework/Principal/Principal.h"

#include "canvas/Utilities/Exception.h"

#include <algorithm>

namespace art {
  Principal::Principal(BranchType bt, ProductRegistry const& reg) : fBranchType(bt), fRegistry(&reg) {}
  Principal::~Principal() = default;

  DelayedReader::~DelayedReader() = default;

  Principal::Group&
  Principal::groupToFill(BranchDescription const& bd)
  {
    if (bd.branchType() != fBranchType)
      throw Exception(errors::LogicError)
        << "put: branch " << bd.branchName() << " is a " << BranchTypeToString(bd.branchType())
        << " product, not a " << BranchTypeToString(fBranchType) << " product\n";
    if (fGroups.size() <= bd.index())
      fGroups.resize(fRegistry->size());
    Group& g = fGroups[bd.index()];
    if (g.product || g.delayed != kNotDelayed)
      throw Exception(errors::ProductPutFailure)
        << "put: a product with branch name \"" << bd.branchName()
        << "\" has already been put (module label \"" << bd.moduleLabel() << "\", instance \""
        << bd.productInstanceName() << "\")\n";
    g.sequence = fNextSequence++;
    return g;
  }

  void
  Principal::put(BranchDescription const& bd, std::unique_ptr<EDProduct> p)
  {
    groupToFill(bd).product = std::move(p);
  }

  void
  Principal::putDelayed(BranchDescription const& bd, std::size_t token)
  {
    groupToFill(bd).delayed = token;
  }

  bool
  Principal::has(BranchDescription const& bd) const
  {
    return product(bd) != nullptr;
  }

  EDProduct const*
  Principal::product(BranchDescription const& bd) const
  {
    if (bd.index() >= fGroups.size())
      return nullptr;
    Group const& g = fGroups[bd.index()];
    if (g.delayed != kNotDelayed) {
      if (!fReader)
        throw Exception(errors::LogicError) << "product " << bd.branchName() << " was announced without a reader\n";
      g.product = fReader->readProduct(bd, g.delayed);
      g.delayed = kNotDelayed; // after a failed read it stays delayed (the read throws again)
    }
    return g.product.get();
  }

  bool
  Principal::mayHold(BranchDescription const& bd) const
  {
    return bd.index() < fGroups.size() &&
           (fGroups[bd.index()].product || fGroups[bd.index()].delayed != kNotDelayed);
  }

  Principal::FoundProduct const*
  Principal::found(ProductID id) const
  {
    FoundProduct& entry = fFound[id.value() % fFound.size()];
    if (entry.elements.product && entry.id == id) {
      rememberLast(id, entry.elements);
      return &entry;
    }
    BranchDescription const* bd = fRegistry->find(id);
    if (!bd)
      return nullptr;
    for (Principal const* p = this; p; p = p->fParent)
      if (bd->branchType() == p->fBranchType) {
        EDProduct const* product = p->product(*bd);
        if (!product)
          return nullptr;
        entry = {id, ProductElements::of(product)};
        rememberLast(id, entry.elements);
        return &entry;
      }
    return nullptr;
  }

  EDProduct const*
  Principal::getIt(ProductID id) const
  {
    FoundProduct const* f = found(id);
    return f ? f->elements.product : nullptr;
  }

  ProductElements
  Principal::elementsOf(ProductID id) const
  {
    FoundProduct const* f = found(id);
    return f ? f->elements : ProductElements{};
  }

  Principal::Found
  Principal::findLatest(std::string_view type,
                        std::string_view label,
                        std::string_view instance,
                        std::string_view process) const
  {
    auto const* candidates = fRegistry->matches(fBranchType, type, label, instance);
    if (!candidates)
      return {};
    // Read only the newest candidate; one that proves absent (declared but not put) drops out.
    while (true) {
      BranchDescription const* best = nullptr;
      for (BranchDescription const* bd : *candidates)
        if ((process.empty() || bd->processName() == process) && mayHold(*bd) &&
            (!best || bd->processIndex() > best->processIndex()))
          best = bd;
      if (!best)
        return {};
      if (EDProduct const* p = product(*best))
        return Found{best, p};
    }
  }

  EDProduct const*
  Principal::reversed(Found const& f) const
  {
    Group const& g = fGroups[f.branch->index()];
    if (!g.reversed)
      g.reversed = g.product->makeReversed();
    return g.reversed.get();
  }

  std::vector<Principal::Found>
  Principal::findAllOfType(std::string_view type) const
  {
    std::vector<Found> r;
    auto const* candidates = fRegistry->ofType(fBranchType, type);
    if (!candidates)
      return r;
    for (BranchDescription const* bd : *candidates)
      if (EDProduct const* p = product(*bd))
        r.push_back(Found{bd, p});
    std::sort(r.begin(), r.end(), [this](Found const& a, Found const& b) {
      if (a.branch->processIndex() != b.branch->processIndex())
        return a.branch->processIndex() < b.branch->processIndex();
      return fGroups[a.branch->index()].sequence < fGroups[b.branch->index()].sequence;
    });
    return r;
  }

  std::vector<Principal::Found>
  Principal::presentProducts() const
  {
    std::vector<Found> r;
    for (std::size_t i = 0; i < fGroups.size(); ++i)
      if (EDProduct const* p = product((*fRegistry)[i]))
        r.push_back(Found{&(*fRegistry)[i], p});
    return r;
  }
} // namespace art
