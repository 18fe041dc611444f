// Drift constants from the drift producer's run records: per front-end board, factor = mean
// response of the run / mean response of the reference run ("ReferenceRun", or the first run
// seen), written through the conditions-table client as one "DriftConstants" row per cell of the
// board (detector short name, release "S12.02.14", minrun = run, maxrun = run + 1). A run whose
// rows are already stored is not written again (docs/calibration-response.md).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "OnyxDatabase/Table.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {
constexpr const char* kDefinition = "CellToCell/tables/DriftConstants.xml";
}

class DriftTableWriter : public art::EDAnalyzer {
public:
  explicit DriftTableWriter(const fhicl::ParameterSet& pset);
  void analyze(const art::Event&) override {}
  void endRun(const art::Run& run) override;

private:
  std::string fDriftLabel;
  int fReferenceRun;  ///< < 0: the first run seen
  std::string fRelease;
  std::map<int, double> fReference;  ///< board key -> mean of the reference run
  bool fHaveReference = false;
};

DriftTableWriter::DriftTableWriter(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fDriftLabel(pset.get<std::string>("DriftLabel", "drift")),
      fReferenceRun(pset.get<int>("ReferenceRun", -1)),
      fRelease(pset.get<std::string>("Release", "S12.02.14"))
{
}

void DriftTableWriter::endRun(const art::Run& run)
{
  const auto records = run.getValidHandle<std::vector<caldp::DriftResponse>>(art::InputTag(fDriftLabel));
  if (records->empty()) return;
  const caldp::DriftResponse& rec = records->front();
  const int r = int(run.run());
  if (!fHaveReference && (fReferenceRun < 0 || fReferenceRun == r)) {
    for (const auto& [key, m] : rec.ReturnMap()) fReference[key] = m.Mean();
    fHaveReference = true;
  }
  if (!fHaveReference) {
    mf::LogWarning("DriftTableWriter") << "run " << r << " comes before the reference run " << fReferenceRun
                                       << ": no drift constants written";
    return;
  }

  const art::ServiceHandle<geo::Geometry> geom;
  const int det = geom->DetId();
  const std::string shortName = det == onyxdaq::cnv::kFARDET    ? "fd"
                                : det == onyxdaq::cnv::kNEARDET ? "nd"
                                : det == onyxdaq::cnv::kROZI    ? "rozi"
                                                                : "";
  if (shortName.empty()) throw cet::exception("DriftTableWriter") << "no drift constants for detector id " << det << "\n";
  onyx::database::Table stored(kDefinition);
  stored.SetDetector(det);
  stored.SetValidityRange("detector", shortName);
  stored.SetValidityRange("release", fRelease);
  stored.SetValidityRange("minrun", r);
  if (!stored.LoadFromDB())
    throw cet::exception("DriftTableWriter") << "cannot read the drift constants table of " << shortName
                                             << " (the table library's reason is on standard error)\n";
  if (stored.NRow() > 0) {
    mf::LogInfo("DriftTableWriter") << "run " << r << " already has " << stored.NRow() << " drift constants for "
                                    << shortName << " " << fRelease << ": nothing written";
    return;
  }

  onyx::database::Table table(kDefinition);
  table.SetDetector(det);
  using daqchannelmap::DAQChannelMap;
  const DAQChannelMap* cmap = DAQChannelMap::getInstance(det);
  int boards = 0;
  for (const auto& [key, m] : rec.ReturnMap()) {
    const auto ref = fReference.find(key);
    if (ref == fReference.end() || !(ref->second > 0) || !(m.Mean() > 0)) continue;
    const double factor = m.Mean() / ref->second;
    ++boards;
    for (unsigned pixel = 0; pixel < 32; ++pixel) {
      const daqchannelmap::dchan d = DAQChannelMap::encodeDChan(det, DAQChannelMap::getDiBlock(key), DAQChannelMap::getDCM(key),
                                                                DAQChannelMap::getFEB(key), pixel);
      if (!cmap->IsValidDChan(d)) continue;
      const daqchannelmap::lchan l = cmap->ToLChan(d);
      std::unique_ptr<onyx::database::Row> row(table.NewRow());
      row->Set("detector", shortName);
      row->Set("release", fRelease);
      row->Set("minrun", r);
      row->Set("maxrun", r + 1);
      row->Set("plane", int(DAQChannelMap::getPlane(l)));
      row->Set("cell", int(DAQChannelMap::getCell(l)));
      row->Set("driftconst", factor);
      table.AddRow(row.get());
    }
  }
  if (!table.WriteToDB())
    throw cet::exception("DriftTableWriter") << "writing " << table.NRow() << " drift constants of run " << r
                                             << " failed (the table library's reason is on standard error)\n";
  mf::LogInfo("DriftTableWriter") << "run " << r << ": " << table.NRow() << " drift constants of " << boards
                                  << " boards written";
}

}  // namespace calib

DEFINE_ART_MODULE(calib::DriftTableWriter)
