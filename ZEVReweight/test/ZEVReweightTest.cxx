// Generator reweighting of stored records with the stand-in engine: the two weighting modes, the
// record rebuilt from a generator record, index errors, and agreement with the engine's own
// conversion of the truth records the generator record was copied from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeneratorRecords.h"
#include "ZEVReweight/ZEVReweight.h"
#include "cetlib_except/exception.h"
#include "nutools/NuReweight/NuReweight.h"

namespace {

using cafrwgt::ZEVReweight;

/// Engine e of `rw` gets one knob per entry of `knobs[e]`.
void Build(ZEVReweight& rw, const std::vector<std::vector<std::pair<rwgt::EReweightLabel, double>>>& knobs) {
  for (size_t e = 0; e < knobs.size(); ++e)
    for (const auto& [label, sigma] : knobs[e]) rw.AddReweightValue(label, sigma, unsigned(e));
  rw.Configure(-1);
}

/// The engine's own weight of one rebuilt record, with the knob set alone.
double EngineWeight(rwgt::EReweightLabel label, double sigma, const zev::SRGenerator& g) {
  ZEVReweight rw;
  rwgt::GENIEReweight engine;
  engine.AddReweightValue(label, sigma);
  engine.Configure();
  return engine.CalculateWeight(rw.RetrieveGHEP(g));
}

std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "ZEVReweight");
    return e.what();
  }
  ADD_FAILURE() << "no exception";
  return "";
}

const auto kMaCCQE = rwgt::fReweightMaCCQE;
const auto kMaCCRES = rwgt::fReweightMaCCRES;

TEST(ZEVReweight, NoEnginesGiveNoWeights) {
  ZEVReweight rw;
  EXPECT_EQ(rw.NReweights(), 0u);
  EXPECT_TRUE(rw.CalcWeightVector({}).empty());
  EXPECT_TRUE(rw.CalcWeightVector({zevtest::QuasiElastic()}).empty());
}

TEST(ZEVReweight, ARecordWithoutGeneratorRecordsWeighsOneForEveryEngine) {
  ZEVReweight rw;
  Build(rw, {{{kMaCCQE, 1}}, {{kMaCCRES, -1}}});
  EXPECT_EQ(rw.CalcWeightVector({}), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(rw.CalcWeight({}, 0), 1.0);
  EXPECT_EQ(rw.CalcWeight({}, 1), 1.0);
  rw.WgtMultiNeutrino();
  EXPECT_EQ(rw.CalcWeightVector({}), (std::vector<double>{1.0, 1.0}));
}

// In the first-interaction mode the weight is the engine's weight of the first interaction alone.
TEST(ZEVReweight, FirstInteractionModeIgnoresTheOthers) {
  ZEVReweight rw;
  Build(rw, {{{kMaCCQE, 1}}, {{kMaCCRES, 1}}});
  const zev::SRGenerator qe = zevtest::QuasiElastic(), res = zevtest::DeltaResonance();
  const std::vector<double> alone = rw.CalcWeightVector({qe});
  EXPECT_EQ(alone, (std::vector<double>{EngineWeight(kMaCCQE, 1, qe), EngineWeight(kMaCCRES, 1, qe)}));
  EXPECT_NE(alone[0], 1.0);  // the knob concerns this interaction
  EXPECT_EQ(rw.CalcWeightVector({qe, res, res}), alone);
  EXPECT_EQ(rw.CalcWeightVector({qe, res, zevtest::QuasiElastic(5.0)}), alone);
  EXPECT_EQ(rw.CalcWeight({qe, res, res}, 0), alone[0]);
  EXPECT_EQ(rw.CalcWeight({qe, res, res}, 1), alone[1]);
}

// All interactions, each weighted by its visible-energy fraction: both operations agree.
TEST(ZEVReweight, AllInteractionsModeSumsWeightsTimesFractions) {
  struct Case {
    const char* what;
    double fraction1, fraction2;
    double sigma;
  };
  const Case cases[] = {{"fractions 0.75 and 0.25, shifted knobs", 0.75, 0.25, 1.5},
                        {"fractions 0.5 and 0.3, unshifted knobs: the sum of the fractions", 0.5, 0.3, 0.0}};
  for (const Case& c : cases) {
    ZEVReweight rw;
    rw.WgtMultiNeutrino();
    Build(rw, {{{kMaCCQE, c.sigma}, {kMaCCRES, c.sigma}}, {{kMaCCRES, -c.sigma}}});
    zev::SRGenerator qe = zevtest::QuasiElastic(), res = zevtest::DeltaResonance();
    qe.fVisEfraction = c.fraction1;
    res.fVisEfraction = c.fraction2;
    const std::vector<double> w = rw.CalcWeightVector({qe, res});
    ASSERT_EQ(w.size(), 2u) << c.what;
    for (unsigned e = 0; e < 2; ++e) {
      rwgt::GENIEReweight& engine = *rw.GenieReweight(int(e));
      const double expected = engine.CalculateWeight(rw.RetrieveGHEP(qe)) * c.fraction1 +
                              engine.CalculateWeight(rw.RetrieveGHEP(res)) * c.fraction2;
      EXPECT_DOUBLE_EQ(w[e], expected) << c.what << ", engine " << e;
      EXPECT_EQ(rw.CalcWeight({qe, res}, e), w[e]) << c.what << ", engine " << e;
    }
    if (c.sigma == 0) {
      EXPECT_DOUBLE_EQ(w[0], 0.8) << c.what;
    } else {
      EXPECT_NE(w[0], c.fraction1 + c.fraction2) << c.what;
    }
  }
}

TEST(ZEVReweight, RebuiltRecordCarriesTheGeneratorRecord) {
  ZEVReweight rw;
  zev::SRGenerator g = zevtest::DeltaResonance();
  g.fParticleList[3].fPolz.SetXYZ(0, 0, 1e-9);  // any component not 0: polarised
  g.fParticleList[4].fRescatterCode = 3;
  g.fIsCharm = true;
  const genie::EventRecord r = rw.RetrieveGHEP(g);
  EXPECT_EQ(r.Weight(), g.fweight);
  EXPECT_EQ(r.Probability(), g.fprobability);
  EXPECT_EQ(r.XSec(), g.fXsec);
  EXPECT_EQ(r.DiffXSec(), g.fDiffXsec);
  EXPECT_EQ(r.DiffXSecVars(), genie::kPSNull);
  EXPECT_EQ(*r.Vertex(), g.fVertex);
  ASSERT_EQ(r.GetEntries(), int(g.fParticleList.size()));
  for (int i = 0; i < r.GetEntries(); ++i) {
    const genie::GHepParticle& p = *r.Particle(i);
    const zev::SRGenParticle& s = g.fParticleList[size_t(i)];
    EXPECT_EQ(p.Pdg(), s.fPdgCode) << i;
    EXPECT_EQ(int(p.Status()), s.fStatus) << i;
    EXPECT_EQ(p.FirstMother(), s.fMother) << i;
    EXPECT_EQ(p.LastMother(), -1) << i;
    EXPECT_EQ(p.FirstDaughter(), s.fFirstDaughter) << i;
    EXPECT_EQ(p.LastDaughter(), s.fLastDaughter) << i;
    EXPECT_EQ(*p.P4(), s.fP4) << i;
    EXPECT_EQ(*p.X4(), s.fNuclVtx) << i;
    EXPECT_EQ(p.RescatterCode(), s.fRescatterCode) << i;
    EXPECT_EQ(p.PolzIsSet(), i == 3) << i;  // (0, 0, 0) sets no polarisation
  }
  const genie::Interaction& in = *r.Summary();
  EXPECT_EQ(int(in.ProcInfo().ScatteringTypeId()), g.fGscatter);
  EXPECT_EQ(int(in.ProcInfo().InteractionTypeId()), g.fGint);
  EXPECT_EQ(in.ExclTag().NPiPlus(), 1);
  EXPECT_EQ(in.ExclTag().NProtons(), 1);
  EXPECT_EQ(int(in.ExclTag().Resonance()), 0);
  EXPECT_TRUE(in.ExclTag().IsCharmEvent());
  EXPECT_EQ(in.ExclTag().CharmHadronPdg(), 0);
  EXPECT_EQ(in.Kine().FSLeptonP4(), g.fParticleList[3].fP4);
  EXPECT_EQ(in.Kine().HadSystP4(), g.fFShadSystP4);
  EXPECT_EQ(in.InitState().TgtPdg(), g.ftgtPDG);
  EXPECT_EQ(in.InitState().ProbePdg(), 14);
  EXPECT_EQ(in.InitState().Tgt().HitNucPdg(), 2112);
  EXPECT_EQ(in.InitState().Tgt().HitNucP4(), g.fParticleList[2].fP4);
  EXPECT_EQ(*in.InitState().GetProbeP4(), g.fParticleList[0].fP4);
  EXPECT_EQ(*in.InitState().GetTgtP4(), g.fParticleList[1].fP4);
}

TEST(ZEVReweight, EnginesAreAddedOnePerNewIndex) {
  ZEVReweight rw;
  rw.AddReweightValue(kMaCCQE, 1, 0);
  rw.AddReweightValue(kMaCCRES, 1, 0);
  EXPECT_EQ(rw.NReweights(), 1u);
  EXPECT_EQ(rw.GenieReweight(0)->ReweightValues().size(), 2u);  // two knobs on the one engine
  rw.AddReweightValue(kMaCCQE, -1, 1);
  EXPECT_EQ(rw.NReweights(), 2u);
  EXPECT_EQ(rw.GenieReweight(1)->ReweightValues().size(), 1u);
  rw.Configure(-1);
  EXPECT_TRUE(rw.GenieReweight(0)->IsConfigured() && rw.GenieReweight(1)->IsConfigured());
  ZEVReweight one;
  one.AddReweightValue(kMaCCQE, 1, 0);
  one.AddReweightValue(kMaCCQE, 1, 1);
  one.Configure(1);
  EXPECT_FALSE(one.GenieReweight(0)->IsConfigured());
  EXPECT_TRUE(one.GenieReweight(1)->IsConfigured());
}

// Indices out of range throw, naming the index and the number of engines; a generator record
// whose lepton index is not in its particle list throws naming both.
TEST(ZEVReweight, BadIndicesThrowNamingIndexAndEngines) {
  ZEVReweight rw;
  Build(rw, {{{kMaCCQE, 1}}, {{kMaCCRES, 1}}});
  const std::vector<zev::SRGenerator> gen = {zevtest::QuasiElastic()};
  const struct {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"AddReweightValue above the count", [&] { rw.AddReweightValue(kMaCCQE, 1, 3); }, "AddReweightValue: engine index 3 is out of range (2 engines)"},
      {"Configure at the count", [&] { rw.Configure(2); }, "Configure: engine index 2 is out of range (2 engines)"},
      {"GenieReweight negative", [&] { rw.GenieReweight(-1); }, "GenieReweight: engine index -1 is out of range (2 engines)"},
      {"GenieReweight at the count", [&] { rw.GenieReweight(2); }, "GenieReweight: engine index 2 is out of range (2 engines)"},
      {"CalcWeight at the count", [&] { rw.CalcWeight(gen, 2); }, "CalcWeight: engine index 2 is out of range (2 engines)"},
      {"CalcWeight at the count, no generator records", [&] { rw.CalcWeight({}, 7); }, "CalcWeight: engine index 7 is out of range (2 engines)"},
  };
  for (const auto& c : cases) EXPECT_NE(Message(c.call).find(c.message), std::string::npos) << c.what;
  EXPECT_EQ(rw.NReweights(), 2u);

  for (int lepton : {-1, 5, 6}) {
    zev::SRGenerator g = zevtest::QuasiElastic();  // 5 particles
    g.fFSLeptonIndx = lepton;
    const std::string m = Message([&] { rw.CalcWeightVector({g}); });
    EXPECT_NE(m.find("fFSLeptonIndx " + std::to_string(lepton) + " is not an index of fParticleList (5 particles)"),
              std::string::npos)
        << m;
  }
  zev::SRGenerator empty;  // no particles at all
  EXPECT_NE(Message([&] { rw.RetrieveGHEP(empty); }).find("(0 particles)"), std::string::npos);
}

/// The truth records a generator record is copied from, as the generator writes them.
void TruthOf(const zev::SRGenerator& g, simb::MCTruth& truth, simb::GTruth& gt) {
  for (size_t i = 0; i < g.fParticleList.size(); ++i) {
    const zev::SRGenParticle& p = g.fParticleList[i];
    simb::MCParticle part(int(i), p.fPdgCode, "primary", p.fMother, 1.0, p.fStatus);
    part.AddTrajectoryPoint(p.fNuclVtx, p.fP4);
    part.SetRescatter(p.fRescatterCode);
    for (int d = p.fFirstDaughter; d >= 0 && d <= p.fLastDaughter; ++d) part.AddDaughter(d);
    truth.Add(part);
  }
  truth.SetNeutrino(0, 0, 1001, g.ftgtPDG, g.fHitNucleon, g.fHitQuark, g.fgW, g.fgX, g.fgY, g.fgQ2);
  gt.fGint = g.fGint;
  gt.fGscatter = g.fGscatter;
  gt.fNumPiPlus = g.fNumPiPlus;
  gt.fNumPiMinus = g.fNumPiMinus;
  gt.fNumPi0 = g.fNumPi0;
  gt.fNumProton = g.fNumProton;
  gt.fNumNeutron = g.fNumNeutron;
  gt.fResNum = g.fResNum;
  gt.ftgtPDG = g.ftgtPDG;
  gt.fProbePDG = g.fProbePDG;
  gt.fweight = g.fweight;
  gt.fprobability = g.fprobability;
  gt.fXsec = g.fXsec;
  gt.fDiffXsec = g.fDiffXsec;
  gt.fgQ2 = g.fgQ2;
  gt.fgq2 = g.fgq2;
  gt.fgW = g.fgW;
  gt.fgT = g.fgT;
  gt.fgX = g.fgX;
  gt.fgY = g.fgY;
  gt.fIsCharm = g.fIsCharm;
  gt.fIsSeaQuark = g.fIsSeaQuark;
  gt.fFShadSystP4 = g.fFShadSystP4;
  gt.fVertex = g.fVertex;
}

// The engine's own conversion of the truth records and the rebuilt generator record weigh alike.
TEST(ZEVReweight, SameWeightAsTheEnginesConversionOfTheTruth) {
  const rwgt::EReweightLabel knobs[] = {rwgt::fReweightMaCCQE, rwgt::fReweightMaCCRES, rwgt::fReweightNormCCQE,
                                        rwgt::fReweightMFP_pi, rwgt::fReweightAGKY_xF1pi};
  for (const zev::SRGenerator& g : {zevtest::QuasiElastic(), zevtest::DeltaResonance()}) {
    simb::MCTruth truth;
    simb::GTruth gt;
    TruthOf(g, truth, gt);
    for (rwgt::EReweightLabel knob : knobs) {
      for (double sigma : {-2.0, 1.0}) {
        rwgt::NuReweight nu;
        nu.AddReweightValue(knob, sigma);
        nu.Configure();
        ZEVReweight rw;
        rw.AddReweightValue(knob, sigma, 0);
        rw.Configure(0);
        EXPECT_DOUBLE_EQ(rw.CalcWeight({g}, 0), nu.CalcWeight(truth, gt)) << "knob " << int(knob) << " at " << sigma;
      }
    }
  }
}

}  // namespace
