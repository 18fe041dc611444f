// One column of a conditions table as its definition file declares it. In a table's validity
// lists a ColumnDef also carries one bound of a range in fValue.
#pragma once

#include <string>

namespace onyx {
namespace dbi {

class ColumnDef {
public:
  ColumnDef() = default;
  ColumnDef(std::string name, std::string type, bool canBeNull = true, float tolerance = 0.f)
    : fCanBeNull(canBeNull), fTolerance(tolerance), fType(std::move(type)), fName(std::move(name))
  {
  }

  std::string Name() const { return fName; }
  std::string Type() const { return fType; }
  bool CanBeNull() const { return fCanBeNull; }
  float Tolerance() const { return fTolerance; }
  std::string Value() const { return fValue; }
  void SetValue(std::string value) { fValue = value; }

  bool fCanBeNull = true;
  float fTolerance = 0.f;
  std::string fType;
  std::string fName;
  std::string fValue;
};

}  // namespace dbi
}  // namespace onyx
