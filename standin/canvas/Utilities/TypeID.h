#pragma once
// Type names the framework uses to identify products across processes and files.
//
// className() is the demangled C++ name with default template arguments removed
// ("std::vector<rb::CellHit>"); friendlyClassName() is the short form used in branch names
// ("rb::CellHits", "rb::Clusterrb::CellHitvoidart::Assns"). Both are stable across jobs.

#include <string>
#include <typeinfo>

namespace art {
  namespace detail {
    /// Canonical class name of a type: demangled, "std::__cxx11::" folded, default allocators,
    /// comparators and char traits removed, std::basic_string<char> written "std::string".
    std::string canonicalClassName(std::type_info const&);
    /// Canonical form of an already demangled name (exposed for tests and for dictionaries).
    std::string canonicalizeName(std::string const& demangled);
    /// The friendly (branch) name of a canonical class name.
    std::string friendlyName(std::string const& className);
  } // namespace detail

  class TypeID {
  public:
    TypeID() = default;
    explicit TypeID(std::type_info const& t) : fType(&t) {}

    std::type_info const& typeInfo() const { return *fType; }
    std::string className() const { return detail::canonicalClassName(*fType); }
    std::string friendlyClassName() const { return detail::friendlyName(className()); }
    bool operator==(TypeID const& o) const { return *fType == *o.fType; }

  private:
    std::type_info const* fType = &typeid(void);
  };

  /// Friendly name of T, computed once per type.
  template <class T>
  std::string const&
  friendlyTypeName()
  {
    static std::string const name = TypeID(typeid(T)).friendlyClassName();
    return name;
  }

  /// Canonical class name of T, computed once per type.
  template <class T>
  std::string const&
  classTypeName()
  {
    static std::string const name = TypeID(typeid(T)).className();
    return name;
  }
} // namespace art
