#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"

#include "nutools/EventGeneratorBase/GENIE/FluxShapes.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "CLHEP/Random/MTwistEngine.h"
#include "CLHEP/Random/RandPoissonQ.h"
#include "FluxDrivers/GFlavorMixerFactory.h"
#include "Interaction/ScatteringType.h"
#include "Lite/InteractionGenerator.h"
#include "TFile.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoElement.h"
#include "TGeoMatrix.h"
#include "TGeoNavigator.h"
#include "TGeoNode.h"
#include "TGeoBBox.h"
#include "TGeoVolume.h"
#include "TH1D.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace evgb {

using genie::lite::Channel;
using genie::lite::GeneratedInteraction;

namespace {

constexpr double kAvogadro = 6.02214076e23;
constexpr double kXSecToM2 = 1e-42;  // 1e-38 cm2 in m2
const int kAllFlavors[6] = {12, 14, 16, -12, -14, -16};

cet::exception Error() { return cet::exception("GENIEHelper"); }

bool IsNeutrino(int pdg) {
  const int a = std::abs(pdg);
  return a == 12 || a == 14 || a == 16;
}

struct BinnedFlux {  // one flavour's flux
  int pdg = 0;
  std::vector<double> edges;  // GeV, bin edges
  std::vector<double> flux;   // nu / m2 / POT / GeV per bin
};

// One element of the target composition.
struct Element {
  int Z = 0, A = 0;
  double mass = 0;     // kg in TopVolume
  double nuclei = 0;   // number of nuclei (scaled to the detector mass)
  double maxDensity = 0;  // largest partial density (g/cm3) over the materials holding it
};

// Parent of a neutrino: conventional decay code, parent and target-hadron codes, energy share.
struct ParentMode {
  int ndecay;
  int ptype;
  int tptype;
  double energyShare;  // neutrino energy / parent energy in forward decay
};

// Loads the library of flavour mixer `name` through its plug-in manifest "<Type>_mixer.plugin"
// on CET_PLUGIN_PATH (Type: the name after its last "::"). Only plain identifiers reach the file
// system, and the manifest names a library file in its own directory: a configuration can never
// make the helper open a library from a path of its choosing.
void LoadFlavorMixerLibrary(const std::string& name) {
  std::string type = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
  const bool plain = !type.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':';
  });
  if (!plain)
    throw Error() << "key \"MixerConfig\": invalid flavour mixer name \"" << name
                  << "\" (letters, digits, '_' and '::' only)\n";
  const char* path = std::getenv("CET_PLUGIN_PATH");
  std::string dirs = path ? path : "";
  std::stringstream ss(dirs);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    const std::string manifest = dir + "/" + type + "_mixer.plugin";
    std::ifstream in(manifest);
    if (!in) continue;
    std::string lib;
    std::getline(in, lib);
    if (lib.empty() || lib.find('/') != std::string::npos)
      throw Error() << "flavour-mixer manifest " << manifest << " must name a library file in its directory\n";
    const std::string file = dir + "/" + lib;
    if (!dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      const char* err = dlerror();
      throw Error() << "cannot load the flavour-mixer library " << file << ": " << (err ? err : "") << "\n";
    }
    return;
  }
  throw Error() << "key \"MixerConfig\": flavour mixer \"" << name << "\" is not registered and no manifest "
                << type << "_mixer.plugin was found on CET_PLUGIN_PATH\n";
}

}  // namespace

struct GENIEHelper::Impl {
  // Configuration.
  std::string fluxType;
  std::vector<int> flavors;
  std::vector<BinnedFlux> spectra;
  double potPerSpill = 5e13;
  double eventsPerSpill = 0;
  bool poissonEventsPerSpill = false;
  std::vector<double> scripted;
  size_t scriptedNext = 0;
  TVector3 beamDir;
  double decayDistance = 0, decayLength = 675;  // m
  double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // beam = T + R det (mm)
  double trans[3] = {0, 0, 0};
  std::string topVolume;
  double globalTime = 0, randomTime = 0;  // ns
  std::unique_ptr<genie::flux::GFlavorMixerI> mixer;
  std::string mixerName;
  double mixerBaseline = 0;  // m; 0: the decay-to-vertex distance
  long seed = 0;
  genie::lite::ProcessSelection selection = genie::lite::ProcessSelection::kAll;
  genie::lite::ModelParameters modelParams;

  // Geometry.
  TGeoManager* geo = nullptr;
  TGeoNavigator* nav = nullptr;
  TGeoVolume* top = nullptr;
  std::vector<const TGeoMatrix*> topChain;  // placements from the world down to TopVolume
  std::vector<Element> elements;
  double detectorMass = 0;
  long navCalls = 0, vertices = 0, closedDraws = 0;

  // Physics.
  std::unique_ptr<genie::lite::InteractionGenerator> gen;
  std::vector<int> tableProbes;
  // Rate: per production flavour and energy bin, interactions per POT; its cumulative sum.
  std::vector<double> rateCdf;
  struct RateBin {
    int flavorIndex;
    int bin;
  };
  std::vector<RateBin> rateBins;
  double rate = 0;

  // Spill state.
  CLHEP::MTwistEngine rng;
  bool newSpillPending = true;
  double exposure = 0;
  long interactionsInSpill = 0;
  long spillTarget = 0;
  long eventCount = 0;

  void ReadConfig(const fhicl::ParameterSet& p);
  void ReadFlux(const fhicl::ParameterSet& p);
  void BuildComposition();
  void BuildRates();
  double MixedXSec(int f0, double E, double L, int t) const;
  int DrawFinalFlavor(int f0, double E, double L, int t);
  TVector3 DrawVertex(int element);
  TVector3 BeamToDetector(const TVector3& beamMm) const;
  TVector3 DetectorToBeam(const TVector3& detMm) const;
  void StartSpill();
};

// ---------------------------------------------------------------------------------------------
// Configuration

void GENIEHelper::Impl::ReadConfig(const fhicl::ParameterSet& p) {
  fluxType = p.get<std::string>("FluxType", "function");
  if (fluxType != "function" && fluxType != "histogram" && fluxType != "mono")
    throw Error() << "unknown value \"" << fluxType << "\" of key \"FluxType\" (function, histogram or mono)\n";
  flavors = p.get<std::vector<int>>("GenFlavors", {14, -14, 12, -12});
  if (flavors.empty()) throw Error() << "key \"GenFlavors\" lists no neutrino flavour\n";
  for (int f : flavors)
    if (!IsNeutrino(f)) throw Error() << "key \"GenFlavors\": " << f << " is not a neutrino code (±12, ±14, ±16)\n";
  potPerSpill = p.get<double>("POTPerSpill", 5e13);
  eventsPerSpill = p.get<double>("EventsPerSpill", 0);
  poissonEventsPerSpill = p.get<bool>("PoissonEventsPerSpill", false);
  if (!(potPerSpill > 0) || !std::isfinite(potPerSpill))
    throw Error() << "key \"POTPerSpill\" must be positive and finite, not " << potPerSpill << "\n";
  if (!(eventsPerSpill >= 0) || !std::isfinite(eventsPerSpill))
    throw Error() << "key \"EventsPerSpill\" must be zero or positive, not " << eventsPerSpill << "\n";
  scripted = p.get<std::vector<double>>("ScriptedExposures", {});
  for (double d : scripted)
    if (!std::isfinite(d)) throw Error() << "key \"ScriptedExposures\" holds a non-finite value\n";

  if (!p.has_key("BeamDirection")) throw Error() << "key \"BeamDirection\" (detector frame) is required\n";
  const auto dir = p.get<std::vector<double>>("BeamDirection");
  if (dir.size() != 3) throw Error() << "key \"BeamDirection\" needs three components\n";
  beamDir.SetXYZ(dir[0], dir[1], dir[2]);
  if (!(beamDir.Mag() > 0) || !std::isfinite(beamDir.Mag()))
    throw Error() << "key \"BeamDirection\" must be a finite non-zero vector\n";
  beamDir = beamDir.Unit();
  decayDistance = p.get<double>("DecayDistance", 0);
  decayLength = p.get<double>("DecayLength", 675);
  if (!(decayDistance >= 0) || !(decayLength >= 0) || !std::isfinite(decayDistance + decayLength))
    throw Error() << "keys \"DecayDistance\" and \"DecayLength\" must be zero or positive (m)\n";

  // The beam frame: beam = T + R det (mm). Without the keys the beam axis runs along
  // "BeamDirection" through the detector origin, which lies "DetectorDistance" (m) from the target.
  if (p.has_key("BeamFrameRotation")) {
    const auto r = p.get<std::vector<double>>("BeamFrameRotation");
    if (r.size() != 9) throw Error() << "key \"BeamFrameRotation\" needs nine values (row-major 3x3)\n";
    for (int i = 0; i < 9; ++i) rot[i / 3][i % 3] = r[static_cast<size_t>(i)];
    // The inverse transformation uses the transpose, so the matrix must be a rotation.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double dot = rot[i][0] * rot[j][0] + rot[i][1] * rot[j][1] + rot[i][2] * rot[j][2];
        if (!(std::abs(dot - (i == j ? 1 : 0)) < 1e-6))
          throw Error() << "key \"BeamFrameRotation\" is not a rotation (rows " << i << " and " << j
                        << " have dot product " << dot << ")\n";
      }
    const auto t = p.get<std::vector<double>>("BeamFrameTranslation", {0, 0, 0});
    if (t.size() != 3) throw Error() << "key \"BeamFrameTranslation\" needs three values (mm)\n";
    for (int i = 0; i < 3; ++i) trans[i] = t[static_cast<size_t>(i)];
  } else {
    // Rows of R: two unit vectors perpendicular to the beam, then the beam direction.
    const TVector3 ez = beamDir, ex = beamDir.Orthogonal().Unit(), ey = ez.Cross(ex);
    const TVector3 rows[3] = {ex, ey, ez};
    for (int i = 0; i < 3; ++i) {
      rot[i][0] = rows[i].X();
      rot[i][1] = rows[i].Y();
      rot[i][2] = rows[i].Z();
    }
    const double distance = p.get<double>("DetectorDistance", 1000);
    if (!(distance > decayDistance + decayLength))
      throw Error() << "key \"DetectorDistance\" (" << distance << " m) must lie beyond the decay region\n";
    trans[0] = trans[1] = 0;
    trans[2] = distance * 1000;
  }

  topVolume = p.get<std::string>("TopVolume");
  globalTime = p.get<double>("GlobalTimeOffset", 0);
  randomTime = p.get<double>("RandomTimeOffset", 0);
  if (!(randomTime >= 0) || !std::isfinite(globalTime + randomTime))
    throw Error() << "keys \"GlobalTimeOffset\" and \"RandomTimeOffset\" must be finite, the second >= 0 (ns)\n";

  const std::string sel = p.get<std::string>("ProcessSelection", "all");
  if (sel == "all") selection = genie::lite::ProcessSelection::kAll;
  else if (sel == "CC") selection = genie::lite::ProcessSelection::kCC;
  else if (sel == "NC") selection = genie::lite::ProcessSelection::kNC;
  else throw Error() << "unknown value \"" << sel << "\" of key \"ProcessSelection\" (all, CC or NC)\n";

  if (p.has_key("RandomSeed")) {
    seed = p.get<long>("RandomSeed");
  } else {
    seed = static_cast<long>(std::chrono::steady_clock::now().time_since_epoch().count() % 900000000) + 1;
    mf::LogInfo("GENIEHelper") << "no \"RandomSeed\" given: seeding the generator with " << seed;
  }
  rng.setSeed(seed, 0);

  // Model parameters (GeV, fm, factors): each optional, positive and finite.
  const std::pair<const char*, double*> model[] = {
      {"MaCCQE", &modelParams.MaCCQE},   {"MaNCEL", &modelParams.MaNCEL},     {"MaCCRES", &modelParams.MaCCRES},
      {"MvCCRES", &modelParams.MvCCRES}, {"MaNCRES", &modelParams.MaNCRES},   {"MvNCRES", &modelParams.MvNCRES},
      {"MaCOHpi", &modelParams.MaCOHpi}, {"R0COHpi", &modelParams.R0COHpi}, {"Sin2ThetaW", &modelParams.Sin2ThetaW}};
  for (const auto& [key, value] : model) {
    *value = p.get<double>(key, *value);
    if (!(*value > 0) || !std::isfinite(*value))
      throw Error() << "model parameter \"" << key << "\" must be positive and finite, not " << *value << "\n";
  }

  mixerBaseline = p.get<double>("MixerBaseline", 0);
  const std::string mixerConfig = p.get<std::string>("MixerConfig", "none");
  if (mixerConfig != "none" && !mixerConfig.empty()) {
    std::istringstream in(mixerConfig);
    in >> mixerName;
    std::string rest;
    std::getline(in, rest);
    rest.erase(0, rest.find_first_not_of(' '));
    auto& factory = genie::flux::GFlavorMixerFactory::Instance();
    if (!factory.IsKnownFlavorMixer(mixerName)) LoadFlavorMixerLibrary(mixerName);
    mixer.reset(factory.GetFlavorMixer(mixerName));
    if (!mixer) throw Error() << "key \"MixerConfig\": no flavour mixer \"" << mixerName << "\" is registered\n";
    mixer->Config(rest);
  }
}


// ---------------------------------------------------------------------------------------------
// Flux

namespace {
void CheckFluxValue(double v, const std::string& where) {
  if (!std::isfinite(v) || v < 0) throw Error() << where << ": flux value " << v << " is negative or not finite\n";
}
}  // namespace

void GENIEHelper::Impl::ReadFlux(const fhicl::ParameterSet& p) {
  spectra.clear();
  if (fluxType == "mono") {
    const double e = p.get<double>("MonoEnergy", 2.0);
    if (!(e > 0) || !std::isfinite(e)) throw Error() << "key \"MonoEnergy\" must be positive (GeV), not " << e << "\n";
    const double f = p.get<double>("MonoFlux", 1e-10);
    CheckFluxValue(f, "key \"MonoFlux\"");
    for (int pdg : flavors) spectra.push_back({pdg, {e, e}, {f}});  // zero-width bin: integrated flux
    return;
  }
  if (fluxType == "histogram") {
    const std::string file = p.get<std::string>("FluxFile");
    const auto names = p.get<std::vector<std::string>>("FluxHistograms");
    if (names.size() != flavors.size())
      throw Error() << "key \"FluxHistograms\" needs one histogram per entry of \"GenFlavors\" (" << flavors.size()
                    << "), not " << names.size() << "\n";
    if (access(file.c_str(), R_OK) != 0) throw Error() << "flux file \"" << file << "\" cannot be read\n";
    std::unique_ptr<TFile> in(TFile::Open(file.c_str(), "READ"));
    if (!in || in->IsZombie()) throw Error() << "flux file \"" << file << "\" is not a readable ROOT file\n";
    for (size_t i = 0; i < names.size(); ++i) {
      auto* h = dynamic_cast<TH1D*>(in->Get(names[i].c_str()));
      if (!h) throw Error() << "flux file \"" << file << "\" holds no TH1D \"" << names[i] << "\"\n";
      BinnedFlux s;
      s.pdg = flavors[i];
      const int n = h->GetNbinsX();
      if (n < 1) throw Error() << "flux histogram \"" << names[i] << "\" in \"" << file << "\" has no bins\n";
      for (int b = 1; b <= n; ++b) {
        const double v = h->GetBinContent(b);
        CheckFluxValue(v, "flux histogram \"" + names[i] + "\" in \"" + file + "\", bin " + std::to_string(b));
        s.edges.push_back(h->GetBinLowEdge(b));
        s.flux.push_back(v);
      }
      s.edges.push_back(h->GetBinLowEdge(n) + h->GetBinWidth(n));
      if (s.edges.front() < 0) throw Error() << "flux histogram \"" << names[i] << "\" starts below 0 GeV\n";
      spectra.push_back(std::move(s));
    }
    return;
  }
  // "function": per flavour a peak with a soft high-energy tail, normalised to its integral.
  const auto range = p.get<std::vector<double>>("FluxEnergyRange", {0.1, 20.0});
  if (range.size() != 2 || !(range[0] >= 0) || !(range[1] > range[0]) || !std::isfinite(range[1]))
    throw Error() << "key \"FluxEnergyRange\" needs two energies 0 <= min < max (GeV)\n";
  std::map<int, FluxShape> shapes;
  for (const FluxShape& s : DefaultFluxShapes(p.get<bool>("NearDetectorFlux", false))) shapes[s.pdg] = s;
  if (p.has_key("FluxShape")) {
    for (const auto& t : p.get<std::vector<fhicl::ParameterSet>>("FluxShape")) {
      const int pdg = t.get<int>("pdg");
      const double peak = t.get<double>("peak"), width = t.get<double>("width"), norm = t.get<double>("norm");
      if (!(peak > 0) || !(width > 0) || !std::isfinite(peak + width))
        throw Error() << "key \"FluxShape\": flavour " << pdg << " needs positive peak and width (GeV)\n";
      CheckFluxValue(norm, "key \"FluxShape\", flavour " + std::to_string(pdg) + " norm");
      shapes[pdg] = {pdg, peak, width, norm};
    }
  }
  const int nBins = 400;
  for (int pdg : flavors) {
    BinnedFlux s;
    s.pdg = pdg;
    for (int b = 0; b <= nBins; ++b) s.edges.push_back(range[0] + (range[1] - range[0]) * b / nBins);
    auto it = shapes.find(pdg);
    s.flux = it == shapes.end() ? std::vector<double>(nBins, 0.0) : evgb::FluxSpectrum(it->second, range[0], range[1], nBins);
    spectra.push_back(std::move(s));
  }
}

// ---------------------------------------------------------------------------------------------
// Target composition and vertices

void GENIEHelper::Impl::BuildComposition() {
  top = geo->GetVolume(topVolume.c_str());
  if (!top) throw Error() << "key \"TopVolume\": the geometry has no volume \"" << topVolume << "\"\n";
  // Placement chain from the world down to the first placement of TopVolume (breadth first).
  if (top != geo->GetTopVolume()) {
    struct Item {
      TGeoNode* node;
      std::vector<const TGeoMatrix*> chain;
    };
    std::vector<Item> level;
    TGeoVolume* world = geo->GetTopVolume();
    for (int i = 0; i < world->GetNdaughters(); ++i) level.push_back({world->GetNode(i), {world->GetNode(i)->GetMatrix()}});
    bool found = false;
    while (!level.empty() && !found) {
      std::vector<Item> next;
      for (const Item& it : level) {
        if (it.node->GetVolume() == top) {
          topChain = it.chain;
          found = true;
          break;
        }
        TGeoVolume* v = it.node->GetVolume();
        for (int i = 0; i < v->GetNdaughters(); ++i) {
          Item child{v->GetNode(i), it.chain};
          child.chain.push_back(v->GetNode(i)->GetMatrix());
          next.push_back(std::move(child));
        }
      }
      level.swap(next);
    }
    if (!found) throw Error() << "key \"TopVolume\": volume \"" << topVolume << "\" is not placed in the world\n";
  }
  // Element masses: own material times the volume the daughters leave, plus the daughters'
  // (each logical volume computed once).
  std::map<const TGeoVolume*, std::map<int, double>> memo;
  std::map<int, double> maxDensity;
  auto elementsOf = [&](TGeoMaterial* m, auto&& use) {
    if (!m) return;
    if (m->IsMixture()) {
      auto* mix = static_cast<TGeoMixture*>(m);
      for (int i = 0; i < mix->GetNelements(); ++i) {
        TGeoElement* el = mix->GetElement(i);
        use(el->GetZ(), std::max(1, static_cast<int>(std::lround(el->GetA()))), mix->GetWmixt()[i]);
      }
    } else if (m->GetZ() >= 1) {
      use(static_cast<int>(std::lround(m->GetZ())), std::max(1, static_cast<int>(std::lround(m->GetA()))), 1.0);
    }
  };
  std::function<const std::map<int, double>&(const TGeoVolume*)> walk = [&](const TGeoVolume* v) -> const std::map<int, double>& {
    auto it = memo.find(v);
    if (it != memo.end()) return it->second;
    std::map<int, double> masses;
    double own = v->Capacity();
    for (int i = 0; i < v->GetNdaughters(); ++i) {
      const TGeoVolume* d = v->GetNode(i)->GetVolume();
      own -= d->Capacity();
      for (const auto& [key, kg] : walk(d)) masses[key] += kg;
    }
    TGeoMaterial* m = v->GetMaterial();
    if (m && own > 0) {
      const double rho = m->GetDensity();
      elementsOf(m, [&](int Z, int A, double w) {
        const int key = genie::lite::NucleusPdg(Z, A);
        masses[key] += rho * own * w / 1000;
        maxDensity[key] = std::max(maxDensity[key], rho * w);
      });
    }
    return memo.emplace(v, std::move(masses)).first->second;
  };
  const auto& masses = walk(top);
  double total = 0;
  for (const auto& [key, kg] : masses) total += kg;
  if (!(total > 0)) throw Error() << "volume \"" << topVolume << "\" holds no matter\n";
  elements.clear();
  for (const auto& [key, kg] : masses) {
    Element e;
    e.Z = (key / 10000) % 1000;
    e.A = (key / 10) % 1000;
    e.mass = kg;
    // Scaled to the mass the caller gives (the geometry's TotalMass of the same volume).
    e.nuclei = detectorMass * (kg / total) * 1000 / e.A * kAvogadro;
    e.maxDensity = maxDensity[key];
    elements.push_back(e);
  }
}

TVector3 GENIEHelper::Impl::DrawVertex(int element) {
  const auto* box = top->Box();
  const Element& el = elements[static_cast<size_t>(element)];
  // The element has mass in the volume, so a point is found; the cap turns a geometry the
  // navigator disagrees with into an error instead of an endless loop.
  for (long attempt = 0;; ++attempt) {
    if (attempt == 10000000)
      throw Error() << "no vertex found on nucleus " << genie::lite::NucleusPdg(el.Z, el.A) << " in \"" << topVolume
                    << "\" after 1e7 points: the navigator does not see the material the composition walk found\n";
    double local[3] = {box->GetOrigin()[0] + (2 * rng.flat() - 1) * box->GetDX(),
                       box->GetOrigin()[1] + (2 * rng.flat() - 1) * box->GetDY(),
                       box->GetOrigin()[2] + (2 * rng.flat() - 1) * box->GetDZ()};
    for (auto it = topChain.rbegin(); it != topChain.rend(); ++it) {
      double master[3];
      (*it)->LocalToMaster(local, master);
      std::copy(master, master + 3, local);
    }
    ++navCalls;
    TGeoNode* node = nav->FindNode(local[0], local[1], local[2]);
    if (!node) continue;
    TGeoMaterial* m = node->GetVolume()->GetMaterial();
    double partial = 0;
    if (m) {
      const double rho = m->GetDensity();
      if (m->IsMixture()) {
        auto* mix = static_cast<TGeoMixture*>(m);
        for (int i = 0; i < mix->GetNelements(); ++i) {
          TGeoElement* e = mix->GetElement(i);
          if (e->GetZ() == el.Z && std::max(1, static_cast<int>(std::lround(e->GetA()))) == el.A)
            partial += rho * mix->GetWmixt()[i];
        }
      } else if (static_cast<int>(std::lround(m->GetZ())) == el.Z &&
                 std::max(1, static_cast<int>(std::lround(m->GetA()))) == el.A) {
        partial = rho;
      }
    }
    if (rng.flat() * el.maxDensity < partial) {
      ++vertices;
      return TVector3(local[0], local[1], local[2]);
    }
  }
}

TVector3 GENIEHelper::Impl::DetectorToBeam(const TVector3& d) const {
  const double v[3] = {d.X(), d.Y(), d.Z()};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = trans[i] + rot[i][0] * v[0] + rot[i][1] * v[1] + rot[i][2] * v[2];
  return TVector3(out[0], out[1], out[2]);
}

TVector3 GENIEHelper::Impl::BeamToDetector(const TVector3& b) const {
  const double v[3] = {b.X() - trans[0], b.Y() - trans[1], b.Z() - trans[2]};
  double out[3];
  for (int i = 0; i < 3; ++i) out[i] = rot[0][i] * v[0] + rot[1][i] * v[1] + rot[2][i] * v[2];
  return TVector3(out[0], out[1], out[2]);
}

// ---------------------------------------------------------------------------------------------
// Rates

double GENIEHelper::Impl::MixedXSec(int f0, double E, double L, int t) const {
  if (!mixer) return gen->TotalXSec(f0, t, E);
  double sum = 0;
  for (int f : kAllFlavors) {
    const double prob = mixer->Probability(f0, f, E, L);
    if (prob > 0) sum += prob * gen->TotalXSec(f, t, E);
  }
  return sum;
}

int GENIEHelper::Impl::DrawFinalFlavor(int f0, double E, double L, int t) {
  if (!mixer) return f0;
  double w[6], sum = 0;
  for (int i = 0; i < 6; ++i) {
    const double prob = mixer->Probability(f0, kAllFlavors[i], E, L);
    w[i] = prob > 0 ? prob * gen->TotalXSec(kAllFlavors[i], t, E) : 0;
    sum += w[i];
  }
  double pick = rng.flat() * sum;
  for (int i = 0; i < 6; ++i)
    if ((pick -= w[i]) < 0) return kAllFlavors[i];
  return f0;
}

namespace {
double MixerBaselineOf(double configured, const double trans[3]) {
  return configured > 0 ? configured : std::sqrt(trans[0] * trans[0] + trans[1] * trans[1] + trans[2] * trans[2]) / 1000;
}
}  // namespace

void GENIEHelper::Impl::BuildRates() {
  double eMax = 1;
  for (const auto& s : spectra) eMax = std::max(eMax, s.edges.back());
  tableProbes = mixer ? std::vector<int>(kAllFlavors, kAllFlavors + 6) : flavors;
  std::vector<std::array<int, 2>> targets;
  for (const auto& e : elements) targets.push_back({e.Z, e.A});
  gen = std::make_unique<genie::lite::InteractionGenerator>(modelParams, tableProbes, targets, eMax, selection);
  const double L = MixerBaselineOf(mixerBaseline, trans);
  rateCdf.clear();
  rateBins.clear();
  rate = 0;
  auto perPOT = [&](int f0, double E) {
    double sum = 0;
    for (size_t t = 0; t < elements.size(); ++t) sum += elements[t].nuclei * MixedXSec(f0, E, L, static_cast<int>(t));
    return sum * kXSecToM2;
  };
  for (size_t fi = 0; fi < spectra.size(); ++fi) {
    const auto& s = spectra[fi];
    for (size_t b = 0; b < s.flux.size(); ++b) {
      const double lo = s.edges[b], hi = s.edges[b + 1];
      double r;
      if (hi == lo) {
        r = s.flux[b] * perPOT(s.pdg, lo);
      } else {
        r = s.flux[b] * (hi - lo) * (perPOT(s.pdg, lo) + 4 * perPOT(s.pdg, 0.5 * (lo + hi)) + perPOT(s.pdg, hi)) / 6;
      }
      if (r <= 0) continue;
      rate += r;
      rateCdf.push_back(rate);
      rateBins.push_back({static_cast<int>(fi), static_cast<int>(b)});
    }
  }
  if (!(rate > 0) || !std::isfinite(rate))
    throw Error() << "the total interaction rate is zero (detector mass " << detectorMass << " kg in \"" << topVolume
                  << "\", flux \"" << fluxType << "\", " << flavors.size()
                  << " flavours): the generator could never fill a spill\n";
}

void GENIEHelper::Impl::StartSpill() {
  exposure = 0;
  interactionsInSpill = 0;
  if (eventsPerSpill > 0)
    spillTarget = poissonEventsPerSpill ? CLHEP::RandPoissonQ::shoot(&rng, eventsPerSpill)
                                        : static_cast<long>(std::lround(eventsPerSpill));
}

// ---------------------------------------------------------------------------------------------
// The interface

GENIEHelper::GENIEHelper(fhicl::ParameterSet const& pset, TGeoManager* geoManager, std::string const& rootFile,
                         double const& detectorMass)
    : fImpl(std::make_unique<Impl>()) {
  Impl& d = *fImpl;
  if (!geoManager) throw Error() << "no geometry manager for geometry \"" << rootFile << "\"\n";
  if (!(detectorMass > 0) || !std::isfinite(detectorMass))
    throw Error() << "the mass of \"" << pset.get<std::string>("TopVolume", "?") << "\" in \"" << rootFile << "\" is "
                  << detectorMass << " kg: the generator needs a positive mass\n";
  d.detectorMass = detectorMass;
  d.geo = geoManager;
  d.ReadConfig(pset);
  d.ReadFlux(pset);
  d.BuildComposition();
  d.nav = geoManager->AddNavigator();
  d.BuildRates();
  mf::LogInfo("GENIEHelper") << "generator ready: " << d.elements.size() << " elements in \"" << d.topVolume << "\", "
                             << d.rate << " interactions per POT, seed " << d.seed;
}

GENIEHelper::~GENIEHelper() = default;

void GENIEHelper::Initialize() {}

bool GENIEHelper::Stop() {
  Impl& d = *fImpl;
  if (d.newSpillPending) {
    d.StartSpill();
    d.newSpillPending = false;
  }
  const bool done = d.eventsPerSpill > 0 ? d.interactionsInSpill >= d.spillTarget : d.exposure >= d.potPerSpill;
  if (done) d.newSpillPending = true;
  return done;
}

double GENIEHelper::SpillExposure() const { return fImpl->exposure; }
double GENIEHelper::InteractionsPerPOT() const { return fImpl->rate; }
long GENIEHelper::NavigatorCalls() const { return fImpl->navCalls; }
long GENIEHelper::VerticesPlaced() const { return fImpl->vertices; }
long GENIEHelper::ClosedDraws() const { return fImpl->closedDraws; }
long GENIEHelper::Seed() const { return fImpl->seed; }

std::vector<std::pair<int, double>> GENIEHelper::ElementMasses() const {
  std::vector<std::pair<int, double>> out;
  for (const auto& e : fImpl->elements) out.emplace_back(genie::lite::NucleusPdg(e.Z, e.A), e.mass);
  return out;
}

namespace {

ParentMode DrawParent(CLHEP::HepRandomEngine& rng, int f0) {
  struct Entry {
    double prob;
    ParentMode mode;
  };
  static const std::map<int, std::vector<Entry>> table = {
      {14, {{0.90, {13, 211, 211, 0.427}}, {0.08, {5, 321, 321, 0.954}}, {0.02, {3, 130, 130, 0.30}}}},
      {-14, {{0.90, {14, -211, -211, 0.427}}, {0.08, {8, -321, -321, 0.954}}, {0.02, {4, 130, 130, 0.30}}}},
      {12, {{0.50, {6, 321, 321, 0.40}}, {0.30, {11, -13, 211, 0.35}}, {0.20, {1, 130, 130, 0.35}}}},
      {-12, {{0.50, {9, -321, -321, 0.40}}, {0.30, {12, 13, -211, 0.35}}, {0.20, {2, 130, 130, 0.35}}}},
      {16, {{1.0, {0, 431, 431, 0.30}}}},
      {-16, {{1.0, {0, -431, -431, 0.30}}}}};
  const auto& entries = table.at(f0);
  double u = rng.flat();
  for (const auto& e : entries)
    if ((u -= e.prob) < 0) return e.mode;
  return entries.back().mode;
}

double ParentMass(int pdg) {
  switch (std::abs(pdg)) {
    case 211: return 0.13957;
    case 321: return 0.493677;
    case 130: return 0.497611;
    case 13: return 0.105658;
    case 431: return 1.96834;
  }
  return 0;
}

}  // namespace

bool GENIEHelper::Sample(simb::MCTruth& truth, simb::MCFlux& flux, simb::GTruth& gtruth) {
  Impl& d = *fImpl;
  if (d.newSpillPending) {
    d.StartSpill();
    d.newSpillPending = false;
  }
  // Exposure of this draw.
  double dPOT;
  bool empty = false;
  if (!d.scripted.empty()) {
    dPOT = d.scripted[d.scriptedNext++ % d.scripted.size()];
    if (dPOT < 0) empty = true, dPOT = -dPOT;
  } else {
    dPOT = -std::log(1 - d.rng.flat()) / d.rate;
  }
  d.exposure += dPOT;
  if (empty) return false;
  if (d.eventsPerSpill == 0 && d.exposure > d.potPerSpill) return false;

  // Production flavour and energy.
  const double pick = d.rng.flat() * d.rate;
  const size_t k = std::min(static_cast<size_t>(std::upper_bound(d.rateCdf.begin(), d.rateCdf.end(), pick) - d.rateCdf.begin()),
                            d.rateCdf.size() - 1);
  const auto& spectrum = d.spectra[static_cast<size_t>(d.rateBins[k].flavorIndex)];
  const size_t bin = static_cast<size_t>(d.rateBins[k].bin);
  const double lo = spectrum.edges[bin], hi = spectrum.edges[bin + 1];
  const int f0 = spectrum.pdg;
  const double L = MixerBaselineOf(d.mixerBaseline, d.trans);
  double E = lo;
  if (hi > lo) {
    // Within the bin the rate follows the cross section: accept-reject on it.
    double smax = 0;
    for (double e : {lo, 0.5 * (lo + hi), hi}) {
      double s = 0;
      for (size_t t = 0; t < d.elements.size(); ++t) s += d.elements[t].nuclei * d.MixedXSec(f0, e, L, static_cast<int>(t));
      smax = std::max(smax, s);
    }
    // An energy is kept only by acceptance, never for running out of attempts: one without any
    // cross section would have no interaction to make. smax > 0 (the bin has a rate), and the
    // interpolated cross section is positive near the node that gave it.
    for (long attempt = 0;; ++attempt) {
      if (attempt == 10000000)
        throw Error() << "no energy accepted in flux bin [" << lo << ", " << hi << "] GeV of flavour " << f0
                      << " after 1e7 draws: its cross section is positive in no part of the bin the draws reach\n";
      E = lo + d.rng.flat() * (hi - lo);
      double s = 0;
      for (size_t t = 0; t < d.elements.size(); ++t) s += d.elements[t].nuclei * d.MixedXSec(f0, E, L, static_cast<int>(t));
      if (d.rng.flat() * smax * 1.05 <= s && s > 0) break;
    }
  }
  // Element by nuclei times cross section at this energy, then the final flavour.
  std::vector<double> w(d.elements.size());
  double wsum = 0;
  for (size_t t = 0; t < d.elements.size(); ++t) wsum += w[t] = d.elements[t].nuclei * d.MixedXSec(f0, E, L, static_cast<int>(t));
  double u = d.rng.flat() * wsum;
  int element = static_cast<int>(d.elements.size()) - 1;
  for (size_t t = 0; t < w.size(); ++t)
    if ((u -= w[t]) < 0) {
      element = static_cast<int>(t);
      break;
    }
  const int flavor = d.DrawFinalFlavor(f0, E, L, element);

  // Vertex (cm), decay point on the beam axis, neutrino direction from one to the other.
  const TVector3 vtx = d.DrawVertex(element);
  const TVector3 vtxBeam = d.DetectorToBeam(vtx * 10);  // mm
  const TVector3 decayBeam(0, 0, (d.decayDistance + d.rng.flat() * d.decayLength) * 1000);
  const TVector3 decayDet = d.BeamToDetector(decayBeam) * 0.1;  // cm
  const TVector3 dir = (vtx - decayDet).Unit();
  const double time = d.globalTime + d.rng.flat() * d.randomTime;

  GeneratedInteraction gi;
  if (!d.gen->Generate(d.rng, flavor, E, element, gi)) {
    // The channel drawn is closed at this energy on the bound nucleon: the draw makes no
    // interaction (its exposure counts), so interactions follow the open cross sections.
    ++d.closedDraws;
    mf::LogInfo("GENIEHelper") << "probe " << flavor << " at " << E << " GeV on " << gi.targetPdg << ": "
                               << genie::lite::ChannelName(gi.channel, gi.cc, gi.hitNucleon)
                               << " is closed at this energy; the draw makes no interaction";
    return false;
  }
  genie::lite::RotateInteraction(gi, dir);

  // Truth record.
  truth = simb::MCTruth();
  std::vector<simb::MCParticle> parts;
  const TLorentzVector pos(vtx.X(), vtx.Y(), vtx.Z(), time);
  for (size_t i = 0; i < gi.particles.size(); ++i) {
    const auto& g = gi.particles[i];
    simb::MCParticle mp(static_cast<int>(i), g.pdg, "primary", g.mother, g.mass, g.status);
    mp.AddTrajectoryPoint(pos, g.p4);
    parts.push_back(std::move(mp));
  }
  for (size_t i = 0; i < gi.particles.size(); ++i)
    if (gi.particles[i].mother >= 0) parts[static_cast<size_t>(gi.particles[i].mother)].AddDaughter(static_cast<int>(i));
  for (auto& mp : parts) truth.Add(mp);
  truth.SetOrigin(simb::kBeamNeutrino);
  truth.SetNeutrino(gi.cc ? simb::kCC : simb::kNC, gi.mode, gi.nuanceType, gi.targetPdg, gi.hitNucleon, gi.hitQuark,
                    gi.W, gi.x, gi.y, gi.Q2);

  // Generator record.
  gtruth = simb::GTruth();
  static const genie::ScatteringType_t kScatter[4] = {genie::kScQuasiElastic, genie::kScResonant,
                                                      genie::kScDeepInelastic, genie::kScCoherent};
  gtruth.fGint = gi.cc ? genie::kIntWeakCC : genie::kIntWeakNC;
  gtruth.fGscatter = kScatter[static_cast<int>(gi.channel)];
  gtruth.fNumPiPlus = gi.nPiPlus;
  gtruth.fNumPiMinus = gi.nPiMinus;
  gtruth.fNumPi0 = gi.nPi0;
  gtruth.fNumProton = gi.nProton;
  gtruth.fNumNeutron = gi.nNeutron;
  gtruth.fResNum = gi.resonant ? genie::kP33_1232 : genie::kNoResonance;
  gtruth.ftgtZ = gi.Z;
  gtruth.ftgtA = gi.A;
  gtruth.ftgtPDG = gi.targetPdg;
  gtruth.fProbePDG = gi.probe;
  gtruth.fweight = 1;
  gtruth.fXsec = gi.xsec;
  gtruth.fDiffXsec = gi.diffXsec;
  gtruth.fprobability = gi.xsec * kXSecToM2 * d.elements[static_cast<size_t>(element)].nuclei /
                        std::max(d.detectorMass, 1e-30);  // interactions per (nu/m2) per kg
  gtruth.fgQ2 = gi.Q2;
  gtruth.fgq2 = gi.q2;
  gtruth.fgW = gi.W;
  gtruth.fgT = gi.t;
  gtruth.fgX = gi.x;
  gtruth.fgY = gi.y;
  gtruth.fIsCharm = false;
  gtruth.fIsSeaQuark = false;
  gtruth.fFShadSystP4 = gi.hadSystP4;
  gtruth.fHitNucP4 = gi.hitNucP4;
  gtruth.fProbeP4 = gi.particles[0].p4;
  gtruth.fVertex = pos;

  // Flux record (beam frame, cm and GeV).
  flux = simb::MCFlux();
  const ParentMode parent = DrawParent(d.rng, f0);
  const double mParent = ParentMass(parent.ptype);
  const double eParent = std::max(E / parent.energyShare, mParent * 1.0001);
  const double pParent = std::sqrt(eParent * eParent - mParent * mParent);
  const TVector3 dirBeam = (vtxBeam - decayBeam).Unit();
  ++d.eventCount;
  flux.frun = 0;
  flux.fevtno = static_cast<int>(d.eventCount);
  flux.fntype = f0;
  flux.fndecay = parent.ndecay;
  flux.fptype = parent.ptype;
  flux.ftptype = parent.tptype;
  flux.fvx = decayBeam.X() * 0.1;
  flux.fvy = decayBeam.Y() * 0.1;
  flux.fvz = decayBeam.Z() * 0.1;
  flux.fpdpx = dirBeam.X() * pParent;
  flux.fpdpy = dirBeam.Y() * pParent;
  flux.fpdpz = dirBeam.Z() * pParent;
  flux.ftvx = flux.ftvy = flux.ftvz = 0;
  const double pTarget = std::abs(parent.ptype) == 13 ? pParent / 0.8 : pParent;
  flux.ftpx = 0;
  flux.ftpy = 0;
  flux.ftpz = pTarget;
  flux.fnimpwt = 1;
  flux.fnenergyn = flux.fnenergyf = E;
  flux.fdk2gen = 0;
  flux.fgen2vtx = (vtx - decayDet).Mag();
  ++d.interactionsInSpill;
  return true;
}

}  // namespace evgb
