// One cell of a loaded conditions-table row. The value is kept as text exactly as the database or
// the CSV file gave it (booleans as "1"/"0"); a null pointer is SQL NULL. Get<T> converts on read.
#pragma once

#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <type_traits>

namespace onyx {
namespace dbi {

/// Type codes of the definition file's column types (Column::fType).
enum ColumnType : uint16_t {
  kColInt = 0,
  kColBigInt,
  kColSmallInt,
  kColFloat,
  kColDouble,
  kColText,
  kColBool,
  kColTimestamp,
  kColAutoIncr,
  kNColumnType
};

namespace detail {
/// Reads the whole of `text` as a T into `value`; a std::string gets the text unchanged. False
/// (value untouched) when the text does not read as a T; the text is then reported on stderr.
template <class T, class Text>
bool ReadCell(const Text& text, T& value)
{
  if constexpr (std::is_same_v<T, std::string>) {
    value = text;
    return true;
  } else {
    try {
      value = boost::lexical_cast<T>(text);
      return true;
    } catch (const boost::bad_lexical_cast&) {
      std::cerr << "Column::Get(): Bad_lexical_cast! Value = " << text << std::endl;
      return false;
    }
  }
}
}  // namespace detail

class Column {
public:
  Column() = default;
  explicit Column(uint16_t type) : fType(type) {}
  Column(const Column& o) : fModified(o.fModified), fType(o.fType), fValue(Copy(o.fValue)) {}
  Column& operator=(const Column& o)
  {
    if (this != &o) {
      char* value = Copy(o.fValue);
      delete[] fValue;
      fValue = value;
      fModified = o.fModified;
      fType = o.fType;
    }
    return *this;
  }
  Column(Column&& o) noexcept : fModified(o.fModified), fType(o.fType), fValue(o.fValue) { o.fValue = nullptr; }
  Column& operator=(Column&& o) noexcept
  {
    std::swap(fModified, o.fModified);
    std::swap(fType, o.fType);
    std::swap(fValue, o.fValue);
    return *this;
  }
  ~Column() { delete[] fValue; }

  /// Reads the cell as T. False (value untouched) for a null cell or when the whole text does not
  /// read as a T (the text is then reported on stderr); std::string gets the text unchanged.
  template <class T>
  bool Get(T& value) const
  {
    return fValue != nullptr && detail::ReadCell(fValue, value);
  }

  /// The text of the cell; empty for a null cell.
  std::string Value() const { return fValue ? std::string(fValue) : std::string(); }
  bool IsNull() const { return fValue == nullptr; }
  uint16_t Type() const { return fType; }
  /// Stores `text` (nullptr = NULL).
  void SetValue(const char* text)
  {
    char* value = Copy(text);
    delete[] fValue;
    fValue = value;
  }

  bool fModified = false;
  uint16_t fType = kColText;
  char* fValue = nullptr;

private:
  static char* Copy(const char* text)
  {
    if (text == nullptr) return nullptr;
    const std::size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
  }
};

}  // namespace dbi
}  // namespace onyx
