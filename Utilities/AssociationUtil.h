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
}  // namespace detail

/// Form 1: pairs element `indx` (default: the last) of the module's vector `a` with `b`.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b,
                       art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  indx = detail::LastIfEnd(a, indx);
  try {
    assn.addSingle(detail::PtrToNew<T>(prod, evt, indx, instance), b);
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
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
  try {
    const art::ProductID id = prod.template getProductID<std::vector<T>>(evt, instance);
    const art::EDProductGetter* getter = evt.productGetter(id);
    for (std::size_t i = begin_indx; i < end_indx; ++i) assn.addSingle(art::Ptr<T>(id, i, getter), b);
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
}

/// Form 3: pairs element `indx` (default: the last) of `a` with every pointer of `b`, in order.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& prod, art::Event& evt, std::vector<T>& a,
                       std::vector<art::Ptr<U>> b, art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  indx = detail::LastIfEnd(a, indx);
  try {
    const art::Ptr<T> aptr = detail::PtrToNew<T>(prod, evt, indx, instance);
    for (const art::Ptr<U>& p : b) assn.addSingle(aptr, p);
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
}

/// Form 4: pairs the existing pointer `a` with every pointer of `b`, in order.
template <class T, class U>
static bool CreateAssn(const art::EDProducer& /*prod*/, art::Event& /*evt*/, art::Ptr<T>& a,
                       std::vector<art::Ptr<U>> b, art::Assns<T, U>& assn)
{
  try {
    for (const art::Ptr<U>& p : b) assn.addSingle(a, p);
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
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
  try {
    const art::Ptr<T> aptr = detail::PtrToNew<T>(prod, evt, indx, instancea);
    for (std::size_t j = startU; j < endU; ++j) assn.addSingle(aptr, detail::PtrToNew<U>(prod, evt, j, instanceb));
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
}

/// Form 6: form 1 for a filter module.
template <class T, class U>
static bool CreateAssn(const art::EDFilter& prod, art::Event& evt, std::vector<T>& a, art::Ptr<U> b,
                       art::Assns<T, U>& assn, std::size_t indx = detail::kEndIndex,
                       const std::string& instance = std::string())
{
  indx = detail::LastIfEnd(a, indx);
  try {
    assn.addSingle(detail::PtrToNew<T>(prod, evt, indx, instance), b);
  }
  catch (const cet::exception& e) {
    detail::AssnWarning(e);
    return false;
  }
  return true;
}

}  // namespace util
