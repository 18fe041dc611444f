// The five drawing-option services: reading their keys. Each service is its own plug-in
// (<Name>_service.cc); the drawers link this library for the classes.
#include "EventDisplayServices/GeometryDrawingOptions.h"
#include "EventDisplayServices/OptionKeys.h"
#include "EventDisplayServices/PlotDrawingOptions.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "EventDisplayServices/RecoDrawingOptions.h"
#include "EventDisplayServices/SimulationDrawingOptions.h"

namespace evd {

using optionkeys::CheckParallel;
using optionkeys::Get;
using optionkeys::GetRange;
using Strings = std::vector<std::string>;

// Both constructors only forward to reconfigure, which gives the members their first values. The
// registry parameter stays unnamed because no callback is registered.
RawDrawingOptions::RawDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry&) { reconfigure(pset); }
RawDrawingOptions::RawDrawingOptions(const fhicl::ParameterSet& pset) { reconfigure(pset); }

// Assigns every member on each call, so a key absent from p returns to its default instead of
// keeping its earlier value. Get and GetRange throw on a bad value; members assigned before that
// point keep the new values and the later ones stay as they were.
void RawDrawingOptions::reconfigure(const fhicl::ParameterSet& p)
{
  const char* s = "RawDrawingOptions";
  // Get deduces its type from the fallback, so the cast to int makes it read an int rather than
  // the unnamed enum type.
  fColor = Get(p, s, "Color", int(kCOLOR_BY_CHARGE));
  fWhichHits = Get(p, s, "WhichHits", int(kRAW_HITS));
  fWhichQ = Get(p, s, "WhichQ", int(kPE));
  fRawDrawingOpt = Get(p, s, "RawDrawingOpt", 0);
  fScaleFactor = Get(p, s, "ScaleFactor", 1.0f);
  // GetRange insists on exactly two entries: {0, 500} passes, while {0} or {0, 250, 500} throws
  // and names the key.
  fTimeRange = GetRange(p, s, "TimeRange", {-100, 400});
  fTimeBinSize = Get(p, s, "TimeBinSize", 1.0f);
  fADCBinSize = Get(p, s, "ADCBinSize", 16.0f);
  fADCRange = GetRange(p, s, "ADCRange", {0, 4096});
  fTimeAutoZoomTruth = Get(p, s, "TimeAutoZoomTruth", 0);
  fTHistogram = Get(p, s, "THistogram", 1);
  fRawDigitsModules = Get(p, s, "RawDigitsModules", Strings{"daq"});
  // Must follow the read of the module list, whose length sizes the default. Two modules and no
  // instances key give {"", ""}, which passes the length check below.
  fRawDigitsInstances = Get(p, s, "RawDigitsInstances", Strings(fRawDigitsModules.size()));
  CheckParallel(s, "RawDigitsModules", fRawDigitsModules.size(), "RawDigitsInstances", fRawDigitsInstances.size());
  // The two flags combine to 1 | 2 = 3, so boxes and towers are both set by default.
  fHit3DStyle = Get(p, s, "Hit3DStyle", int(kHIT3D_BOXES | kHIT3D_TOWERS));
}

RecoDrawingOptions::RecoDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry&) { reconfigure(pset); }
RecoDrawingOptions::RecoDrawingOptions(const fhicl::ParameterSet& pset) { reconfigure(pset); }

// Works like the raw options: a full re-read in which missing keys fall back to defaults. The
// module and instance lists go through one local helper, so all eight pairs follow the same rules.
void RecoDrawingOptions::reconfigure(const fhicl::ParameterSet& p)
{
  const char* s = "RecoDrawingOptions";
  fClusterStyle = Get(p, s, "ClusterStyle", int(kCLUSTERS_AS_HULLS));
  fProngOpt = Get(p, s, "ProngOpt", 0);
  fTrackOpt = Get(p, s, "TrackOpt", 0);
  fShowerOpt = Get(p, s, "ShowerOpt", 0);
  fVertexOpt = Get(p, s, "VertexOpt", 0);
  fOfflineChanOpt = Get(p, s, "OfflineChanOpt", 0);
  fHoughOpt = Get(p, s, "HoughOpt", int(kOFF));
  // Each module list with its instance list (instances default to "" for every module).
  auto pair = [&](const char* what, Strings& modules, Strings& instances, const Strings& defaultModules) {
    // Builds both key names from one stem: "CellHit" becomes "CellHitModules" and
    // "CellHitInstances".
    const std::string mk = std::string(what) + "Modules", ik = std::string(what) + "Instances";
    modules = Get(p, s, mk, defaultModules);
    // Sized from the modules just read, not from the default list, so a configuration that names
    // three modules gets three empty instances.
    instances = Get(p, s, ik, Strings(modules.size()));
    CheckParallel(s, mk, modules.size(), ik, instances.size());
  };
  pair("CellHit", fCellHitModules, fCellHitInstances, {"calhit"});
  pair("Cluster", fClusterModules, fClusterInstances, {"slicer"});
  // With neither key set both lists are empty, and 0 == 0 passes the check. Setting only the
  // instances key to a non-empty list throws.
  pair("OfflineChan", fOfflineChanModules, fOfflineChanInstances, {});
  pair("HoughResult", fHoughResultModules, fHoughResultInstances, {});
  pair("Vertex", fVertexModules, fVertexInstances, {});
  pair("Prong", fProngModules, fProngInstances, {});
  pair("Track", fTrackModules, fTrackInstances, {});
  pair("Shower", fShowerModules, fShowerInstances, {});
  using Index = std::vector<std::vector<int>>;
  // The index lists are read as lists of int lists and default to an empty outer list. Their
  // lengths are not compared with the module lists here.
  fClusterIndex = Get(p, s, "ClusterIndex", Index{});
  fTrackIndex = Get(p, s, "TrackIndex", Index{});
  fVertexIndex = Get(p, s, "VertexIndex", Index{});
  fProngIndex = Get(p, s, "ProngIndex", Index{});
}

SimulationDrawingOptions::SimulationDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry&)
{
  reconfigure(pset);
}
SimulationDrawingOptions::SimulationDrawingOptions(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void SimulationDrawingOptions::reconfigure(const fhicl::ParameterSet& p)
{
  const char* s = "SimulationDrawingOptions";
  fDraw = Get(p, s, "Draw", int(kDRAW_TRAJECT));
  fFLSHitThresh = Get(p, s, "FLSHitThresh", 0.0f);
  fFLSHitStyle = Get(p, s, "FLSHitStyle", int(kFLSHIT_AS_DOT));
  fText = Get(p, s, "Text", int(kTEXT_SHORT));
  fTextDepthLimit = Get(p, s, "TextDepthLimit", 0);
  fTextIncludeVertex = Get(p, s, "TextIncludeVertex", 0);
  fFLSHitListModules = Get(p, s, "FLSHitListModules", Strings{"geantgen"});
  fMCTruthModules = Get(p, s, "MCTruthModules", Strings{"generator"});
}

GeometryDrawingOptions::GeometryDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry&)
{
  reconfigure(pset);
}
GeometryDrawingOptions::GeometryDrawingOptions(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void GeometryDrawingOptions::reconfigure(const fhicl::ParameterSet& p)
{
  const char* s = "GeometryDrawingOptions";
  fZoom = Get(p, s, "Zoom", int(kZOOM_HITS));
  fZRange = Get(p, s, "ZRange", 1000.0f);
  fOutline = Get(p, s, "Outline", int(kOUTLINE_DETECTOR));
  // Read with Get rather than GetRange, so any number of entries is accepted, including the empty
  // default. Code that indexes the list has to check its size first.
  fFiducialBounds = Get(p, s, "FiducialBounds", std::vector<float>{});
  fFlip = Get(p, s, "Flip", 0);
  fLabel = Get(p, s, "Label", int(kLABEL_COMPASS));
  fDimDisabled = Get(p, s, "DimDisabled", 0);
  fEnabledColor = Get(p, s, "EnabledColor", 16);
  fDisabledColor = Get(p, s, "DisabledColor", 632);
  fHighlightPlane = Get(p, s, "HighlightPlane", -1);
  fHighlightCell = Get(p, s, "HighlightCell", -1);
}

PlotDrawingOptions::PlotDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry&) { reconfigure(pset); }
PlotDrawingOptions::PlotDrawingOptions(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void PlotDrawingOptions::reconfigure(const fhicl::ParameterSet& p)
{
  // Any length is accepted and the default is empty, so a pad number may have no entry here.
  fPadDescription = Get(p, "PlotDrawingOptions", "PadDescription", Strings{});
}

}  // namespace evd
