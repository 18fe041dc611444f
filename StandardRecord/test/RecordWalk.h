// Test support for the summary record: the schema file read into tables, and a walk over any
// record class through its dictionary's member tables (the same tables the split tree uses),
// giving every stored value with its member path and bits, or filling every value from a seed.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace zevtest {

struct SchemaField {
  std::string name, type, start, setDefault;
};

struct SchemaClass {
  std::string name;  ///< "zev::SRHeader"
  std::set<std::string> traits;
  std::vector<SchemaField> fields;
  bool Has(const std::string& trait) const { return traits.count(trait) != 0; }
};

/// The schema file (StandardRecord/record_schema.txt); throws std::runtime_error naming the
/// file and line of a malformed line.
std::vector<SchemaClass> LoadSchema();
/// The class named `name` of `schema`; throws when absent.
const SchemaClass& FindClass(const std::vector<SchemaClass>& schema, const std::string& name);

/// One stored value. `type` is ROOT's basic type code (3 also for enums); a vector of records
/// gives one leaf of type kVectorSize holding its length, then its elements' leaves under
/// "name[i].".
struct Leaf {
  std::string path;
  int type;
  uint64_t bits;
  bool operator==(const Leaf&) const = default;
};
inline constexpr int kVectorSize = -1;

/// Every leaf of the object `obj` of class `cls` (ROOT spelling), paths starting with `prefix`.
std::vector<Leaf> Leaves(const std::string& cls, const void* obj, const std::string& prefix = "");

/// Fills every value of `obj` from `seed`: floating values positive (thirds and quarters), integers
/// 1 to 100, flags true, views and detectors 1 or 2, vectors one or two elements (so no filled
/// value equals a start or missing-input value). With `keepNaN`, about one floating value in
/// five keeps its start value.
void Fill(const std::string& cls, void* obj, unsigned seed, bool keepNaN = false);

/// Record `i` of the test files: 0 a fresh record (every start value), then records filled from
/// seed i (even i keep some signalling NaNs) with every counter set by fillSizes().
void SeededRecord(unsigned i, void* standardRecord);

/// The leaves whose bits differ (paths), or that only one side has.
std::vector<std::string> Differences(const std::vector<Leaf>& a, const std::vector<Leaf>& b);

/// The bits `value` has as a value of basic type `type` ("sNaN" the signalling NaN; "true",
/// "false" and integers as given). Throws for text it cannot read.
uint64_t ValueBits(int type, const std::string& value);

/// ROOT's basic type code of a declared field type ("unsigned short" -> 12); 0 for others.
int BasicCode(const std::string& declaredType);

}  // namespace zevtest
