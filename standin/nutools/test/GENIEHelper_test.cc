// The generator interface on the tiny far detector: every interaction's records are consistent
// (four-momentum, charge, baryon number, kinematic identities, truth = generator record,
// decay point -> vertex along the neutrino), spill rules with scripted exposures, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "TDatabasePDG.h"
#include "TGeoManager.h"
#include "TGeoVolume.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "FluxDrivers/GFlavorMixerFactory.h"
#include "TFile.h"
#include "TH1D.h"
#include "nutools/EventGeneratorBase/GENIE/FluxShapes.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"

namespace {

TGeoManager* TinyFar() {
  static TGeoManager* geo = [] {
    const char* build = std::getenv("ONYX_BUILD_DIR");
    const std::string file = std::string(build ? build : ".") + "/Geometry/gdml/far-tiny16.gdml";
    return TGeoManager::Import(file.c_str());
  }();
  return geo;
}

fhicl::ParameterSet Config(const std::string& extra) {
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet("TopVolume: \"vDetEnclosure\" BeamDirection: [0, 0.0525358, 0.9986190] RandomSeed: 7 " +
                               extra,
                           ps);
  return ps;
}

double Mass() { return TinyFar()->GetVolume("vDetEnclosure")->Weight(); }

int Charge3(int pdg) {
  if (pdg > 1000000000) return 3 * ((pdg / 10000) % 1000);
  auto* p = TDatabasePDG::Instance()->GetParticle(pdg);
  return p ? static_cast<int>(std::lround(p->Charge())) : 0;
}
int Baryons(int pdg) {
  if (pdg > 1000000000) return (pdg / 10) % 1000;
  const int a = std::abs(pdg);
  return (a == 2212 || a == 2112) ? (pdg > 0 ? 1 : -1) : 0;
}

TEST(GENIEHelper, EveryInteractionIsConsistent) {
  ASSERT_NE(TinyFar(), nullptr);
  evgb::GENIEHelper helper(Config("FluxType: \"mono\" MonoEnergy: 3.0 EventsPerSpill: 1000"), TinyFar(), "far-tiny16.gdml",
                           Mass());
  helper.Initialize();
  ASSERT_FALSE(helper.Stop());
  int n = 0;
  while (!helper.Stop()) {
    simb::MCTruth truth;
    simb::MCFlux flux;
    simb::GTruth gt;
    ASSERT_TRUE(helper.Sample(truth, flux, gt));
    ++n;
    ASSERT_TRUE(truth.NeutrinoSet());
    const auto& nu = truth.GetNeutrino();
    TLorentzVector in, out;
    int qIn = 0, qOut = 0, bIn = 0, bOut = 0;
    for (int i = 0; i < truth.NParticles(); ++i) {
      const auto& p = truth.GetParticle(i);
      EXPECT_EQ(p.TrackId(), i);
      if (p.StatusCode() == 0) in += p.Momentum(), qIn += Charge3(p.PdgCode()), bIn += Baryons(p.PdgCode());
      if (p.StatusCode() == 1 || p.StatusCode() == 15)
        out += p.Momentum(), qOut += Charge3(p.PdgCode()), bOut += Baryons(p.PdgCode());
      if (p.StatusCode() == 1) {
        EXPECT_NEAR(p.Momentum().M(), p.Mass(), 1e-6) << "off its mass shell: " << p.PdgCode();
      }
    }
    EXPECT_NEAR((in - out).Vect().Mag(), 0, 1e-3);
    EXPECT_NEAR(in.E() - out.E(), 0, 1e-3);
    EXPECT_EQ(qIn, qOut);
    EXPECT_EQ(bIn, bOut);
    EXPECT_GE(gt.fgQ2, 0);
    EXPECT_GE(nu.X(), 0);
    EXPECT_LE(nu.Y(), 1);
    EXPECT_DOUBLE_EQ(nu.QSqr(), gt.fgQ2);
    EXPECT_DOUBLE_EQ(nu.W(), gt.fgW);
    // Kinematic identities from the stored four-vectors.
    const TLorentzVector k = nu.Nu().Momentum(), q = k - nu.Lepton().Momentum();
    EXPECT_NEAR(-q.M2(), nu.QSqr(), 1e-6 * std::max(1.0, nu.QSqr()));
    if (gt.fGscatter != 5) {
      const TLorentzVector p = gt.fHitNucP4;
      EXPECT_NEAR(p.Dot(q) / p.Dot(k), nu.Y(), 1e-6);
      EXPECT_NEAR((p + q).M(), nu.W(), 1e-6 * std::max(1.0, nu.W()));
    }
    // The lepton's mother is the neutrino and its code follows the current.
    const int lep = nu.Lepton().PdgCode(), probe = nu.Nu().PdgCode();
    EXPECT_EQ(nu.Lepton().Mother(), 0);
    EXPECT_EQ(lep, nu.CCNC() == simb::kNC ? probe : (probe > 0 ? probe - 1 : probe + 1));
    EXPECT_GT(flux.fgen2vtx, 0);
    EXPECT_EQ(flux.fntype, probe);  // no mixer
  }
  EXPECT_EQ(n, 1000);
  EXPECT_LT(static_cast<double>(helper.NavigatorCalls()) / helper.VerticesPlaced(), 100);
}

TEST(GENIEHelper, SpillRulesWithScriptedExposures) {
  struct Case {
    const char* what;
    std::string config;
    std::vector<bool> samples;  // Sample() answers of one spill
    double exposure;
  } cases[] = {
      {"a draw landing exactly on POTPerSpill is kept, the spill then stops",
       "POTPerSpill: 10 ScriptedExposures: [4, 6]", {true, true}, 10},
      {"a draw crossing POTPerSpill gives nothing", "POTPerSpill: 10 ScriptedExposures: [4, 7]", {true, false}, 11},
      {"an empty spill costs one draw", "POTPerSpill: 10 ScriptedExposures: [12]", {false}, 12},
      {"a scripted empty draw still adds its exposure", "POTPerSpill: 10 ScriptedExposures: [-3, 7]", {false, true}, 10},
      {"events-per-spill mode counts interactions", "EventsPerSpill: 3 ScriptedExposures: [5, -1, 5, 5]",
       {true, false, true, true}, 16},
  };
  for (const Case& c : cases) {
    evgb::GENIEHelper helper(Config("FluxType: \"mono\" " + c.config), TinyFar(), "far-tiny16.gdml", Mass());
    std::vector<bool> got;
    while (!helper.Stop()) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      got.push_back(helper.Sample(t, f, g));
      ASSERT_LT(got.size(), 10u) << c.what;
    }
    EXPECT_EQ(got, c.samples) << c.what;
    EXPECT_DOUBLE_EQ(helper.SpillExposure(), c.exposure) << c.what;
    EXPECT_FALSE(helper.Stop()) << c.what << ": the call after a complete spill starts a new one";
    EXPECT_DOUBLE_EQ(helper.SpillExposure(), 0) << c.what;
  }
}

TEST(GENIEHelper, BadInputIsAnExceptionNamingIt) {
  struct Case {
    const char* what;
    std::string config;
    double mass;
    const char* expected;
  } cases[] = {
      {"unknown flux type", "FluxType: \"beam\"", 1000, "\"beam\" of key \"FluxType\""},
      {"empty flavour list", "GenFlavors: []", 1000, "\"GenFlavors\" lists no"},
      {"missing flux file", "FluxType: \"histogram\" FluxFile: \"/nonexistent/flux.root\" FluxHistograms: [a, b, c, d]",
       1000, "/nonexistent/flux.root"},
      {"missing top volume", "TopVolume: \"vNoSuchVolume\"", 1000, "vNoSuchVolume"},
      {"zero mass", "", 0, "positive mass"},
      {"negative flux shape", "FluxShape: [{pdg: 14 peak: 2 width: 0.5 norm: -1}]", 1000, "norm: flux value -1"},
      {"zero flux everywhere", "GenFlavors: [16] ", 1000, "rate is zero"},
      {"unknown process selection", "ProcessSelection: \"CCNC\"", 1000, "\"ProcessSelection\""},
      {"unknown mixer", "MixerConfig: \"nosuchmixer\"", 1000, "nosuchmixer_mixer.plugin"},
      {"mixer name with a path", "MixerConfig: \"../lib/evil\"", 1000, "invalid flavour mixer name"},
      {"beam frame not a rotation", "BeamFrameRotation: [1, 0, 0, 0, 2, 0, 0, 0, 1]", 1000, "not a rotation"},
      {"non-positive model parameter", "MaCCQE: 0", 1000, "\"MaCCQE\""},
      {"spill exposure", "POTPerSpill: -5", 1000, "\"POTPerSpill\""},
  };
  for (const Case& c : cases) {
    try {
      evgb::GENIEHelper helper(Config(c.config), TinyFar(), "far-tiny16.gdml", c.mass);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// Flux files as the project's tool writes them, and broken ones.
std::string FluxFile(const std::string& name, double badValue, int badBin) {
  const std::string file = testing::TempDir() + name;
  evgb::WriteFluxHistograms(file, evgb::DefaultFluxShapes(), 0.1, 20, 400);
  if (badBin > 0) {
    TFile f(file.c_str(), "RECREATE");
    for (const auto& shape : evgb::DefaultFluxShapes()) {
      TH1D h(evgb::FluxHistogramName(shape.pdg).c_str(), "", 400, 0.1, 20);
      const auto flux = evgb::FluxSpectrum(shape, 0.1, 20, 400);
      for (int b = 0; b < 400; ++b) h.SetBinContent(b + 1, flux[static_cast<size_t>(b)]);
      if (shape.pdg == -14) h.SetBinContent(badBin, badValue);
      h.Write();
    }
    f.Close();
  }
  return file;
}

TEST(GENIEHelper, HistogramFluxEqualsTheFunctionItWasMadeFrom) {
  const std::string file = FluxFile("flux_good.root", 0, 0);
  const std::string names = "FluxHistograms: [numu, numubar, nue, nuebar]";
  evgb::GENIEHelper fromFile(Config("FluxType: \"histogram\" FluxFile: \"" + file + "\" " + names), TinyFar(),
                             "far-tiny16.gdml", Mass());
  evgb::GENIEHelper fromFunction(Config(""), TinyFar(), "far-tiny16.gdml", Mass());
  EXPECT_NEAR(fromFile.InteractionsPerPOT() / fromFunction.InteractionsPerPOT(), 1, 1e-9);

  struct Case {
    const char* what;
    std::string config;
    const char* expected;
  } cases[] = {
      {"missing histogram", "FluxFile: \"" + file + "\" FluxHistograms: [numu, numubar, nue, nothere]", "\"nothere\""},
      {"one name per flavour", "FluxFile: \"" + file + "\" FluxHistograms: [numu]", "one histogram per entry"},
      {"negative bin", "FluxFile: \"" + FluxFile("flux_negative.root", -1e-12, 17) + "\" " + names,
       "\"numubar\" in \"" },
      {"non-finite bin", "FluxFile: \"" + FluxFile("flux_nan.root", std::nan(""), 3) + "\" " + names, "bin 3"},
      {"not a ROOT file", "FluxFile: \"" + std::string(std::getenv("ONYX_BUILD_DIR") ? std::getenv("ONYX_BUILD_DIR") : ".") +
                               "/Geometry/gdml/far-tiny16.gdml\" " + names,
       "far-tiny16.gdml"},
  };
  for (const Case& c : cases) {
    try {
      evgb::GENIEHelper helper(Config("FluxType: \"histogram\" " + c.config), TinyFar(), "far-tiny16.gdml", Mass());
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(GENIEHelper, ProcessSelectionDrawsOneCurrentWithItsRate) {
  const std::string mono = "FluxType: \"mono\" MonoEnergy: 3 EventsPerSpill: 200 ";
  evgb::GENIEHelper all(Config(mono), TinyFar(), "far-tiny16.gdml", Mass());
  evgb::GENIEHelper cc(Config(mono + "ProcessSelection: \"CC\""), TinyFar(), "far-tiny16.gdml", Mass());
  evgb::GENIEHelper nc(Config(mono + "ProcessSelection: \"NC\""), TinyFar(), "far-tiny16.gdml", Mass());
  EXPECT_NEAR((cc.InteractionsPerPOT() + nc.InteractionsPerPOT()) / all.InteractionsPerPOT(), 1, 1e-9);
  EXPECT_LT(nc.InteractionsPerPOT(), cc.InteractionsPerPOT());
  for (auto [helper, current] : {std::pair<evgb::GENIEHelper*, int>{&cc, simb::kCC}, {&nc, simb::kNC}}) {
    while (!helper->Stop()) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      ASSERT_TRUE(helper->Sample(t, f, g));
      EXPECT_EQ(t.GetNeutrino().CCNC(), current);
    }
  }
}

TEST(GENIEHelper, DrawsOnChannelsClosedAtTheirEnergyMakeNoInteraction) {
  // At 0.117449 GeV (where a far-detector job stopped) the tables give muon-neutrino CC
  // quasi-elastic scattering a cross section, but no bound nucleon can make it: those draws make
  // nothing and the spill goes on; every interaction made is NC.
  evgb::GENIEHelper helper(Config("FluxType: \"mono\" MonoEnergy: 0.117449 GenFlavors: [14] EventsPerSpill: 200"),
                           TinyFar(), "far-tiny16.gdml", Mass());
  int made = 0, empty = 0;
  while (!helper.Stop()) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    if (!helper.Sample(t, f, g)) {
      ++empty;
      EXPECT_FALSE(t.NeutrinoSet());
      continue;
    }
    ++made;
    EXPECT_EQ(t.GetNeutrino().CCNC(), simb::kNC);
    EXPECT_NEAR(t.GetNeutrino().Nu().E(), 0.117449, 1e-9);
  }
  EXPECT_EQ(made, 200);
  EXPECT_EQ(helper.ClosedDraws(), empty);
  EXPECT_GT(empty, 10);
}

TEST(GENIEHelper, MixerLibraryIsLoadedThroughItsManifest) {
  auto& factory = genie::flux::GFlavorMixerFactory::Instance();
  ASSERT_FALSE(factory.IsKnownFlavorMixer("genietest::GFlavorTestMixer"));
  evgb::GENIEHelper helper(
      Config("FluxType: \"mono\" GenFlavors: [14] MixerConfig: \"genietest::GFlavorTestMixer\" EventsPerSpill: 400"),
      TinyFar(), "far-tiny16.gdml", Mass());
  EXPECT_TRUE(factory.IsKnownFlavorMixer("genietest::GFlavorTestMixer"));
  int numu = 0, nue = 0;
  while (!helper.Stop()) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    ASSERT_TRUE(helper.Sample(t, f, g));
    (t.GetNeutrino().Nu().PdgCode() == 14 ? numu : nue)++;
  }
  // Half arrive as nu_e (their cross section at 2 GeV is within a few per cent of nu_mu's).
  EXPECT_NEAR(double(nue) / (numu + nue), 0.5, 0.1);
}

TEST(GENIEHelper, SwapMixerTurnsMuonNeutrinosIntoElectronNeutrinos) {
  evgb::GENIEHelper helper(Config("FluxType: \"mono\" GenFlavors: [14] MixerConfig: \"swap\" EventsPerSpill: 50"),
                           TinyFar(), "far-tiny16.gdml", Mass());
  while (!helper.Stop()) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    ASSERT_TRUE(helper.Sample(t, f, g));
    EXPECT_EQ(t.GetNeutrino().Nu().PdgCode(), 12);
    EXPECT_EQ(f.fntype, 14);
  }
}

}  // namespace
