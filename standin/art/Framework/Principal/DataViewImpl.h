#pragma once
// art::DataViewImpl: what Event, SubRun and Run share — product lookup and put.
//
// Lookups never throw for a missing product: they return false and the handle records why.
// Puts are held until the module's call returns, then committed to the principal (so a product
// becomes visible to later modules only).

#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Principal.h"
#include "art/Framework/Principal/ProductDeclarations.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "canvas/Utilities/InputTag.h"
#include "canvas/Utilities/TypeID.h"

#include <memory>
#include <string>
#include <vector>

namespace art {
  class DataViewImpl {
  public:
    DataViewImpl(DataViewImpl const&) = delete;
    DataViewImpl& operator=(DataViewImpl const&) = delete;

    /// Finds the product of type T under the tag; an empty process means the latest process that
    /// has it. Returns false (never throws) when there is none.
    template <class T>
    bool getByLabel(InputTag const& tag, Handle<T>& result) const;
    template <class T>
    bool
    getByLabel(std::string const& label, std::string const& instance, Handle<T>& result) const
    {
      return getByLabel(InputTag(label, instance), result);
    }
    template <class T>
    bool
    getByLabel(std::string const& label,
               std::string const& instance,
               std::string const& process,
               Handle<T>& result) const
    {
      return getByLabel(InputTag(label, instance, process), result);
    }
    /// As getByLabel, but throws art::Exception(ProductNotFound) when the product is absent.
    template <class T>
    ValidHandle<T> getValidHandle(InputTag const& tag) const;
    /// Every product of type T, whatever its label, instance or process: oldest process first,
    /// then put order. Never throws; the list may be empty.
    template <class T>
    void getManyByType(std::vector<Handle<T>>& results) const;

    /// Puts a product declared with produces<T>(instance) and returns its ID. Throws
    /// ProductPutFailure for an undeclared product or a second put, NullPointerError for null.
    template <class T>
    ProductID put(std::unique_ptr<T>&& product, std::string const& instance = {});

    /// The getter that resolves Ptrs into this principal.
    EDProductGetter const* productGetter(ProductID const&) const { return fPrincipal; }
    std::string const& processName() const { return fPrincipal->registry().currentProcess(); }

    /// Framework: hands the held puts to the principal. Returns the number committed.
    std::size_t commit();
    /// Framework: drops the held puts (the module's call failed).
    void discardPending() { fPending.clear(); }

  protected:
    /// `declared` is null for views that may not put (analyzers, the framework).
    DataViewImpl(Principal& p, ModuleDescription const* md, ProductDeclarations const* declared)
      : fPrincipal(&p), fModule(md), fDeclared(declared)
    {}
    ~DataViewImpl() = default;

    Principal const& principal() const { return *fPrincipal; }

  private:
    std::shared_ptr<art::Exception const> notFound(std::string const& className, InputTag const& tag) const;
    BranchDescription const& declaredBranch(std::type_info const&, std::string const& friendly,
                                            std::string const& instance) const;
    void checkPut(BranchDescription const&) const;

    Principal* fPrincipal;
    ModuleDescription const* fModule;
    ProductDeclarations const* fDeclared;
    struct Pending {
      BranchDescription const* branch;
      std::unique_ptr<EDProduct> product;
    };
    std::vector<Pending> fPending;
  };

  template <class T>
  bool
  DataViewImpl::getByLabel(InputTag const& tag, Handle<T>& result) const
  {
    std::string const& type = friendlyTypeName<T>();
    Principal::Found f = fPrincipal->findLatest(type, tag.label(), tag.instance(), tag.process());
    EDProduct const* prod = f.product;
    if constexpr (detail::IsAssns<T>::value) {
      if (!prod) {
        using Rev = typename detail::ReverseProduct<T>::type;
        f = fPrincipal->findLatest(friendlyTypeName<Rev>(), tag.label(), tag.instance(), tag.process());
        if (f)
          prod = fPrincipal->reversed(f);
      }
    }
    if (!prod) {
      result = Handle<T>(notFound(classTypeName<T>(), tag));
      return false;
    }
    auto const* w = dynamic_cast<Wrapper<T> const*>(prod);
    if (!w)
      throw Exception(errors::TypeConversion)
        << "getByLabel: product " << f.branch->branchName() << " is not of type " << classTypeName<T>() << '\n';
    result = Handle<T>(w->product(), Provenance(f.branch));
    return true;
  }

  template <class T>
  ValidHandle<T>
  DataViewImpl::getValidHandle(InputTag const& tag) const
  {
    Handle<T> h;
    if (!getByLabel(tag, h))
      throw *h.whyFailed();
    return ValidHandle<T>(h.product(), *h.provenance());
  }

  template <class T>
  void
  DataViewImpl::getManyByType(std::vector<Handle<T>>& results) const
  {
    results.clear();
    for (auto const& f : fPrincipal->findAllOfType(friendlyTypeName<T>()))
      if (auto const* w = dynamic_cast<Wrapper<T> const*>(f.product))
        results.emplace_back(w->product(), Provenance(f.branch));
  }

  template <class T>
  ProductID
  DataViewImpl::put(std::unique_ptr<T>&& product, std::string const& instance)
  {
    BranchDescription const& bd = declaredBranch(typeid(T), friendlyTypeName<T>(), instance);
    if (!product)
      throw Exception(errors::NullPointerError)
        << "put: a null unique_ptr was given for " << bd.branchName() << '\n';
    checkPut(bd);
    fPending.push_back(Pending{&bd, std::make_unique<Wrapper<T>>(std::move(product))});
    return bd.productID();
  }
} // namespace art
