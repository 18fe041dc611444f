// The nearline monitor on hand-made slices and tracks: every booked histogram against one table,
// the header entry of a job without events, the instrumentation maps (threshold equality, two
// runs, gapped diblock numbers), live time and partition from the raw record and its two error
// messages, slice statistics of a one-view slice, the track total, containment at the box face
// and in partition 1, azimuth edges, and another detector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/RawEvent.h"
#include "Geometry/Geometry.h"
#include "RawData/FlatDAQData.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "fhiclcpp/ParameterSet.h"

namespace nltest {

// Event n is made from entry n - 1 of "Events": "Slices": [{ Noise Hits: [[plane, cell, pe, tns,
// adc], ...] Tracks: [{ Hits: [index into the slice's hits] Start Stop ThreeD }] }]; "Flat": the raw
// records, each [partition, trigger length] or [-1] for a buffer shorter than a raw event ([] an
// empty collection); "NoFlat": true puts no raw records at all.
/// The hits of every slice of the event, slice by slice, under its label.
std::vector<rb::CellHit> MakeHits(const fhicl::ParameterSet& e)
{
  // The reference is to the service itself, so it stays good after the temporary handle is gone.
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const auto* map = daqchannelmap::DAQChannelMap::getInstance(geom.DetId());
  std::vector<rb::CellHit> hits;
  for (const auto& s : e.get<std::vector<fhicl::ParameterSet>>("Slices", {}))
    for (const auto& h : s.get<std::vector<std::vector<double>>>("Hits")) {
      rb::CellHit c;
      c.SetPlane(static_cast<unsigned short>(h[0]));
      c.SetCell(static_cast<unsigned short>(h[1]));
      // The view comes from the geometry and not from the table, so a slice is confined to one
      // view by the choice of its planes, as with planes 2 and 4 in the slice statistics test.
      c.SetView(geom.Plane(unsigned(h[0]))->View());
      c.SetPE(float(h[2]));
      c.SetTNS(float(h[3]), true);
      c.SetADC(0, int16_t(h[4]));
      // Both numberings of the same cell are stored: the logical channel and the DAQ channel
      // derived from it through the detector's map.
      const auto l = daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), unsigned(h[0]), unsigned(h[1]));
      c.SetChannel(l);
      c.SetDaqChannel(map->ToDChan(l));
      hits.push_back(c);
    }
  // The order matters: NearlineCase finds a slice's hits by counting through this vector in the
  // same slice order.
  return hits;
}

// A module of its own, because NearlineCase needs hits that are already in the event to point at.
// Both modules must get the same "Events" list, and this one must run first under the label
// "hits".
class NearlineHits : public art::EDProducer {
public:
  explicit NearlineHits(const fhicl::ParameterSet& p) : fEvents(p.get<std::vector<fhicl::ParameterSet>>("Events"))
  {
    produces<std::vector<rb::CellHit>>();
  }
  void produce(art::Event& evt) override
  {
    // Event numbers start at 1 and the list at 0; at() throws if the job has more events than
    // entries.
    evt.put(std::make_unique<std::vector<rb::CellHit>>(MakeHits(fEvents.at(evt.event() - 1))));
  }

private:
  std::vector<fhicl::ParameterSet> fEvents;
};

// Builds slices, tracks, their associations and the raw records of an event from the same table
// entry that NearlineHits used. It runs under the label "daq", which the analyzer's configuration
// names for slices, hit list and tracks.
class NearlineCase : public art::EDProducer {
public:
  explicit NearlineCase(const fhicl::ParameterSet& p) : fEvents(p.get<std::vector<fhicl::ParameterSet>>("Events"))
  {
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
    produces<std::vector<rawdata::FlatDAQData>>();
  }
  void produce(art::Event& evt) override
  {
    const fhicl::ParameterSet& e = fEvents.at(evt.event() - 1);
    const auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>("hits");
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    // Position in the hit collection of the whole event, carried on from slice to slice. With
    // slices of 2, 1 and 4 hits they take positions 0-1, 2 and 3-6.
    std::size_t next = 0;
    for (const auto& s : e.get<std::vector<fhicl::ParameterSet>>("Slices", {})) {
      std::vector<art::Ptr<rb::CellHit>> ptrs;
      // The table is read again just for the number of hits; their values are already in the
      // product of NearlineHits.
      for (std::size_t k = 0; k < s.get<std::vector<std::vector<double>>>("Hits").size(); ++k)
        ptrs.emplace_back(hitHandle, next++);
      rb::Cluster slice;
      for (const auto& p : ptrs) slice.Add(p);
      slice.SetNoise(s.get<bool>("Noise", false));
      slices->push_back(slice);
      // Points at the slice by its future position in a collection that has not been put yet, so
      // the slice must have been pushed first and the order of `slices` must not change
      // afterwards.
      const auto slicePtr = util::detail::PtrToNew<rb::Cluster>(*this, evt, slices->size() - 1, "");
      for (const auto& t : s.get<std::vector<fhicl::ParameterSet>>("Tracks", {})) {
        const bool threeD = t.get<bool>("ThreeD", true);
        const auto indices = t.get<std::vector<int>>("Hits");
        // A 2-D track takes the view of its first hit, so its hit list must not be empty and the
        // hits should share that view. The default cluster of a 3-D track is not tied to a view.
        rb::Cluster hitsOf = threeD ? rb::Cluster() : rb::Cluster(ptrs.at(std::size_t(indices.at(0)))->View());
        // Indices count within this slice, not within the event, and at() throws on one that is
        // out of range.
        for (int i : indices) hitsOf.Add(ptrs.at(std::size_t(i)));
        const auto a = t.get<std::vector<double>>("Start"), b = t.get<std::vector<double>>("Stop");
        const TVector3 start(a[0], a[1], a[2]), stop(b[0], b[1], b[2]);
        if (threeD) {
          // The track starts with one point and a unit direction; the appended point supplies the
          // stop. Start and stop must differ, or there is no direction to normalise.
          rb::Track track(hitsOf, start, (stop - start).Unit());
          track.AppendTrajectoryPoint(stop);
          tracks->push_back(track);
        }
        else {
          // A 2-D track keeps z and the one transverse coordinate its view measures. The direction
          // is normalised in three dimensions before it is projected, so a track that also moves
          // in the other coordinate gets components whose length is below 1.
          const bool x = hitsOf.View() == geo::kX;
          const TVector3 d = (stop - start).Unit();
          rb::Track track(hitsOf, x ? start.X() : start.Y(), start.Z(), x ? d.X() : d.Y(), d.Z());
          track.AppendTrajectoryPoint(x ? stop.X() : stop.Y(), stop.Z());
          tracks->push_back(track);
        }
        // Done right after the track is pushed, as the call receives the whole collection without
        // an index for the new track.
        util::CreateAssn(*this, evt, *tracks, slicePtr, *assns);
      }
    }
    // Put even when empty, so an event written as "{ }" still has slice, track and association
    // products.
    evt.put(std::move(slices));
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
    // Leaves after the other products are in the event, so the raw record is the one thing absent.
    // An empty "Flat" list differs: it puts a collection with no elements.
    if (e.get<bool>("NoFlat", false)) return;
    auto flat = std::make_unique<std::vector<rawdata::FlatDAQData>>();
    // An event that does not mention "Flat" gets one record of partition 2 with trigger length
    // 250, so tests of slices and tracks need not care about it.
    for (const auto& r : e.get<std::vector<std::vector<int>>>("Flat", {{2, 250}})) {
      // A negative partition selects the short buffer of 12 zero bytes. The first number is read
      // unchecked, so a record must not be an empty list.
      if (r[0] < 0)
        flat->emplace_back(std::vector<char>(12, 0));
      else
        flat->emplace_back(daqdataformats::WriteRawEventV0(uint32_t(r[0]), 0, uint32_t(r[1])));
    }
    evt.put(std::move(flat));
  }

private:
  std::vector<fhicl::ParameterSet> fEvents;
};

}  // namespace nltest

// Registration makes the class names usable as module_type in the configuration RunNearline
// writes.
DEFINE_ART_MODULE(nltest::NearlineHits)
DEFINE_ART_MODULE(nltest::NearlineCase)

namespace {

// The same box for all three detectors: x and y from -100 to 100 and z from 0 to 1000, with 500 as
// the z bound for partition 1. The containment cases are chosen around these numbers, so a change
// here has to be carried over to them.
const char* kDetectorSets = R"(
  fd: { TrackLabel: "daq" MinX: -100 MaxX: 100 MinY: -100 MaxY: 100 MinZ: 0 MaxZ: 1000 P1MaxZ: 500 MinT: 0 MaxT: 500000 }
  nd: { TrackLabel: "daq" MinX: -100 MaxX: 100 MinY: -100 MaxY: 100 MinZ: 0 MaxZ: 1000 P1MaxZ: 500 MinT: 0 MaxT: 500000 }
  rozi: { TrackLabel: "daq" MinX: -100 MaxX: 100 MinY: -100 MaxY: 100 MinZ: 0 MaxZ: 1000 P1MaxZ: 500 MinT: 0 MaxT: 500000 })";

// Settings spliced as text into the job configuration, so a string must be valid FHiCL where it
// lands: minFEBs a number, runHistory a table, detectorSets the three detector tables.
struct Job {
  std::string geometry = "tiny";
  std::string gdml;  ///< another detector description when not empty
  std::string runHistory = "{}";
  std::string minFEBs = "50";
  std::string detectorSets = kDetectorSets;
  // When not empty it needs an entry for each event, since RunNearline indexes it without a check.
  std::vector<unsigned> runs;  ///< run of each event; empty: all run 1
};

// All jobs of these tests write to this one path, so a caller has to be finished with the returned
// file before it starts the next job. The loops below keep the file in a variable of the loop body
// for that.
std::string HistPath() { return testing::TempDir() + "nearline.root"; }

/// Runs a job of the given events (FHiCL tables of the case producer), times 1000 s apart from
/// `t0`; returns the histogram file.
std::unique_ptr<TFile> RunNearline(const std::vector<std::string>& events, const Job& j = Job(), uint64_t t0 = 0)
{
  const std::string path = HistPath();
  // A job that writes no file then gives no histograms, instead of those of the job before it.
  std::remove(path.c_str());
  std::string list;
  // The one list goes to both producers below, which keeps hits and slices in step.
  for (const std::string& e : events) list += (list.empty() ? "" : ", ") + e;
  std::string cfg = R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_)" + j.geometry +
                    R"( CMap: {} RunHistoryService: )" + j.runHistory + R"(
  TFileService: { fileName: ")" + path + R"(" } }
)";
  // Comes after the services block, so it replaces the geometry file that the standard set chose.
  if (!j.gdml.empty()) cfg += "services.Geometry.GDML: \"Geometry/gdml/" + j.gdml + "\"\n";
  // With no events to add, an empty source limited to zero events lets the job begin and end,
  // which is enough to book histograms and write the header.
  if (events.empty()) cfg += "source: { module_type: EmptyEvent maxEvents: 0 }\n";
  // The order in p: [hits, daq] is needed because NearlineCase reads the product of NearlineHits.
  // "daq" serves as the slicer label and the hit list label at once.
  cfg += "physics: { producers: { hits: { module_type: NearlineHits Events: [" + list +
         "] } daq: { module_type: NearlineCase Events: [" + list + "] } } analyzers: { nl: { module_type: NearlineAna MinTrackHits: 1 SlicerLabel: \"daq\" "
         "CellHitsListLabel: \"daq\" MinFEBs: " +
         j.minFEBs + " " + j.detectorSets + " } } p: [hits, daq] e: [nl] trigger_paths: [p] end_paths: [e] }\n";
  {
    // The job ends with this block, before the file is opened for reading.
    art::test::TestJob job(cfg);
    // A timestamp has seconds in its upper 32 bits and nanoseconds in the lower, hence the shift:
    // event index 5 is 5000 s after t0, with the nanoseconds of t0 unchanged.
    for (std::size_t i = 0; i < events.size(); ++i)
      job.addEvent({j.runs.empty() ? 1u : j.runs[i], 1, unsigned(i + 1)}).setTime(art::Timestamp(t0 + (uint64_t(1000 * i) << 32)));
    job.run();
  }
  return std::unique_ptr<TFile>(TFile::Open(path.c_str()));
}


// One expected histogram. ny stays 0 for a 1-D one, which tells the test to leave the y axis
// alone.
struct Booked {
  const char* type;
  std::string name, title;
  int nx;
  double xlo, xhi;
  int ny = 0;
  double ylo = 0, yhi = 0;
};

// The table is written out by hand and does not ask the analyzer for anything, so a change to a
// name, title or binning there must be repeated here. It has 25 single histograms, a family of 21
// for three track sets, and 6 detector maps.
std::vector<Booked> ExpectedBooking()
{
  // The "CR" maps are mirrored: plane runs from -1300 to 20 instead of -20 to 1300, and the X cell
  // from -500 to 10. The Y cell keeps its direction.
  std::vector<Booked> b = {
    {"TH1D", "fNumSlices", "# of non-noise slices;# of non-noise slices;count", 501, -0.5, 500.5},
    {"TH1D", "fNumHits", "# of hits per non-noise slice;# of hits;count", 1000, 0, 5000},
    {"TH1D", "fNumHitsNoise", "# of hits in the noise slice;# of hits;count", 8000, 0, 40000},
    {"TH1D", "fNumHitsX", "# of X hits per non-noise slice;# of hits;count", 1000, 0, 5000},
    {"TH1D", "fNumHitsXNoise", "# of X hits in the noise slice;# of hits;count", 4000, 0, 20000},
    {"TH1D", "fNumYHits", "# of Y hits per non-noise slice;# of hits;count", 1000, 0, 5000},
    {"TH1D", "fNumHitsYNoise", "# of Y hits in the noise slice;# of hits;count", 4000, 0, 20000},
    {"TH1D", "fADCAllHits", "ADC for All Hits;ADC;count", 4096, 0, 4096},
    {"TH1D", "fADCNoiseHits", "ADC for Hits in the Noise Slice;ADC;count", 4096, 0, 4096},
    {"TH1D", "fADCNonNoiseHits", "ADC for Hits in Non-Noise Slices;ADC;count", 4096, 0, 4096},
    {"TH1D", "fPEAllHits", "PE for All Hits;PE;count", 1862, 0, 4096},
    {"TH1D", "fPENoiseHits", "PE for Hits in the Noise Slice;PE;count", 1862, 0, 4096},
    {"TH1D", "fPENonNoiseHits", "PE for Hits in Non-Noise Slices;PE;count", 1862, 0, 4096},
    {"TH2D", "fPCXave", "ave hit plane vs. ave hit X cell;plane;X cell", 660, -20, 1300, 255, -10, 500},
    {"TH2D", "fPCYave", "ave hit plane vs. ave hit Y cell;plane;Y cell", 660, -20, 1300, 255, -10, 500},
    {"TH2D", "fPCXaveCR", "ave hit plane vs. ave hit X cell (control room view);plane;X cell", 660, -1300, 20, 255, -500, 10},
    {"TH2D", "fPCYaveCR", "ave hit plane vs. ave hit Y cell (control room view);plane;Y cell", 660, -1300, 20, 255, -10, 500},
    {"TH1D", "fTave", "ave hit time per slice; time [ns]; count", 1200, -50000, 550000},
    {"TH2D", "fPCXdiff", "diff btwn hi and lo for plane vs X cell per slice;delta plane;delta X cell", 500, 0, 1000, 250, 0, 500},
    {"TH2D", "fPCYdiff", "diff btwn hi and lo for plane vs Y cell per slice;delta plane;delta Y cell", 500, 0, 1000, 250, 0, 500},
    {"TH1D", "fTsd", "st. dev. of  hit time per slice; sigma time [ns]; count", 500000, 0, 500000},
    {"TH1D", "fDeltaSliceTrack", "N-slices minus N-3D-tracks per Trigger;(N-sl) - (N-3D-trk);count", 201, -100.5, 100.5},
    {"TH1D", "fSliceTrackRatio", "Ratio of N-3D-tracks to N-slices per Trigger;(N-3D-tracks)/(N-slices);count", 2000, 0, 20},
    {"TH1D", "fSliceTrackNHitRatio", "NHit Ratio from 3D-tracks to Slices per Slice;(NHit-3D-tracks)/(NHit-slices);count",
     101, 0, 1.01},
    {"TH2D", "fSliceTrackNHitRatioVSnhit",
     "NHit Ratio from 3D-tracks to Slices per Slice VS. NHit-Slices;NHit-Slice;(NHit-3D-tracks)/(NHit-slices)", 200, 0, 2000,
     101, 0, 1.01},
  };
  // The set name is the suffix of the histogram names, such as fTrackLengthCont3D.
  for (const std::string set : {"All3D", "All2D", "Cont3D"}) {
    // The titles differ in one capital: the four start and stop point maps say "reco" for All2D
    // and "Reco" for the other two sets, while the control room maps say "Reco" throughout.
    const std::string reco = set == "All2D" ? "reco" : "Reco";
    const std::vector<Booked> family = {
      {"TH1D", "fTrackLength", "Reconstructed Track Length distribution;Track Length[cm]; count", 650, 0, 6500},
      {"TH1D", "fTrackCosZenith", "Cos #theta with respect to zenith; Cos #theta_{Ze};count", 202, -1.01, 1.01},
      {"TH1D", "fTrackCosAzimuth", "Cos #theta with respect to azimuth (in detector coordinates); Cos #theta_{Az};count",
       202, -1.01, 1.01},
      {"TH2D", "fTrackCosZenAzi",
       "Cos #theta_{Zenith} vs. Cos #theta_{Azimuth} (in detector coordinates);Cos #theta_{Ze};Cos #theta_{Az}", 202, -1.01,
       1.01, 202, -1.01, 1.01},
      {"TH1D", "fTrackCosTarn", "Cos #theta with respect to Tarn beam; Cos #theta_{Tarn};count", 202, -1.01, 1.01},
      {"TH1D", "fTrackZenith", "Zenith Angle;#theta_{Ze};count", 91, -0.5, 180.5},
      {"TH1D", "fTrackAzimuth", "Azimuth Angle (in detector coordinates);#theta_{Az};count", 181, -0.5, 360.5},
      {"TH2D", "fTrackZenAzi", "#theta_{Zenith} vs. #theta_{Azimuth} (in detector coordinates);#theta_{Ze};#theta_{Az}", 91,
       -0.5, 180.5, 181, -0.5, 360.5},
      {"TH1D", "fTrackTarn", "Tarn Angle;#theta_{Tarn};count", 91, -0.5, 180.5},
      {"TH1D", "fNumTracks", ";No. Tracks;Events", 301, -0.5, 300.5},
      {"TH1D", "fTrackFraction", ";Track Fraction;Events", 101, 0, 1.01},
      {"TH2D", "fStartPointTrackXZ", "Starting Point of " + reco + " Track in XZ view; Start Z [cm]; Start X [cm]", 630, 0,
       6300, 160, -800, 800},
      {"TH2D", "fStartPointTrackYZ", "Starting Point of " + reco + " Track in YZ view; Start Z [cm]; Start Y [cm]", 630, 0,
       6300, 160, -800, 800},
      {"TH2D", "fStopPointTrackXZ", "Stopping Point of " + reco + " Track in XZ view; Stop Z [cm]; Stop X [cm]", 630, 0, 6300,
       160, -800, 800},
      {"TH2D", "fStopPointTrackYZ", "Stopping Point of " + reco + " Track in YZ view; Stop Z [cm]; Stop Y [cm]", 630, 0, 6300,
       160, -800, 800},
      {"TH2D", "fStartPointTrackXZCR",
       "Starting Point of Reco Track in XZ view (control room view); Start Z [cm]; Start X [cm]", 630, -6300, 0, 160, -800,
       800},
      {"TH2D", "fStartPointTrackYZCR",
       "Starting Point of Reco Track in YZ view (control room view); Start Z [cm]; Start Y [cm]", 630, -6300, 0, 160, -800,
       800},
      {"TH2D", "fStopPointTrackXZCR", "Stopping Point of Reco Track in XZ view (control room view); Stop Z [cm]; Stop X [cm]",
       630, -6300, 0, 160, -800, 800},
      {"TH2D", "fStopPointTrackYZCR", "Stopping Point of Reco Track in YZ view (control room view); Stop Z [cm]; Stop Y [cm]",
       630, -6300, 0, 160, -800, 800},
      {"TH1D", "fPETrackHits", "PE for Hits on Tracks;PE;count", 1862, 0, 4096},
      {"TH1D", "fTtrk", "ave hit time per track; time [ns]; count", 1200, -50000, 550000},
    };
    // Taken by value, because the suffix is added to the copy.
    for (Booked h : family) {
      h.name += set;
      b.push_back(h);
    }
  }
  // The axes run from 0.5 to 14.5 and from 0.5 to 12.5 in steps of one, so a bin number equals the
  // diblock or DCM number. The instrumentation test relies on this when it passes db and dcm
  // straight to GetBinContent.
  for (const auto& [type, name, title] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"TH2D", "H2DHitOnTrack", "Number of Hits from 2D Tracks;Diblock;DCM"},
           {"TH2D", "H3DHitOnTrack", "Number of Hits from 3D Tracks;Diblock;DCM"},
           {"TH2D", "H2DTrackNum", "Number of 2D Tracks;Diblock;DCM"},
           {"TH2D", "H3DTrackNum", "Number of 3D Tracks;Diblock;DCM"},
           {"TH2F", "instrumented", "Map of Instrumented Detector (DCMs with more than 50 APDs);Diblock;DCM"},
           {"TH2F", "fully_instrumented", "Map of Fully Instrumented Detector;Diblock;DCM"}})
    b.push_back({type, name, title, 14, 0.5, 14.5, 12, 0.5, 12.5});
  return b;
}

// The analyzer's label "nl" is the directory in the file. The histogram belongs to the file and is
// valid while that is open; a name that is not found is reported as a failure and gives null.
TH1* Hist(TFile& f, const std::string& name)
{
  auto* h = dynamic_cast<TH1*>(f.Get(("nl/" + name).c_str()));
  if (!h) ADD_FAILURE() << "no histogram " << name;
  return h;
}

// The branches are read straight into these members, so their types have to match the types of the
// tree's branches: unsigned, int and double.
struct Header {
  unsigned run, subrun, partition;
  int first, last, nevents;
  double live;
  unsigned sy, smo, sd;
  double sh;
  unsigned ey, emo, ed;
  double eh;
};

Header ReadHeader(TFile& f)
{
  // Zeroed, so that a file without the tree gives defined values after the failure is reported.
  Header h{};
  auto* t = dynamic_cast<TTree*>(f.Get("nl/Header"));
  if (!t) {
    ADD_FAILURE() << "no header tree";
    return h;
  }
  // One entry for the whole job, not one per run or event.
  EXPECT_EQ(t->GetEntries(), 1);
  // Addresses are set before GetEntry fills them. They point at this function's h, so the tree
  // must not be read again later without new addresses.
  t->SetBranchAddress("Run", &h.run);
  t->SetBranchAddress("Subrun", &h.subrun);
  t->SetBranchAddress("Partition", &h.partition);
  t->SetBranchAddress("FirstEvent", &h.first);
  t->SetBranchAddress("LastEvent", &h.last);
  t->SetBranchAddress("Nevents", &h.nevents);
  t->SetBranchAddress("LiveTime", &h.live);
  t->SetBranchAddress("StartYear", &h.sy);
  t->SetBranchAddress("StartMonth", &h.smo);
  t->SetBranchAddress("StartDay", &h.sd);
  t->SetBranchAddress("StartHour", &h.sh);
  t->SetBranchAddress("EndYear", &h.ey);
  t->SetBranchAddress("EndMonth", &h.emo);
  t->SetBranchAddress("EndDay", &h.ed);
  t->SetBranchAddress("EndHour", &h.eh);
  t->GetEntry(0);
  return h;
}

// Compares the file of a job without events with the table, which shows that booking does not wait
// for a run or an event.
TEST(NearlineAna, BooksEveryHistogramAndWritesTheInitialHeaderWithoutEvents)
{
  auto f = RunNearline({});
  ASSERT_TRUE(f);
  const std::vector<Booked> expected = ExpectedBooking();
  // 25 + 63 + 6 = 94 entries; guards the table itself against a row lost or added by mistake.
  EXPECT_EQ(expected.size(), 25u + 3 * 21 + 6);
  for (const Booked& b : expected) {
    SCOPED_TRACE(b.name);
    TH1* h = Hist(*f, b.name);
    if (!h) continue;
    // The exact class is compared, as Hist would accept any TH1: the two instrumentation maps are
    // TH2F, the other 2-D histograms TH2D.
    EXPECT_STREQ(h->ClassName(), b.type);
    // "title;x axis;y axis" as the histogram stores it.
    std::string stored = h->GetTitle();
    // ROOT splits a booked title at its semicolons into title and axis titles, so they are joined
    // again here. If the table expects axis titles and the histogram has none, the result ends in
    // ";;" and the comparison fails.
    if (std::string(h->GetXaxis()->GetTitle()).size() + std::string(h->GetYaxis()->GetTitle()).size() > 0 ||
        b.title.find(';') != std::string::npos)
      stored += std::string(";") + h->GetXaxis()->GetTitle() + ";" + h->GetYaxis()->GetTitle();
    EXPECT_EQ(stored, b.title);
    EXPECT_EQ(h->GetXaxis()->GetNbins(), b.nx);
    EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmin(), b.xlo);
    EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmax(), b.xhi);
    if (b.ny > 0) {
      EXPECT_EQ(h->GetYaxis()->GetNbins(), b.ny);
      EXPECT_DOUBLE_EQ(h->GetYaxis()->GetXmin(), b.ylo);
      EXPECT_DOUBLE_EQ(h->GetYaxis()->GetXmax(), b.yhi);
    }
  }
  // These are starting values, not measurements: a first event of 1000000000 and a last of -1 are
  // what is written when no event replaces them. With six events the same fields hold 1 and 6.
  const Header h = ReadHeader(*f);
  EXPECT_EQ(h.run, 0u);
  EXPECT_EQ(h.subrun, 0u);
  EXPECT_EQ(h.partition, 4u);
  EXPECT_EQ(h.first, 1000000000);
  EXPECT_EQ(h.last, -1);
  EXPECT_EQ(h.nevents, 0);
  EXPECT_EQ(h.live, 0);
  // All ones: second 4294967295 (2106-02-07 06:28:15 UTC) and 4294967295 ns.
  EXPECT_EQ(h.sy, 2106u);
  EXPECT_EQ(h.smo, 2u);
  EXPECT_EQ(h.sd, 7u);
  // The nanoseconds are added as they are, though they exceed one second: 15 s + 4.294967295 s =
  // 19.294967295 s past 06:28, about 6.47203 hours.
  EXPECT_NEAR(h.sh, 6 + 28 / 60. + (15 + 4.294967295) / 3600., 1e-9);
  // The end time starts at zero, the beginning of 1970, so without events the end lies before the
  // start.
  EXPECT_EQ(h.ey, 1970u);
  EXPECT_EQ(h.emo, 1u);
  EXPECT_EQ(h.ed, 1u);
  EXPECT_EQ(h.eh, 0);
}

// A 3-D track slice of the tiny far detector (planes 0-15); hits [plane, cell, pe, tns, adc].
const char* kHits = "[[1, 10, 40, 1000, 500], [2, 11, 50, 2000, 600], [3, 12, 60, 3000, 700], [4, 13, 70, 4000, 800]]";

// Text of one "Slices" entry as the producers read it; `tracks` is a bracketed list, with "[]" for
// none.
std::string Slice(const std::string& tracks, const std::string& hits = kHits, bool noise = false)
{
  return std::string("{ Noise: ") + (noise ? "true" : "false") + " Hits: " + hits + " Tracks: " + tracks + " }";
}

// Text of one "Tracks" entry. The default hit list names the four hits of kHits, so a slice with
// fewer hits has to pass its own.
std::string Track(const std::string& start, const std::string& stop, bool threeD = true,
                  const std::string& hits = "[0, 1, 2, 3]")
{
  return "{ Hits: " + hits + " Start: " + start + " Stop: " + stop + " ThreeD: " + (threeD ? "true" : "false") + " }";
}

TEST(NearlineAna, HeaderOfEventsAndLiveTimeFromTheRawRecord)
{
  // Trigger lengths 250 and 300 (partition 1, then 3); then a missing record, two records, an
  // empty collection and a short buffer: each reported, the event still counted.
  const uint64_t t0 = (uint64_t(1400000000) << 32) | 500000000u;  // 2014-05-13 16:53:20.5 UTC
  // The two messages under test go to stderr, so the capture must surround the whole job.
  testing::internal::CaptureStderr();
  auto f = RunNearline({"{ Flat: [[1, 250]] }", "{ Flat: [[3, 300]] }", "{ NoFlat: true }", "{ Flat: [[1, 100], [1, 100]] }",
                        "{ Flat: [] }", "{ Flat: [[-1]] }"},
                       Job(), t0);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(f);
  const Header h = ReadHeader(*f);
  // Events with a bad record count as well, in the number of events and in the first and last
  // event number.
  EXPECT_EQ(h.nevents, 6);
  EXPECT_EQ(h.first, 1);
  EXPECT_EQ(h.last, 6);
  EXPECT_EQ(h.run, 1u);
  // The value of event 2, the last one with a single readable record. The two records of event 4
  // name partition 1 and do not replace it.
  EXPECT_EQ(h.partition, 3u);
  // A trigger length of 250 adds 150 µs and one of 300 adds 200 µs, that is the length less 100,
  // in microseconds. The four events with bad records add nothing.
  EXPECT_NEAR(h.live, 1.5e-4 + 2.0e-4, 1e-15);
  EXPECT_EQ(h.sy, 2014u);
  EXPECT_EQ(h.smo, 5u);
  EXPECT_EQ(h.sd, 13u);
  EXPECT_NEAR(h.sh, 16 + 53 / 60. + 20.5 / 3600., 1e-9);
  // The sixth event is 5 x 1000 s after the first, at 18:16:40.5, so the hour is about 18.2779.
  // The end time therefore follows the last event even though its record is bad.
  EXPECT_NEAR(h.eh, 16 + 53 / 60. + (20.5 + 5000) / 3600., 1e-9);
  // Counts occurrences by searching again from one character past the last match.
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  // Four bad events and four messages, two of each kind.
  EXPECT_EQ(count("Error:   Flat DAQ data object missing!"), 2u) << err;
  EXPECT_EQ(count("Error:   More than one flat daq data object!"), 2u) << err;
  // Filled once per event, also when there are no slices and the record is bad.
  EXPECT_EQ(Hist(*f, "fNumSlices")->GetEntries(), 6);
}

// Runs the same two-run job with a threshold just below the number of boards and with one equal to
// it.
TEST(NearlineAna, InstrumentationMaps)
{
  // Simulated far detector: every DCM has 64 boards. Diblocks 2 and 4-14 masked: entries numbered
  // 1 and 3 at positions 1 and 2. Two runs count twice.
  for (const auto& [minFEBs, perRun] : {std::pair{63, 1}, std::pair{64, 0}}) {
    SCOPED_TRACE(minFEBs);
    Job j;
    j.geometry = "fd";
    // The comparison is strict: 64 boards are more than 63, so a DCM is marked, but not more than
    // 64, so at that setting the map stays empty.
    j.minFEBs = std::to_string(minFEBs);
    // The mask is a list by position, with the first entry for diblock 1: on, off, on. Diblocks
    // past its end count as masked.
    j.runHistory = "{ UseMasking: true CustomMasking: true CustomMask: [true, false, true] }";
    // One event in each of two runs, so the bin contents show whether the maps are filled per run.
    j.runs = {1, 2};
    auto f = RunNearline({"{ }", "{ }"}, j);
    ASSERT_TRUE(f);
    TH1* instr = Hist(*f, "instrumented");
    TH1* full = Hist(*f, "fully_instrumented");
    ASSERT_TRUE(instr && full);
    for (int db = 1; db <= 14; ++db)
      for (int dcm = 1; dcm <= 12; ++dcm) {
        SCOPED_TRACE(std::to_string(db) + "-" + std::to_string(dcm));
        // Checked over all 14 x 12 bins, so an entry at a wrong diblock number is caught as well
        // as one that is absent.
        EXPECT_EQ(instr->GetBinContent(db, dcm), (db == 1 || db == 3) ? 2 * perRun : 0);
        // Position 1 asks about diblock 1 (fully instrumented), position 2 about the masked 2.
        EXPECT_EQ(full->GetBinContent(db, dcm), db == 1 ? 2 : 0);
      }
  }
}

TEST(NearlineAna, SliceStatisticsAndTrackTotals)
{
  // Slice 1: Y-view hits only (even planes of the tiny detector are ... whichever: one view), three
  // 2-D tracks; a noise slice; slice 2 with one contained 3-D track.
  const std::string oneView = "[[2, 10, 40, 1000, 500], [4, 12, 50, 3000, 600]]";
  // Indices 0 and 1 are the two hits of the one-view slice, which all three tracks share. The
  // track runs along z, so its projection is the same in either view.
  const std::string twoD = Track("[0, 0, 10]", "[0, 0, 50]", false, "[0, 1]");
  // Three slices with 2, 1 and 4 hits. No raw record is given, so the event has partition 2 and
  // the full z range of the box applies to the contained track.
  const std::string event = "{ Slices: [" + Slice("[" + twoD + ", " + twoD + ", " + twoD + "]", oneView) + ", " +
                            Slice("[]", "[[5, 5, 10, 100, 50]]", true) + ", " +
                            Slice("[" + Track("[0, 0, 10]", "[10, 20, 60]") + "]") + "] }";
  auto f = RunNearline({event});
  ASSERT_TRUE(f);
  // 3 x 3 + 1 x 1: the 2-D fraction is 3/10, the 3-D one 1/10.
  TH1* frac2 = Hist(*f, "fTrackFractionAll2D");
  TH1* frac3 = Hist(*f, "fTrackFractionAll3D");
  EXPECT_EQ(frac2->GetBinContent(frac2->FindBin(0.3)), 1);
  EXPECT_EQ(frac3->GetBinContent(frac3->FindBin(0.1)), 1);
  // The noise slice is left out of the slice count; its single hit appears in the noise histograms
  // instead.
  EXPECT_EQ(Hist(*f, "fNumSlices")->GetMean(), 2);
  EXPECT_EQ(Hist(*f, "fNumHitsNoise")->GetMean(), 1);
  EXPECT_EQ(Hist(*f, "fADCNoiseHits")->GetEntries(), 1);
  // Noise hits are part of the "all hits" histograms: 2 and 4 from the ordinary slices and 1 from
  // the noise slice.
  EXPECT_EQ(Hist(*f, "fADCAllHits")->GetEntries(), 2 + 1 + 4);
  EXPECT_EQ(Hist(*f, "fNumTracksCont3D")->GetMean(), 1);
  // The one-view slice: the empty view's mean cell is -100 and its extent -2000000 (underflow).
  auto* xave = dynamic_cast<TH2*>(Hist(*f, "fPCXave"));
  auto* yave = dynamic_cast<TH2*>(Hist(*f, "fPCYave"));
  auto* xdiff = dynamic_cast<TH2*>(Hist(*f, "fPCXdiff"));
  auto* ydiff = dynamic_cast<TH2*>(Hist(*f, "fPCYdiff"));
  ASSERT_TRUE(xave && yave && xdiff && ydiff);
  // The one-view slice has mean plane (2 + 4) / 2 = 3 and mean cell (10 + 12) / 2 = 11. The
  // histograms of the other view are then read for the values an empty view gives.
  const bool yViewSlice = yave->GetBinContent(yave->FindBin(3, 11)) == 1;
  TH2* emptyAve = yViewSlice ? xave : yave;
  TH2* emptyDiff = yViewSlice ? xdiff : ydiff;
  // FindBin turns a cell of -100, below the axis start of -10, into the underflow bin of the plane
  // 3 column, and GetBinContent can read that bin like any other.
  EXPECT_EQ(emptyAve->GetBinContent(emptyAve->FindBin(3, -100)), 1);
  // The plane extent is 4 - 2 = 2 and is valid; just the cell coordinate falls below the axis.
  EXPECT_EQ(emptyDiff->GetBinContent(emptyDiff->FindBin(2, -2000000)), 1);
  // Mean time 2000 ns, spread 1000 ns.
  TH1* tsd = Hist(*f, "fTsd");
  // Times 1000 and 3000 ns lie 1000 ns either side of their mean, and dividing by n = 2 gives
  // exactly 1000. The bins are 1 ns wide, so two are summed in case rounding lands just below the
  // edge. The four-hit slice, with about 1118 ns, stays outside.
  EXPECT_EQ(tsd->Integral(tsd->FindBin(999.5), tsd->FindBin(1000.5)), 1);
  TH1* tave = Hist(*f, "fTave");
  // Bins are 500 ns wide and 2000 is an edge, so the sum covers the bins on both sides, 1500 to
  // 2500. The other slice has mean 2500 and falls in the next bin.
  EXPECT_EQ(tave->Integral(tave->FindBin(1990), tave->FindBin(2010)), 1);
  // 4 3-D track hits among 4 slice hits; the one-view slice has none.
  TH1* ratio = Hist(*f, "fSliceTrackNHitRatio");
  // The axis ends at 1.01, so a ratio of exactly 1 has a bin of its own instead of going to
  // overflow. A single entry at 0 also shows that the noise slice is not counted here.
  EXPECT_EQ(ratio->GetBinContent(ratio->FindBin(1.0)), 1);
  EXPECT_EQ(ratio->GetBinContent(ratio->FindBin(0.0)), 1);
  EXPECT_EQ(Hist(*f, "H3DHitOnTrack")->GetEntries(), 4);
  // Three tracks of two hits each: a hit shared by several tracks counts once for each of them.
  EXPECT_EQ(Hist(*f, "H2DHitOnTrack")->GetEntries(), 6);
}

// Each case runs its own job with one slice and one track, so every histogram read here holds the
// values of that track alone.
TEST(NearlineAna, ContainmentAndAngles)
{
  // Box x, y in (-100, 100), z in (0, 1000); in partition 1 z below 500.
  struct Case {
    const char* what;
    std::string start, stop;
    int partition;
    bool contained;
  } cases[] = {
    {"inside", "[0, 0, 10]", "[10, 20, 600]", 2, true},
    {"start on the x face", "[-100, 0, 10]", "[10, 20, 600]", 2, false},
    {"stop past the partition-1 bound", "[0, 0, 10]", "[10, 20, 600]", 1, false},
    {"stop at the partition-1 bound", "[0, 0, 10]", "[10, 20, 500]", 1, false},
    {"stop below the partition-1 bound", "[0, 0, 10]", "[10, 20, 499]", 1, true},
  };
  // The bounds are exclusive: a start at x = -100 or a stop at z = 500 in partition 1 is outside,
  // while 499 is inside. The same stop at z = 600 is contained in partition 2 and not in partition
  // 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto f = RunNearline({"{ Flat: [[" + std::to_string(c.partition) + ", 100]] Slices: [" +
                          Slice("[" + Track(c.start, c.stop) + "]") + "] }"});
    ASSERT_TRUE(f);
    EXPECT_EQ(Hist(*f, "fTrackLengthCont3D")->GetEntries(), c.contained ? 1 : 0);
    // The track reaches the All3D family whether contained or not, so a zero in Cont3D comes from
    // the containment decision and not from a lost track.
    EXPECT_EQ(Hist(*f, "fTrackLengthAll3D")->GetEntries(), 1);
  }
  // Azimuth: straight along -z is 0; x < 0 and z < 0 lies in (270, 360); zenith of a downward track.
  struct Angle {
    std::string start, stop;
    double azimuth, zenith;
  } angles[] = {
    {"[0, 0, 500]", "[0, 0, 100]", 0, 90},
    {"[50, 0, 500]", "[0, 0, 450]", 315, 90},
    {"[0, 50, 500]", "[0, 0, 450]", 0, 45},
  };
  // In the second case the direction is (-1, 0, -1) / √2, halfway between 270 and 360 degrees. The
  // third, (0, -1, -1) / √2, has no x part, so its azimuth is 0, and coming down at 45 degrees
  // gives zenith 45. A horizontal track gives 90.
  for (const Angle& a : angles) {
    SCOPED_TRACE(a.start);
    auto f = RunNearline({"{ Slices: [" + Slice("[" + Track(a.start, a.stop) + "]") + "] }"});
    ASSERT_TRUE(f);
    TH1* az = Hist(*f, "fTrackAzimuthAll3D");
    TH1* ze = Hist(*f, "fTrackZenithAll3D");
    // With one entry the mean is the filled value itself, not a bin centre, which allows a
    // tolerance far below the 2 degree bins.
    EXPECT_NEAR(az->GetMean(), a.azimuth, 1e-6);
    EXPECT_NEAR(ze->GetMean(), a.zenith, 1e-6);
  }
}

// The geometry file is swapped while the configuration still has just the sets fd, nd and rozi.
// One empty event is supplied so that a run begins.
TEST(NearlineAna, AnotherDetectorStopsAtTheRunStart)
{
  Job j;
  j.gdml = "testbeam-1x1-2block.gdml";
  EXPECT_THROW(RunNearline({"{ }"}, j), cet::exception);
}

TEST(NearlineAna, MissingDetectorKeyNamesIt)
{
  Job j;
  // The fd set has all the keys of the usual one except P1MaxZ; the other two sets are empty.
  j.detectorSets = R"(fd: { TrackLabel: "daq" MinX: -100 MaxX: 100 MinY: -100 MaxY: 100 MinZ: 0 MaxZ: 1000 MinT: 0 MaxT: 1 }
    nd: {} rozi: {})";
  // Caught by hand instead of with EXPECT_THROW, because the message has to name the key; the
  // failure after the call is reached if the job runs through.
  try {
    RunNearline({"{ }"}, j);
    ADD_FAILURE() << "no error";
  }
  catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("P1MaxZ"), std::string::npos) << e.what();
  }
}

}  // namespace
