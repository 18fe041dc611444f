// mcchk::NeutrinoAna: checks the neutrino-interaction generator. Every interaction of an event
// fills histograms of its vertex, direction, charged lepton, channel, target, flux parent and
// kinematic variables, and its energy goes into 48 histograms by flavour, current and
// single-pion channel. Per interaction it also measures the true flight from the parent's decay
// point and, for charged-current events with one proton and no neutron or pion, reconstructs the
// neutrino from the lepton and the proton (two-body kinematics) against the truth.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheckOut/func/TwoBody.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace mcchk {

namespace {
// Limits the empty-flux warning to five per process; this module's own counter.
int msg1cnt = 0;
// Angles from acos are in radians and are divided by this to get degrees: 1.5708 / 0.0174533 is
// 90.
constexpr double kRadiansPerDegree = 0.017453292519943295;
}  // namespace

// For each interaction analyze first calls analyzeNeutrinoInteraction, if there is a flux record,
// and then fills the generator histograms itself. The former works in MeV and mm and passes the
// true energy to calculateNeutrino through fEnuTrue. Decay positions and badly reconstructed
// events are collected over the job and written out at its end.
class NeutrinoAna : public art::EDAnalyzer {
public:
  explicit NeutrinoAna(const fhicl::ParameterSet& p);
  ~NeutrinoAna() override;
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

  // Measures the flight from the decay point to the vertex and, for the selected charged-current
  // events, compares the reconstruction with the truth. It stops at the first condition that
  // fails, so later histograms have fewer entries than earlier ones.
  void analyzeNeutrinoInteraction(const art::Ptr<simb::MCTruth>& truth, const art::Ptr<simb::MCFlux>& flux);
  // Returns the distance from start to end, in the unit of the inputs, and writes the unit vector
  // along it to U.
  double calculateL(const double* start, const double* end, double* U) const;
  // Needs fEnuTrue set for the same interaction. There are two ways to fail: false means no
  // solution and leaves direction untouched; true with a zero vector means the energies were found
  // but no direction.
  bool calculateNeutrino(const simb::MCParticle& lepton, const simb::MCParticle& proton, double* direction);
  static double dotProduct(const double* a, const double* b);
  // Returns how many final-state particles carry one of the codes and copies the most energetic
  // one to result, which is left untouched when the count is 0.
  unsigned getMostEnergeticParticle(const simb::MCTruth& truth, const std::vector<int>& codes,
                                    simb::MCParticle& result, bool print) const;

private:
  void bookStartingPositions();

  // One label serves both the MCTruth and the MCFlux lists, so both must come from the same
  // module.
  std::string fMCTruthModuleLabel;
  // Common binning of the 48 energy histograms, in GeV.
  int fEnu_Nbins;
  float fEnu_Emin, fEnu_Emax;

  // Parallel lists with one entry per interaction that has a flux record; equal indices belong
  // together. They are kept for the whole job because the histogram ranges depend on their
  // extremes.
  std::vector<double> fNeutrinoStartingPositionX, fNeutrinoStartingPositionY, fNeutrinoStartingPositionZ;
  // Indexed as 6 * channel + flavour, where channel 0 holds the sum over interaction types.
  std::vector<TH1F*> fEnuForDifferentProcesses;

  TH1F *fVertexX = nullptr, *fVertexY = nullptr, *fVertexZ = nullptr;
  TH2F *fVertexXY = nullptr, *fVertexXZ = nullptr, *fVertexYZ = nullptr;
  TH1F *fDCosX = nullptr, *fDCosY = nullptr, *fDCosZ = nullptr;
  TH1F *fMuMomentum = nullptr, *fMuDCosX = nullptr, *fMuDCosY = nullptr, *fMuDCosZ = nullptr;
  TH1F *fEMomentum = nullptr, *fEDCosX = nullptr, *fEDCosY = nullptr, *fEDCosZ = nullptr;
  TH1F *fMode = nullptr, *fECons = nullptr;
  TH1F *fProtonMultiplicityTi48 = nullptr, *fProtonMultiplicityFe56 = nullptr, *fProtonMultiplicityCl35 = nullptr,
       *fProtonMultiplicityC12 = nullptr, *fProtonMultiplicityH = nullptr, *fProtonMultiplicityO16 = nullptr,
       *fProtonMultiplicityN14 = nullptr, *fProtonMultiplicityS32 = nullptr, *fProtonMultiplicityAllNucl = nullptr;
  TH1F* fVertexHadronDecay[3] = {nullptr, nullptr, nullptr};
  TH1F* fNeutrinoTrueL = nullptr;
  TH1F *fnuQEEnergy = nullptr, *fnuResEnergy = nullptr, *fnuDISEnergy = nullptr, *fnuCohEnergy = nullptr;
  // Parent families (K_L, K+/-, pions, muons), each: all, electron and muon neutrinos.
  TH1F* fnuParentEnergy[4][3] = {};
  TH1F *fW = nullptr, *fX = nullptr, *fY = nullptr, *fQSqr = nullptr;
  // Reconstructed minus true neutrino energy, from the lepton estimate, the proton estimate and
  // their plain average.
  TH1F *fNeutrinoEnuDiffLeptonBest = nullptr, *fNeutrinoEnuDiffProtonBest = nullptr,
       *fNeutrinoEnuDiffBothBest = nullptr;
  // Angles to the generator's neutrino direction: the first for the two-body direction, the second
  // for the line from the decay point to the vertex.
  TH1F *fNeutrinoDirectionDiffBest = nullptr, *fNeutrinoDirectionDiffHPndGenie = nullptr;
  // Components of the generator's direction; the _HP set below holds those of the decay-to-vertex
  // line.
  TH1F* fNeutrinoU_Genie[3] = {nullptr, nullptr, nullptr};
  TH1F* fNeutrinoU_HP[3] = {nullptr, nullptr, nullptr};
  TH2F* fNeutrinoTrueETrueL = nullptr;

  // True neutrino energy in MeV of the interaction in progress, set by analyzeNeutrinoInteraction.
  double fEnuTrue = 0;
  // Events whose reconstructed direction is more than 20 degrees off. An event with several such
  // interactions is listed once for each.
  std::vector<int> fBadEventNumber;
  int fCurrentEvent = 0;

  art::ServiceHandle<art::TFileService> fTFS;
  art::ServiceHandle<geo::Geometry> fGeom;
};

NeutrinoAna::NeutrinoAna(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fMCTruthModuleLabel(p.get<std::string>("MCTruthModuleLabel")),
    fEnu_Nbins(p.get<int>("Enu_Nbins")),
    fEnu_Emin(static_cast<float>(p.get<double>("Enu_Emin"))),
    fEnu_Emax(static_cast<float>(p.get<double>("Enu_Emax")))
{}

// Prints the collected event numbers when the module is destroyed, after the event loop.
NeutrinoAna::~NeutrinoAna()
{
  std::cout << "~NeutrinoAna\n" << "Bad events:\n";
  for (int e : fBadEventNumber) std::cout << e << "\n";
  std::cout << std::flush;
}

void NeutrinoAna::beginJob()
{
  const auto h1 = [&](const char* name, const char* title, int n, double lo, double hi) {
    return fTFS->make<TH1F>(name, title, n, lo, hi);
  };
  // Vertex bins of 5 cm over half-extents of 400 cm (x, y) and 2000 cm (z).
  const int nxy = static_cast<int>(std::lround(2 * 400 / 5.0));
  const int nz = static_cast<int>(std::lround(2 * 2000 / 5.0));
  fVertexX = h1("fVertexX", ";x (cm)", nxy, -400, 400);
  fVertexY = h1("fVertexY", ";y (cm)", nxy, -400, 400);
  fVertexZ = h1("fVertexZ", ";z (cm)", nz, -200, 2000);
  fVertexXY = fTFS->make<TH2F>("fVertexXY", ";x (cm);y (cm)", nxy, -400, 400, nxy, -400, 400);
  fVertexXZ = fTFS->make<TH2F>("fVertexXZ", ";z (cm);x (cm)", nz, -400, 2000, nxy, -400, 400);
  fVertexYZ = fTFS->make<TH2F>("fVertexYZ", ";z (cm);y (cm)", nz, -400, 2000, nxy, -400, 400);

  static const char* const kFlavour[6] = {"fEnu_nue_CC", "fEnu_nuebar_CC", "fEnu_numu_CC",
                                          "fEnu_numubar_CC", "fEnu_nu_NC", "fEnu_nubar_NC"};
  static const char* const kChannel[8] = {"", "_QE", "_ProtonPi0", "_NeutronPi0", "_ProtonPiPlus",
                                          "_NeutronPiPlus", "_ProtonPiMinus", "_NeutronPiMinus"};
  // The nesting order defines the index: channel outside, flavour inside. Flavour 3 (numubar_CC)
  // with channel 2 (_ProtonPi0) is entry 15. FlavourIndex and ChannelIndex return positions in
  // these two tables, so a change in one place needs the same change in the other.
  fEnuForDifferentProcesses.clear();
  for (const char* channel : kChannel)
    for (const char* flavour : kFlavour)
      fEnuForDifferentProcesses.push_back(
          h1((std::string(flavour) + channel).c_str(), "; E_{#nu} (GeV)", fEnu_Nbins, fEnu_Emin, fEnu_Emax));

  fDCosX = h1("fDCosX", ";dx/ds", 200, -1, 1);
  fDCosY = h1("fDCosY", ";dy/ds", 200, -1, 1);
  fDCosZ = h1("fDCosZ", ";dz/ds", 200, -1, 1);
  fMuMomentum = h1("fMuMomentum", ";p_{#mu} (GeV/c)", 500, 0, 50);
  fMuDCosX = h1("fMuDCosX", ";dx/ds;", 200, -1, 1);
  fMuDCosY = h1("fMuDCosY", ";dy/ds;", 200, -1, 1);
  fMuDCosZ = h1("fMuDCosZ", ";dz/ds;", 200, -1, 1);
  fEMomentum = h1("fEMomentum", ";p_{e} (GeV/c)", 500, 0, 50);
  fEDCosX = h1("fEDCosX", ";dx/ds;", 200, -1, 1);
  fEDCosY = h1("fEDCosY", ";dy/ds;", 200, -1, 1);
  fEDCosZ = h1("fEDCosZ", ";dz/ds;", 200, -1, 1);
  fMode = h1("fMode", ";Interaction Mode;", 4, 0, 4);
  // ROOT numbers bins from 1, so mode 0 lands in the bin labelled QE and mode 3 in the one
  // labelled Coh.
  fMode->GetXaxis()->SetBinLabel(1, "QE");
  fMode->GetXaxis()->SetBinLabel(2, "Res");
  fMode->GetXaxis()->SetBinLabel(3, "DIS");
  fMode->GetXaxis()->SetBinLabel(4, "Coh");
  fECons = h1("fECons", ";#Delta E(#nu,lepton);", 500, -5, 5);
  fProtonMultiplicityTi48 = h1("fProtonMultiplicityTi48", ";Proton Multiplicity Ti_{48};", 15, 0, 15);
  fProtonMultiplicityFe56 = h1("fProtonMultiplicityFe56", ";Proton Multiplicity Fe_{56};", 15, 0, 15);
  fProtonMultiplicityCl35 = h1("fProtonMultiplicityCl35", ";Proton Multiplicity Cl_{35};", 15, 0, 15);
  fProtonMultiplicityC12 = h1("fProtonMultiplicityC12", ";Proton Multiplicity C_{12};", 15, 0, 15);
  fProtonMultiplicityH = h1("fProtonMultiplicityH", ";Proton Multiplicity H;", 15, 0, 15);
  fProtonMultiplicityO16 = h1("fProtonMultiplicityO16", ";Proton Multiplicity O_{16};", 15, 0, 15);
  fProtonMultiplicityN14 = h1("fProtonMultiplicityN14", ";Proton Multiplicity N_{14};", 15, 0, 15);
  fProtonMultiplicityS32 = h1("fProtonMultiplicityS32", ";Proton Multiplicity S_{32};", 15, 0, 15);
  fProtonMultiplicityAllNucl = h1("fProtonMultiplicityAllNucl", ";Proton Multiplicity All Nuclei;", 15, 0, 15);
  fVertexHadronDecay[0] = h1("fVertexHadronDecayX", ";X (m);", 200, -1, 1);
  fVertexHadronDecay[1] = h1("fVertexHadronDecayY", ";Y (m);", 200, -1, 1);
  fVertexHadronDecay[2] = h1("fVertexHadronDecayZ", ";Z (m);", 200, -100, 1000);
  fNeutrinoTrueL = h1("fNeutrinoTrueL", ";L (m);", 201, -0.05, 2000.05);
  fnuQEEnergy = h1("fnuQEEnergy", ";#nu energy in QE;", 150, 0, 30);
  fnuResEnergy = h1("fnuResEnergy", ";#nu energy in Res;", 150, 0, 30);
  fnuDISEnergy = h1("fnuDISEnergy", ";#nu energy in DIS;", 150, 0, 30);
  fnuCohEnergy = h1("fnuCohEnergy", ";#nu energy in Coh;", 150, 0, 30);
  static const char* const kParent[4][2] = {{"Klong", "K_{L}"}, {"Kcharged", "K^{+/-}"}, {"Pi", "pions"}, {"Mu", "muons"}};
  static const char* const kNu[3][2] = {{"nu", "#nu"}, {"nue", "#nu_{e}"}, {"numu", "#nu_{#mu}"}};
  for (int f = 0; f < 4; ++f)
    for (int n = 0; n < 3; ++n) {
      // Row f and column n combine into names such as fnueKchargedEnergy for f = 1, n = 1. The
      // rows must follow the order that ParentFamily returns.
      const std::string name = std::string("f") + kNu[n][0] + kParent[f][0] + "Energy";
      const std::string title = std::string(";") + kNu[n][1] + " energy from " + kParent[f][1] + ";";
      fnuParentEnergy[f][n] = h1(name.c_str(), title.c_str(), 150, 0, 30);
    }
  fW = h1("fW", ";W (shower mass);", 100, 0, 2);
  fX = h1("fX", ";X_{Bj};", 100, 0, 1);
  fY = h1("fY", ";Y_{Bj};", 100, 0, 1);
  fQSqr = h1("fQSqr", ";Q^{2};", 100, 0, 2);
  fNeutrinoEnuDiffLeptonBest = h1("fNeutrinoEnuDiffLeptonBest", ";#Delta E (GeV);", 51, -0.5, 0.5);
  fNeutrinoEnuDiffProtonBest = h1("fNeutrinoEnuDiffProtonBest", ";#Delta E (GeV);", 51, -0.5, 0.5);
  fNeutrinoEnuDiffBothBest = h1("fNeutrinoEnuDiffBothBest", ";#Delta E (GeV);", 51, -0.5, 0.5);
  fNeutrinoDirectionDiffBest = h1("fNeutrinoDirectionDiffBest", ";angle (degrees);", 1800, 0, 180);
  fNeutrinoDirectionDiffHPndGenie = h1("fNeutrinoDirectionDiffHPndGenie", ";angle (degrees);", 1800, 0, 180);
  static const char* const kAxis[3] = {"X", "Y", "Z"};
  static const char* const kAxisTitle[3] = {";Ux", ";Uy", ";Uz"};
  for (int k = 0; k < 3; ++k)
    fNeutrinoU_Genie[k] = h1((std::string("fNeutrinoU") + kAxis[k] + "_Genie").c_str(), kAxisTitle[k], 1800, -1, 1);
  for (int k = 0; k < 3; ++k)
    fNeutrinoU_HP[k] = h1((std::string("fNeutrinoU") + kAxis[k] + "_HP").c_str(), kAxisTitle[k], 1800, -1, 1);
  // The length axis begins at 100 m, so shorter flights go to the underflow.
  fNeutrinoTrueETrueL = fTFS->make<TH2F>("fNeutrinoTrueETrueL", ";E (GeV); L (m)", 1000, 0, 10, 10000, 100, 1100);
}

namespace {

/// Flavour-and-current index, or -1 for a charged-current neutrino of another flavour.
int FlavourIndex(const simb::MCNeutrino& nu)
{
  const int code = nu.Nu().PdgCode();
  if (nu.CCNC() == simb::kCC) {
    switch (code) {
      case 12: return 0;
      case -12: return 1;
      case 14: return 2;
      case -14: return 3;
      default: return -1;
    }
  }
  // Neutral currents are sorted by sign alone, 4 for neutrinos and 5 for antineutrinos, so the -1
  // can arise just for charged currents.
  return code > 0 ? 4 : 5;
}

/// Single-pion channel index 1..7, or 0 for an interaction type without a channel.
int ChannelIndex(int type)
{
  // The result is a position in beginJob's channel table: 1012 gives 6, _ProtonPiMinus. Value 1 is
  // the _QE entry, and 0 means that analyze fills the inclusive histogram alone.
  switch (type) {
    case 1001: case 1002: return 1;
    case 1006: case 1011: case 1013: return 2;
    case 1004: case 1008: case 1015: return 3;
    case 1003: case 1007: case 1014: return 4;
    case 1005: return 5;
    case 1012: return 6;
    case 1009: case 1010: case 1016: return 7;
    default: return 0;
  }
}

/// Parent family of the flux record's decay mode (K_L, K+/-, pions, muons), or -1.
int ParentFamily(int ndecay)
{
  // The result selects a row of fnuParentEnergy. The pion modes 13 and 14 come before the muon
  // modes 11 and 12 in that table, hence the swapped order.
  if (ndecay >= 1 && ndecay <= 4) return 0;
  if (ndecay >= 5 && ndecay <= 10) return 1;
  if (ndecay == 13 || ndecay == 14) return 2;
  if (ndecay == 11 || ndecay == 12) return 3;
  return -1;
}

}  // namespace

void NeutrinoAna::analyze(const art::Event& evt)
{
  // Stored for the debug messages and the list of bad events, which are written from another
  // method.
  fCurrentEvent = static_cast<int>(evt.event());
  const auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMCTruthModuleLabel);
  if (truths->empty()) {
    std::cerr << "Error retrieving MCTruth list" << std::endl;
    return;
  }
  // The product has to exist, but it may be empty; the interactions are then analysed without flux
  // information.
  const auto fluxes = evt.getValidHandle<std::vector<simb::MCFlux>>(fMCTruthModuleLabel);
  if (fluxes->empty() && msg1cnt <= 4) {
    std::cerr << "ooops file made before MCFlux existed.  let it slide" << std::endl;
    ++msg1cnt;
  }
  std::cout << "List sizes:" << truths->size() << " " << fluxes->size() << "\n";

  for (std::size_t i = 0; i < truths->size(); ++i) {
    const art::Ptr<simb::MCTruth> truth(truths, i);
    // Without a flux record of its own an interaction has no decay point nor parent.
    const bool haveFlux = i < fluxes->size();
    // Truth and flux records are matched by position in their lists. The call precedes the flavour
    // check, so interactions of other flavours also enter the flight histograms.
    if (haveFlux) analyzeNeutrinoInteraction(truth, art::Ptr<simb::MCFlux>(fluxes, i));

    const simb::MCNeutrino& nu = truth->GetNeutrino();
    const simb::MCParticle& inu = nu.Nu();
    const int f = FlavourIndex(nu);
    if (f < 0) return;  // a charged-current tau (or other) neutrino ends the event
    const int s = ChannelIndex(nu.InteractionType());
    const double enu = inu.E();
    // A muon neutrino with a charged-current interaction of type 1004 has f = 2 and s = 3: it
    // fills entry 2 here and entry 20, fEnu_numu_CC_NeutronPi0, below.
    fEnuForDifferentProcesses[f]->Fill(enu);
    if (s > 0) fEnuForDifferentProcesses[6 * s + f]->Fill(enu);

    fMode->Fill(nu.Mode());
    fVertexX->Fill(inu.Vx());
    fVertexY->Fill(inu.Vy());
    fVertexZ->Fill(inu.Vz());
    fVertexXY->Fill(inu.Vx(), inu.Vy());
    fVertexXZ->Fill(inu.Vz(), inu.Vx());
    fVertexYZ->Fill(inu.Vz(), inu.Vy());
    const double p = inu.P();
    // A neutrino at rest has no direction, and the check avoids a division by zero.
    if (p != 0) {
      fDCosX->Fill(inu.Px() / p);
      fDCosY->Fill(inu.Py() / p);
      fDCosZ->Fill(inu.Pz() / p);
    }

    if (nu.CCNC() == simb::kCC) {
      // Takes the first electron or muon of either charge in the particle list and stops there, so
      // an interaction contributes one lepton at most.
      for (int k = 0; k < truth->NParticles(); ++k) {
        const simb::MCParticle& part = truth->GetParticle(k);
        const int code = std::abs(part.PdgCode());
        if (code != 11 && code != 13) continue;
        const bool electron = code == 11;
        const double pp = part.P();
        (electron ? fEMomentum : fMuMomentum)->Fill(pp);
        (electron ? fEDCosX : fMuDCosX)->Fill(part.Px() / pp);
        (electron ? fEDCosY : fMuDCosY)->Fill(part.Py() / pp);
        (electron ? fEDCosZ : fMuDCosZ)->Fill(part.Pz() / pp);
        // Energy not carried by the charged lepton, in GeV.
        fECons->Fill(enu - part.E());
        break;
      }
    }

    // Counts protons whatever their status code, whereas getMostEnergeticParticle accepts status 1
    // alone; the two proton counts can therefore differ for one interaction.
    int protons = 0;
    for (int k = 0; k < truth->NParticles(); ++k)
      if (truth->GetParticle(k).PdgCode() == 2212) ++protons;
    TH1F* nucleus = nullptr;
    // Nuclear PDG codes carry the charge and mass numbers: 1000220480 is Z = 22, A = 48. Other
    // targets appear just in the histogram for all nuclei.
    switch (nu.Target()) {
      case 1000220480: nucleus = fProtonMultiplicityTi48; break;
      case 1000260560: nucleus = fProtonMultiplicityFe56; break;
      case 1000170350: nucleus = fProtonMultiplicityCl35; break;
      case 1000060120: nucleus = fProtonMultiplicityC12; break;
      case 1000010010: nucleus = fProtonMultiplicityH; break;
      case 1000080160: nucleus = fProtonMultiplicityO16; break;
      case 1000070140: nucleus = fProtonMultiplicityN14; break;
      case 1000160320: nucleus = fProtonMultiplicityS32; break;
      default: break;
    }
    if (nucleus) nucleus->Fill(protons);
    fProtonMultiplicityAllNucl->Fill(protons);

    TH1F* const byMode[4] = {fnuQEEnergy, fnuResEnergy, fnuDISEnergy, fnuCohEnergy};
    // The mode is used as an array index, so values outside 0 to 3 have to be kept out.
    if (nu.Mode() >= 0 && nu.Mode() <= 3) byMode[nu.Mode()]->Fill(enu);

    if (haveFlux) {
      const int family = ParentFamily((*fluxes)[i].fndecay);
      if (family >= 0) {
        fnuParentEnergy[family][0]->Fill(enu);
        // Antineutrinos are counted with the neutrinos of their flavour; other flavours enter just
        // the family's first histogram.
        const int code = std::abs(inu.PdgCode());
        if (code == 12) fnuParentEnergy[family][1]->Fill(enu);
        else if (code == 14) fnuParentEnergy[family][2]->Fill(enu);
      }
    }

    fW->Fill(nu.W());
    fX->Fill(nu.X());
    fY->Fill(nu.Y());
    fQSqr->Fill(nu.QSqr());
  }
}

void NeutrinoAna::analyzeNeutrinoInteraction(const art::Ptr<simb::MCTruth>& truth, const art::Ptr<simb::MCFlux>& flux)
{
  const simb::MCNeutrino& nu = truth->GetNeutrino();
  const simb::MCParticle& inu = nu.Nu();
  const simb::MCParticle& lepton = nu.Lepton();
  // The interaction point is taken from the outgoing lepton's start and converted from cm to mm.
  double vertex[3] = {lepton.Vx() * 10, lepton.Vy() * 10, lepton.Vz() * 10};
  // Recorded ahead of the fiducial cut, so the starting-position histograms include interactions
  // outside the volume. The values stay in the flux record's own frame and unit.
  fNeutrinoStartingPositionX.push_back(flux->fvx);
  fNeutrinoStartingPositionY.push_back(flux->fvy);
  fNeutrinoStartingPositionZ.push_back(flux->fvz);
  if (!fGeom->isInsideFiducialVolume(vertex)) return;

  // GeV to MeV. calculateNeutrino reads this value, so it has to be set before that call.
  fEnuTrue = inu.E() * 1000;
  const double pnu = inu.P();
  const double trueDir[3] = {inu.Px() / pnu, inu.Py() / pnu, inu.Pz() / pnu};
  double decayBeam[3] = {flux->fvx * 10, flux->fvy * 10, flux->fvz * 10};
  // Filled in metres and in beam coordinates, before the transformation.
  for (int k = 0; k < 3; ++k) fVertexHadronDecay[k]->Fill(decayBeam[k] / 1000);
  double decay[3];
  // The flight needs both points in the detector frame; without a transformed decay point the
  // interaction ends here.
  if (!fGeom->getCoordinateTransformation()->transformBeamToDetectorCoordinates(decayBeam, decay)) return;
  double flight[3];
  // Both points are in mm, hence the division by 1000 for the axes in metres.
  const double L = calculateL(decay, vertex, flight);
  fNeutrinoTrueL->Fill(L / 1000);
  fNeutrinoTrueETrueL->Fill(fEnuTrue / 1000, L / 1000);
  // The two-body method needs a charged lepton, so neutral currents contribute the flight length
  // but no reconstruction.
  if (nu.CCNC() != simb::kCC) return;

  // other merely satisfies the signature; for neutrons and pions just the counts matter.
  simb::MCParticle proton, other;
  const unsigned nProton = getMostEnergeticParticle(*truth, {2212}, proton, false);
  const unsigned nNeutron = getMostEnergeticParticle(*truth, {2112}, other, false);
  const unsigned nPion = getMostEnergeticParticle(*truth, {111, 211, -211}, other, false);
  // Exactly one proton and no neutron or pion in the final state leaves the lepton and the proton
  // as the two bodies. Other particle types are not tested for.
  if (nProton != 1 || nNeutron != 0 || nPion != 0) return;

  double reco[3];
  if (!calculateNeutrino(lepton, proton, reco)) {
    mf::LogDebug("NeutrinoAna") << "event " << fCurrentEvent << ": no two-body reconstruction (momentum too small)";
    return;
  }
  // The energy differences have already been filled inside calculateNeutrino at this point, so
  // those histograms can have more entries than the angular ones.
  if (reco[0] == 0 && reco[1] == 0 && reco[2] == 0) {
    mf::LogDebug("NeutrinoAna") << "event " << fCurrentEvent
                                << ": lepton and proton (anti)parallel, no reconstructed direction";
    return;
  }
  // Rounding can push the product of two unit vectors slightly past 1, where acos returns NaN; the
  // clamp to [-1, 1] prevents that.
  const double recoAngle = std::acos(std::fmax(-1.0, std::fmin(1.0, dotProduct(reco, trueDir)))) / kRadiansPerDegree;
  const double flightAngle =
      std::acos(std::fmax(-1.0, std::fmin(1.0, dotProduct(flight, trueDir)))) / kRadiansPerDegree;
  fNeutrinoDirectionDiffBest->Fill(recoAngle);
  // The flight angle does not depend on the reconstruction, but it is filled here so that both
  // angle histograms cover the same events.
  fNeutrinoDirectionDiffHPndGenie->Fill(flightAngle);
  if (recoAngle > 20) fBadEventNumber.push_back(fCurrentEvent);
  static const double kUnit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    // The dot product with a unit axis picks out one component of the direction.
    fNeutrinoU_Genie[k]->Fill(dotProduct(trueDir, kUnit[k]));
    fNeutrinoU_HP[k]->Fill(dotProduct(flight, kUnit[k]));
  }
}

// From (0, 0, 0) to (3000, 0, 4000) the result is 5000 and U is (0.6, 0, 0.8). The two points must
// differ, because the length is the divisor.
double NeutrinoAna::calculateL(const double* start, const double* end, double* U) const
{
  const double d[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
  const double L = std::sqrt(dotProduct(d, d));
  for (int k = 0; k < 3; ++k) U[k] = d[k] / L;
  return L;
}

bool NeutrinoAna::calculateNeutrino(const simb::MCParticle& lepton, const simb::MCParticle& proton, double* direction)
{
  // Converts a particle to MeV for ReconstructTwoBody. Without momentum there is no direction to
  // compute, and dir keeps the value a new TwoBodyLeg has.
  const auto leg = [](const simb::MCParticle& part) {
    TwoBodyLeg out;
    out.mass = part.Mass() * 1000;
    out.energy = part.E() * 1000;
    out.momentum = part.P() * 1000;
    const double p = part.P();
    if (p > 0) {
      out.dir[0] = part.Px() / p;
      out.dir[1] = part.Py() / p;
      out.dir[2] = part.Pz() / p;
    }
    return out;
  };
  TwoBodyResult r;
  // On failure nothing is filled.
  if (!ReconstructTwoBody(leg(lepton), leg(proton), r)) return false;
  // Both terms are in MeV and the axis is in GeV. Estimates of 2100 and 1900 for a true 2000 give
  // 0.1, -0.1 and, for the average, 0.
  fNeutrinoEnuDiffLeptonBest->Fill((r.enuLepton - fEnuTrue) / 1000);
  fNeutrinoEnuDiffProtonBest->Fill((r.enuProton - fEnuTrue) / 1000);
  fNeutrinoEnuDiffBothBest->Fill((0.5 * r.enuLepton + 0.5 * r.enuProton - fEnuTrue) / 1000);
  // An (anti)parallel pair has no plane: the direction is written as zero, which the caller skips.
  for (int k = 0; k < 3; ++k) direction[k] = r.haveDirection ? r.dir[k] : 0;
  return true;
}

double NeutrinoAna::dotProduct(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

unsigned NeutrinoAna::getMostEnergeticParticle(const simb::MCTruth& truth, const std::vector<int>& codes,
                                               simb::MCParticle& result, bool print) const
{
  // Optional dump of the whole particle list, then of the final-state particles with a momentum of
  // at least 0.05; it does not affect the result.
  if (print) {
    for (int k = 0; k < truth.NParticles(); ++k)
      std::cout << " pdg=" << truth.GetParticle(k).PdgCode() << " P=" << truth.GetParticle(k).P();
    std::cout << "\n";
    for (int k = 0; k < truth.NParticles(); ++k) {
      const simb::MCParticle& part = truth.GetParticle(k);
      if (part.StatusCode() == 1 && part.P() >= 0.05)
        std::cout << " pdggood=" << part.PdgCode() << " P=" << part.P() << " SC=" << part.StatusCode();
    }
    std::cout << "\n";
  }
  unsigned count = 0;
  for (int k = 0; k < truth.NParticles(); ++k) {
    const simb::MCParticle& part = truth.GetParticle(k);
    if (part.StatusCode() != 1) continue;
    bool listed = false;
    for (int code : codes) listed = listed || part.PdgCode() == code;
    if (!listed) continue;
    // The count test takes the first match whatever result held on entry. The strict comparison
    // keeps the earlier particle on a tie: energies 1.0, 1.4 and 1.4 select the second and return
    // 3.
    if (count == 0 || part.E() > result.E()) result = part;
    ++count;
  }
  return count;
}

void NeutrinoAna::endJob() { bookStartingPositions(); }

// Runs at the end of the job because the axis ranges come from the smallest and largest positions
// collected.
void NeutrinoAna::bookStartingPositions()
{
  // Without entries there is no first element to start the range from.
  if (fNeutrinoStartingPositionX.empty()) return;
  const std::vector<double>* lists[3] = {&fNeutrinoStartingPositionX, &fNeutrinoStartingPositionY,
                                         &fNeutrinoStartingPositionZ};
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = hi[k] = lists[k]->front();
    for (double v : *lists[k]) {
      if (v < lo[k]) lo[k] = v;
      if (v > hi[k]) hi[k] = v;
    }
    // The margin keeps the largest value off the excluded upper edge, and gives the axis a width
    // when all values agree: 5 and 5 become 4.99 to 5.01.
    lo[k] -= 0.01;
    hi[k] += 0.01;
  }
  static const char* const kName[3] = {"x", "y", "z"};
  static const char* const kAxisTitle[3] = {"x (cm)", "y (cm)", "z (cm)"};
  for (int k = 0; k < 3; ++k) {
    TH1F* h = fTFS->make<TH1F>((std::string("neutrino_starting_position_") + kName[k]).c_str(),
                               (std::string("Starting neutrino position ") + kName[k] + " coordinate").c_str(), 200,
                               lo[k], hi[k]);
    for (double v : *lists[k]) h->Fill(v);
    h->GetXaxis()->SetTitle(kAxisTitle[k]);
  }
  // Axis pairs for the xy, xz and yz views; the first index is the horizontal axis.
  static const int kPair[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& pair : kPair) {
    const int a = pair[0], b = pair[1];
    const std::string view = std::string(kName[a]) + kName[b];
    TH2F* h = fTFS->make<TH2F>(("neutrino_starting_position_" + view).c_str(),
                               ("Starting neutrino position " + view + " view").c_str(), 200, lo[a], hi[a], 200,
                               lo[b], hi[b]);
    // One index serves both lists because the three coordinates of an interaction are appended
    // together.
    for (std::size_t i = 0; i < lists[a]->size(); ++i) h->Fill((*lists[a])[i], (*lists[b])[i]);
    h->GetXaxis()->SetTitle(kAxisTitle[a]);
    h->GetYaxis()->SetTitle(kAxisTitle[b]);
  }
}

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::NeutrinoAna)
