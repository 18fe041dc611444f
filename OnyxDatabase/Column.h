// A cell of a writable table, carrying its own definition. The value is always text; "NULL" marks
// SQL NULL. Set<T> and Get<T> convert with Boost's lexical_cast.
#pragma once

#include "Database/cxx/include/Column.h"

#include <boost/lexical_cast.hpp>

#include <iostream>
#include <string>

namespace onyx {
namespace database {

class Column {
public:
  Column() = default;
  Column(std::string name, std::string type, bool canBeNull = true, float tolerance = 0.f)
    : fCanBeNull(canBeNull), fIsNull(true), fTolerance(tolerance), fType(std::move(type)), fName(std::move(name))
  {
  }

  std::string Name() const { return fName; }
  std::string Type() const { return fType; }
  std::string Value() const { return fValue; }
  bool IsNull() const { return fIsNull; }
  bool CanBeNull() const { return fCanBeNull; }

  /// Reads the cell as T: false (value untouched) for a null cell or a text that does not read
  /// whole as a T (reported on stderr).
  template <class T>
  bool Get(T& value) const
  {
    return !fIsNull && onyx::dbi::detail::ReadCell(fValue, value);
  }

  /// Writes the cell. Refuses "autoincr" columns unless ignoreAutoIncr; a "bool" column stores
  /// "1" for TRUE/t/true/y/yes/1/on and "0" otherwise; elsewhere an empty text is refused and
  /// "NULL" marks the cell null. Returns false when nothing was stored.
  template <class T>
  bool Set(const T& value, bool ignoreAutoIncr = false)
  {
    if (!ignoreAutoIncr && fType == "autoincr") {
      std::cerr << "Cannot set a column of type \"autoincr\"!" << std::endl;
      return false;
    }
    std::string text;
    try {
      text = boost::lexical_cast<std::string>(value);
    } catch (const boost::bad_lexical_cast&) {
      std::cerr << "Column::Set(): Bad lexical cast! Value = " << value << std::endl;
      return false;
    }
    if (fType == "bool") {
      fIsNull = false;
      fValue = (text == "TRUE" || text == "t" || text == "true" || text == "y" || text == "yes" || text == "1" ||
                text == "on")
                 ? "1"
                 : "0";
      return true;
    }
    if (text.empty()) return false;
    fIsNull = (text == "NULL");
    fValue = text;
    return true;
  }

  bool fCanBeNull = true;
  bool fIsNull = true;
  bool fModified = false;
  int fTolType = 0;
  float fTolerance = 0.f;
  std::string fType;
  std::string fName;
  std::string fValue;
};

}  // namespace database
}  // namespace onyx
