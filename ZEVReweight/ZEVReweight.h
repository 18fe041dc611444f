// Generator reweighting of stored summary records: rebuilds, from the generator records of a
// record's truth branch (zev::SRGenerator), the generator's event record of each interaction and
// asks one or more reweighting engines, each with its own shifted knobs, for its weight. Offered
// to programs that read the analysis file; no module calls it.
//
// Use: AddReweightValue for each knob of engines 0, 1, 2, ... in order; Configure(-1) once;
// then CalcWeightVector (or CalcWeight) with each record's mc.gen.
#pragma once

#include <memory>
#include <vector>

#include "EVGCore/EventRecord.h"
#include "StandardRecord/SRGenerator.h"
#include "nutools/NuReweight/GENIEReweight.h"

namespace cafrwgt {

class ZEVReweight {
 public:
  ZEVReweight() = default;
  ZEVReweight(const ZEVReweight&) = delete;
  ZEVReweight& operator=(const ZEVReweight&) = delete;
  ~ZEVReweight() = default;  // the engines are owned and go with the object

  /// Sets knob `label` to `value` (in standard deviations) on engine `index`; an index equal to
  /// the number of engines first appends a new engine. Throws cet::exception "ZEVReweight" for
  /// an index above the number of engines.
  void AddReweightValue(rwgt::EReweightLabel label, double value, unsigned int index);
  /// Configures engine `index`, or every engine in index order for a negative index. Throws for
  /// an index at or above the number of engines.
  void Configure(int index);
  /// Engine `index` (the object keeps it). Throws for a negative index or one at or above the
  /// number of engines.
  rwgt::GENIEReweight* GenieReweight(int index);

  /// One weight per engine, in engine order; 1.0 for every engine when `gen` is empty. The
  /// event records are rebuilt once for all engines.
  std::vector<double> CalcWeightVector(const std::vector<zev::SRGenerator>& gen) const;
  /// The weight of engine `index` alone (element `index` of CalcWeightVector). Throws for an
  /// index at or above the number of engines.
  double CalcWeight(const std::vector<zev::SRGenerator>& gen, unsigned int index) const;

  /// The generator's event record of one interaction. Throws cet::exception "ZEVReweight" when
  /// fFSLeptonIndx is not an index of fParticleList. The first ten calls of the process warn that
  /// the phase space of the differential cross section is not stored.
  genie::EventRecord RetrieveGHEP(const zev::SRGenerator& gen) const;

  /// All-interactions mode: a record's weight is the sum over its interactions of each one's
  /// weight times its visible-energy fraction.
  void WgtMultiNeutrino() { fWgtMultiNus = true; }
  /// First-interaction mode (after construction): a record's weight is that of its first
  /// interaction.
  void WgtBestNeutrino() { fWgtMultiNus = false; }
  /// Number of engines.
  unsigned int NReweights() const { return static_cast<unsigned int>(fGRwgt.size()); }

 private:
  /// Weights of every engine for the already rebuilt records of `gen`.
  std::vector<double> Weigh(const std::vector<zev::SRGenerator>& gen, const std::vector<genie::EventRecord>& records,
                            size_t firstEngine, size_t endEngine) const;
  std::vector<genie::EventRecord> Rebuild(const std::vector<zev::SRGenerator>& gen) const;
  [[noreturn]] void BadIndex(const char* operation, long long index) const;

  bool fWgtMultiNus = false;
  std::vector<std::unique_ptr<rwgt::GENIEReweight>> fGRwgt;
};

}  // namespace cafrwgt
