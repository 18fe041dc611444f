#include "nutools/NuReweight/NuReweight.h"

#include "GHEP/GHepParticle.h"

namespace rwgt {

genie::EventRecord NuReweight::RetrieveGHEP(const simb::MCTruth& truth, const simb::GTruth& gtruth) {
  genie::EventRecord rec;
  rec.SetWeight(gtruth.fweight);
  rec.SetProbability(gtruth.fprobability);
  rec.SetXSec(gtruth.fXsec);
  rec.SetDiffXSec(gtruth.fDiffXsec, genie::kPSNull);
  rec.SetVertex(gtruth.fVertex);
  const int n = truth.NParticles();
  rec.Resize(n);
  int leptonIndex = -1;
  const simb::MCParticle* lepton = truth.NeutrinoSet() ? &truth.GetNeutrino().Lepton() : nullptr;
  for (int i = 0; i < n; ++i) {
    const simb::MCParticle& p = truth.GetParticle(i);
    const int dau1 = p.NumberDaughters() > 0 ? p.FirstDaughter() : -1;
    const int dau2 = p.NumberDaughters() > 0 ? p.LastDaughter() : -1;
    const TLorentzVector p4 = p.NumberTrajectoryPoints() > 0 ? p.Momentum(0) : TLorentzVector();
    const TLorentzVector x4 = p.NumberTrajectoryPoints() > 0 ? p.Position(0) : TLorentzVector();
    genie::GHepParticle* g = rec.SetParticle(
        i, genie::GHepParticle(p.PdgCode(), static_cast<genie::GHepStatus_t>(p.StatusCode()), p.Mother(), -1, dau1, dau2,
                               p4, x4));
    g->SetRescatterCode(p.Rescatter());
    if (leptonIndex < 0 && lepton && p.TrackId() == lepton->TrackId()) leptonIndex = i;
  }
  auto* interaction = new genie::Interaction(
      genie::InitialState(gtruth.ftgtPDG, gtruth.fProbePDG),
      genie::ProcessInfo(static_cast<genie::ScatteringType_t>(gtruth.fGscatter),
                         static_cast<genie::InteractionType_t>(gtruth.fGint)));
  genie::XclsTag tag;
  tag.SetResonance(static_cast<genie::Resonance_t>(gtruth.fResNum));
  tag.SetNPions(gtruth.fNumPiPlus, gtruth.fNumPi0, gtruth.fNumPiMinus);
  tag.SetNNucleons(gtruth.fNumProton, gtruth.fNumNeutron);
  if (gtruth.fIsCharm) tag.SetCharm(0);
  else tag.UnsetCharm();
  genie::Kinematics kine;
  kine.Setx(gtruth.fgX, true);
  kine.Sety(gtruth.fgY, true);
  kine.Sett(gtruth.fgT, true);
  kine.SetW(gtruth.fgW, true);
  kine.SetQ2(gtruth.fgQ2, true);
  kine.Setq2(gtruth.fgq2, true);
  if (leptonIndex >= 0) kine.SetFSLeptonP4(*rec.Particle(leptonIndex)->P4());
  kine.SetHadSystP4(gtruth.fFShadSystP4);
  genie::InitialState* init = interaction->InitStatePtr();
  if (truth.NeutrinoSet()) {
    init->TgtPtr()->SetHitNucPdg(truth.GetNeutrino().HitNuc());
    init->TgtPtr()->SetHitQrkPdg(truth.GetNeutrino().HitQuark());
  }
  init->TgtPtr()->SetHitSeaQrk(gtruth.fIsSeaQuark);
  const int hit = rec.HitNucleonPosition();
  init->TgtPtr()->SetHitNucP4(hit > 0 ? *rec.Particle(hit)->P4() : TLorentzVector(0, 0, 0, 0));
  const int probe = rec.ProbePosition();
  if (probe >= 0) init->SetProbeP4(*rec.Particle(probe)->P4());
  const int tgt = rec.TargetNucleusPosition();
  init->SetTgtP4(tgt > 0 ? *rec.Particle(tgt)->P4() : TLorentzVector(0, 0, 0, 0));
  interaction->SetKine(kine);
  interaction->SetExclTag(tag);
  rec.AttachSummary(interaction);
  return rec;
}

double NuReweight::CalcWeight(simb::MCTruth truth, simb::GTruth gtruth) {
  return CalculateWeight(RetrieveGHEP(truth, gtruth));
}

}  // namespace rwgt
