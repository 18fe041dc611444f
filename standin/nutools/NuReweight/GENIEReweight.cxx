#include "nutools/NuReweight/GENIEReweight.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

#include "Lite/Model.h"
#include "Messenger/Messenger.h"

namespace rwgt {

namespace lite = genie::lite;

namespace {

// What a weight depends on, read from the record's summary.
struct EventSummary {
  genie::ScatteringType_t scatter = genie::kScNull;
  bool cc = true;
  int probe = 0;
  int Z = 0, A = 0;
  int hitNucleon = 0;
  double E = 0;   // probe energy in the hit nucleon's rest frame (lab energy without one)
  double Q2 = 0, W = 0, x = 0, y = 0;
  int nPions = 0, nNucleons = 0;
  bool resonant = false;
};

bool Summarise(const genie::EventRecord& ev, EventSummary& s) {
  const genie::Interaction* in = ev.Summary();
  if (!in) return false;
  const auto& init = in->InitState();
  s.scatter = in->ProcInfo().ScatteringTypeId();
  s.cc = in->ProcInfo().IsWeakCC();
  s.probe = init.ProbePdg();
  s.Z = init.Tgt().Z();
  s.A = init.Tgt().A();
  s.hitNucleon = init.Tgt().HitNucPdg();
  const TLorentzVector& k = *init.GetProbeP4();
  const TLorentzVector& p = init.Tgt().HitNucP4();
  s.E = p.E() > 0 && p.M2() > 0 ? k.Dot(p) / p.M() : k.E();
  const auto& kine = in->Kine();
  s.Q2 = kine.Q2(true);
  s.W = kine.W(true);
  s.x = kine.x(true);
  s.y = kine.y(true);
  const auto& tag = in->ExclTag();
  s.nPions = tag.NPions();
  s.nNucleons = tag.NNucleons();
  s.resonant = tag.Resonance() != genie::kNoResonance;
  return true;
}

enum class Kind { kRatio, kShape, kNorm, kFeature };

struct Knob {
  Kind kind;
  double sigma;  // 1-sigma fractional change
};

// Knob table: kind and 1-sigma value, by label.
Knob KnobOf(int label) {
  switch (label) {
    case fReweightMaNCEL: return {Kind::kRatio, 0.25};
    case fReweightEtaNCEL: return {Kind::kRatio, 0.30};
    case fReweightNormCCQE: return {Kind::kNorm, 0.20};
    case fReweightNormCCQEenu: return {Kind::kNorm, 0.20};
    case fReweightMaCCQEshape: return {Kind::kShape, 0.10};
    case fReweightMaCCQE: return {Kind::kRatio, 0.15};
    case fReweightVecCCQEshape: return {Kind::kShape, 0.10};
    case fReweightNormCCRES: return {Kind::kNorm, 0.20};
    case fReweightMaCCRESshape: return {Kind::kShape, 0.10};
    case fReweightMvCCRESshape: return {Kind::kShape, 0.05};
    case fReweightMaCCRES: return {Kind::kRatio, 0.20};
    case fReweightMvCCRES: return {Kind::kRatio, 0.10};
    case fReweightNormNCRES: return {Kind::kNorm, 0.20};
    case fReweightMaNCRESshape: return {Kind::kShape, 0.10};
    case fReweightMvNCRESshape: return {Kind::kShape, 0.05};
    case fReweightMaNCRES: return {Kind::kRatio, 0.20};
    case fReweightMvNCRES: return {Kind::kRatio, 0.10};
    case fReweightMaCOHpi: return {Kind::kRatio, 0.40};
    case fReweightR0COHpi: return {Kind::kRatio, 0.10};
    case fReweightNormDISCC: return {Kind::kNorm, 0.05};
    case fReweightRnubarnuCC: return {Kind::kNorm, 0.05};
    case fReweightNC: return {Kind::kNorm, 0.25};
  }
  if (label >= fReweightRvpCC1pi && label <= fReweightRvbarnNC2pi) return {Kind::kFeature, 0.50};
  switch (label) {
    case fReweightAhtBY: case fReweightBhtBY: case fReweightCV1uBY: case fReweightCV2uBY: return {Kind::kFeature, 0.25};
    case fReweightAhtBYshape: case fReweightBhtBYshape: case fReweightCV1uBYshape: case fReweightCV2uBYshape:
      return {Kind::kFeature, 0.15};
    case fReweightDISNuclMod: return {Kind::kFeature, 0.10};
    case fReweightAGKY_xF1pi: return {Kind::kFeature, 0.20};
    case fReweightAGKY_pT1pi: return {Kind::kFeature, 0.10};
    case fReweightFormZone: return {Kind::kFeature, 0.50};
    case fReweightMFP_pi: case fReweightMFP_N: return {Kind::kFeature, 0.20};
    case fReweightFrCEx_pi: return {Kind::kFeature, 0.50};
    case fReweightFrElas_pi: return {Kind::kFeature, 0.10};
    case fReweightFrInel_pi: return {Kind::kFeature, 0.40};
    case fReweightFrAbs_pi: return {Kind::kFeature, 0.20};
    case fReweightFrPiProd_pi: return {Kind::kFeature, 0.20};
    case fReweightFrCEx_N: return {Kind::kFeature, 0.50};
    case fReweightFrElas_N: return {Kind::kFeature, 0.30};
    case fReweightFrInel_N: return {Kind::kFeature, 0.40};
    case fReweightFrAbs_N: return {Kind::kFeature, 0.20};
    case fReweightFrPiProd_N: return {Kind::kFeature, 0.20};
    case fReweightCCQEPauliSupViaKF: return {Kind::kFeature, 0.35};
    case fReweightCCQEMomDistroFGtoSF: return {Kind::kFeature, 0.05};
    case fReweightBR1gamma: case fReweightBR1eta: return {Kind::kFeature, 0.005};
    case fReweightTheta_Delta2Npi: return {Kind::kFeature, 0.10};
  }
  return {Kind::kFeature, 0};
}

bool IsQE(const EventSummary& s) { return s.scatter == genie::kScQuasiElastic; }
bool IsRES(const EventSummary& s) { return s.scatter == genie::kScResonant; }
bool IsDIS(const EventSummary& s) { return s.scatter == genie::kScDeepInelastic; }
bool IsCOH(const EventSummary& s) { return s.scatter == genie::kScCoherent; }
bool IsContinuum(const EventSummary& s) { return IsDIS(s) && s.W < lite::kWCut; }

// Event feature g in [0, 1] of a feature knob (0: the knob does not concern the event).
double Feature(int label, const EventSummary& s) {
  const bool nuclear = s.A > 1;
  const double pionShare = std::min(1.0, s.nPions / 3.0), nucleonShare = std::min(1.0, s.nNucleons / 3.0);
  if (label >= fReweightRvpCC1pi && label <= fReweightRvbarnNC2pi) {
    if (!IsContinuum(s)) return 0;
    const int k = label - fReweightRvpCC1pi;  // [nubar][n][NC][2pi]
    const bool anti = k >= 8, neutron = (k / 4) % 2 == 1, nc = (k / 2) % 2 == 1, multi = k % 2 == 1;
    if (anti != (s.probe < 0) || neutron != (s.hitNucleon == 2112) || nc == s.cc) return 0;
    if (multi != (s.nPions >= 2)) return 0;
    return 1;
  }
  switch (label) {
    case fReweightAhtBY: case fReweightBhtBY: case fReweightAhtBYshape: case fReweightBhtBYshape:
      return IsDIS(s) ? std::exp(-s.Q2 / 1.0) : 0;
    case fReweightCV1uBY: case fReweightCV2uBY: case fReweightCV1uBYshape: case fReweightCV2uBYshape:
      return IsDIS(s) ? std::exp(-s.Q2 / 0.5) : 0;
    case fReweightDISNuclMod: return IsDIS(s) && nuclear ? std::clamp(s.x, 0.0, 1.0) : 0;
    case fReweightAGKY_xF1pi: case fReweightAGKY_pT1pi: return IsDIS(s) && s.nPions == 1 ? 1 : 0;
    case fReweightFormZone: return nuclear && !IsQE(s) && !IsCOH(s) ? pionShare : 0;
    case fReweightMFP_pi: case fReweightFrCEx_pi: case fReweightFrElas_pi: case fReweightFrInel_pi:
    case fReweightFrAbs_pi: case fReweightFrPiProd_pi:
      return nuclear && !IsCOH(s) ? pionShare : 0;
    case fReweightMFP_N: case fReweightFrCEx_N: case fReweightFrElas_N: case fReweightFrInel_N: case fReweightFrAbs_N:
    case fReweightFrPiProd_N:
      return nuclear && !IsCOH(s) ? nucleonShare : 0;
    case fReweightCCQEPauliSupViaKF:
      return IsQE(s) && s.cc && nuclear ? 1 - lite::PauliSuppression(s.Q2, lite::NuclearModel(s.Z, s.A).kF) : 0;
    case fReweightCCQEMomDistroFGtoSF: return IsQE(s) && s.cc && nuclear ? 1 : 0;
    case fReweightBR1gamma: case fReweightBR1eta: case fReweightTheta_Delta2Npi: return IsRES(s) ? 1 : 0;
  }
  return 0;
}

// Normalisation knobs: the event class they scale.
bool NormApplies(int label, const EventSummary& s) {
  switch (label) {
    case fReweightNormCCQE: case fReweightNormCCQEenu: return IsQE(s) && s.cc;
    case fReweightNormCCRES: return IsRES(s) && s.cc;
    case fReweightNormNCRES: return IsRES(s) && !s.cc;
    case fReweightNormDISCC: return IsDIS(s) && s.cc && s.W >= lite::kWCut;
    case fReweightRnubarnuCC: return IsDIS(s) && s.cc && s.probe < 0 && s.W >= lite::kWCut;
    case fReweightNC: return !s.cc;
  }
  return false;
}

// The model parameter a ratio or shape knob moves, and the event class it concerns.
double* ParameterOf(int label, lite::ModelParameters& p) {
  switch (label) {
    case fReweightMaNCEL: return &p.MaNCEL;
    case fReweightEtaNCEL: return &p.EtaNCEL;
    case fReweightMaCCQEshape: case fReweightMaCCQE: return &p.MaCCQE;
    case fReweightVecCCQEshape: return &p.MvCCQE;
    case fReweightMaCCRESshape: case fReweightMaCCRES: return &p.MaCCRES;
    case fReweightMvCCRESshape: case fReweightMvCCRES: return &p.MvCCRES;
    case fReweightMaNCRESshape: case fReweightMaNCRES: return &p.MaNCRES;
    case fReweightMvNCRESshape: case fReweightMvNCRES: return &p.MvNCRES;
    case fReweightMaCOHpi: return &p.MaCOHpi;
    case fReweightR0COHpi: return &p.R0COHpi;
  }
  return nullptr;
}

bool RatioApplies(int label, const EventSummary& s) {
  switch (label) {
    case fReweightMaNCEL: case fReweightEtaNCEL: return IsQE(s) && !s.cc;
    case fReweightMaCCQEshape: case fReweightMaCCQE: case fReweightVecCCQEshape: return IsQE(s) && s.cc;
    case fReweightMaCCRESshape: case fReweightMaCCRES: case fReweightMvCCRESshape: case fReweightMvCCRES:
      return IsRES(s) && s.cc;
    case fReweightMaNCRESshape: case fReweightMaNCRES: case fReweightMvNCRESshape: case fReweightMvNCRES:
      return IsRES(s) && !s.cc;
    case fReweightMaCOHpi: case fReweightR0COHpi: return IsCOH(s);
  }
  return false;
}

double DiffXSec(const lite::ModelParameters& p, const EventSummary& s) {
  const lite::ProbeNucleon pn{s.probe, s.hitNucleon, s.cc};
  if (IsQE(s)) return lite::QEDiffXSec(p, pn, s.E, s.Q2);
  if (IsRES(s)) return lite::RESDiffXSec(p, pn, s.E, s.W, s.Q2);
  if (IsCOH(s)) return lite::COHDiffXSec(p, s.probe, s.cc, s.A, s.E, s.Q2, s.y);
  return 0;
}

double TotalXSec(const lite::ModelParameters& p, const EventSummary& s) {
  const lite::ProbeNucleon pn{s.probe, s.hitNucleon, s.cc};
  if (IsQE(s)) return lite::QEXSec(p, pn, s.E);
  if (IsRES(s)) return lite::RESXSec(p, pn, s.E);
  return 0;
}

// The total cross sections of one model on an energy grid per (probe, nucleon, current,
// process), shared by every calculator of the process: the four shifts of a knob share its
// +-1 sigma models and all knobs the nominal one, and one grid costs some 10^5 differential
// cross sections. Keyed by the model's parameter values, so any two equal models share.
class TotalGrids {
public:
  static constexpr int kNE = 40;
  static constexpr double kLogEMin = -2.3, kLogEMax = 5.3;  // 0.1 to 200 GeV

  static TotalGrids& Instance() {
    static TotalGrids grids;
    return grids;
  }

  /// The grid of model `p` for the struck system and process of `s` (filled on first use).
  const std::vector<double>& Of(const lite::ModelParameters& p, const EventSummary& s) {
    Key key{};
    std::memcpy(key.model.data(), &p, sizeof p);
    key.system = {s.probe, s.hitNucleon, s.cc ? 1 : 0, static_cast<int>(s.scatter)};
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fGrids.find(key);
    if (it == fGrids.end()) {
      std::vector<double> g(kNE);
      for (int i = 0; i < kNE; ++i) {
        EventSummary at = s;
        at.E = std::exp(kLogEMin + (kLogEMax - kLogEMin) * i / (kNE - 1));
        g[static_cast<size_t>(i)] = TotalXSec(p, at);
      }
      it = fGrids.emplace(key, std::move(g)).first;
    }
    return it->second;
  }

private:
  static_assert(std::is_trivially_copyable_v<lite::ModelParameters> && sizeof(lite::ModelParameters) % sizeof(double) == 0);
  struct Key {
    std::array<double, sizeof(lite::ModelParameters) / sizeof(double)> model;
    std::array<int, 4> system;
    bool operator<(const Key& o) const {
      // Bitwise order of the parameters: equal values are one model.
      const int c = std::memcmp(model.data(), o.model.data(), sizeof model);
      return c != 0 ? c < 0 : system < o.system;
    }
  };
  std::mutex fMutex;
  std::map<Key, std::vector<double>> fGrids;
};

}  // namespace

// Per calculator: the shifted model of each ratio or shape knob, and for shape knobs the total
// cross-section ratio per (probe, nucleon, current) on a logarithmic energy grid, filled on first
// use from the shared grids of the shifted and the nominal model.
struct GENIEReweight::Cache {
  struct Shifted {
    int label;
    Kind kind;
    double sigmas;
    double sigma;
    lite::ModelParameters up, down;  // the model at +1 and -1 standard deviation
    std::map<std::tuple<int, int, bool>, std::vector<double>> totalRatio[2];
  };
  std::vector<Shifted> shifted;
  lite::ModelParameters nominal;
  static constexpr int kNE = TotalGrids::kNE;
  static constexpr double kLogEMin = TotalGrids::kLogEMin, kLogEMax = TotalGrids::kLogEMax;

  // Total cross section at +1 (side 0) or -1 (side 1) sigma over the nominal one.
  double TotalRatio(Shifted& k, int side, const EventSummary& s) {
    auto key = std::make_tuple(s.probe, s.hitNucleon, s.cc);
    auto& table = k.totalRatio[side];
    auto it = table.find(key);
    if (it == table.end()) {
      const std::vector<double>& shifted = TotalGrids::Instance().Of(side == 0 ? k.up : k.down, s);
      const std::vector<double>& base = TotalGrids::Instance().Of(nominal, s);
      std::vector<double> r(kNE);
      for (int i = 0; i < kNE; ++i) {
        const double a = shifted[static_cast<size_t>(i)], b = base[static_cast<size_t>(i)];
        r[static_cast<size_t>(i)] = a > 0 && b > 0 ? a / b : 1;
      }
      it = table.emplace(key, std::move(r)).first;
    }
    const double u = std::clamp((std::log(std::max(s.E, 1e-3)) - kLogEMin) / (kLogEMax - kLogEMin) * (kNE - 1), 0.0,
                                kNE - 1.000001);
    const int i = static_cast<int>(u);
    const double f = u - i;
    return it->second[static_cast<size_t>(i)] * (1 - f) + it->second[static_cast<size_t>(i) + 1] * f;
  }
};

GENIEReweight::GENIEReweight() = default;
GENIEReweight::~GENIEReweight() = default;

void GENIEReweight::AddReweightValue(EReweightLabel label, double sigmas) {
  if (label <= kReweightNull || label >= kNReweightLabels) {
    LOG("GENIEReweight", pWARN) << "unknown reweight knob " << static_cast<int>(label) << " ignored";
    return;
  }
  fReWgtParameterValue[label] = sigmas;
  fConfigured = false;
}

double GENIEReweight::OneSigma(EReweightLabel label) { return KnobOf(label).sigma; }

void GENIEReweight::Configure() {
  fCache = std::make_unique<Cache>();
  for (const auto& [label, sigmas] : fReWgtParameterValue) {
    if (sigmas == 0) continue;  // exactly nominal
    const Knob knob = KnobOf(label);
    Cache::Shifted k{label, knob.kind, sigmas, knob.sigma, fCache->nominal, fCache->nominal, {}};
    // A parameter at +-1 standard deviation is p (1 + sigma)^(+-1), so it stays positive.
    if (double* par = ParameterOf(label, k.up)) *par *= 1 + knob.sigma;
    if (double* par = ParameterOf(label, k.down)) *par /= 1 + knob.sigma;
    fCache->shifted.push_back(std::move(k));
  }
  fConfigured = true;
}

double GENIEReweight::CalculateWeight(const genie::EventRecord& event) {
  if (!fConfigured) Configure();
  EventSummary s;
  if (!Summarise(event, s)) return 1;
  double w = 1;
  for (auto& k : fCache->shifted) {
    switch (k.kind) {
      case Kind::kNorm:
        if (NormApplies(k.label, s)) {
          double sigma = k.sigma;
          if (k.label == fReweightNormCCQEenu) sigma /= 1 + s.E / 2.0;  // fades with energy
          w *= std::pow(1 + sigma, k.sigmas);
        }
        break;
      case Kind::kFeature: {
        const double g = Feature(k.label, s);
        if (g > 0) w *= std::pow(1 + k.sigma, k.sigmas * g);
        break;
      }
      case Kind::kRatio:
      case Kind::kShape: {
        if (!RatioApplies(k.label, s)) break;
        // The model's ratios at +-1 sigma, R+ and R-, give w(s) = (R+ / R-)^(s/2): the ratio of
        // the shifted to the nominal model to first order, and monotone in s by construction.
        const double nominal = DiffXSec(fCache->nominal, s);
        if (!(nominal > 0)) break;
        double up = DiffXSec(k.up, s) / nominal, down = DiffXSec(k.down, s) / nominal;
        if (k.kind == Kind::kShape) {
          up /= fCache->TotalRatio(k, 0, s);
          down /= fCache->TotalRatio(k, 1, s);
        }
        if (up > 0 && down > 0 && std::isfinite(up / down)) w *= std::pow(up / down, 0.5 * k.sigmas);
        break;
      }
    }
  }
  return w;
}

}  // namespace rwgt
