// Class-description macros (ClassDef, ClassDefOverride, ClassDefNV, ClassImp) and BIT().
//
// ClassDef gives a class its name and version (`Class_Name()`, `Class_Version()`), a TClass
// description (`Class()`, virtual `IsA()`) and befriends `ROOT::IO::Access<T>`, which the I/O
// layer specialises to stream private and protected members.
#pragma once

#include "RtypesCore.h"
#include "TClass.h"

#define BIT(n) (1ULL << (n))
#define SETBIT(n, i) ((n) |= BIT(i))
#define CLRBIT(n, i) ((n) &= ~BIT(i))
#define TESTBIT(n, i) ((Bool_t)(((n) & BIT(i)) != 0))

namespace ROOT {
namespace IO {
/// Specialised by the I/O layer for each streamed class; befriended by ClassDef.
template <class T>
struct Access;
}  // namespace IO
}  // namespace ROOT

// What every class-description macro declares: the I/O layer's access, the class name and
// version, and the TClass description. Ends in the public section.
#define ROOT_CLASS_IDENTITY_(name, id)                                                      \
 private:                                                                                   \
  template <class>                                                                          \
  friend struct ::ROOT::IO::Access;                                                         \
                                                                                            \
 public:                                                                                    \
  /** The class name as written in files. */                                               \
  static const char* Class_Name() { return #name; }                                         \
  /** The class version as written in files. */                                             \
  static constexpr Version_t Class_Version() { return id; }                                 \
  /** The class description (registered by name on first use). */                          \
  static TClass* Class() { return ::ROOT::Internal::ClassOf<name>(#name, id); }

/// Class description for a class with virtual functions (declares a virtual IsA()).
#define ClassDef(name, id)    \
  ROOT_CLASS_IDENTITY_(name, id) \
  virtual TClass* IsA() const { return name::Class(); }
/// As ClassDef, for a class whose base already has IsA() (marks it override).
#define ClassDefOverride(name, id) \
  ROOT_CLASS_IDENTITY_(name, id)      \
  TClass* IsA() const override { return name::Class(); }
/// As ClassDef without any virtual function: for plain value classes.
#define ClassDefNV(name, id) ROOT_CLASS_IDENTITY_(name, id)

/// Registers the class description when the library loads, so that TClass::GetClass(name)
/// finds it before any object exists.
#define ClassImp(name) \
  [[maybe_unused]] static TClass* const ROOT_CLASSIMP_CONCAT_(gClassImp_, __LINE__) = name::Class();
#define ROOT_CLASSIMP_CONCAT_(a, b) ROOT_CLASSIMP_CONCAT2_(a, b)
#define ROOT_CLASSIMP_CONCAT2_(a, b) a##b
/// Template classes register through their instantiations; nothing to do at load time.
#define templateClassImp(name)
