// filter::Filter: keeps an event when an expression over seventeen event variables (first
// interaction's truth, deposit lists, raw digits, slices, steep tracks) is non-zero or NaN.
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Filter/func/SelectionExpression.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/FLSHitList.h"
#include "TFormula.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace filter {

// Turns an event into seventeen numbers and lets a compiled formula decide whether to keep it.
// reconfigure() reads the labels and compiles the expression once; filter() then starts from
// zeros, lets five Fill functions write their own slots and evaluates the formula on the array. A
// missing product leaves its slots at zero and doesn't stop the event. The slot numbers of the
// enum below are the formula's parameter numbers, so the two have to stay in step.
class Filter : public art::EDFilter {
 public:
  explicit Filter(const fhicl::ParameterSet& pset);
  ~Filter() override = default;

  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override {}
  bool filter(art::Event& evt) override;

 private:
  using Vars = std::array<double, 17>;
  void FillTruthVariables(const art::Event& evt, Vars& vars) const;
  void FillG4GenVariables(const art::Event& evt, Vars& vars) const;
  void FillDigitVariables(const art::Event& evt, Vars& vars) const;
  void FillSliceVariables(const art::Event& evt, Vars& vars) const;
  void FillTrackVariables(const art::Event& evt, Vars& vars) const;
  bool isVertexInFiducial(const rb::Track& track) const;

  // Owned here and replaced as a whole by reconfigure(); filter() needs it to be set.
  std::unique_ptr<TFormula> fFormula;
  std::string fGenLabel, fG4GenLabel, fDAQLabel, fSlicerLabel, fTrackLabel;
};

namespace {
// The order is fixed: each value is the parameter number that the translated expression uses. kX
// is 5, which is why an x becomes [5]. A new variable needs a matching number there and a larger
// Vars.
enum Par { kNevts, kPdg, kCcnc, kIact, kEnu, kX, kY, kZ, kEdge, kInFid, kNhit, kTotadc, kNslice, kNx, kNy, kVtxFid, kNFLS };
}

Filter::Filter(const fhicl::ParameterSet& pset) : art::EDFilter(pset) { reconfigure(pset); }

// The labels fall back to defaults, but Expression has none, so a configuration without it throws.
void Filter::reconfigure(const fhicl::ParameterSet& pset) {
  fGenLabel = pset.get<std::string>("GeneratorModuleLabel", "generator");
  fG4GenLabel = pset.get<std::string>("G4GenModuleLabel", "geantgen");
  fDAQLabel = pset.get<std::string>("DAQModuleLabel", "daq");
  fSlicerLabel = pset.get<std::string>("SlicerModuleLabel", "slicer");
  fTrackLabel = pset.get<std::string>("TrackModuleLabel", "kalmantrack");
  const std::string expression = pset.get<std::string>("Expression");
  // The replacement stays textual ("exp" becomes "e[5]p"), but a text the formula language
  // rejects ends the configuration instead of silently dropping every event.
  fFormula = CompileSelection(TranslateEventExpression(expression), expression, "Filter");
}

bool Filter::filter(art::Event& evt) {
  // The braces zero all slots; the Fill functions rely on that when they return early.
  Vars vars{};
  FillTruthVariables(evt, vars);
  FillG4GenVariables(evt, vars);
  FillDigitVariables(evt, vars);
  FillSliceVariables(evt, vars);
  FillTrackVariables(evt, vars);
  // The values go in as parameters, so no array of formula variables is passed.
  const double result = fFormula->EvalPar(nullptr, vars.data());
  return std::isnan(result) || result != 0;
}

// Fills ten slots, from the first interaction alone. Events without truth keep them at zero.
void Filter::FillTruthVariables(const art::Event& evt, Vars& vars) const {
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) return;
  art::Handle<std::vector<simb::MCTruth>> truth;
  if (!evt.getByLabel(fGenLabel, "", truth) || !truth.isValid()) return;
  // Stored before the checks below, so a first record without a neutrino still leaves the right
  // count.
  vars[kNevts] = static_cast<double>(truth->size());
  if (truth->empty() || !truth->front().NeutrinoSet()) return;
  const simb::MCNeutrino& nu = truth->front().GetNeutrino();
  vars[kCcnc] = nu.CCNC();
  vars[kIact] = nu.InteractionType();
  vars[kPdg] = nu.Nu().PdgCode();
  vars[kEnu] = nu.Nu().E(0);
  // The interaction point is taken from where the outgoing lepton starts.
  const double x = nu.Lepton().Vx(0), y = nu.Lepton().Vy(0), z = nu.Lepton().Vz(0);
  vars[kX] = x;
  vars[kY] = y;
  vars[kZ] = z;
  art::ServiceHandle<geo::Geometry> geom;
  vars[kEdge] = EdgeDistance(x, y, z, geom->DetHalfWidth(), geom->DetHalfHeight(), geom->DetLength());
  vars[kInFid] = geom->isInsideFiducialVolume(x, y, z) ? 1 : 0;
}

void Filter::FillG4GenVariables(const art::Event& evt, Vars& vars) const {
  art::Handle<std::vector<sim::FLSHitList>> lists;
  if (evt.getByLabel(fG4GenLabel, "", lists) && lists.isValid()) vars[kNFLS] = static_cast<double>(lists->size());
}

void Filter::FillDigitVariables(const art::Event& evt, Vars& vars) const {
  art::Handle<std::vector<rawdata::RawDigit>> digits;
  if (!evt.getByLabel(fDAQLabel, "", digits) || !digits.isValid()) return;
  vars[kNhit] = static_cast<double>(digits->size());
  double total = 0;
  for (const auto& d : *digits) total += d.ADC();
  vars[kTotadc] = total;
}

// Counts all slices, noise included, but takes the x and y hit counts from the largest slice that
// isn't noise.
void Filter::FillSliceVariables(const art::Event& evt, Vars& vars) const {
  art::Handle<std::vector<rb::Cluster>> slices;
  if (!evt.getByLabel(fSlicerLabel, "", slices) || !slices.isValid()) return;
  vars[kNslice] = static_cast<double>(slices->size());
  unsigned most = 0;
  for (const auto& s : *slices) {
    // The strict comparison lets the first of equal slices win: with 40, 60 and 60 hits the second
    // slice is used. A slice without hits is never picked.
    if (s.IsNoise() || s.NCell() <= most) continue;
    most = s.NCell();
    vars[kNx] = s.NXCell();
    vars[kNy] = s.NYCell();
  }
}

// Each steep track overwrites the flag, so the last one of the leading run decides. If the first
// track is not steep, the flag stays zero.
void Filter::FillTrackVariables(const art::Event& evt, Vars& vars) const {
  art::Handle<std::vector<rb::Track>> tracks;
  if (!evt.getByLabel(fTrackLabel, "", tracks) || !tracks.isValid()) return;
  for (const auto& t : *tracks) {
    const TVector3 d = t.Dir();
    // The cosine of the angle to the vertical, whatever the sign: a direction (0, -0.6, 0.8) gives
    // 0.6 and ends the run.
    const double coscosmic = std::fabs(-d.Y()) / std::sqrt(d.X() * d.X() + d.Y() * d.Y() + d.Z() * d.Z());
    // isless is false for NaN, so a track with a zero direction does not end the run.
    if (std::isless(coscosmic, 0.7)) break;  // the leading run of steep tracks only
    vars[kVtxFid] = isVertexInFiducial(t) ? 1 : 0;
  }
}

// The limits depend on the detector, so its id goes along with both track ends.
bool Filter::isVertexInFiducial(const rb::Track& track) const {
  art::ServiceHandle<geo::Geometry> geom;
  return VertexInFiducial(static_cast<int>(geom->DetId()), track.Start(), track.Stop());
}

}  // namespace filter

DEFINE_ART_MODULE(filter::Filter)
