// A weight calculator: knobs set in standard deviations (AddReweightValue), prepared once
// (Configure), then the weight of any event record under that setting (CalculateWeight). The
// weight depends only on the record's interaction summary; with no knob shifted it is exactly 1.
// Formulas and 1-sigma values: docs/generator.md.
#pragma once

#include <map>
#include <memory>

#include "EVGCore/EventRecord.h"
#include "nutools/NuReweight/ReweightLabel.h"

namespace rwgt {

class GENIEReweight {
public:
  GENIEReweight();
  virtual ~GENIEReweight();
  GENIEReweight(const GENIEReweight&) = delete;
  GENIEReweight& operator=(const GENIEReweight&) = delete;

  /// Sets knob `label` to `sigmas` standard deviations (a later call for the same knob replaces it).
  void AddReweightValue(EReweightLabel label, double sigmas);
  /// The knob settings so far.
  const std::map<int, double>& ReweightValues() const { return fReWgtParameterValue; }
  /// Prepares the calculator for its knob settings (needed after the last AddReweightValue).
  void Configure();
  bool IsConfigured() const { return fConfigured; }
  /// Weight (> 0) of the event under the knob settings; 1 for a record without summary.
  double CalculateWeight(const genie::EventRecord& event);

  /// 1-sigma fractional change of knob `label` (its documented value).
  static double OneSigma(EReweightLabel label);

protected:
  std::map<int, double> fReWgtParameterValue;
  bool fConfigured = false;

private:
  struct Cache;
  std::unique_ptr<Cache> fCache;
};

}  // namespace rwgt
