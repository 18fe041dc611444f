// Weight calculators on generated interactions: exactly 1 at zero shift, positive and monotone in
// the shift for every knob, zero effect outside the knob's event class, and the same weight from
// the truth records as from an event record rebuilt from the summary fields alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Messenger/Messenger.h"
#include "TGeoManager.h"
#include "TGeoVolume.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"
#include "nutools/NuReweight/NuReweight.h"

namespace {

struct Interaction {
  simb::MCTruth truth;
  simb::GTruth gtruth;
};

const std::vector<Interaction>& Sample() {
  static const std::vector<Interaction> sample = [] {
    const char* build = std::getenv("ONYX_BUILD_DIR");
    TGeoManager* geo = TGeoManager::Import((std::string(build ? build : ".") + "/Geometry/gdml/far-tiny16.gdml").c_str());
    fhicl::ParameterSet ps;
    fhicl::make_ParameterSet(
        "TopVolume: \"vDetEnclosure\" BeamDirection: [0, 0, 1] RandomSeed: 11 FluxType: \"mono\" MonoEnergy: 2.5 "
        "GenFlavors: [14, -14] EventsPerSpill: 600",
        ps);
    evgb::GENIEHelper helper(ps, geo, "far-tiny16.gdml", geo->GetVolume("vDetEnclosure")->Weight());
    std::vector<Interaction> out;
    while (!helper.Stop()) {
      Interaction i;
      simb::MCFlux flux;
      if (helper.Sample(i.truth, flux, i.gtruth)) out.push_back(std::move(i));
    }
    return out;
  }();
  return sample;
}

// The record rebuilt from the generator record's summary fields only (no particles).
genie::EventRecord SummaryOnly(const Interaction& i) {
  genie::EventRecord rec;
  const auto& g = i.gtruth;
  auto* in = new genie::Interaction(genie::InitialState(g.ftgtPDG, g.fProbePDG),
                                    genie::ProcessInfo(static_cast<genie::ScatteringType_t>(g.fGscatter),
                                                       static_cast<genie::InteractionType_t>(g.fGint)));
  in->InitStatePtr()->SetProbeP4(g.fProbeP4);
  in->InitStatePtr()->TgtPtr()->SetHitNucPdg(i.truth.GetNeutrino().HitNuc());
  in->InitStatePtr()->TgtPtr()->SetHitNucP4(g.fHitNucP4);
  genie::Kinematics k;
  k.SetQ2(g.fgQ2, true);
  k.SetW(g.fgW, true);
  k.Setx(g.fgX, true);
  k.Sety(g.fgY, true);
  in->SetKine(k);
  genie::XclsTag tag;
  tag.SetResonance(static_cast<genie::Resonance_t>(g.fResNum));
  tag.SetNPions(g.fNumPiPlus, g.fNumPi0, g.fNumPiMinus);
  tag.SetNNucleons(g.fNumProton, g.fNumNeutron);
  in->SetExclTag(tag);
  rec.AttachSummary(in);
  return rec;
}

// Scattering types (genie codes) each knob may change.
std::set<int> AllowedScatters(int label) {
  using namespace rwgt;
  if (label <= fReweightVecCCQEshape) return {1};
  if (label <= fReweightMvNCRES) return {4};
  if (label <= fReweightR0COHpi) return {5};
  if (label <= fReweightNormDISCC || label == fReweightRnubarnuCC || label == fReweightDISNuclMod) return {3};
  if (label == fReweightNC) return {1, 3, 4, 5};
  if (label == fReweightAGKY_xF1pi || label == fReweightAGKY_pT1pi) return {3};
  if (label >= fReweightFormZone && label <= fReweightFrPiProd_N) return {1, 3, 4};
  if (label == fReweightCCQEPauliSupViaKF || label == fReweightCCQEMomDistroFGtoSF) return {1};
  return {4};
}

TEST(NuReweight, EveryKnobIsOneAtZeroPositiveMonotoneAndStaysInItsClass) {
  const auto& sample = Sample();
  ASSERT_GT(sample.size(), 500u);
  std::set<int> scatters;
  for (const auto& i : sample) scatters.insert(i.gtruth.fGscatter);
  EXPECT_EQ(scatters, (std::set<int>{1, 3, 4, 5})) << "the sample lacks a channel";
  const double shifts[] = {-2, -1, 0, 1, 2};
  for (int label = 1; label <= rwgt::fReweightTheta_Delta2Npi; ++label) {
    std::vector<std::unique_ptr<rwgt::NuReweight>> calc;
    for (double s : shifts) {
      calc.push_back(std::make_unique<rwgt::NuReweight>());
      calc.back()->AddReweightValue(static_cast<rwgt::EReweightLabel>(label), s);
      calc.back()->Configure();
    }
    int changed = 0;
    for (const auto& i : sample) {
      double w[5];
      for (int k = 0; k < 5; ++k) w[k] = calc[static_cast<size_t>(k)]->CalcWeight(i.truth, i.gtruth);
      ASSERT_EQ(w[2], 1.0) << "knob " << label;
      for (int k = 0; k < 5; ++k) ASSERT_GT(w[k], 0) << "knob " << label;
      const bool up = w[0] <= w[1] && w[1] <= w[2] && w[2] <= w[3] && w[3] <= w[4];
      const bool down = w[0] >= w[1] && w[1] >= w[2] && w[2] >= w[3] && w[3] >= w[4];
      EXPECT_TRUE(up || down) << "knob " << label << " not monotone: " << w[0] << " " << w[1] << " " << w[3] << " "
                              << w[4];
      if (w[0] != 1.0 || w[4] != 1.0) {
        ++changed;
        EXPECT_TRUE(AllowedScatters(label).count(i.gtruth.fGscatter))
            << "knob " << label << " acts on scattering type " << i.gtruth.fGscatter;
      }
      // The same number from the summary alone.
      EXPECT_DOUBLE_EQ(calc[4]->CalculateWeight(SummaryOnly(i)), w[4]) << "knob " << label;
    }
    if (label < rwgt::fReweightRvpCC1pi || label > rwgt::fReweightRvbarnNC2pi) {
      EXPECT_GT(changed, 0) << "knob " << label << " changes no event of the sample";
    }
  }
}

// For neutrinos every term of the quasi-elastic cross section grows with the axial form factor,
// so a larger axial mass raises the weight of every high-Q2 event (for anti-neutrinos the
// interference term can go the other way).
TEST(NuReweight, AxialMassRaisesHighQ2NeutrinoQuasiElasticEvents) {
  rwgt::NuReweight up;
  up.AddReweightValue(rwgt::fReweightMaCCQE, 1);
  up.Configure();
  int high = 0;
  for (const auto& i : Sample()) {
    if (i.gtruth.fGscatter != 1 || i.gtruth.fGint != 2 || i.gtruth.fProbePDG != 14 || i.gtruth.fgQ2 < 0.5) continue;
    EXPECT_GT(up.CalcWeight(i.truth, i.gtruth), 1.0);
    ++high;
  }
  EXPECT_GT(high, 0);
}

TEST(Messenger, ReweightingStreamsTakeTheLevelsSet) {
  genie::Messenger::Instance()->SetPriorityLevel("GENIEReweight", pERROR);
  genie::Messenger::Instance()->StartCapture();
  rwgt::GENIEReweight calc;
  calc.AddReweightValue(static_cast<rwgt::EReweightLabel>(99), 1);  // warning suppressed
  EXPECT_TRUE(genie::Messenger::Instance()->StopCapture().empty());
  genie::Messenger::Instance()->SetPriorityLevel("GENIEReweight", pWARN);
  genie::Messenger::Instance()->StartCapture();
  calc.AddReweightValue(static_cast<rwgt::EReweightLabel>(99), 1);
  EXPECT_EQ(genie::Messenger::Instance()->StopCapture().size(), 1u);
  EXPECT_TRUE(calc.ReweightValues().empty());
}

}  // namespace
