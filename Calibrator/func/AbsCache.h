// The absolute energy scale per diblock: corrected photo-electrons to GeV. Loads once, at the
// first query, for the detector and data kind of that query.
#pragma once

#include <map>
#include <string>

namespace calib {

class AbsCache {
public:
  struct Record {
    double meu = 0;     ///< reference response, corrected PE
    double meuErr = 0;  ///< its error
    double meuGeV = 0;  ///< the same reference in GeV
  };

  AbsCache() = default;
  virtual ~AbsCache() = default;

  /// Effective for the first load only; an empty source reads the database. `key`: the
  /// configuration key that named it, for the messages of a failed load.
  void SetCSVSource(const std::string& path, const std::string& key = "")
  {
    fCSVSource = path;
    fKey = key;
  }
  void SetTag(const std::string& tag) { fTag = tag; }

  /// meuGeV / meu of `diblock`, or -1 when it has no record. The first call loads for its
  /// detector and kind; later calls never reload.
  double GetPECorrToGeVScale(int det, int diblock, bool isData);

  void LoadFromVldDatabase(int det, bool isData);

private:
  std::string fCSVSource, fKey;
  std::string fTag;
  bool fInitialized = false;
  std::map<int, Record> fRecords;
};

}  // namespace calib
