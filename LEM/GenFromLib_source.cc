// lem::GenFromLib: replays library event trees ("makelib/tree", written by the library maker) as
// events of raw digits, so library events can run through the reconstruction chain like detector
// data. Each stored hit becomes one simulated digit of the cell it occupies with the image centred
// on the detector; its single ADC sample is chosen so that the calibrator gives the stored charge
// back. All events belong to run 1, subrun 1 and are numbered on across files.
#include <memory>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "Calibrator/Calibrator.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "LEM/MatchSettings.h"
#include "LEM/Replay.h"
#include "LEM/func/EventSummary.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/RunData.h"

#include "TFile.h"
#include "TTree.h"
#include "art/Framework/Core/InputSourceMacros.h"
#include "art/Framework/IO/Sources/Source.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

class GenFromLib {
 public:
  GenFromLib(const fhicl::ParameterSet& pset, art::ProductRegistryHelper& helper, const art::SourceHelper& sh)
      : fSourceHelper(sh) {
    reconfigure(pset);
    helper.reconstitutes<std::vector<rawdata::RawTrigger>, art::InEvent>("daq");
    helper.reconstitutes<std::vector<rawdata::RawDigit>, art::InEvent>("daq");
    helper.reconstitutes<sumdata::RunData, art::InRun>("daq");
  }

  /// Stored charges are raw: read them back without the hit weighting.
  void reconfigure(const fhicl::ParameterSet&) {
    EventSummary::fgDecayRate = 0;
    EventSummary::fgChargePower = 1;
    SettingsLastSetBy() = "the replay source";
  }

  void readFile(const std::string& name, art::FileBlock*& fb) {
    fFile = std::make_unique<TFile>(name.c_str(), "READ");
    if (fFile->IsZombie()) {
      fFile.reset();
      throw art::Exception(art::errors::FileOpenError) << "GenFromLib: cannot open " << name << "\n";
    }
    fTree = dynamic_cast<TTree*>(fFile->Get("makelib/tree"));
    if (!fTree) {
      fFile.reset();
      throw art::Exception(art::errors::FileReadError) << "GenFromLib: " << name << " holds no tree \"makelib/tree\"\n";
    }
    fFileName = name;
    fTreeIdx = 0;
    EventSummary::InitFromTree(fTree);
    fb = new art::FileBlock(art::FileFormatVersion(1, "GenFromLib 12-08-10"), name);
  }

  bool readNext(art::RunPrincipal* const&, art::SubRunPrincipal* const&, art::RunPrincipal*& outR,
                art::SubRunPrincipal*& outSR, art::EventPrincipal*& outE) {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    // Principals are handed over only on return: a stop below must not leak them.
    std::unique_ptr<art::RunPrincipal> run;
    std::unique_ptr<art::SubRunPrincipal> subRun;
    if (fOnce) {
      fOnce = false;
      run.reset(fSourceHelper.makeRunPrincipal(1, art::Timestamp(0)));
      subRun.reset(fSourceHelper.makeSubRunPrincipal(1, 1, art::Timestamp(0)));
      art::put_product_in_principal(std::make_unique<sumdata::RunData>(geom.DetId(), geom.FileBaseName(), ""),
                                    *run, "daq");
    }
    if (!fTree || fTreeIdx >= fTree->GetEntries()) {
      outR = run.release();
      outSR = subRun.release();
      return false;
    }

    std::unique_ptr<art::EventPrincipal> event(fSourceHelper.makeEventPrincipal(1, 1, fEvtNum++, art::Timestamp(0)));
    const EventSummary sum = EventSummary::FromTree(fTree, fTreeIdx++, false);

    // The image is centred on the detector.
    const ReplayOrigin origin(int(geom.NPlanes()), int(geom.Plane(0)->Ncells()));
    const int plane0 = origin.plane0, cell0 = origin.cell0;
    if (plane0 < 0)
      throw cet::exception("GenFromLib") << "\"plane0 >= 0\" failed: the detector has " << geom.NPlanes()
                                         << " planes, fewer than the image's 256\n";
    if (cell0 < 0)
      throw cet::exception("GenFromLib") << "\"cell0 >= 0\" failed: plane 0 has " << geom.Plane(0)->Ncells()
                                         << " cells, fewer than the image's 256\n";

    const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
    const daqchannelmap::DAQChannelMap& cmap = *art::ServiceHandle<cmap::CMap>()->Map();
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    digits->reserve(sum.nhits);
    int saturated = 0;
    for (int i = 0; i < sum.nhits; ++i) {
      const LiteHit& h = sum.hits[i];
      const auto chan = cmap.encodeLChan(geom.DetId(), h.Plane() + plane0, h.Cell() + cell0);
      rawdata::RawDigit digit(chan, 0, {100}, 10000);
      digit.SetMC();
      const double control = cal.GetPECorr(cal.MakeCellHit(&digit), 0);
      if (!(control > 0))
        throw cet::exception("GenFromLib") << "\"control > 0\" failed: ADC 100 in plane " << h.Plane() + plane0
                                           << ", cell " << h.Cell() + cell0 << " calibrates to " << control
                                           << " (entry " << fTreeIdx - 1 << " of " << fFileName << ")\n";
      bool sat = false;
      digit.SetADC(0, ReplayADC(h.pecorr, control, sat));
      saturated += sat;
      digits->push_back(std::move(digit));
    }
    if (saturated)
      mf::LogWarning("GenFromLib") << saturated << " charges of entry " << fTreeIdx - 1 << " of " << fFileName
                                   << " exceed the ADC range: their digits saturate at 32767";

    art::put_product_in_principal(std::move(digits), *event, "daq");
    art::put_product_in_principal(std::make_unique<std::vector<rawdata::RawTrigger>>(1), *event, "daq");
    outR = run.release();
    outSR = subRun.release();
    outE = event.release();
    return true;
  }

  void closeCurrentFile() {
    fTree = nullptr;
    fFile.reset();
    fTreeIdx = 0;
  }

 private:
  art::SourceHelper fSourceHelper;
  bool fOnce = true;
  long fTreeIdx = 0;
  unsigned fEvtNum = 1;
  std::unique_ptr<TFile> fFile;
  TTree* fTree = nullptr;
  std::string fFileName;
};

}  // namespace lem

DEFINE_ART_INPUT_SOURCE(art::Source<lem::GenFromLib>)
