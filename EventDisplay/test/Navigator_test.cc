// The drawing-option services (members, enumerators, defaults, configuration errors) and the
// slice navigator on fixture events.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/test/DisplayHarness.h"
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/PlotDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/RecoDrawingOptions.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"
#include "EventDisplayServices/SliceNavigator.h"
#include "Geometry/Geometry.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "nutools/EventDisplayBase/NavState.h"

namespace {

using evd::GeometryDrawingOptions;
using evd::RawDrawingOptions;
using evd::RecoDrawingOptions;
using evd::SimulationDrawingOptions;
using Strings = std::vector<std::string>;

// Turns FHiCL text into a parameter set, so a test row can state its configuration as a string.
fhicl::ParameterSet Pset(const std::string& text)
{
  fhicl::ParameterSet p;
  fhicl::make_ParameterSet(text, p);
  return p;
}

// Pins the numeric values of the enumerators along with the defaults. The style options are sums
// of these bits, so renumbering an enumerator would change what an existing configuration number
// means.
TEST(DrawingOptions, EnumeratorsAndDefaults)
{
  // With no keys given, the services built from this set must fall back on their own defaults.
  const fhicl::ParameterSet empty;
  const RawDrawingOptions raw(empty);
  const RecoDrawingOptions reco(empty);
  const SimulationDrawingOptions sim(empty);
  const GeometryDrawingOptions geo(empty);
  const evd::PlotDrawingOptions plot(empty);
  const evd::SliceNavigator nav(empty);
  // One double column holds enumerators, option values and a string's size, so a single loop can
  // compare them all. The expected values are small whole numbers, which a double holds exactly.
  // Some defaults are bit sums: Hit3DStyle 3 is kHIT3D_BOXES 1 plus kHIT3D_TOWERS 2.
  const struct {
    const char* what;
    double got, want;
  } cases[] = {
      {"kCOLOR_BY_CHARGE", RawDrawingOptions::kCOLOR_BY_CHARGE, 0}, {"kCOLOR_BY_TIME", RawDrawingOptions::kCOLOR_BY_TIME, 1},
      {"kRAW_HITS", RawDrawingOptions::kRAW_HITS, 0},               {"kCAL_HITS", RawDrawingOptions::kCAL_HITS, 1},
      {"kPE", RawDrawingOptions::kPE, 0},                           {"kPECOR", RawDrawingOptions::kPECOR, 1},
      {"kMASK_BAD_CHANNELS", RawDrawingOptions::kMASK_BAD_CHANNELS, 1},
      {"kSCALE_HITS_BY_CHARGE", RawDrawingOptions::kSCALE_HITS_BY_CHARGE, 2},
      {"kSUPPRESS_GHOSTED_HITS", RawDrawingOptions::kSUPPRESS_GHOSTED_HITS, 4},
      {"kHIT3D_BOXES", RawDrawingOptions::kHIT3D_BOXES, 1},         {"kHIT3D_TOWERS", RawDrawingOptions::kHIT3D_TOWERS, 2},
      {"kHIT3D_CROSSINGS", RawDrawingOptions::kHIT3D_CROSSINGS, 4},
      {"kCLUSTERS_AS_BOXES", RecoDrawingOptions::kCLUSTERS_AS_BOXES, 1},
      {"kCLUSTERS_AS_MARKERS", RecoDrawingOptions::kCLUSTERS_AS_MARKERS, 2},
      {"kCLUSTERS_AS_HULLS", RecoDrawingOptions::kCLUSTERS_AS_HULLS, 4},
      {"kAS_CLUSTER", RecoDrawingOptions::kAS_CLUSTER, 1},         {"kAS_PRONG", RecoDrawingOptions::kAS_PRONG, 2},
      {"kAS_TRACK", RecoDrawingOptions::kAS_TRACK, 4},             {"kORTHO_HITS", RecoDrawingOptions::kORTHO_HITS, 8},
      {"kOFF", RecoDrawingOptions::kOFF, 0},                       {"kON", RecoDrawingOptions::kON, 1},
      {"kHOUGH_COLORS", RecoDrawingOptions::kHOUGH_COLORS, 2},
      {"kDRAW_VECTORS", SimulationDrawingOptions::kDRAW_VECTORS, 1}, {"kDRAW_TRAJECT", SimulationDrawingOptions::kDRAW_TRAJECT, 2},
      {"kDRAW_HITS", SimulationDrawingOptions::kDRAW_HITS, 4},     {"kDRAW_NEUTRALS", SimulationDrawingOptions::kDRAW_NEUTRALS, 8},
      {"kFLSHIT_AS_DOT", SimulationDrawingOptions::kFLSHIT_AS_DOT, 0},
      {"kFLSHIT_AS_LINE", SimulationDrawingOptions::kFLSHIT_AS_LINE, 1},
      {"kTEXT_SHORT", SimulationDrawingOptions::kTEXT_SHORT, 1},   {"kTEXT_LONG", SimulationDrawingOptions::kTEXT_LONG, 2},
      {"kZOOM_NONE", GeometryDrawingOptions::kZOOM_NONE, 0},       {"kZOOM_HITS", GeometryDrawingOptions::kZOOM_HITS, 1},
      {"kZOOM_TRUTH", GeometryDrawingOptions::kZOOM_TRUTH, 2},     {"kZOOM_SLICE", GeometryDrawingOptions::kZOOM_SLICE, 3},
      {"kZOOM_PARTIAL", GeometryDrawingOptions::kZOOM_PARTIAL, 4},
      {"kOUTLINE_DETECTOR", GeometryDrawingOptions::kOUTLINE_DETECTOR, 1},
      {"kOUTLINE_FIDUCIAL_USER", GeometryDrawingOptions::kOUTLINE_FIDUCIAL_USER, 2},
      {"kOUTLINE_GRID", GeometryDrawingOptions::kOUTLINE_GRID, 4}, {"kOUTLINE_DCMS", GeometryDrawingOptions::kOUTLINE_DCMS, 8},
      {"kOUTLINE_CELLS", GeometryDrawingOptions::kOUTLINE_CELLS, 16},
      {"kOUTLINE_BADBOX", GeometryDrawingOptions::kOUTLINE_BADBOX, 32},
      {"kFLIP_X", GeometryDrawingOptions::kFLIP_X, 1},             {"kFLIP_Y", GeometryDrawingOptions::kFLIP_Y, 2},
      {"kFLIP_Z", GeometryDrawingOptions::kFLIP_Z, 4},
      {"kLABEL_PLANECELL", GeometryDrawingOptions::kLABEL_PLANECELL, 1},
      {"kLABEL_COMPASS", GeometryDrawingOptions::kLABEL_COMPASS, 2},
      // Defaults: raw hits coloured by charge, the detector outline, slices as hulls.
      {"Color", raw.fColor, 0},                    {"WhichHits", raw.fWhichHits, 0},
      {"WhichQ", raw.fWhichQ, 0},                  {"RawDrawingOpt", raw.fRawDrawingOpt, 0},
      {"ScaleFactor", raw.fScaleFactor, 1},        {"TimeRange[0]", raw.fTimeRange.at(0), -100},
      {"TimeRange[1]", raw.fTimeRange.at(1), 400}, {"TimeBinSize", raw.fTimeBinSize, 1},
      {"ADCBinSize", raw.fADCBinSize, 16},         {"ADCRange[0]", raw.fADCRange.at(0), 0},
      {"ADCRange[1]", raw.fADCRange.at(1), 4096},  {"TimeAutoZoomTruth", raw.fTimeAutoZoomTruth, 0},
      {"THistogram", raw.fTHistogram, 1},          {"Hit3DStyle", raw.fHit3DStyle, 3},
      {"ClusterStyle", reco.fClusterStyle, 4},     {"ProngOpt", reco.fProngOpt, 0},
      {"TrackOpt", reco.fTrackOpt, 0},             {"ShowerOpt", reco.fShowerOpt, 0},
      {"VertexOpt", reco.fVertexOpt, 0},           {"OfflineChanOpt", reco.fOfflineChanOpt, 0},
      {"HoughOpt", reco.fHoughOpt, 0},             {"Draw", sim.fDraw, 2},
      {"FLSHitThresh", sim.fFLSHitThresh, 0},      {"FLSHitStyle", sim.fFLSHitStyle, 0},
      {"Text", sim.fText, 1},                      {"TextDepthLimit", sim.fTextDepthLimit, 0},
      {"TextIncludeVertex", sim.fTextIncludeVertex, 0}, {"Zoom", geo.fZoom, 1},
      {"ZRange", geo.fZRange, 1000},               {"Outline", geo.fOutline, 1},
      {"Flip", geo.fFlip, 0},                      {"Label", geo.fLabel, 2},
      {"DimDisabled", geo.fDimDisabled, 0},        {"EnabledColor", geo.fEnabledColor, 16},
      {"DisabledColor", geo.fDisabledColor, 632},  {"HighlightPlane", geo.fHighlightPlane, -1},
      {"HighlightCell", geo.fHighlightCell, -1},   {"FullEventMode", nav.FullEventMode(), 1},
      {"DimHits", nav.DimHits(), 0},               {"DimOthers", nav.DimOthers(), 0},
      {"PadDescription", double(plot.fPadDescription.size()), 0},
  };
  // EXPECT rather than ASSERT, so one run reports each wrong row by name instead of stopping at
  // the first.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Module and instance lists are parallel, so the default of one module label comes with one
  // instance entry. The next test checks that lists of unequal length are refused.
  EXPECT_EQ(raw.fRawDigitsModules, Strings{"daq"});
  EXPECT_EQ(raw.fRawDigitsInstances, Strings{""});
  EXPECT_EQ(reco.fCellHitModules, Strings{"calhit"});
  EXPECT_EQ(reco.fClusterModules, Strings{"slicer"});
  EXPECT_EQ(reco.fClusterInstances, Strings{""});
  EXPECT_TRUE(reco.fTrackModules.empty() && reco.fClusterIndex.empty());
  EXPECT_EQ(sim.fFLSHitListModules, Strings{"geantgen"});
  EXPECT_TRUE(geo.fFiducialBounds.empty());
}

// Each row is a bad configuration for one service, with the part of the message that must lead the
// user to the key: wrong list length, unequal parallel lists, or a value of the wrong type.
TEST(DrawingOptions, ConfigurationErrorsNameTheKey)
{
  const struct {
    const char* text;
    const char* key;
    int which;  // 0 raw, 1 reco, 2 geometry, 3 navigator
  } cases[] = {
      {"TimeRange: [1]", "\"TimeRange\" must hold 2 entries, not 1", 0},
      {"ADCRange: [0, 1, 2]", "\"ADCRange\" must hold 2 entries, not 3", 0},
      {"RawDigitsModules: [a, b] RawDigitsInstances: [\"\"]", "\"RawDigitsModules\" (2 entries) and \"RawDigitsInstances\"", 0},
      {"TrackModules: [trk] TrackInstances: []", "\"TrackModules\" (1 entries) and \"TrackInstances\" (0)", 1},
      {"Color: \"red\"", "key \"Color\" has a bad value", 0},
      {"Outline: [1]", "key \"Outline\" has a bad value", 2},
      {"FullEventMode: \"maybe\"", "key \"FullEventMode\" has a bad value", 3},
  };
  for (const auto& c : cases) {
    try {
      const fhicl::ParameterSet p = Pset(c.text);
      // The braces matter. With parentheses, the statement would be read as the declaration of a
      // new variable named p, and the parameter set would not reach the constructor.
      if (c.which == 0) RawDrawingOptions{p};
      if (c.which == 1) RecoDrawingOptions{p};
      if (c.which == 2) GeometryDrawingOptions{p};
      if (c.which == 3) evd::SliceNavigator{p};
      // Reached only when the constructor accepted the bad text. The failure is not fatal, so the
      // remaining rows still run.
      ADD_FAILURE() << "no error for " << c.text;
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "Configuration") << c.text;
      // A substring match, so the wording around the key may change without breaking the test.
      EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
    }
  }
}

// Three interactions per event with noise hits; objects of every kind tied to the slices.
std::string NavJob()
{
  // The labels carry meaning. trkm holds tracks with no slice association, and trkmmichel links
  // them to slices through Michel clusters; its name contains both "trkm" and "michel", which the
  // track drawing searches for. trkmmichel also comes after trkm in the path because it reads the
  // trkm tracks.
  return evdtest::FixtureJob(2, "standard_geometry_tiny",
                             "physics.producers.generator.InteractionsPerEvent: 3\n"
                             "physics.producers.generator.VertexMargin: 5\n"
                             "physics.producers.generator.Length: [40, 100]\n"
                             "physics.producers.calhit.NoiseHits: 6\n",
                             R"(clus: { module_type: NavFixture Kind: cluster } trk: { module_type: NavFixture Kind: track }
    vtx: { module_type: NavFixture Kind: vertex } prong: { module_type: NavFixture Kind: prong }
    hough: { module_type: NavFixture Kind: hough } chan: { module_type: NavFixture Kind: chan }
    trkm: { module_type: NavFixture Kind: loosetrack }
    trkmmichel: { module_type: NavFixture Kind: michel TrackLabel: trkm })",
                             ", clus, trk, vtx, prong, hough, chan, trkm, trkmmichel");
}

// Runs in a fixed order on each event: the slice list, clamping, then slice mode for each slice,
// and full-event mode last. The navigator is a service shared by both events, so the closing
// switch to full-event mode is also the state in which the second event starts.
TEST(SliceNavigator, SlicesClampingRedrawAndRestriction)
{
  // Counts the callback's runs. An ASSERT inside the lambda leaves only the lambda, and a job that
  // delivered no event would otherwise pass without checking anything.
  int events = 0;
  evdtest::RunJob(NavJob(), [&](const art::Event& evt) {
    ++events;
    art::ServiceHandle<evd::SliceNavigator> nav;
    const auto& all = *evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    size_t nonNoise = 0;
    // The negated flag adds 1 for each slice that is not noise.
    for (const rb::Cluster& s : all) nonNoise += !s.IsNoise();
    // Without a noise slice, the filtering and the difference between the two slice numberings
    // below would go untested.
    ASSERT_LT(nonNoise, all.size()) << "the fixture has a noise slice";
    const std::vector<const rb::Cluster*> slices = nav->SlicesToNavigate(evt);
    ASSERT_EQ(slices.size(), nonNoise);
    // Two slices are the least that give the clamping row for slice 1 a real target and make the
    // first and last slice differ.
    ASSERT_GE(slices.size(), 2u);
    for (const rb::Cluster* s : slices) EXPECT_FALSE(s->IsNoise());
    EXPECT_EQ(nav->MaxSlice(), int(slices.size()) - 1);
    // In the second event this is a real reset, since the first event's loop ended on its last
    // slice, which is not 0.
    EXPECT_EQ(nav->CurrentSlice(), 0) << "a new event starts at its first slice";

    // Clamping, and every change asks for a redraw.
    const struct {
      int set;
      int want;
    } clamps[] = {{-5, 0}, {1, 1}, {99, nav->MaxSlice()}};
    // With three navigable slices MaxSlice is 2, so -5 becomes 0, 1 stays 1 and 99 becomes 2. The
    // row with 99 must stay last, because the Next check below relies on standing at the last
    // slice.
    for (const auto& c : clamps) {
      // Setting a different state first proves that the reload request comes from SetCurrentSlice
      // and is not left over from an earlier call. The first row expects a reload even though the
      // slice is 0 before and after.
      evdb::NavState::Set(evdb::kNEXT_EVENT);
      nav->SetCurrentSlice(c.set);
      EXPECT_EQ(nav->CurrentSlice(), c.want) << c.set;
      EXPECT_EQ(nav->CurrentSliceIndex(), c.want);
      EXPECT_EQ(evdb::NavState::Which(), evdb::kRELOAD_EVENT);
    }
    // Stepping past either end stays there and does not wrap round.
    nav->Next();
    EXPECT_EQ(nav->CurrentSlice(), nav->MaxSlice());
    nav->SetCurrentSlice(0);
    nav->Previous();
    EXPECT_EQ(nav->CurrentSlice(), 0);
    // Same device as in the clamping loop: the reload seen afterwards must come from the mode
    // switch.
    evdb::NavState::Set(evdb::kNEXT_EVENT);
    nav->SetFullEventMode(false);
    EXPECT_EQ(evdb::NavState::Which(), evdb::kRELOAD_EVENT);

    // Slice mode: each kind restricted to what belongs to the current slice.
    for (int current = 0; current <= nav->MaxSlice(); ++current) {
      nav->SetCurrentSlice(current);
      // The navigator's number counts only slices that are not noise, so it indexes this filtered
      // list and not the full collection.
      const rb::Cluster& slice = *slices[current];
      std::vector<const rb::CellHit*> hits;
      nav->GetProducts(evt, "calhit", "", hits);
      // Size and membership are checked together. Size alone would accept hits of another slice,
      // and membership alone would accept an incomplete list.
      EXPECT_EQ(hits.size(), slice.NCell());
      std::set<const rb::CellHit*> inSlice;
      // The set holds addresses, so the navigator must hand out the hits the slice itself points
      // to, not equal copies.
      for (unsigned c = 0; c < slice.NCell(); ++c) inSlice.insert(slice.Cell(c).get());
      for (const rb::CellHit* h : hits) EXPECT_TRUE(inSlice.count(h));
      std::vector<const geo::OfflineChan*> chans;
      nav->GetProducts(evt, "chan", "", chans);
      // A set, so hits that share a plane and cell count as one expected channel.
      std::set<geo::OfflineChan> sliceChans;
      for (const rb::CellHit* h : inSlice) sliceChans.emplace(h->Plane(), h->Cell());
      EXPECT_EQ(chans.size(), sliceChans.size());
      std::vector<const rb::Cluster*> sliceList, clusters;
      nav->GetProducts(evt, "slicer", "", sliceList);
      ASSERT_EQ(sliceList.size(), 1u);
      // Compares addresses: the result must be this very slice, not one that looks like it.
      EXPECT_EQ(sliceList[0], &slice);
      nav->GetProducts(evt, "clus", "", clusters);
      // The slices' index among all slices (noise included) is the objects' ID.
      const int key = int(&slice - all.data());
      // ID and navigator number can differ. If the noise slice comes first in the full collection,
      // current 0 has key 1. The size is asserted first because the next line reads element 0.
      ASSERT_EQ(clusters.size(), 1u);
      EXPECT_EQ(clusters[0]->ID(), key);
      std::vector<const rb::Track*> tracks;
      nav->GetProducts(evt, "trk", "", tracks);
      ASSERT_EQ(tracks.size(), 1u);
      EXPECT_EQ(tracks[0]->ID(), key);
      std::vector<const rb::Prong*> prongs;
      nav->GetProducts(evt, "prong", "", prongs);
      ASSERT_EQ(prongs.size(), 1u);
      EXPECT_EQ(prongs[0]->ID(), key);
      std::vector<const rb::Vertex*> vertices;
      nav->GetProducts(evt, "vtx", "", vertices);
      ASSERT_EQ(vertices.size(), 1u);
      // NavFixture stores the slice index as the x coordinate of its vertices, so x plays the part
      // of the ID here.
      EXPECT_EQ(vertices[0]->GetX(), key);
      std::vector<const rb::HoughResult*> hough;
      nav->GetProducts(evt, "hough", "", hough);
      ASSERT_EQ(hough.size(), 1u);
      // Hough results carry the slice index in this field in the same way.
      EXPECT_EQ(hough[0]->fTNSlo, key);
      // Tracks without a slice of their own come through their Michel cluster.
      std::vector<const rb::Track*> loose;
      nav->GetProducts(evt, "trkm", "", loose);
      // trkm's own association to slices is empty, so the lookup without a Michel label must find
      // nothing.
      EXPECT_TRUE(loose.empty());
      // With the Michel label given, the link goes from the slice to its Michel cluster and on to
      // the track. Track i, Michel cluster i and slice i share an index in the fixture, so the
      // track's ID must again be the key.
      nav->GetProducts(evt, "trkm", "trkmmichel", "", loose);
      ASSERT_EQ(loose.size(), 1u);
      EXPECT_EQ(loose[0]->ID(), key);
      // The track drawing finds that Michel label among the cluster labels: the last one
      // containing "michel" and the track label.
      art::ServiceHandle<evd::RecoDrawingOptions> reco;
      // These are members of the shared options service, so the changes outlast this block until
      // the reconfigure call below undoes them.
      reco->fTrackModules = {"trkm"};
      reco->fTrackInstances = {""};
      reco->fTrackOpt = evd::RecoDrawingOptions::kAS_PRONG;
      const struct {
        std::vector<std::string> clusterModules;
        size_t lines;
      } michelCases[] = {{{"slicer"}, 0},
                         {{"slicer", "trkmmichel"}, 1},
                         {{"trkmmichel", "michel"}, 1},  // "michel" lacks the track label
                         {{"trkmmichel", "nosuchtrkmmichel"}, 0},
                         {{"trkmMichel"}, 0}};  // case-sensitive
      // With trkmmichel followed by michel, the second lacks "trkm", so the first is used and one
      // track is drawn. With nosuchtrkmmichel last, that name matches and wins, but no such
      // product exists, so nothing is drawn.
      for (const auto& c : michelCases) {
        reco->fClusterModules = c.clusterModules;
        // The views are new for each row, so their sizes count this row's drawing alone.
        evd::RecoBaseDrawer drawer;
        evdb::View2D xz, yz;
        drawer.Track2D(evt, &xz, &yz);
        // Taking the larger of the two views counts a track as one line whether it shows in one
        // projection or in both.
        EXPECT_EQ(std::max(xz.Size(), yz.Size()), c.lines) << c.clusterModules.back();
      }
      // An empty parameter set puts the defaults back, so the settings above do not leak into the
      // next slice or event.
      reco->reconfigure(fhicl::ParameterSet{});
      // Bounds: the current slice's cell centres.
      double b[6];
      // The six bounds are minimum and maximum pairs, with z in the last two places. Only the z
      // pair is compared below.
      nav->GetBounds(evt, b[0], b[1], b[2], b[3], b[4], b[5]);
      art::ServiceHandle<geo::Geometry> geom;
      // The limits start inverted, so the first hit replaces both.
      double zmin = 1e9, zmax = -1e9;
      for (const rb::CellHit* h : inSlice) {
        double pos[3];
        // The view is not needed here, hence the null pointer.
        geom->CellInfo(h->Plane(), h->Cell(), nullptr, pos);
        zmin = std::min(zmin, pos[2]), zmax = std::max(zmax, pos[2]);
      }
      EXPECT_DOUBLE_EQ(b[4], zmin);
      EXPECT_DOUBLE_EQ(b[5], zmax);
    }
    // Full-event mode: everything.
    nav->SetFullEventMode(true);
    std::vector<const rb::CellHit*> hits;
    nav->GetProducts(evt, "calhit", "", hits);
    // Hits outside the navigable slices count as well, so the total must equal the whole
    // collection.
    EXPECT_EQ(hits.size(), evt.getValidHandle<std::vector<rb::CellHit>>("calhit")->size());
    std::vector<const rb::Track*> loose;
    nav->GetProducts(evt, "trkm", "trkmmichel", "", loose);
    // The fixture makes one track per slice, noise slices included, so the expected count is that
    // of all slices and not of the navigable ones.
    EXPECT_EQ(loose.size(), all.size());
    std::vector<const rb::Vertex*> none;
    // A label that no module produced must give a count of 0 and not an exception, since a display
    // may be configured for products an event lacks.
    EXPECT_EQ(nav->GetProducts(evt, "no_such_label", "", none), 0);
  });
  // NavJob asks for two events; fewer would mean the reset to the first slice was never tested on
  // a later event.
  EXPECT_EQ(events, 2);
}

}  // namespace
