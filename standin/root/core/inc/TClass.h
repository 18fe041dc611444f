// TClass: the light class description behind ClassDef. It knows a class's name, version and
// C++ type, can create a default object and answers InheritsFrom; descriptions are registered
// by name for the process lifetime (never destroyed, so safe at static init and exit).
#pragma once

#include <type_traits>
#include <typeinfo>

#include "RtypesCore.h"

class TObject;

class TClass {
 public:
  using NewFunc_t = void* (*)();
  using NewObjectFunc_t = TObject* (*)();
  using ThrowFunc_t = void (*)();
  using CatchFunc_t = bool (*)(ThrowFunc_t);

  /// The class name ("TH1F").
  const char* GetName() const { return fName; }
  /// The class version given to ClassDef.
  Version_t GetClassVersion() const { return fVersion; }
  /// The C++ type of the class.
  const std::type_info& GetTypeInfo() const { return *fTypeInfo; }
  /// A new default-constructed object (as a pointer to the class), or nullptr for abstract
  /// classes and classes without a default constructor. The caller owns it.
  void* New() const { return fNew ? fNew() : nullptr; }
  /// As New(), seen as a TObject; nullptr when the class does not derive from TObject.
  TObject* NewObject() const { return fNewObject ? fNewObject() : nullptr; }
  /// True when the class is `classname` or derives (publicly, unambiguously) from it; false
  /// when `classname` is not a registered class.
  Bool_t InheritsFrom(const char* classname) const;
  /// True when the class is `cl` or derives from it.
  Bool_t InheritsFrom(const TClass* cl) const;

  /// The registered description of `name`, or nullptr.
  static TClass* GetClass(const char* name);
  /// The registered description of a C++ type, or nullptr.
  static TClass* GetClass(const std::type_info& type);

  /// Registers a description (used by ClassDef through ROOT::Internal::ClassOf); returns the
  /// already registered one when `name` is known.
  static TClass* Register(const char* name, Version_t version, const std::type_info& type,
                          NewFunc_t newFunc, NewObjectFunc_t newObject, ThrowFunc_t thrower,
                          CatchFunc_t catcher);

 private:
  TClass() = default;
  const char* fName = "";
  Version_t fVersion = 0;
  const std::type_info* fTypeInfo = nullptr;
  NewFunc_t fNew = nullptr;
  NewObjectFunc_t fNewObject = nullptr;
  ThrowFunc_t fThrow = nullptr;   // throws a null `const T*`
  CatchFunc_t fCatch = nullptr;   // true when the thrown pointer converts to `const T*`
};

namespace ROOT {
namespace Internal {

template <class T>
void* NewOf() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return new T;
  } else {
    return nullptr;
  }
}

template <class T>
TObject* NewObjectOf() {
  // TObject may be incomplete here: is_base_of only needs T complete.
  if constexpr (std::is_base_of_v<TObject, T> && std::is_default_constructible_v<T> &&
                !std::is_abstract_v<T>) {
    return new T;
  } else {
    return nullptr;
  }
}

// Inheritance test without knowing the bases: a thrown `const Derived*` is caught by a
// handler for `const Base*` exactly when Base is a public unambiguous base of Derived.
template <class T>
void ThrowAs() {
  throw static_cast<const T*>(nullptr);
}

template <class T>
bool CatchAs(TClass::ThrowFunc_t thrower) {
  try {
    thrower();
  } catch (const T*) {
    return true;
  } catch (...) {
    return false;
  }
  return false;
}

/// The description of T, registered on first use.
template <class T>
TClass* ClassOf(const char* name, Version_t version) {
  static TClass* const cl = TClass::Register(name, version, typeid(T), &NewOf<T>,
                                             &NewObjectOf<T>, &ThrowAs<T>, &CatchAs<T>);
  return cl;
}

}  // namespace Internal
}  // namespace ROOT
