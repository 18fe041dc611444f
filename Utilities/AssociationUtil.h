// util::CreateAssn: adds pairs to an art::Assns while the first side's vector is still being
// made by the module (it has not been put yet), building the art::Ptr from the product ID the
// framework will give that vector. A framework failure (cet::exception) is logged as one warning
// under "AssociationUtil" and reported as false; pairs added before it stay.
//
// An index equal to 4294967295 (and only that value) stands for the end of the vector: the last
// element where one element is meant, one past the last in form 2.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace util {

namespace detail {
constexpr std::size_t kEndIndex = 4294967295UL;

inline void AssnWarning(const cet::exception& e)
{
  mf::LogWarning("AssociationUtil") << "unable to create requested "
                                    << "art:Assns, exception thrown: " << e;
}

/// The pointer to element `indx` of the module's vector<T> with instance name `instance` that is
/// being made in this event.
template <class T, class Module>
art::Ptr<T> PtrToNew(const Module& prod, art::Event& evt, std::size_t indx, const std::string& instance)
{
  const art::ProductID id = prod.template getProductID<std::vector<T>>(evt, instance);
  return art::Ptr<T>(id, indx, evt.productGetter(id));
}

/// The sentinel stands for the last element.
template <class T>
std::size_t LastIfEnd(const std::vector<T>& a, std::size_t indx)
{
  return indx == kEndIndex ? a.size() - 1 : indx;
}

/// Runs `add`, which adds pairs to an Assns. A framework failure is logged; returns false then.
template <class Add>
bool Guarded(Add&& add)
{
  try {
    add();
  }
  catch (const cet::exception& e) {
    AssnWarning(e);
    return false;
  }
  return true;
}

/// Form 1 for any module kind: element `indx` (the sentinel: the last) of `a` with `b`.
template <class T, class U, class Module>
bool AssnOne(const Module& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b, art::Assns<T, U>& assn,
             std::size_t indx, const std::string& instance)
{
  indx = LastIfEnd(a, indx);
  return Guarded([&] { assn.addSingle(PtrToNew<T>(prod, evt, indx, instance), b); });
}
}  // namespace detail

/// Form 1: pairs element `indx` (default: the last) of the module's vector `a` with `b`.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b,
                       art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  return detail::AssnOne(prod, evt, a, b, assn, indx, instance);
}

/// Form 2: pairs every element from `begin_indx` up to (not including) `end_indx` of `a` with `b`;
/// the sentinel as `end_indx` stands for a.size(). `end_indx` has no default: with one, a call
/// giving a single index would match form 1 just as well and not compile.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b,
                       art::Assns<T, U>& assn, std::size_t begin_indx, std::size_t end_indx,
                       const std::string& instance = std::string())
{
  if (end_indx == detail::kEndIndex) end_indx = a.size();
  return detail::Guarded([&] {
    const art::ProductID id = prod.template getProductID<std::vector<T>>(evt, instance);
    const art::EDProductGetter* getter = evt.productGetter(id);
    for (std::size_t i = begin_indx; i < end_indx; ++i) assn.addSingle(art::Ptr<T>(id, i, getter), b);
  });
}

/// Form 3: pairs element `indx` (default: the last) of `a` with every pointer of `b`, in order.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a,
                       std::vector<art::Ptr<U>> b, art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  indx = detail::LastIfEnd(a, indx);
  return detail::Guarded([&] {
    const art::Ptr<T> aptr = detail::PtrToNew<T>(prod, evt, indx, instance);
    for (const art::Ptr<U>& p : b) assn.addSingle(aptr, p);
  });
}

/// Form 4: pairs the existing pointer `a` with every pointer of `b`, in order.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& /*prod*/, art::Event& /*evt*/, art::Ptr<T>& a,
                       std::vector<art::Ptr<U>> b, art::Assns<T, U>& assn)
{
  return detail::Guarded([&] {
    for (const art::Ptr<U>& p : b) assn.addSingle(a, p);
  });
}

/// Form 5: pairs element `indx` (default: the last) of the module's vector `a` with elements
/// startU ... endU - 1 of its vector `b` (both being made in this event; `b` itself is not read).
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a, std::vector<U>& /*b*/,
                       art::Assns<T, U>& assn, std::size_t startU, std::size_t endU,
                       std::size_t indx = detail::kEndIndex, const std::string& instancea = std::string(),
                       const std::string& instanceb = std::string())
{
  indx = detail::LastIfEnd(a, indx);
  return detail::Guarded([&] {
    const art::Ptr<T> aptr = detail::PtrToNew<T>(prod, evt, indx, instancea);
    for (std::size_t j = startU; j < endU; ++j) assn.addSingle(aptr, detail::PtrToNew<U>(prod, evt, j, instanceb));
  });
}

/// Form 6: form 1 for a filter module.
template <class T, class U>
static bool CreateAssn(const art::EDFilter& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b,
                       art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  return detail::AssnOne(prod, evt, a, b, assn, indx, instance);
}

}  // namespace util
