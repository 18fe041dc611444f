#include "ZEVReweight/ZEVReweight.h"

#include <atomic>

#include "Interaction/Interaction.h"
#include "Messenger/Messenger.h"
#include "cetlib_except/exception.h"

namespace cafrwgt {

namespace {

/// Warnings left for the whole process, shared by every object; atomic, so that the count stays
/// exactly ten also when objects in several threads rebuild records.
std::atomic<int> gWarningsLeft{10};

/// Takes one warning from the count: 0 when none is left, else the number left before this one.
int ClaimWarning() {
  int left = gWarningsLeft.load();
  while (left > 0 && !gWarningsLeft.compare_exchange_weak(left, left - 1)) {
  }
  return left;
}

TLorentzVector P4At(const genie::EventRecord& record, int position) {
  const genie::GHepParticle* p = position >= 0 ? record.Particle(position) : nullptr;
  return p ? *p->P4() : TLorentzVector(0, 0, 0, 0);
}

}  // namespace

void ZEVReweight::BadIndex(const char* operation, long long index) const {
  throw cet::exception("ZEVReweight") << operation << ": engine index " << index << " is out of range ("
                                      << fGRwgt.size() << " engine" << (fGRwgt.size() == 1 ? "" : "s") << ")\n";
}

void ZEVReweight::AddReweightValue(rwgt::EReweightLabel label, double value, unsigned int index) {
  if (index > fGRwgt.size()) BadIndex("AddReweightValue", index);
  if (index == fGRwgt.size()) fGRwgt.push_back(std::make_unique<rwgt::GENIEReweight>());
  fGRwgt[index]->AddReweightValue(label, value);
}

void ZEVReweight::Configure(int index) {
  if (index < 0) {
    for (auto& engine : fGRwgt) engine->Configure();
    return;
  }
  if (size_t(index) >= fGRwgt.size()) BadIndex("Configure", index);
  fGRwgt[size_t(index)]->Configure();
}

rwgt::GENIEReweight* ZEVReweight::GenieReweight(int index) {
  if (index < 0 || size_t(index) >= fGRwgt.size()) BadIndex("GenieReweight", index);
  return fGRwgt[size_t(index)].get();
}

genie::EventRecord ZEVReweight::RetrieveGHEP(const zev::SRGenerator& gen) const {
  const int nParticles = static_cast<int>(gen.fParticleList.size());
  if (gen.fFSLeptonIndx < 0 || gen.fFSLeptonIndx >= nParticles)
    throw cet::exception("ZEVReweight") << "RetrieveGHEP: fFSLeptonIndx " << gen.fFSLeptonIndx
                                        << " is not an index of fParticleList (" << nParticles << " particles)\n";
  genie::EventRecord record;
  record.SetWeight(gen.fweight);
  record.SetProbability(gen.fprobability);
  record.SetXSec(gen.fXsec);
  record.SetDiffXSec(gen.fDiffXsec, genie::kPSNull);  // the phase space is not stored
  if (const int left = ClaimWarning()) {
    LOG("ZEVReweight", pWARN) << "RetrieveGHEP(simb::MCTruth,simb::GTruth) is not correctly setting KinePhaseSpace_t in SetDiffXSec()\n"
                              << "At the time of the conversion to R-2_8_0 (2013-05-01) this is not critical\n"
                              << "But it should be fixed";
    if (left == 1) LOG("ZEVReweight", pWARN) << "... last of such messages";
  }
  record.SetVertex(gen.fVertex);

  // Slot by slot, with the stored links: no mother/daughter bookkeeping.
  record.Resize(nParticles);
  for (int i = 0; i < nParticles; ++i) {
    const zev::SRGenParticle& p = gen.fParticleList[size_t(i)];
    genie::GHepParticle* slot =
        record.SetParticle(i, genie::GHepParticle(p.fPdgCode, genie::GHepStatus_t(p.fStatus), p.fMother, -1,
                                                  p.fFirstDaughter, p.fLastDaughter, p.fP4, p.fNuclVtx));
    slot->SetRescatterCode(p.fRescatterCode);
    if (p.fPolz.X() != 0 || p.fPolz.Y() != 0 || p.fPolz.Z() != 0) slot->SetPolarization(p.fPolz);
  }

  const genie::ProcessInfo process(genie::ScatteringType_t(gen.fGscatter), genie::InteractionType_t(gen.fGint));

  genie::XclsTag tag;
  tag.SetResonance(genie::Resonance_t(gen.fResNum));
  tag.SetNPions(gen.fNumPiPlus, gen.fNumPi0, gen.fNumPiMinus);
  tag.SetNNucleons(gen.fNumProton, gen.fNumNeutron);
  if (gen.fIsCharm) tag.SetCharm(0);
  else tag.UnsetCharm();

  genie::Kinematics kine;
  kine.Setx(gen.fgX, true);
  kine.Sety(gen.fgY, true);
  kine.Sett(gen.fgT, true);
  kine.SetW(gen.fgW, true);
  kine.SetQ2(gen.fgQ2, true);
  kine.Setq2(gen.fgq2, true);
  kine.SetFSLeptonP4(gen.fParticleList[size_t(gen.fFSLeptonIndx)].fP4);
  kine.SetHadSystP4(gen.fFShadSystP4);

  genie::InitialState init(gen.ftgtPDG, gen.fProbePDG);
  init.TgtPtr()->SetHitNucPdg(gen.fHitNucleon);
  init.TgtPtr()->SetHitQrkPdg(gen.fHitQuark);
  init.TgtPtr()->SetHitSeaQrk(gen.fIsSeaQuark);
  const int hitNucleon = record.HitNucleonPosition();
  init.TgtPtr()->SetHitNucP4(hitNucleon > 0 ? P4At(record, hitNucleon) : TLorentzVector(0, 0, 0, 0));
  // A record without a probe particle gets a zero probe four-momentum rather than a dangling one.
  init.SetProbeP4(P4At(record, record.ProbePosition()));
  const int nucleus = record.TargetNucleusPosition();
  init.SetTgtP4(nucleus > 0 ? P4At(record, nucleus) : TLorentzVector(0, 0, 0, 0));

  auto* interaction = new genie::Interaction(init, process);
  interaction->SetKine(kine);
  interaction->SetExclTag(tag);
  record.AttachSummary(interaction);  // the record owns it
  return record;
}

std::vector<genie::EventRecord> ZEVReweight::Rebuild(const std::vector<zev::SRGenerator>& gen) const {
  std::vector<genie::EventRecord> records;
  if (gen.empty()) return records;
  if (!fWgtMultiNus) {
    records.push_back(RetrieveGHEP(gen.front()));  // further interactions play no part
    return records;
  }
  records.reserve(gen.size());
  for (const zev::SRGenerator& g : gen) records.push_back(RetrieveGHEP(g));
  return records;
}

std::vector<double> ZEVReweight::Weigh(const std::vector<zev::SRGenerator>& gen,
                                       const std::vector<genie::EventRecord>& records, size_t firstEngine,
                                       size_t endEngine) const {
  std::vector<double> weights(endEngine - firstEngine, 1.0);
  if (records.empty()) return weights;
  for (size_t e = firstEngine; e < endEngine; ++e) {
    rwgt::GENIEReweight& engine = *fGRwgt[e];
    if (!fWgtMultiNus) {
      weights[e - firstEngine] = engine.CalculateWeight(records.front());
      continue;
    }
    double sum = 0;
    for (size_t j = 0; j < records.size(); ++j) sum += engine.CalculateWeight(records[j]) * gen[j].fVisEfraction;
    weights[e - firstEngine] = sum;
  }
  return weights;
}

std::vector<double> ZEVReweight::CalcWeightVector(const std::vector<zev::SRGenerator>& gen) const {
  if (fGRwgt.empty()) return {};
  return Weigh(gen, Rebuild(gen), 0, fGRwgt.size());
}

double ZEVReweight::CalcWeight(const std::vector<zev::SRGenerator>& gen, unsigned int index) const {
  if (index >= fGRwgt.size()) BadIndex("CalcWeight", index);
  return Weigh(gen, Rebuild(gen), index, index + 1).front();
}

}  // namespace cafrwgt
