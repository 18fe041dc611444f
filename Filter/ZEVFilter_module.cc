// filter::ZEVFilter: keeps an event when one of its slices passes an expression over variables
// named after the analysis summary record's fields. The values are recomputed per slice from the
// reconstruction products (the summary producer's labels), only for the categories the
// expression uses; the module never reads an analysis file and puts nothing.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "CosRej/CosRejObj.h"
#include "Filter/func/SelectionExpression.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "LEM/PIDDetails.h"
#include "MCCheater/BackTracker.h"
#include "MuonRemove/art/MRCCParent.h"
#include "NueSandbox/NueSandObj.h"
#include "NumuEnergy/NumuE.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/QePId.h"
#include "ReMId/ReMId.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "RecoQWShower/EID.h"
#include "RecoQWShower/QWShower.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "SummaryData/SpillData.h"
#include "TFormula.h"
#include "TString.h"
#include "ZEVMaker/func/SummaryRules.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace filter {

/// Hit summary of one slice (calibrated hits only, but for nTotHit).
struct SliceInfo {
  // nTotHit counts every hit, the others just the calibrated ones. They are doubles so that
  // nMipHit / nCalHit is a true fraction.
  double nTotHit = 0, nCalHit = 0, nMipHit = 0, maxContig = 0;
  // The minima start high so that the first hit replaces them. A slice without calibrated hits
  // keeps these values: its first plane reads 99999999 and its last plane 0.
  unsigned int maxPlane = 0, minPlane = 99999999, maxCell = 0, minCell = 99999999, minCellsFromEdge = 99999999;
};

// Evaluates the expression slice by slice and keeps the event at the first slice that passes.
// reconfigure() turns the expression into a formula and the list of names it uses, exprVars;
// filter() caches the event's spill and id, builds the finders and runs FillSlice() and Evaluate()
// for each usable slice. Fill functions run only for categories that exprVars mentions. Slots are
// cleared before each slice, and those left unfilled read as NaN.
class ZEVFilter : public art::EDFilter {
 public:
  explicit ZEVFilter(const fhicl::ParameterSet& pset);
  ~ZEVFilter() override = default;

  bool filter(art::Event& evt) override;
  void beginJob() override {}
  void endJob() override;
  void reconfigure(const fhicl::ParameterSet& pset) override;
  // Fetches the detector id at each run start, ahead of the header values that use it.
  bool beginRun(art::Run& run) override;

  // Answers from exprVars, so it is meaningful only after reconfigure() has set the list.
  bool isActiveCategory(const TString& category) const { return IsActiveCategory(exprVars, category.Data()); }

 private:
  /// The per-event finders over the slice collection.
  struct Finders;

  SliceInfo getSliceInfo(const rb::Cluster& slice) const;
  // The functions that read associations can't be const because they add to fListsRead; the const
  // ones work from the slice, its hit summary or cached event values.
  void FillSlice(const art::Event& evt, const Finders& f, unsigned i, const rb::Cluster& slice, unsigned nonNoise,
                 SliceValues& v);
  void FillHeader(const art::Event& evt, unsigned i, const rb::Cluster& slice, SliceValues& v) const;
  void FillSpill(SliceValues& v) const;
  void FillSliceBlock(const rb::Cluster& slice, const SliceInfo& info, unsigned nonNoise, SliceValues& v) const;
  void FillEnergy(const Finders& f, unsigned i, SliceValues& v);
  void FillSandbox(const Finders& f, unsigned i, SliceValues& v);
  void FillCosRej(const Finders& f, unsigned i, SliceValues& v);
  void FillParent(const Finders& f, unsigned i, SliceValues& v);
  void FillLid(const Finders& f, unsigned i, SliceValues& v);
  void FillElecId(const Finders& f, unsigned i, SliceValues& v);
  void FillLem(const Finders& f, unsigned i, SliceValues& v);
  void FillNuePre(const Finders& f, unsigned i, const rb::Cluster& slice, const SliceInfo& info, SliceValues& v);
  void FillQepid(const Finders& f, unsigned i, SliceValues& v);
  void FillRemid(const art::Event& evt, const Finders& f, unsigned i, SliceValues& v);
  void FillRvp(const Finders& f, unsigned i, SliceValues& v);
  void FillShw(const art::Event& evt, const Finders& f, unsigned i, SliceValues& v);
  void FillTrk(const Finders& f, unsigned i, SliceValues& v);
  void FillVtx(const Finders& f, unsigned i, const rb::Cluster& slice, SliceValues& v);
  // Fills line with the slice's values for the log; the caller uses it only when the result is
  // true.
  bool Evaluate(unsigned i, const SliceValues& v, std::string& line) const;

  /// The list of slice i in `fm` (counted: a category that is not active reads none).
  template <class F>
  const auto& List(const F& fm, unsigned i) {
    // Callers check isValid() on the finder before they come here. The result refers to a list
    // inside the finder, so it must not outlive it.
    ++fListsRead;
    return fm.at(i);
  }

  bool generatorInfo = false;
  std::string generatorName, exposureName, clusterModName, hitsModName, kalmanTrackName, discreteTrackName,
      discreteTrack2dName, cosmicTrackName, fuzzyVertexName, elasticArmsName, qwShowerName, numuEnergyName,
      remidName, qepidName, nueSelName, lidName, lemName, rvpName, cosrejName, kalmanMichelEName,
      cosmicMichelEName, discreteMichelEName, nueSandboxName, numuSandboxName, tarnBeamName, mrccParentName;
  // Parameter k of this formula is the variable exprVars[k].
  std::unique_ptr<TFormula> fFormula;
  // Fixes the order shared by the formula's parameters and the slots of SliceValues; reordering it
  // alone would feed values to the wrong names.
  std::vector<std::string> exprVars;

  art::ServiceHandle<cheat::BackTracker> bt;
  art::ServiceHandle<calib::Calibrator> cal;
  art::ServiceHandle<geo::Geometry> geom;

  // Set by beginRun(), not per event.
  onyxdaq::cnv::DetId fDetID{};
  // Copied from the event in filter(), for the header values and the printed lines.
  unsigned int fRun = 0, fSubrun = 0, fEvt = 0;
  // The spill fields hold the current event's values and are cleared at the start of each one.
  bool fIsgoodspill = false;
  unsigned long long fSpilltimesec = 0, fSpilltimensec = 0, fGpsspilltimesec = 0, fGpsspilltimensec = 0;
  long long fDeltaspilltimensec = 0;
  double fSpillpot = 0, fHornI = 0, fPosx = 0, fPosy = 0, fWidthx = 0, fWidthy = 0;

  // Job counts for the end-of-job line.
  unsigned long fEvents = 0, fKept = 0, fSlicesExamined = 0, fListsRead = 0;
};

// Associations from each slice to what other modules made of it, looked up by the slice's position
// in the collection. filter() fills the members by position, and several share a type, so swapping
// two of the track finders, for example, would still compile but mix up their labels. Keep this
// order and the initializer in step.
struct ZEVFilter::Finders {
  art::FindManyP<rb::Track> discrete2d, discrete, kalman, cosmic;
  art::FindManyP<rb::Vertex> elastic;
  art::FindManyP<qwshower::QWShower> qwshower;
  art::FindManyP<qwshower::EID> eid;
  art::FindManyP<numue::NumuE> numue;
  art::FindManyP<qeef::QePId> qepid;
  art::FindManyP<nuesand::NueSandObj> nuesand;
  art::FindManyP<lem::PIDDetails> lem;
  art::FindManyP<rvp::RVP> rvp;
  art::FindManyP<cosrej::CosRejObj> cosrej;
  // A one-to-one association: at(i) gives a single pointer, null when the slice has none, instead
  // of a list.
  art::FindOneP<slid::EventLID> eventLid;
  art::FindManyP<slid::ShowerLID> showerLid;
  art::FindManyP<numusand::NumuSandObj> numusand;
  art::FindManyP<murem::MRCCParent> mrcc;
};

// Configuration errors, such as a missing key or an expression that doesn't compile, surface here,
// before the first event.
ZEVFilter::ZEVFilter(const fhicl::ParameterSet& pset) : art::EDFilter(pset) { reconfigure(pset); }

// None of the keys has a default, so each must be in the configuration even when the expression
// doesn't use its category; a missing one throws.
void ZEVFilter::reconfigure(const fhicl::ParameterSet& pset) {
  generatorName = pset.get<std::string>("GeneratorInput");
  exposureName = pset.get<std::string>("ExposureInput");
  clusterModName = pset.get<std::string>("ClusterInput");
  hitsModName = pset.get<std::string>("HitInput");
  kalmanTrackName = pset.get<std::string>("KalmanInput");
  discreteTrackName = pset.get<std::string>("DiscreteInput");
  discreteTrack2dName = pset.get<std::string>("Discrete2dInput");
  cosmicTrackName = pset.get<std::string>("CosmicInput");
  fuzzyVertexName = pset.get<std::string>("FuzzyInput");
  elasticArmsName = pset.get<std::string>("ElasticInput");
  qwShowerName = pset.get<std::string>("QwShowerInput");
  numuEnergyName = pset.get<std::string>("NumuEnergyInput");
  remidName = pset.get<std::string>("RemidInput");
  qepidName = pset.get<std::string>("QepidInput");
  nueSelName = pset.get<std::string>("NueSelInput");
  lidName = pset.get<std::string>("LIDInput");
  lemName = pset.get<std::string>("LemInput");
  rvpName = pset.get<std::string>("RvpInput");
  cosrejName = pset.get<std::string>("CosRejInput");
  kalmanMichelEName = pset.get<std::string>("KalmanMichelEInput");
  cosmicMichelEName = pset.get<std::string>("CosmicMichelEInput");
  discreteMichelEName = pset.get<std::string>("DiscreteMichelEInput");
  nueSandboxName = pset.get<std::string>("NueSandboxInput");
  numuSandboxName = pset.get<std::string>("NumuSandboxInput");
  tarnBeamName = pset.get<std::string>("TarnBeamInput");
  generatorInfo = pset.get<bool>("GeneratorInfo");
  mrccParentName = pset.get<std::string>("MRCCParentInput");
  const std::string expression = pset.get<std::string>("Expression");

  // The translation yields the formula text with numbered parameters, the names behind those
  // numbers, messages to log and the names that differ from the table in letter case.
  const SummaryTranslation t = TranslateSummaryExpression(expression);
  if (t.nullExpression) mf::LogWarning("ZEVFilter") << "Null Expression";
  // An empty expression is shown as 1, a formula that is non-zero for any slice.
  std::cout << "Expression is: " << (t.nullExpression ? std::string("1") : expression) << std::endl;
  for (const auto& line : t.log) mf::LogWarning("ZEVFilter") << line;

  // A name in another letter case, a word that is no table name or the formula's own variables
  // would leave a formula that evaluates to 0 and drops every event: refuse the configuration.
  std::string hint;
  // Collects the case mismatches into one hint, joined by semicolons, to explain a failed
  // compilation.
  for (const auto& [written, table] : t.caseMismatches)
    hint += (hint.empty() ? "" : "; ") + std::string("\"") + written + "\" is written in another letter case than the table's \"" +
            table + "\"";
  // The original expression goes along for the error text, since the translated one shows
  // parameter numbers instead of names.
  fFormula = CompileSelection(t.text, expression, "ZEVFilter", hint);
  // Has to be the list from this same translation, as the parameter numbers in the formula refer
  // to it.
  exprVars = t.exprVars;
}

bool ZEVFilter::beginRun(art::Run&) {
  // Asked per run because the geometry may be reloaded when the run changes.
  fDetID = geom->DetId();
  return true;
}

// One summary line for the job. The number of lists read shows how much association work the
// active categories caused.
void ZEVFilter::endJob() {
  mf::LogInfo("ZEVFilter") << "ZEVFilter: " << fKept << " of " << fEvents << " events kept, " << fSlicesExamined
                           << " slices examined, " << fListsRead << " association lists read";
}

// Loads the event-wide values first, then tries the slices in collection order. The first one that
// passes decides the event, so later slices are not examined. An event whose slices all fail, or
// which has none, is dropped.
bool ZEVFilter::filter(art::Event& evt) {
  ++fEvents;
  art::Handle<std::vector<rb::Cluster>> slices;
  if (!evt.getByLabel(clusterModName, "", slices) || !slices.isValid()) {
    mf::LogError("ZEVFilter") << "Slices not found in ZEVFilter";
    // getByLabel only leaves the handle invalid; this call throws, so nothing below runs without
    // slices.
    evt.getValidHandle<std::vector<rb::Cluster>>(clusterModName);  // the product-not-found error
  }
  // Every slice gets an entry, noise and empty ones too, so that position i means the same slice
  // here, in the finders and in the loop below.
  std::vector<art::Ptr<rb::Cluster>> sliceList;
  for (std::size_t i = 0; i < slices->size(); ++i) sliceList.emplace_back(slices, i);
  // The result is not used; the call makes a missing hit collection an error instead of a silent
  // pass.
  evt.getValidHandle<std::vector<rb::CellHit>>(hitsModName);

  art::Handle<sumdata::SpillData> spill;
  // The order matters: validity is asked only once the lookup has succeeded.
  const bool haveSpill = evt.getByLabel(tarnBeamName, "", spill) && spill.isValid();
  // Cleared first because the branches below don't set all fields; otherwise simulated events or
  // events without spill data would show the previous event's values.
  fIsgoodspill = false;
  fSpilltimesec = fSpilltimensec = fGpsspilltimesec = fGpsspilltimensec = 0;
  fDeltaspilltimensec = 0;
  fSpillpot = fHornI = fPosx = fPosy = fWidthx = fWidthy = 0;
  if (bt->HaveTruthInfo()) {
    // Simulated events count as good spills and leave the other spill values at zero, even if a
    // spill record is present.
    fIsgoodspill = true;
  } else if (!haveSpill) {
    // Not fatal: the event goes on with a bad spill flag and zeros, so an expression without spill
    // variables is unaffected.
    mf::LogError("ZEVMaker") << "Spill Data not found for real data event";
  } else {
    fIsgoodspill = spill->goodbeam;
    fSpilltimesec = spill->spilltimesec;
    fSpilltimensec = spill->spilltimensec;
    fGpsspilltimesec = spill->gpsspilltimesec;
    fGpsspilltimensec = spill->gpsspilltimensec;
    fDeltaspilltimensec = spill->deltaspilltimensec;
    // The record counts in units of 10^12, so 3.5 becomes 3.5e12.
    fSpillpot = spill->spillpot * 1e12;
    fHornI = spill->hornI;
    fPosx = spill->posx;
    fPosy = spill->posy;
    fWidthx = spill->widthx;
    fWidthy = spill->widthy;
  }
  fRun = evt.run();
  fSubrun = evt.subRun();
  fEvt = evt.id().event();

  // Listed in the order of the members of Finders. The label for lid appears twice because one
  // module supplies both the event and the shower objects. A missing association leaves its finder
  // invalid, which the Fill functions test before reading.
  const Finders f{{sliceList, evt, art::InputTag(discreteTrack2dName)}, {sliceList, evt, art::InputTag(discreteTrackName)},
                  {sliceList, evt, art::InputTag(kalmanTrackName)},     {sliceList, evt, art::InputTag(cosmicTrackName)},
                  {sliceList, evt, art::InputTag(elasticArmsName)},     {sliceList, evt, art::InputTag(qwShowerName)},
                  {sliceList, evt, art::InputTag(nueSelName)},          {sliceList, evt, art::InputTag(numuEnergyName)},
                  {sliceList, evt, art::InputTag(qepidName)},           {sliceList, evt, art::InputTag(nueSandboxName)},
                  {sliceList, evt, art::InputTag(lemName)},             {sliceList, evt, art::InputTag(rvpName)},
                  {sliceList, evt, art::InputTag(cosrejName)},          {sliceList, evt, art::InputTag(lidName)},
                  {sliceList, evt, art::InputTag(lidName)},             {sliceList, evt, art::InputTag(numuSandboxName)},
                  {sliceList, evt, art::InputTag(mrccParentName)}};

  // Counts slices by the same test that the loop below uses to skip, so it equals the number of
  // candidates in the event.
  unsigned nonNoise = 0;
  for (const auto& s : *slices)
    if (!s.IsNoise() && s.NCell() > 0) ++nonNoise;

  // One set of slots serves all slices of the event, which is why the loop resets it each time.
  SliceValues values(exprVars);
  std::string line;
  for (unsigned i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    // Skipped slices still use up their index, so the printed slice number is the position in the
    // collection.
    if (slice.IsNoise() || slice.NCell() == 0) continue;
    ++fSlicesExamined;
    // Without this, a value missing for this slice would be read from the slice before it.
    values.Reset();
    FillSlice(evt, f, i, slice, nonNoise, values);
    // A passing slice ends the event here; its values go to standard error as the reason for
    // keeping it.
    if (Evaluate(i, values, line)) {
      std::cerr << line << std::endl;
      ++fKept;
      return true;
    }
  }
  std::cerr << "Run " << fRun << ", Subrun " << fSubrun << ", Event " << fEvt << ": No matching slices" << std::endl;
  return false;
}

// Gathers the parameters in the order of exprVars, writes them to the text and evaluates the
// formula. An infinite value fails the slice at once; NaN is let through to the formula.
bool ZEVFilter::Evaluate(unsigned i, const SliceValues& v, std::string& line) const {
  std::vector<double> params(exprVars.size(), 0.0);
  std::ostringstream out;
  out << "Run " << fRun << ", Subrun " << fSubrun << ", Event " << fEvt << ", Slice " << i << ": ";
  for (std::size_t k = 0; k < exprVars.size(); ++k) {
    params[k] = v.Parameter(k);
    // Returns before line is set, so the caller's string keeps its old content; it isn't printed
    // for a failed slice.
    if (std::isinf(params[k])) return false;
    if (k > 0) out << ", ";
    out << exprVars[k] << ": " << params[k];
  }
  line = out.str();
  const double result = fFormula->EvalPar(nullptr, params.data());
  // A NaN result counts as a pass. An unfilled variable used alone or in a sum gives NaN and keeps
  // the event, while a comparison such as NaN > 5 is false, gives 0 and fails.
  return std::isnan(result) || result != 0;
}

void ZEVFilter::FillSlice(const art::Event& evt, const Finders& f, unsigned i, const rb::Cluster& slice,
                          unsigned nonNoise, SliceValues& v) {
  // Each block runs only if the expression names something from it, which saves association reads
  // and hit calibration for short expressions. A new block needs its test here as well as its Fill
  // function.
  if (isActiveCategory("rec.hdr")) FillHeader(evt, i, slice, v);
  if (isActiveCategory("rec.spill")) FillSpill(v);
  // The hit summary is computed once for the two blocks that read it.
  const bool slc = isActiveCategory("rec.slc"), nuepre = isActiveCategory("rec.sel.nuepre");
  SliceInfo info;
  // Calibrating all hits is the costly part, so it is skipped when neither block is wanted; info
  // then keeps its start values and nobody reads it.
  if (slc || nuepre) info = getSliceInfo(slice);
  if (slc) FillSliceBlock(slice, info, nonNoise, v);
  if (isActiveCategory("rec.energy")) FillEnergy(f, i, v);
  if (isActiveCategory("rec.parent.mrccpar")) FillParent(f, i, v);
  if (isActiveCategory("rec.sand")) FillSandbox(f, i, v);
  if (isActiveCategory("rec.sel.cosrej")) FillCosRej(f, i, v);
  if (isActiveCategory("rec.sel.elecid")) FillElecId(f, i, v);
  if (isActiveCategory("rec.sel.lid")) FillLid(f, i, v);
  if (isActiveCategory("rec.sel.lem")) FillLem(f, i, v);
  // Uses the summary computed above, so its hit counts agree with those of rec.slc.
  if (nuepre) FillNuePre(f, i, slice, info, v);
  if (isActiveCategory("rec.sel.qepid")) FillQepid(f, i, v);
  if (isActiveCategory("rec.sel.remid")) FillRemid(evt, f, i, v);
  if (isActiveCategory("rec.sel.rvp")) FillRvp(f, i, v);
  if (isActiveCategory("rec.shw")) FillShw(evt, f, i, v);
  if (isActiveCategory("rec.trk")) FillTrk(f, i, v);
  if (isActiveCategory("rec.vtx")) FillVtx(f, i, slice, v);
}

// One pass over the hits: each is calibrated, then adds to the plane and cell range, the edge
// distance and the counts.
SliceInfo ZEVFilter::getSliceInfo(const rb::Cluster& slice) const {
  SliceInfo info;
  // The position along the cell is estimated once per view, from its first hit, and used for all
  // hits of that view. A view without hits has no first hit to ask for; its 0 is never used.
  const double wx = slice.NXCell() > 0 ? slice.W(slice.XCell(0).get()) : 0;
  const double wy = slice.NYCell() > 0 ? slice.W(slice.YCell(0).get()) : 0;
  // One flag per plane, so several hits in a plane count once when the longest run is measured.
  std::vector<bool> planes(geom->NPlanes(), false);
  for (unsigned k = 0; k < slice.NCell(); ++k) {
    const art::Ptr<rb::CellHit> hit = slice.Cell(k);
    // Counted before calibration, which is why rec.slc.nhit can exceed rec.slc.ncalhit.
    info.nTotHit += 1;
    const rb::RecoHit reco = cal->MakeRecoHit(*hit, hit->View() == geo::kX ? wx : wy);
    if (!reco.IsCalibrated()) {
      mf::LogWarning("ZEVMaker") << "Not calibrated?!";
      // An uncalibrated hit stays out of the ranges, the edge distance and the MIP count.
      continue;
    }
    const unsigned plane = hit->Plane(), cell = hit->Cell();
    info.minPlane = std::min(info.minPlane, plane);
    info.maxPlane = std::max(info.maxPlane, plane);
    info.minCell = std::min(info.minCell, cell);
    info.maxCell = std::max(info.maxCell, cell);
    const unsigned n = geom->Plane(plane)->Ncells();
    // The number of cells between the hit and the nearer end of its plane. With 384 cells, cell 5
    // gives min(378, 5) = 5 and cell 380 gives min(3, 380) = 3; an end cell gives 0.
    info.minCellsFromEdge = std::min(info.minCellsFromEdge, std::min(n - cell - 1, cell));
    // Grows the flags if a hit has a plane number beyond the geometry's count, as writing past the
    // end would be undefined.
    if (plane >= planes.size()) planes.resize(plane + 1, false);
    planes[plane] = true;
    info.nCalHit += 1;
    const float pe = reco.PECorr();
    // Both limits are exclusive: a corrected signal of exactly 100 or 245 is not counted.
    if (pe > 100.f && pe < 245.f) info.nMipHit += 1;
  }
  info.maxContig = zev::LongestPlaneRun(planes);
  return info;
}

// Combines the event's id and time with the slice's own index and time range. fDetID comes from
// beginRun().
void ZEVFilter::FillHeader(const art::Event& evt, unsigned i, const rb::Cluster& slice, SliceValues& v) const {
  v.Set("rec.hdr.run", fRun);
  v.Set("rec.hdr.subrun", fSubrun);
  v.Set("rec.hdr.evt", fEvt);
  // The slice's index in the full collection, noise slices included, not its rank among the
  // candidates.
  v.Set("rec.hdr.subevt", i);
  v.Set("rec.hdr.ismc", bt->HaveTruthInfo() ? 1 : 0);
  v.Set("rec.hdr.det", static_cast<double>(fDetID));
  v.Set("rec.hdr.subevtstarttime", slice.MinTNS());
  v.Set("rec.hdr.subevtendtime", slice.MaxTNS());
  // Hits with more energy weigh more in this mean, so it need not lie midway between the start and
  // end times.
  v.Set("rec.hdr.subevtmeantime", slice.MeanTNS(rb::kByEnergy));
  // The upper half of the timestamp holds whole seconds; the fraction in the lower half is not
  // used.
  const std::uint32_t seconds = evt.time().timeHigh();
  const zev::TimeFields t = zev::BreakDownTime(seconds);
  v.Set("rec.hdr.unixtime", seconds);
  v.Set("rec.hdr.year", t.year);
  v.Set("rec.hdr.month", t.month);
  v.Set("rec.hdr.day", t.day);
  v.Set("rec.hdr.doy", t.doy);
  v.Set("rec.hdr.hour", t.hour);
  v.Set("rec.hdr.minute", t.minute);
  v.Set("rec.hdr.second", t.second);
}

// These are event values, the same for each slice. The integers become doubles, which are exact up
// to 2^53.
void ZEVFilter::FillSpill(SliceValues& v) const {
  v.Set("rec.spill.isgoodspill", fIsgoodspill ? 1 : 0);
  v.Set("rec.spill.spilltimesec", static_cast<double>(fSpilltimesec));
  v.Set("rec.spill.spilltimensec", static_cast<double>(fSpilltimensec));
  v.Set("rec.spill.gpsspilltimesec", static_cast<double>(fGpsspilltimesec));
  v.Set("rec.spill.gpsspilltimensec", static_cast<double>(fGpsspilltimensec));
  v.Set("rec.spill.deltaspilltimensec", static_cast<double>(fDeltaspilltimensec));
  v.Set("rec.spill.spillpot", fSpillpot);
  v.Set("rec.spill.hornI", fHornI);
  v.Set("rec.spill.posx", fPosx);
  v.Set("rec.spill.posy", fPosy);
  v.Set("rec.spill.widthx", fWidthx);
  v.Set("rec.spill.widthy", fWidthy);
}

// Writes the hit summary and the slice's own energy, times and box. Hit counts and ranges come
// from info, so they follow its rules on uncalibrated hits.
void ZEVFilter::FillSliceBlock(const rb::Cluster& slice, const SliceInfo& info, unsigned nonNoise,
                               SliceValues& v) const {
  v.Set("rec.slc.nhit", info.nTotHit);
  v.Set("rec.slc.ncalhit", info.nCalHit);
  v.Set("rec.slc.nmiphit", info.nMipHit);
  v.Set("rec.slc.ncontplanes", info.maxContig);
  // A slice without calibrated hits shows the start values here: 99999999 for the first plane and
  // 0 for the last. An upper cut on the first plane therefore rejects it.
  v.Set("rec.slc.firstplane", info.minPlane);
  v.Set("rec.slc.lastplane", info.maxPlane);
  v.Set("rec.slc.firstcell", info.minCell);
  v.Set("rec.slc.lastcell", info.maxCell);
  v.Set("rec.slc.ncellsfromedge", info.minCellsFromEdge);
  // Belongs to the event, not the slice: three usable slices each show 3.
  v.Set("rec.slc.nnonnoise", nonNoise);
  v.Set("rec.slc.calE", slice.TotalGeV());
  v.Set("rec.slc.starttime", slice.MinTNS());
  v.Set("rec.slc.endtime", slice.MaxTNS());
  v.Set("rec.slc.meantime", slice.MeanTNS(rb::kByEnergy));
  v.Set("rec.slc.boxmin", PackVector(slice.MinXYZ()));
  v.Set("rec.slc.boxmax", PackVector(slice.MaxXYZ()));
}

// Three independent energy estimates, each behind its own category test, so naming one doesn't
// read the lists of the others.
void ZEVFilter::FillEnergy(const Finders& f, unsigned i, SliceValues& v) {
  if (isActiveCategory("rec.energy.elecid") && f.eid.isValid()) {
    const auto& l = List(f.eid, i);
    // The first object of the list speaks for the slice; an empty list leaves the variables NaN.
    if (!l.empty()) {
      v.Set("rec.energy.elecid.E", l[0]->NuEnergy());
      v.Set("rec.energy.elecid.depE", l[0]->DetEnergy());
      v.Set("rec.energy.elecid.shwE", l[0]->Sh1Energy());
    }
  }
  if (isActiveCategory("rec.energy.lid")) {
    std::cout << "foLID.isValid()" << std::endl;
    // The slice must have an event-level object before the shower list is consulted.
    if (f.eventLid.isValid() && f.eventLid.at(i)) {
      ++fListsRead;
      std::cout << "fmShwLID.isValid()" << std::endl;
      if (f.showerLid.isValid()) {
        const auto& l = List(f.showerLid, i);
        if (!l.empty()) {
          v.Set("rec.energy.lid.E", l[0]->NueEnergy());
          v.Set("rec.energy.lid.depE", l[0]->ShowerDepEnergy());
          v.Set("rec.energy.lid.shwE", l[0]->ShowerEnergy());
          v.Set("rec.energy.lid.hadE", l[0]->HadronicEnergy());
        }
      }
    }
  }
  // The category is tested first, so the association is read only when one of these variables is
  // in the expression.
  if (isActiveCategory("rec.energy.numusimp") && f.numue.isValid()) {
    const auto& l = List(f.numue, i);
    if (!l.empty()) {
      const numue::NumuE& e = *l[0];
      v.Set("rec.energy.numusimp.E", e.E());
      v.Set("rec.energy.numusimp.calccE", e.CalCCE());
      v.Set("rec.energy.numusimp.trkqeE", e.TrkQEE());
      v.Set("rec.energy.numusimp.trknonqeE", e.TrkNonQEE());
      v.Set("rec.energy.numusimp.angleE", e.AngleQEE());
      v.Set("rec.energy.numusimp.angleerror", e.AngleQEError());
      v.Set("rec.energy.numusimp.hadcalE", e.HadCalE());
      v.Set("rec.energy.numusimp.hadtrkE", e.HadTrkE());
      v.Set("rec.energy.numusimp.ucccE", e.UCCCE());
      v.Set("rec.energy.numusimp.fsE", e.FScatterE());
      v.Set("rec.energy.numusimp.ndtrklenact", e.NDTrkLenAct());
      v.Set("rec.energy.numusimp.ndtrklencat", e.NDTrkLenCat());
      v.Set("rec.energy.numusimp.ndtrkcalactE", e.NDTrkCalAct());
      v.Set("rec.energy.numusimp.ndtrkcaltranE", e.NDTrkCalTran());
      v.Set("rec.energy.numusimp.ndtrkcalcatE", e.NDTrkCalCat());
      v.Set("rec.energy.numusimp.ndhadcalactE", e.NDHadCalAct());
      v.Set("rec.energy.numusimp.ndhadcaltranE", e.NDHadCalTran());
      v.Set("rec.energy.numusimp.ndhadcalcatE", e.NDHadCalCat());
    }
  }
}

// Where the slice has no parent record the values stay NaN, so they can't be taken for an
// efficiency or purity of zero.
void ZEVFilter::FillParent(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.mrcc.isValid()) return;
  const auto& l = List(f.mrcc, i);
  if (l.empty()) return;
  v.Set("rec.parent.mrccpar.eff", l[0]->ParentEff());
  v.Set("rec.parent.mrccpar.pur", l[0]->ParentPur());
  v.Set("rec.parent.mrccpar.slcidx", l[0]->ParentIndex());
}

// Works in two stages: the event-level values are stored first, then those of the first shower. If
// the shower part is missing, the event-level values remain and the shwlid ones stay NaN.
void ZEVFilter::FillLid(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.eventLid.isValid()) return;
  // Counted by hand because List() is for finders that return lists, and this one returns a single
  // pointer.
  ++fListsRead;
  const art::Ptr<slid::EventLID>& e = f.eventLid.at(i);
  // A valid finder may still hold a null pointer for this slice, so both checks are needed before
  // the object is used.
  if (!e) return;
  v.Set("rec.sel.lid.ann", e->Value());
  v.Set("rec.sel.lid.anne", e->ValueWithE());
  if (!f.showerLid.isValid()) return;
  const auto& l = List(f.showerLid, i);
  if (l.empty()) return;
  const slid::ShowerLID& s = *l[0];
  v.Set("rec.sel.lid.shwlid.ann", s.Value());
  v.Set("rec.sel.lid.shwlid.anne", s.ValueWithE());
  // Flags are stored as 1 or 0 because each slot holds a number; this lets the expression use them
  // directly or in a product.
  v.Set("rec.sel.lid.shwlid.ismuon", s.IsMuon() ? 1 : 0);
  v.Set("rec.sel.lid.shwlid.eglll", s.EGLLL());
  v.Set("rec.sel.lid.shwlid.egllt", s.EGLLT());
  v.Set("rec.sel.lid.shwlid.emulll", s.EMuLLL());
  v.Set("rec.sel.lid.shwlid.emullt", s.EMuLLT());
  v.Set("rec.sel.lid.shwlid.epi0lll", s.EPi0LLL());
  v.Set("rec.sel.lid.shwlid.epi0llt", s.EPi0LLT());
  v.Set("rec.sel.lid.shwlid.eplll", s.EPLLL());
  v.Set("rec.sel.lid.shwlid.epllt", s.EPLLT());
  v.Set("rec.sel.lid.shwlid.enlll", s.ENLLL());
  v.Set("rec.sel.lid.shwlid.enllt", s.ENLLT());
  v.Set("rec.sel.lid.shwlid.epilll", s.EPiLLL());
  v.Set("rec.sel.lid.shwlid.epillt", s.EPiLLT());
  v.Set("rec.sel.lid.shwlid.vtxgev", s.VertexEnergy());
  v.Set("rec.sel.lid.shwlid.pi0mass", s.Pi0mass());
  v.Set("rec.sel.lid.shwlid.shwEFrac", s.ShowerEFrac());
  v.Set("rec.sel.lid.shwlid.gap", s.Gap());
  v.Set("rec.sel.lid.shwlid.costheta", s.CosTheta());
  v.Set("rec.sel.lid.shwlid.invglll", s.InverseGLLL());
}

// Serves two categories. The nue one draws on two sources, the sandbox object and the electron id
// object, checked separately so that one can be missing without losing the other's values.
void ZEVFilter::FillSandbox(const Finders& f, unsigned i, SliceValues& v) {
  if (isActiveCategory("rec.sand.numu") && f.numusand.isValid()) {
    const auto& l = List(f.numusand, i);
    if (!l.empty()) {
      v.Set("rec.sand.numu.pimudecay", l[0]->PiMuDecay());
      v.Set("rec.sand.numu.vtxdst", l[0]->VtxDst());
      v.Set("rec.sand.numu.mudst", l[0]->MuDst());
    }
  }
  // Leaves before either nue source is read when just the numu variables are wanted.
  if (!isActiveCategory("rec.sand.nue")) return;
  if (f.nuesand.isValid()) {
    const auto& l = List(f.nuesand, i);
    if (!l.empty()) {
      const nuesand::NueSandObj& s = *l[0];
      v.Set("rec.sand.nue.infid", s.InFiducialVolume() ? 1 : 0);
      // Fetched once and split into its three coordinates.
      const TVector3 mean = s.SliceMeanPosition();
      v.Set("rec.sand.nue.slicemeanx", mean.X());
      v.Set("rec.sand.nue.slicemeany", mean.Y());
      v.Set("rec.sand.nue.slicemeanz", mean.Z());
      v.Set("rec.sand.nue.npi0", s.fNPi0);
      v.Set("rec.sand.nue.npip", s.fNPiPlus);
      v.Set("rec.sand.nue.npim", s.fNPiMinus);
      v.Set("rec.sand.nue.pi0E", s.fPi0Energy);
      v.Set("rec.sand.nue.pipE", s.fPiPlusEnergy);
      v.Set("rec.sand.nue.pimE", s.fPiMinusEnergy);
      v.Set("rec.sand.nue.phot0E", s.fPhot0E);
      v.Set("rec.sand.nue.phot1E", s.fPhot1E);
      v.Set("rec.sand.nue.opencos", s.fOpenCos);
      v.Set("rec.sand.nue.conv0", s.fConvL0);
      v.Set("rec.sand.nue.conv1", s.fConvL1);
      v.Set("rec.sand.nue.mincellcosmic", s.fMincellCosmic);
      v.Set("rec.sand.nue.mincellwallcosmic", s.fMincellWallCosmic);
      v.Set("rec.sand.nue.anglecosmic", s.fAngleCosmic);
      v.Set("rec.sand.nue.nplanesfilled", s.fFilledPlanes);
      v.Set("rec.sand.nue.nxplanes", s.fExtentXPlanes);
      v.Set("rec.sand.nue.nyplanes", s.fExtentYPlanes);
      v.Set("rec.sand.nue.ncellrow", s.fMaxRowOfCells);
      v.Set("rec.sand.nue.ncellsum", s.fMaxCellsInPlane);
      v.Set("rec.sand.nue.mincellavg", s.fMincellAvg);
      v.Set("rec.sand.nue.mincellkalman", s.fMincellKalman);
      v.Set("rec.sand.nue.nmiphits", s.fNMIPHits);
      v.Set("rec.sand.nue.mipmin", PackVector(s.fMIPMin));
      v.Set("rec.sand.nue.mipmax", PackVector(s.fMIPMax));
      v.Set("rec.sand.nue.fracangchanges", s.fFracAngChanges);
      v.Set("rec.sand.nue.fracangchangesloose", s.fFracAngChangesLoose);
      v.Set("rec.sand.nue.fracmodalhits", s.fFracModalHits);
      v.Set("rec.sand.nue.fracnoncontig", s.fFracNonContig);
      v.Set("rec.sand.nue.fracnoncontigloose", s.fFracNonContigLoose);
      v.Set("rec.sand.nue.maxgap", s.fMaxGap);
    }
  }
  // Same category, other source: these variables stay NaN when the slice has no electron id,
  // whatever the block above did.
  if (f.eid.isValid()) {
    const auto& l = List(f.eid, i);
    if (!l.empty()) {
      const qwshower::EID& e = *l[0];
      v.Set("rec.sand.nue.eidannE", e.ANNE());
      v.Set("rec.sand.nue.sh1totalL", e.Sh1TotalLength());
      v.Set("rec.sand.nue.sh1start", PackVector(e.Sh1Start()));
      v.Set("rec.sand.nue.sh1stop", PackVector(e.Sh1Stop()));
      v.Set("rec.sand.nue.sh1dir", PackVector(e.Sh1Dir()));
      v.Set("rec.sand.nue.elll", e.ELLL());
      v.Set("rec.sand.nue.sh1d2edge", e.Sh1DistToEdge());
      v.Set("rec.sand.nue.eedge2cell", e.EEdge2Cell());
      v.Set("rec.sand.nue.eedge5cell", e.EEdge5Cell());
      v.Set("rec.sand.nue.eedge10cell", e.EEdge10Cell());
    }
  }
}

// All values come from the first object associated with the slice. Without one, none is written,
// so a cut on any of them sees NaN rather than zero.
void ZEVFilter::FillCosRej(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.cosrej.isValid()) return;
  const auto& l = List(f.cosrej, i);
  if (l.empty()) return;
  const cosrej::CosRejObj& c = *l[0];
  v.Set("rec.sel.cosrej.anglekal", c.AngleKal());
  v.Set("rec.sel.cosrej.anglecos", c.AngleCos());
  v.Set("rec.sel.cosrej.contcospid", c.ConCosPID());
  v.Set("rec.sel.cosrej.uncontcospid", c.UnconCosPID());
  v.Set("rec.sel.cosrej.coscontain", c.CosContain() ? 1 : 0);
  v.Set("rec.sel.cosrej.ntracks3d", c.NTracks3D());
  v.Set("rec.sel.cosrej.nhadtracks", c.NHadTracks());
  v.Set("rec.sel.cosrej.kfitspeed", c.KFitSpeed());
  v.Set("rec.sel.cosrej.cfitspeed", c.CFitSpeed());
  v.Set("rec.sel.cosrej.kdirscore", c.KDirScore());
  v.Set("rec.sel.cosrej.cdirscore", c.CDirScore());
  v.Set("rec.sel.cosrej.kscorediff", c.KScoreDiff());
  v.Set("rec.sel.cosrej.cscorediff", c.CScoreDiff());
  v.Set("rec.sel.cosrej.kalslope", c.KalSlope());
  v.Set("rec.sel.cosrej.kalchisq", c.KalChisq());
  v.Set("rec.sel.cosrej.kalchidiff", c.KalChiDiff());
  v.Set("rec.sel.cosrej.cosslope", c.CosSlope());
  v.Set("rec.sel.cosrej.coschisq", c.CosChisq());
  v.Set("rec.sel.cosrej.coschidiff", c.CosChiDiff());
  v.Set("rec.sel.cosrej.cosfwddist", c.CosFwdDist());
  v.Set("rec.sel.cosrej.cosbakdist", c.CosBakDist());
  v.Set("rec.sel.cosrej.cosfwdcell", c.CosFwdCell());
  v.Set("rec.sel.cosrej.cosbakcell", c.CosBakCell());
  v.Set("rec.sel.cosrej.kalfwddist", c.KalFwdDist());
  v.Set("rec.sel.cosrej.kalbakdist", c.KalBakDist());
  v.Set("rec.sel.cosrej.kalfwdcell", c.KalFwdCell());
  v.Set("rec.sel.cosrej.kalbakcell", c.KalBakCell());
  v.Set("rec.sel.cosrej.eratio", c.ERatio());
  v.Set("rec.sel.cosrej.scatt", c.Scatt());
  v.Set("rec.sel.cosrej.startact", c.StartAct());
  v.Set("rec.sel.cosrej.endact", c.EndAct());
  v.Set("rec.sel.cosrej.pdgbest", c.PDGBest());
  v.Set("rec.sel.cosrej.costhetatrue", c.CosThetaTrue());
  v.Set("rec.sel.cosrej.kalthetatrue", c.KalThetaTrue());
  v.Set("rec.sel.cosrej.kaldist", c.KalDist());
  v.Set("rec.sel.cosrej.fscattmax", c.FScattMax());
  v.Set("rec.sel.cosrej.fscattsum", c.FScattSum());
  v.Set("rec.sel.cosrej.fscattext", c.FScattExt());
  v.Set("rec.sel.cosrej.fscattsig", c.FScattSig());
}

// Reads the same association as rec.energy.elecid, rec.vtx.elecid and part of rec.sand.nue, so
// these blocks describe the same object for a given slice.
void ZEVFilter::FillElecId(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.eid.isValid()) return;
  const auto& l = List(f.eid, i);
  if (l.empty()) return;
  const qwshower::EID& e = *l[0];
  v.Set("rec.sel.elecid.ann", e.ANN());
  v.Set("rec.sel.elecid.ismuon", e.IsMuon() ? 1 : 0);
  v.Set("rec.sel.elecid.eglll", e.EGLLL());
  v.Set("rec.sel.elecid.egllt", e.EGLLT());
  v.Set("rec.sel.elecid.emulll", e.EMuLLL());
  v.Set("rec.sel.elecid.emullt", e.EMuLLT());
  v.Set("rec.sel.elecid.epi0lll", e.EPi0LLL());
  v.Set("rec.sel.elecid.epi0llt", e.EPi0LLT());
  v.Set("rec.sel.elecid.eplll", e.EPLLL());
  v.Set("rec.sel.elecid.epllt", e.EPLLT());
  v.Set("rec.sel.elecid.enlll", e.ENLLL());
  v.Set("rec.sel.elecid.enllt", e.ENLLT());
  v.Set("rec.sel.elecid.epilll", e.EPiLLL());
  v.Set("rec.sel.elecid.epillt", e.EPiLLT());
  v.Set("rec.sel.elecid.vtxgev", e.VtxGeV());
  v.Set("rec.sel.elecid.pi0mass", e.Pi0Mass());
  v.Set("rec.sel.elecid.shE", e.ShE());
  v.Set("rec.sel.elecid.gap", e.Gap());
  v.Set("rec.sel.elecid.elll", e.ELLL());
  v.Set("rec.sel.elecid.ellt", e.ELLT());
  v.Set("rec.sel.elecid.mulll", e.MuLLL());
  v.Set("rec.sel.elecid.mullt", e.MuLLT());
}

// The main value comes from the object's own method, the others from the details record stored in
// it.
void ZEVFilter::FillLem(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.lem.isValid()) return;
  const auto& l = List(f.lem, i);
  if (l.empty()) return;
  const lem::PIDDetails& p = *l[0];
  // A reference, to avoid copying the record; it is valid as long as the finder's object is.
  const auto& x = p.vars;
  v.Set("rec.sel.lem.pid", p.Value());
  v.Set("rec.sel.lem.pidfit", x.fPIDFit);
  v.Set("rec.sel.lem.pidexp", x.fPIDExp);
  v.Set("rec.sel.lem.pidexpfit", x.fPIDExpFit);
  v.Set("rec.sel.lem.meany", x.fMeanY);
  v.Set("rec.sel.lem.meanyfit", x.fMeanYFit);
  v.Set("rec.sel.lem.meanyexp", x.fMeanYExp);
  v.Set("rec.sel.lem.meanysig", x.fMeanYSig);
  v.Set("rec.sel.lem.meanysigexp", x.fMeanYSigExp);
  v.Set("rec.sel.lem.meanqfrac", x.fMeanQFrac);
  v.Set("rec.sel.lem.meanqfracfit", x.fMeanQFracFit);
  v.Set("rec.sel.lem.meanqfracexp", x.fMeanQFracExp);
  v.Set("rec.sel.lem.meanqfracsig", x.fMeanQFracSig);
  v.Set("rec.sel.lem.meanqfracsigexp", x.fMeanQFracSigExp);
  v.Set("rec.sel.lem.meanqfracbkg", x.fMeanQFracBkg);
  v.Set("rec.sel.lem.meanqfracbkgexp", x.fMeanQFracBkgExp);
  v.Set("rec.sel.lem.energydiff", x.fEnergyDiff);
  v.Set("rec.sel.lem.energydiffexp", x.fEnergyDiffExp);
  v.Set("rec.sel.lem.enrichfrac", x.fEnrichFrac);
  v.Set("rec.sel.lem.enrichfracexp", x.fEnrichFracExp);
  v.Set("rec.sel.lem.fannid", x.fFannId);
  v.Set("rec.sel.lem.fannidenrich", x.fFannIdEnrich);
  v.Set("rec.sel.lem.chisig", x.fChiSig);
  v.Set("rec.sel.lem.chibkg", x.fChiBkg);
  v.Set("rec.sel.lem.chisigexp", x.fChiSigExp);
  v.Set("rec.sel.lem.chibkgexp", x.fChiBkgExp);
  v.Set("rec.sel.lem.avginvE", x.fAvgInvE);
  v.Set("rec.sel.lem.avgexpE", x.fAvgExpE);
  v.Set("rec.sel.lem.avgsigE", x.fAvgSigE);
  v.Set("rec.sel.lem.tmvabdtg", x.fTMVABDTG);
  v.Set("rec.sel.lem.tmvabdt", x.fTMVABDT);
  v.Set("rec.sel.lem.tmvabdtd", x.fTMVABDTD);
  v.Set("rec.sel.lem.tmvabdtmf", x.fTMVABDTMF);
  v.Set("rec.sel.lem.tmvamlp", x.fTMVAMLP);
  v.Set("rec.sel.lem.dectree", x.fDecTreePID);
}

// Recomputes the preselection inputs from the slice, its hit summary and three track collections,
// then applies the preselection to the same numbers that it stored.
void ZEVFilter::FillNuePre(const Finders& f, unsigned i, const rb::Cluster& slice, const SliceInfo& info,
                           SliceValues& v) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double calE = slice.TotalGeV();
  // With 30 MIP hits among 40 calibrated ones this is 0.75. Without calibrated hits the division
  // would be 0 / 0, so -1 marks that case.
  const double fracmip = info.nCalHit > 0 ? info.nMipHit / info.nCalHit : -1;
  v.Set("rec.sel.nuepre.calE", calE);
  // The calibrated hits, not all hits of the slice; the preselection below uses this number too.
  v.Set("rec.sel.nuepre.ncell", info.nCalHit);
  v.Set("rec.sel.nuepre.fracmip", fracmip);
  // Stores the length of the first associated track under the given name and also returns it.
  // Without a valid finder or a track it returns NaN and stores nothing, so the slot reads NaN as
  // well.
  const auto firstLength = [&](const art::FindManyP<rb::Track>& fm, const char* name) {
    if (!fm.isValid()) return nan;
    const auto& l = List(fm, i);
    if (l.empty()) return nan;
    // The first track in the order of the association, which need not be the longest.
    const double len = l[0]->TotalLength();
    v.Set(name, len);
    return len;
  };
  firstLength(f.discrete, "rec.sel.nuepre.lengthdiscretemerge");
  // The one length kept in a local, because the preselection needs it at the end.
  const double length2d = firstLength(f.discrete2d, "rec.sel.nuepre.lengthdiscrete2d");
  firstLength(f.kalman, "rec.sel.nuepre.lengthkalman");
  v.Set("rec.sel.nuepre.cellstoedge", info.minCellsFromEdge);
  v.Set("rec.sel.nuepre.planestofront", info.minPlane);
  // Planes left behind the last hit: with 896 planes and a last plane of 895 this is 0. Without
  // calibrated hits the last plane is 0 and the result is 895.
  v.Set("rec.sel.nuepre.planestoback", static_cast<std::uint32_t>(geom->NPlanes() - info.maxPlane - 1u));
  // One energy-weighted mean serves both the stored position and the fiducial test below, so the
  // two can't disagree.
  const TVector3 mean = slice.MeanXYZ(rb::kByEnergy);
  v.Set("rec.sel.nuepre.mean", PackVector(mean));
  if (f.elastic.isValid()) {
    const auto& l = List(f.elastic, i);
    // Two kinds of absence look different: no vertex for this slice gives -99999 in each
    // coordinate, while no vertex association at all leaves the slot NaN.
    v.Set("rec.sel.nuepre.vtx", l.empty() ? PackVector(-99999, -99999, -99999) : PackVector(l[0]->GetXYZ()));
  }
  v.Set("rec.sel.nuepre.passfid", geom->isInsideFiducialVolume(mean.X(), mean.Y(), mean.Z()) ? 1 : 0);
  // The length and MIP fraction as stored above (NaN without a two-view track, -1 without
  // calibrated hits), read from locals so that no slot of another slice can leak in.
  v.Set("rec.sel.nuepre.passpre", PassesFilterPreselection(info.nCalHit, calE, length2d, fracmip) ? 1 : 0);
}

// One-object block: the first entry for the slice is copied out, and an empty list leaves all
// eight values NaN.
void ZEVFilter::FillQepid(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.qepid.isValid()) return;
  const auto& l = List(f.qepid, i);
  if (l.empty()) return;
  const qeef::QePId& q = *l[0];
  v.Set("rec.sel.qepid.pdg", q.Pdg());
  v.Set("rec.sel.qepid.mode", q.Mode());
  v.Set("rec.sel.qepid.ntrk", q.Ntrk());
  v.Set("rec.sel.qepid.pid", q.Value());
  v.Set("rec.sel.qepid.offE", q.OffTrkE());
  v.Set("rec.sel.qepid.ediff", q.Ediff());
  v.Set("rec.sel.qepid.ediffz", q.EdiffZ());
  v.Set("rec.sel.qepid.dedx", q.Dedx());
}

// Finds the track with the highest muon id value among the slice's Kalman tracks and stores its
// details. The stored indexes refer to the tracks sorted by length, not to their order in the
// association.
void ZEVFilter::FillRemid(const art::Event& evt, const Finders& f, unsigned i, SliceValues& v) {
  if (!f.kalman.isValid()) return;
  // A copy, because the sort below must not reorder the list held by the finder.
  std::vector<art::Ptr<rb::Track>> tracks = List(f.kalman, i);
  // Longest first; the stable sort keeps the original order of tracks of equal length, so the
  // indexes are reproducible.
  std::stable_sort(tracks.begin(), tracks.end(), [](const art::Ptr<rb::Track>& a, const art::Ptr<rb::Track>& b) {
    return a->TotalLength() > b->TotalLength();
  });
  // Has to be built after the sort: entry k of this finder then belongs to tracks[k].
  const art::FindManyP<remid::ReMId> fmRemid(tracks, evt, art::InputTag(remidName));
  // Both indexes start at 0 and stay there when no value is above 0, so index 0 alone doesn't
  // prove that a best track was found.
  unsigned bestIdx = 0, bestIdx3d = 0, count = 0;
  double best = 0, best3d = 0;
  // The validity test sits in the loop condition, so a missing association means no pass at all
  // and a count of 0.
  for (unsigned k = 0; k < tracks.size() && fmRemid.isValid(); ++k) {
    const auto& l = List(fmRemid, k);
    if (l.empty()) continue;
    const remid::ReMId& r = *l[0];
    // Counts tracks that have an id object, whatever its value.
    ++count;
    // The share of planes used for dE/dx that also have a measurement: 12 of 16 gives 0.75. Zero
    // planes give 0 instead of a division by zero.
    const float measfrac = r.NDedx() != 0 ? static_cast<float>(r.NMeasurementPlanes()) / static_cast<float>(r.NDedx()) : 0.f;
    // Values of 0 or less never win, and isgreater is false for NaN. On a tie the earlier, longer
    // track stays: 0.3, 0.7, 0.7 gives index 1. Each new best overwrites the details stored for
    // the one before.
    if (std::isgreater(r.Value(), best)) {
      bestIdx = k;
      best = r.Value();
      v.Set("rec.sel.remid.pdg", r.Pdg());
      v.Set("rec.sel.remid.pid", r.Value());
      v.Set("rec.sel.remid.scatllh", r.ScatSeparation());
      v.Set("rec.sel.remid.dedxllh", r.DedxSeparation());
      v.Set("rec.sel.remid.len", tracks[k]->TotalLength());
      v.Set("rec.sel.remid.measfrac", measfrac);
      v.Set("rec.sel.remid.cont", r.Contained() ? 1 : 0);
    }
    // A separate search over tracks seen in both views. The best track overall may have a single
    // view, in which case the two indexes differ.
    if (std::isgreater(r.Value(), best3d) && tracks[k]->View() == geo::kXorY) {
      bestIdx3d = k;
      best3d = r.Value();
    }
  }
  // With no id object on any track the indexes stay NaN, which keeps that case apart from a best
  // track at index 0.
  if (count > 0) {
    v.Set("rec.sel.remid.bestidx", bestIdx);
    v.Set("rec.sel.remid.bestidx3d", bestIdx3d);
    v.Set("rec.sel.remid.nmuid", count);
  }
}

// Follows the same rule as the other one-object blocks: the first entry or nothing.
void ZEVFilter::FillRvp(const Finders& f, unsigned i, SliceValues& v) {
  if (!f.rvp.isValid()) return;
  const auto& l = List(f.rvp, i);
  if (l.empty()) return;
  const rvp::RVP& r = *l[0];
  v.Set("rec.sel.rvp.pid", r.Value());
  v.Set("rec.sel.rvp.ncell", r.NCells());
  v.Set("rec.sel.rvp.recoE", r.RecoE());
  v.Set("rec.sel.rvp.longtr", r.LongTr());
  v.Set("rec.sel.rvp.longtrfrac", r.LongTrFrac());
  v.Set("rec.sel.rvp.mipfrac", r.MipFrac());
  v.Set("rec.sel.rvp.miphits", r.MipHits());
  v.Set("rec.sel.rvp.epl20frac", r.EPl20Frac());
  v.Set("rec.sel.rvp.efrac2plwin", r.EFrac2PlWin());
  v.Set("rec.sel.rvp.efrac6plwin", r.EFrac6PlWin());
  v.Set("rec.sel.rvp.efrac2sigrd", r.EFrac2SigRd());
  v.Set("rec.sel.rvp.prongs3D", r.Prongs3D());
  v.Set("rec.sel.rvp.prongEbal3D", r.ProngEBal3D());
  v.Set("rec.sel.rvp.prongs2D", r.Prongs2D());
  v.Set("rec.sel.rvp.prongEbal2D", r.ProngEBal2D());
  v.Set("rec.sel.rvp.eiso3sig", r.EIso3Sig());
  v.Set("rec.sel.rvp.rvp12", r.RVP12());
}

// The number of showers is filled on its own. The shwlid values need a chain of three links: the
// slice's event object, its first shower id, and the shower behind that id. A break at any link
// leaves them NaN.
void ZEVFilter::FillShw(const art::Event& evt, const Finders& f, unsigned i, SliceValues& v) {
  // An empty list gives 0 here, whereas a missing association leaves NaN.
  if (f.qwshower.isValid()) v.Set("rec.shw.nqw", static_cast<double>(List(f.qwshower, i).size()));
  if (!f.eventLid.isValid()) return;
  ++fListsRead;
  // A null event object stops here even if shower ids exist for the slice.
  if (!f.eventLid.at(i) || !f.showerLid.isValid()) return;
  const std::vector<art::Ptr<slid::ShowerLID>>& lids = List(f.showerLid, i);
  // An empty list or a missing shower association leaves the variables NaN instead of ending
  // the job on valid input.
  if (lids.empty()) return;
  // Looks up the shower for each id in the list, so position 0 is the shower of lids[0].
  const art::FindOneP<rb::Shower> fmShower(lids, evt, art::InputTag(lidName));
  if (!fmShower.isValid()) return;
  ++fListsRead;
  const art::Ptr<rb::Shower>& shw = fmShower.at(0);
  // The association can be valid and still have no shower for this id.
  if (!shw) return;
  v.Set("rec.shw.shwlid.nhit", shw->NCell());
  v.Set("rec.shw.shwlid.nhitx", shw->NXCell());
  v.Set("rec.shw.shwlid.nhity", shw->NYCell());
  v.Set("rec.shw.shwlid.nplane", shw->ExtentPlane(geo::kXorY));
  // A view without hits spans no planes (the cluster's extent of an empty view is an error).
  v.Set("rec.shw.shwlid.nplanex", shw->NXCell() > 0 ? shw->ExtentPlane(geo::kX) : 0);
  v.Set("rec.shw.shwlid.nplaney", shw->NYCell() > 0 ? shw->ExtentPlane(geo::kY) : 0);
  // The gap and the width belong to the id object; the other values in this group come from the
  // shower itself.
  v.Set("rec.shw.shwlid.gap", lids[0]->Gap());
  v.Set("rec.shw.shwlid.maxplanecont", shw->MostContiguousPlanes(geo::kXorY));
  v.Set("rec.shw.shwlid.maxplanegap", shw->MostMissingPlanes(geo::kXorY));
  v.Set("rec.shw.shwlid.len", shw->TotalLength());
  v.Set("rec.shw.shwlid.width", lids[0]->Radius());
  v.Set("rec.shw.shwlid.calE", shw->CalorimetricEnergy());
  // 1 when the shower has no x hits, 0 when it has no y hits, and 2 when it has both. The x test
  // comes first.
  v.Set("rec.shw.shwlid.view", shw->NXCell() == 0 ? 1 : shw->NYCell() == 0 ? 0 : 2);
}

// Counts the tracks that each tracker found in the slice. An empty list gives 0, but a missing
// association leaves NaN, so a cut such as nkalman == 0 is true only when the tracker's output
// exists.
void ZEVFilter::FillTrk(const Finders& f, unsigned i, SliceValues& v) {
  if (f.cosmic.isValid()) v.Set("rec.trk.ncosmic", static_cast<double>(List(f.cosmic, i).size()));
  if (f.discrete.isValid()) v.Set("rec.trk.ndiscrete", static_cast<double>(List(f.discrete, i).size()));
  if (f.discrete2d.isValid()) v.Set("rec.trk.ndiscrete2d", static_cast<double>(List(f.discrete2d, i).size()));
  if (f.kalman.isValid()) v.Set("rec.trk.nkalman", static_cast<double>(List(f.kalman, i).size()));
}

// Two independent parts: the electron id's vertex and the number of elastic arms vertices. Each is
// read only when its own name is in the expression.
void ZEVFilter::FillVtx(const Finders& f, unsigned i, const rb::Cluster& slice, SliceValues& v) {
  if (isActiveCategory("rec.vtx.elecid") && f.eid.isValid()) {
    const auto& l = List(f.eid, i);
    if (!l.empty()) {
      v.Set("rec.vtx.elecid.vtx", PackVector(l[0]->Vtx()));
      // The time is the slice's energy-weighted mean, not something the electron id measured; it
      // is stored only along with a vertex.
      v.Set("rec.vtx.elecid.time", slice.MeanTNS(rb::kByEnergy));
    }
  }
  if (isActiveCategory("rec.vtx.nelastic") && f.elastic.isValid())
    v.Set("rec.vtx.nelastic", static_cast<double>(List(f.elastic, i).size()));
}

}  // namespace filter

// Registers the class with art, so that a configuration can select it by module_type: ZEVFilter.
DEFINE_ART_MODULE(filter::ZEVFilter)
