// Base of the raw-file input drivers: knows each detector's geometry base name, as run summaries
// store it.
#pragma once

#include <string>

namespace daq2raw {

class OnyxInputDriverBase {
public:
  /// `name` names the driver (kept, not used by the base).
  explicit OnyxInputDriverBase(std::string name);
  virtual ~OnyxInputDriverBase();

  /// Geometry base name of detector `det`: "neardet-2013" (1), "fardet-2013" (2), "rozi-2010"
  /// (3); any other id throws cet::exception of category "OnyxInputDriverBase" naming it.
  std::string getDetectorGDML(int det) const;

  const std::string& driverName() const { return fName; }

private:
  std::string fName;
};

}  // namespace daq2raw
