// Beam device readings of one bundle, served from a local spill file (format in
// docs/beam-spill-file.md). Every read takes the spill nearest to the requested time among those
// within the folder's window, and remembers the spills of that window for GetTimeList.
#pragma once

#include "TolvBeam/WebAPIException.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace tolvbeam_ns {

using tolvdh_util_ns::WebAPIException;

class BeamFolder {
public:
  /// One device reading of a spill: its values, or the text of an injected failure.
  struct Reading {
    std::vector<double> values;
    std::string error;  ///< not empty: reading it throws WebAPIException with this text
  };
  struct Spill {
    double time = 0;                         ///< seconds since 1970
    std::map<std::string, Reading> devices;  ///< "*" = a failure of the whole spill
  };

  /// Reads and checks the whole spill file at `path`; `window` in seconds, > 0. Throws
  /// WebAPIException naming the file (and line) when it is missing, unreadable or malformed.
  BeamFolder(std::string bundle, std::string path, double window);

  /// One value per comma-separated device name, in order, written through `out`: at least as many
  /// pointers as names. Throws WebAPIException on any failure, before writing anything.
  template <class... D>
  void GetNamedData(double t, const std::string& names, D*... out)
  {
    static_assert((std::is_same_v<D, double> && ...), "GetNamedData writes doubles");
    const std::vector<double> values = GetNamedValues(t, names);
    if (values.size() != sizeof...(D)) throw countMismatch(names, values.size(), sizeof...(D));
    std::size_t i = 0;
    ((*out = values[i++]), ...);
  }

  /// The values of each comma-separated device name at time `t`, one per name.
  std::vector<double> GetNamedValues(double t, const std::string& names);

  /// All values of device `name` (an array such as "E:VP121[]", or a scalar as one entry) at time
  /// `t`; the spill's time goes to `*tread` when given.
  std::vector<double> GetNamedVector(double t, const std::string& name, double* tread = nullptr);

  /// Times (seconds since 1970, ascending) of the spills within the window of the last read; empty
  /// before the first read.
  std::vector<double> GetTimeList() const { return fTimeList; }

  const std::string& Bundle() const { return fBundle; }
  const std::string& Path() const { return fPath; }
  double Window() const { return fWindow; }
  std::size_t NSpills() const { return fSpills.size(); }

private:
  const Spill& nearestSpill(double t);
  const Reading& reading(const Spill& spill, const std::string& name) const;
  WebAPIException countMismatch(const std::string& names, std::size_t nNames,
                                std::size_t nOut) const;

  std::string fBundle;
  std::string fPath;
  double fWindow;
  std::vector<Spill> fSpills;  ///< ascending by time
  std::vector<double> fTimeList;
};

}  // namespace tolvbeam_ns
