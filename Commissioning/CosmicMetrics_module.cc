// comi::CosmicMetrics: the rate of cosmic-ray muons entering the detector. Tracks whose upper end
// lies in a band inside the top, a side, the front or the back face, with enough hits in both views
// and mean hit times inside [MinTDC, MaxTDC], are counted; at the end of the job the live time and
// the rate are printed, histogrammed and, with "WriteToDB", stored once as the job's row of the
// commissioning table "cosmicmetrics".
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDatabase/Table.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Track.h"
#include "TH1D.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

// Counts cosmic-ray tracks over a whole job and turns the count into a rate. analyze adds to
// fNevents and fNTracks event by event, with IsEntering deciding which tracks came in from
// outside. endJob turns the two totals into a live time and a rate, and WriteRow stores them under
// the run and subrun of the first event. The totals are not reset between subruns, so the row
// describes a single subrun just when the job reads a single one.
class CosmicMetrics : public art::EDAnalyzer {
public:
  explicit CosmicMetrics(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;
  bool IsEntering(double x, double y, double z) const;

private:
  void WriteRow(float livetime, float rate) const;

  std::string fRawDataLabel;
  std::string fCellHitsListLabel;
  std::string fTrackLabel;
  std::string fSoftwareRelease;
  double fTrkLengthCut;
  // Both limits are compared with mean hit times from TNS() and scaled by 1e-9 in endJob, so they
  // are in nanoseconds despite the name.
  double fMinTDC;
  double fMaxTDC;
  unsigned int fMuonNhit;
  unsigned int fMuonNhitX;
  unsigned int fMuonNhitY;
  double fDetEdgeBuffer;
  unsigned int fNevents = 0;
  int fNTracks = 0;
  int fRun = -999;
  int fSubRun = -999;
  // Stands for "no trigger seen yet". As an unsigned value it is 4294966297, and that number is
  // stored if no event of the job has a raw trigger.
  unsigned int fTriggerType = static_cast<unsigned int>(-999);
  int fWriteToDB = 0;
  TH1D* fTrackLength = nullptr;
  TH1D* fCosCosmic = nullptr;
  TH1D* fCosmicRate = nullptr;
  TH1D* fNEvents = nullptr;
  TH1D* fTNS[2] = {nullptr, nullptr};
  bool fWarnedNoTrigger = false;
};

CosmicMetrics::CosmicMetrics(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fRawDataLabel(p.get<std::string>("RawDataLabel")),
    fCellHitsListLabel(p.get<std::string>("CellHitsListLabel")),
    fTrackLabel(p.get<std::string>("TrackLabel")),
    fTrkLengthCut(p.get<double>("TrkLengthCut")),
    fMinTDC(p.get<double>("MinTDC")),
    fMaxTDC(p.get<double>("MaxTDC")),
    fMuonNhit(p.get<unsigned int>("MuonNhit")),
    fMuonNhitX(p.get<unsigned int>("MuonNhitX")),
    fMuonNhitY(p.get<unsigned int>("MuonNhitY")),
    fDetEdgeBuffer(p.get<double>("DetEdgeBuffer"))
{
  reconfigure(p);
}

// The constructor calls this, and it is the one place where WriteToDB is read. The labels and the
// hit minimums are set by the constructor alone, so a later call leaves them as they were. None of
// the keys has a default, so a missing one throws.
void CosmicMetrics::reconfigure(const fhicl::ParameterSet& p)
{
  fTrkLengthCut = p.get<double>("TrkLengthCut");
  fMinTDC = p.get<double>("MinTDC");
  fMaxTDC = p.get<double>("MaxTDC");
  fDetEdgeBuffer = p.get<double>("DetEdgeBuffer");
  fWriteToDB = p.get<int>("WriteToDB");
}

void CosmicMetrics::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fNEvents = tfs->make<TH1D>("fNEvents", ";;Number of events", 2, 0, 2);
  fTrackLength = tfs->make<TH1D>("trackLength", ";Track Length (cm);", 100, 0, 1000);
  fCosCosmic = tfs->make<TH1D>("coscosmic", ";Cos #theta wrt zenith", 1000, 0, 1);
  // The single bin is filled once per job; the histogram's mean then gives the rate back, as long
  // as the rate lies below 100000 Hz.
  fCosmicRate = tfs->make<TH1D>("cosmicrate", ";Cosmic Rate (Hz)", 1, 0, 100000);
  // The 70 bins are 10000 ns wide; index 0 is the x view and index 1 the y view, as in analyze.
  fTNS[0] = tfs->make<TH1D>("HitTNSX", ";Time (ns);hits", 70, -100000, 600000);
  fTNS[1] = tfs->make<TH1D>("HitTNSY", ";Time (ns);hits", 70, -100000, 600000);
}

// Tests one point against bands inside the faces, with x and y measured from the centre and z from
// the front. With a half height of 700 and a buffer of 50, y = 660 passes, while y = 640 passes
// just if x or z lies near a face. The bottom has no band, so a low y alone does not count as
// entering.
bool CosmicMetrics::IsEntering(double x, double y, double z) const
{
  art::ServiceHandle<geo::Geometry> geom;
  return y > geom->DetHalfHeight() - fDetEdgeBuffer || std::abs(x) > geom->DetHalfWidth() - fDetEdgeBuffer ||
         z < fDetEdgeBuffer || z > geom->DetLength() - fDetEdgeBuffer;
}

void CosmicMetrics::analyze(const art::Event& evt)
{
  // Counted before the early return for events without tracks, because such an event still adds
  // its time window to the live time.
  ++fNevents;
  // The first event fixes run and subrun; a negative value marks them as unset, and later events
  // leave them alone.
  if (fRun < 0) fRun = int(evt.run());
  if (fSubRun < 0) fSubRun = int(evt.subRun());
  fNEvents->Fill(1);

  const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>(fRawDataLabel);
  if (triggers->empty()) {
    // The previous event's trigger type stands: the row keeps a type seen in the job.
    if (!fWarnedNoTrigger)
      mf::LogWarning("CosmicMetricsWarn") << "Event " << evt.id() << " has no raw trigger under \"" << fRawDataLabel
                                          << "\": the trigger type stays " << fTriggerType
                                          << " (warned once per job)";
    fWarnedNoTrigger = true;
  }
  else {
    fTriggerType = (*triggers)[0].fTriggerMask_TriggerType;
  }

  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  if (tracks->empty()) {
    mf::LogWarning("CosmicMetricsWarn") << "There are " << tracks->size() << " Tracks in this event, skip";
    return;
  }
  LOG_DEBUG("CosmicMetrics") << "There are " << tracks->size() << " Tracks in this event";

  int selected = 0;
  for (const rb::Track& track : *tracks) {
    TVector3 start = track.Start(), end = track.Stop();
    const TVector3 dir = track.Dir();
    const TVector3 length = end - start;
    // Makes the upper end the start, whichever way the track was stored: one running from y = -200
    // to y = 650 is tested at 650. The vector length was taken before the swap, which does no harm
    // because just its magnitude is used.
    if (start.Y() < end.Y()) std::swap(start, end);
    if (!IsEntering(start.X(), start.Y(), start.Z())) continue;
    if (track.NCell() < fMuonNhit || track.NXCell() < fMuonNhitX || track.NYCell() < fMuonNhitY) continue;
    // Protects the division by n below. It can fire when MuonNhitX or MuonNhitY is 0: a track with
    // x hits but no y hits could then pass the cuts above, and its y mean would be 0 / 0.
    if (!((track.NXCell() > 0) && (track.NYCell() > 0)))
      throw cet::exception("CosmicMetrics")
        << "condition (track->NXCell() > 0) && (track->NYCell() > 0) violated: a track of event " << evt.id()
        << " has " << track.NXCell() << " x and " << track.NYCell()
        << " y hits (MuonNhitX and MuonNhitY must be at least 1)\n";

    double meanT[2] = {0, 0};
    if (std::abs(end.Z() - start.Z()) > fTrkLengthCut) {
      // Filled before the time window is tested, so the mean and RMS stored with the row also
      // cover tracks that are not counted in fNTracks.
      fTrackLength->Fill(length.Mag());
      for (int view = 0; view < 2; ++view) {
        const geo::View_t v = view == 0 ? geo::kX : geo::kY;
        const unsigned n = track.NCell(v);
        double sum = 0;
        for (unsigned i = 0; i < n; ++i) {
          const double t = track.Cell(v, i)->TNS();
          fTNS[view]->Fill(t);
          sum += t;
        }
        meanT[view] = sum / n;
      }
    }
    // Both view means have to lie in the window, limits included. With a window of 25000 to
    // 475000, means of 30000 and 480000 leave the track uncounted.
    if (meanT[0] >= fMinTDC && meanT[0] <= fMaxTDC && meanT[1] >= fMinTDC && meanT[1] <= fMaxTDC) ++selected;
    // The absolute value makes the result the same whether the direction points up or down. Tracks
    // outside the time window are filled too.
    fCosCosmic->Fill(std::abs(dir.Y()) / util::pythag(dir.X(), dir.Y(), dir.Z()));
  }
  fNTracks += selected;
}

void CosmicMetrics::endJob()
{
  // Each event stands for one time window of the same length. For 1000 events and a window of 0 to
  // 500000 ns this gives 1000 * 500000 * 1e-9 = 0.5 s, so 60 selected tracks make 120 Hz.
  const double window = double(fNevents) * (fMaxTDC - fMinTDC) * 1e-9;
  const float livetime = float(window);
  const float rate = float(double(fNTracks) / window);
  std::cout << "There are: " << fNevents << " events in this job.\n"
            << "There are: " << fNTracks << " tracks selected in this job.\n"
            << "The livetime is " << livetime << "!\n"
            << "The cosmic rate is therefore " << rate << " Hz \n"
            << "tracklengthmean=" << fTrackLength->GetMean() << std::endl
            << "tracklengthrms=" << fTrackLength->GetRMS() << std::endl;
  fCosmicRate->Fill(rate);

  // An unset release is stored as "unknown": an empty text would never be set, so the stored row
  // could never be found again and every rerun would write another.
  const char* release = std::getenv("SRT_BASE_RELEASE");
  fSoftwareRelease = (release != nullptr && *release != '\0') ? release : "unknown";

  if (fWriteToDB == 0) return;
  // Without events the run and subrun are still -999 and the live time is 0, so there is neither a
  // usable key nor a rate to store.
  if (fNevents == 0) {
    std::cout << "CosmicMetrics: no events in this job, no row written to the database" << std::endl;
    return;
  }
  WriteRow(livetime, rate);
}

// Looks for the job's key first and inserts just when nothing is stored, so a rerun with the same
// key leaves the stored row as it is. It returns normally if the row exists before or after the
// attempt, or if the insert succeeds; other outcomes throw.
void CosmicMetrics::WriteRow(float livetime, float rate) const
{
  static const std::string kTable = "/Commissioning/tables/CosmicMetrics.xml";
  art::ServiceHandle<geo::Geometry> geom;
  const int detId = int(geom->DetId());
  const std::string detName = onyxdaq::cnv::DetInfo::GetName(detId);
  // Builds the exception and leaves the throw to the caller, so that the messages share the table
  // and detector names.
  auto fail = [&](const std::string& what) {
    return cet::exception("CosmicMetrics")
           << "table \"cosmicmetrics\" (" << kTable << ") of detector " << detName << ": " << what
           << " (libpq's reason on standard error above)\n";
  };

  auto table = std::make_unique<onyx::database::Table>(kTable);
  if (!table->SetDetector(detId)) throw fail("the detector has no schema");
  // These five values form the key and have to be set before LoadFromDB. The same five go into the
  // new row below; if they differed, the next run would not find it.
  table->SetValidityRange("detector", detName);
  table->SetValidityRange("run", fRun);
  table->SetValidityRange("subrun", fSubRun);
  table->SetValidityRange("triggertype", fTriggerType);
  table->SetValidityRange("softwarerelease", fSoftwareRelease);
  if (!table->LoadFromDB()) throw fail("reading the stored rows failed");
  if (table->NRow() != 0) {
    std::cerr << " Subrun metrics are already in the database " << std::endl;
    return;
  }

  std::cout << " Writting subrun metrics to the database " << std::endl;
  std::unique_ptr<onyx::database::Row> row(table->NewRow());
  row->Set("detector", detName);
  row->Set("run", fRun);
  row->Set("subrun", fSubRun);
  row->Set("triggertype", fTriggerType);
  row->Set("nevents", fNevents);
  row->Set("ntracks", fNTracks);
  row->Set("livetime", livetime);
  row->Set("cosmicrate", rate);
  row->Set("tracklengthmean", fTrackLength->GetMean());
  row->Set("tracklengthrms", fTrackLength->GetRMS());
  row->Set("softwarerelease", fSoftwareRelease);
  table->AddRow(row.get());
  row.reset();
  if (table->WriteToDB(true)) return;

  // A refused insert may be a concurrent writer that stored the same row first (the validity
  // columns are unique): that row is the one we meant to write.
  onyx::database::Table check(kTable);
  // A separate object does the second lookup, since the first one has already had our row added to
  // it. The key has to match the first lookup's exactly.
  check.SetDetector(detId);
  check.SetValidityRange("detector", detName);
  check.SetValidityRange("run", fRun);
  check.SetValidityRange("subrun", fSubRun);
  check.SetValidityRange("triggertype", fTriggerType);
  check.SetValidityRange("softwarerelease", fSoftwareRelease);
  if (check.LoadFromDB() && check.NRow() != 0) {
    std::cerr << " Subrun metrics are already in the database " << std::endl;
    return;
  }
  throw fail("writing the row failed");
}

}  // namespace comi

DEFINE_ART_MODULE(comi::CosmicMetrics)
