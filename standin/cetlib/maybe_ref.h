#ifndef cetlib_maybe_ref_h
#define cetlib_maybe_ref_h
// cet::maybe_ref<T>: a reference that may be absent (a non-owning, reseatable pointer with an
// explicit validity test).

#include "cetlib_except/exception.h"

namespace cet {

template <class T>
class maybe_ref {
public:
  maybe_ref() noexcept = default;
  explicit maybe_ref(T& t) noexcept : fPtr(&t) {}

  /// True when a referent is present.
  bool isValid() const noexcept { return fPtr != nullptr; }
  explicit operator bool() const noexcept { return isValid(); }

  /// The referent; throws cet::exception("maybe_ref") when absent.
  T& ref() const
  {
    if (!fPtr) throw exception("maybe_ref") << "dereference of an empty maybe_ref\n";
    return *fPtr;
  }

  void reseat() noexcept { fPtr = nullptr; }
  void reseat(T& t) noexcept { fPtr = &t; }
  void swap(maybe_ref& other) noexcept { std::swap(fPtr, other.fPtr); }

private:
  T* fPtr{nullptr};
};

template <class T>
void swap(maybe_ref<T>& a, maybe_ref<T>& b) noexcept
{
  a.swap(b);
}

} // namespace cet

#endif
