// A row of a writable table: one Column per table column, in definition order.
#pragma once

#include "OnyxDatabase/Column.h"

#include <string>
#include <vector>

namespace onyx {
namespace database {

class Row {
public:
  Row() = default;
  explicit Row(const std::vector<Column>& cols) : fCol(cols) {}
  virtual ~Row() = default;

  /// The named cell, or nullptr when the row has none.
  Column* Col(std::string name)
  {
    for (Column& c : fCol)
      if (c.fName == name) return &c;
    return nullptr;
  }
  Column* Col(const char* name) { return Col(std::string(name)); }
  const Column* Col(const std::string& name) const { return const_cast<Row*>(this)->Col(name); }
  Column* Col(int i) { return (i >= 0 && i < NCol()) ? &fCol[i] : nullptr; }
  int NCol() const { return static_cast<int>(fCol.size()); }

  /// Sets the named cell (Column::Set with ignoreAutoIncr false); false when the row has none.
  template <class T>
  bool Set(std::string name, T value)
  {
    Column* c = Col(name);
    return c != nullptr && c->Set(value, false);
  }

  bool fInDB = false;
  std::vector<Column> fCol;
};

}  // namespace database
}  // namespace onyx
