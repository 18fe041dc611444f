// The generator interaction truth study in in-process jobs on the near detector, with generator
// and flux records put directly: flavour, channel and nucleus sorting, the lepton walk, the
// parent families, the starting-position histograms, the empty-flux warning, the two-body study's
// selection and its record of badly reconstructed events, and a flux list shorter than the truth.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "MCCheckOut/func/TwoBody.h"
#include "MCCheckOut/test/QEKinematics.h"
#include "TFile.h"
#include "TH1.h"
#include "art/Testing/TestJob.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

struct Particle {
  int pdg, status;
  double px, py, pz, mass;
};

struct Interaction {
  int nu = 14, ccnc = simb::kCC, mode = 0, type = 1001, target = 1000060120;
  double vertex[3] = {0, 0, 400};  // inside the near detector's fiducial volume (cm)
  double enu = 2.0;
  double nuDir[3] = {0, 0, 1};
  std::vector<Particle> particles;  // after the neutrino; the first charged lepton is the lepton
  int ndecay = 13;
  bool flux = true;
};

simb::MCTruth Truth(const Interaction& in)
{
  simb::MCTruth t;
  t.SetOrigin(simb::kBeamNeutrino);
  simb::MCParticle nu(0, in.nu, "primary", -1, 0, 0);
  nu.AddTrajectoryPoint(TLorentzVector(in.vertex[0], in.vertex[1], in.vertex[2], 0),
                        TLorentzVector(in.enu * in.nuDir[0], in.enu * in.nuDir[1], in.enu * in.nuDir[2], in.enu));
  t.Add(nu);
  int id = 1;
  for (const Particle& p : in.particles) {
    simb::MCParticle part(id++, p.pdg, "primary", 0, p.mass, p.status);
    const double e = std::sqrt(p.px * p.px + p.py * p.py + p.pz * p.pz + p.mass * p.mass);
    part.AddTrajectoryPoint(TLorentzVector(in.vertex[0], in.vertex[1], in.vertex[2], 0),
                            TLorentzVector(p.px, p.py, p.pz, e));
    t.Add(part);
  }
  t.SetNeutrino(in.ccnc, in.mode, in.type, in.target, 2112, 0, 1, 0.5, 0.5, 0.5);
  return t;
}

const Particle kMuon{13, 1, 0, 0, 1.5, chktest::kMuonMass};

std::string RunNeutrinoAna(const std::vector<std::vector<Interaction>>& events, const std::string& file,
                           std::string* output = nullptr)
{
  const std::string path = testing::TempDir() + file;
  std::remove(path.c_str());
  if (output) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd
            TFileService: { fileName: ")" + path + R"(" } }
services.Geometry.GDML: "Geometry/gdml/neardet-2013.gdml"
physics: { analyzers: { ana: { module_type: NeutrinoAna MCTruthModuleLabel: gen Enu_Nbins: 20 Enu_Emin: 0
                               Enu_Emax: 10 } } e: [ana] })");
    unsigned n = 0;
    for (const auto& ev : events) {
      auto truths = std::make_unique<std::vector<simb::MCTruth>>();
      auto fluxes = std::make_unique<std::vector<simb::MCFlux>>();
      for (const Interaction& in : ev) {
        truths->push_back(Truth(in));
        if (!in.flux) continue;
        simb::MCFlux f;
        f.fndecay = in.ndecay;
        f.fvx = 10;
        f.fvy = -20;
        f.fvz = 30 + 10 * fluxes->size();
        fluxes->push_back(f);
      }
      auto& entry = job.addEvent({1, 0, ++n});
      entry.put("gen", "", "Sim", std::move(truths));
      entry.put("gen", "", "Sim", std::move(fluxes));
    }
    job.run();
  }  // the module's destructor prints its report here
  if (output) *output = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  return path;
}

struct File {
  explicit File(const std::string& path) : f(TFile::Open(path.c_str())) {}
  double Entries(const std::string& name) const
  {
    auto* h = f ? dynamic_cast<TH1*>(f->Get(("ana/" + name).c_str())) : nullptr;
    if (!h) {
      ADD_FAILURE() << "no histogram " << name;
      return -1;
    }
    return h->GetEntries();
  }
  TH1* Hist(const std::string& name) const { return f ? dynamic_cast<TH1*>(f->Get(("ana/" + name).c_str())) : nullptr; }
  std::unique_ptr<TFile> f;
};

int Count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(NeutrinoAna, FlavourChannelNucleusAndParent)
{
  Interaction tau;  // charged-current tau neutrino: ends the event after its own study
  tau.nu = 16;
  tau.particles = {{15, 1, 0, 0, 1.0, 1.777}};
  Interaction numu;
  numu.particles = {kMuon};
  Interaction nubarNC;  // antineutrino neutral current of type 1013
  nubarNC.nu = -14;
  nubarNC.ccnc = simb::kNC;
  nubarNC.type = 1013;
  nubarNC.mode = 1;
  nubarNC.particles = {{-14, 1, 0, 0, 1.0, 0}};
  nubarNC.ndecay = 0;
  Interaction dis;  // type 1091: no channel; a proton in the initial and one in the final state
  dis.type = 1091;
  dis.mode = 2;
  dis.particles = {{2212, 11, 0, 0, 0.1, chktest::kProtonMass}, kMuon, {2212, 1, 0, 0.3, 0.2, chktest::kProtonMass}};
  dis.ndecay = 15;
  Interaction electronAfterMuon;
  electronAfterMuon.type = 1003;
  electronAfterMuon.particles = {kMuon, {11, 1, 0, 0.1, 0.1, 0.000511}};
  electronAfterMuon.ndecay = 5;
  electronAfterMuon.target = 1000010010;

  const File f(RunNeutrinoAna({{tau, numu}, {nubarNC}, {dis}, {electronAfterMuon}}, "neutrinoana_sort.root"));
  EXPECT_EQ(f.Entries("fEnu_numu_CC"), 2);  // not the one after the tau neutrino
  EXPECT_EQ(f.Entries("fEnu_nubar_NC"), 1);
  EXPECT_EQ(f.Entries("fEnu_nubar_NC_ProtonPi0"), 1);
  EXPECT_EQ(f.Entries("fEnu_numu_CC_QE"), 0);
  EXPECT_EQ(f.Entries("fEnu_numu_CC_ProtonPiPlus"), 1);
  for (const char* other : {"fEnu_nue_CC", "fEnu_nuebar_CC", "fEnu_numubar_CC", "fEnu_nu_NC"})
    EXPECT_EQ(f.Entries(other), 0) << other;
  EXPECT_EQ(f.Entries("fMode"), 3);  // the tau interaction ends the event before its own fills
  // The tau interaction's own study ran: its decay point was recorded; the next one's was not.
  EXPECT_EQ(f.Entries("neutrino_starting_position_x"), 4);
  // Lepton walk: muons fill the muon set, the electron after a muon fills nothing.
  EXPECT_EQ(f.Entries("fMuMomentum"), 2);
  EXPECT_EQ(f.Entries("fEMomentum"), 0);
  EXPECT_EQ(f.Entries("fECons"), 2);
  // Protons of any status: 2 for the deep-inelastic record on carbon.
  TH1* c12 = f.Hist("fProtonMultiplicityC12");
  ASSERT_TRUE(c12);
  EXPECT_EQ(c12->GetBinContent(c12->FindBin(2)), 1);
  EXPECT_EQ(f.Entries("fProtonMultiplicityH"), 1);
  EXPECT_EQ(f.Entries("fProtonMultiplicityAllNucl"), 3);
  // Parents: 5 a charged kaon; 0 and 15 none (the tau's 13 was never reached).
  EXPECT_EQ(f.Entries("fnuPiEnergy"), 0);
  EXPECT_EQ(f.Entries("fnuKchargedEnergy"), 1);
  EXPECT_EQ(f.Entries("fnumuKchargedEnergy"), 1);
  EXPECT_EQ(f.Entries("fnuKlongEnergy") + f.Entries("fnuMuEnergy"), 0);
  EXPECT_EQ(f.Entries("fnuQEEnergy") + f.Entries("fnuResEnergy") + f.Entries("fnuDISEnergy"), 3);
}

TEST(NeutrinoAna, StartingPositionsAndEmptyLists)
{
  Interaction one;
  one.particles = {kMuon};
  {
    const File f(RunNeutrinoAna({{one}}, "neutrinoana_one.root"));
    TH1* x = f.Hist("neutrino_starting_position_x");
    ASSERT_TRUE(x);
    EXPECT_NEAR(x->GetXaxis()->GetXmin(), 10 - 0.01, 1e-9);
    EXPECT_NEAR(x->GetXaxis()->GetXmax(), 10 + 0.01, 1e-9);
    EXPECT_STREQ(x->GetXaxis()->GetTitle(), "x (cm)");
    EXPECT_EQ(x->GetNbinsX(), 200);
  }
  // An empty truth list is reported and skipped; empty flux lists warn five times per process.
  Interaction noFlux = one;
  noFlux.flux = false;
  std::string out;
  const std::vector<std::vector<Interaction>> events = {{}, {noFlux}, {noFlux}, {noFlux}, {noFlux}, {noFlux}, {noFlux}, {noFlux}};
  const File f(RunNeutrinoAna(events, "neutrinoana_empty.root", &out));
  EXPECT_EQ(Count(out, "Error retrieving MCTruth list"), 1);
  EXPECT_EQ(Count(out, "ooops file made before MCFlux existed.  let it slide"), 5) << out;
  EXPECT_EQ(Count(out, "List sizes:1 0"), 7);
  // Without flux records there were no decay points: no starting-position histograms, but every
  // other fill was made.
  EXPECT_FALSE(f.Hist("neutrino_starting_position_x"));
  EXPECT_EQ(f.Entries("fEnu_numu_CC"), 7);
}

TEST(NeutrinoAna, TwoBodySelectionAndBadEvents)
{
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  const chktest::QEEvent q = chktest::MakeQE(1.0, 0.4, z, x);
  const auto qe = [&](const double* nuDir) {
    Interaction in;
    in.enu = q.enu;
    for (int k = 0; k < 3; ++k) in.nuDir[k] = nuDir[k];
    in.particles = {{13, 1, q.lepton[0], q.lepton[1], q.lepton[2], chktest::kMuonMass},
                    {2212, 1, q.proton[0], q.proton[1], q.proton[2], chktest::kProtonMass}};
    return in;
  };
  const Interaction good = qe(z);
  const Interaction bad = qe(x);  // the record's neutrino 90 degrees off its products
  Interaction outside = good;
  outside.vertex[2] = -100;
  Interaction withPi0 = good;
  withPi0.particles.push_back({111, 1, 0.1, 0, 0, 0.135});
  Interaction twoProtons = good;
  twoProtons.particles.push_back(twoProtons.particles[1]);
  Interaction withNucleus = good;  // nuclei and photons do not stop the reconstruction
  withNucleus.particles.push_back({1000060110, 1, 0, 0, 0.01, 10.25});
  withNucleus.particles.push_back({22, 1, 0, 0.01, 0, 0});

  std::string out;
  const File f(RunNeutrinoAna({{good, outside}, {withPi0, twoProtons, withNucleus}, {bad, bad}}, "neutrinoana_twobody.root", &out));
  EXPECT_EQ(f.Entries("neutrino_starting_position_z"), 7);  // every interaction's decay point
  EXPECT_EQ(f.Entries("fNeutrinoTrueL"), 6);                // not the one outside
  EXPECT_EQ(f.Entries("fNeutrinoEnuDiffBothBest"), 4);      // good, with nucleus, bad twice
  EXPECT_EQ(f.Entries("fNeutrinoDirectionDiffBest"), 4);
  TH1* angle = f.Hist("fNeutrinoDirectionDiffBest");
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->Integral(1, angle->FindBin(2.0)), 2);  // the two good ones within 2 degrees
  // The bad event, twice, in recording order after the destructor's header.
  const std::size_t header = out.find("~NeutrinoAna\nBad events:\n");
  ASSERT_NE(header, std::string::npos) << out;
  EXPECT_EQ(out.substr(header + 25, 4), "3\n3\n");
}

TEST(NeutrinoAna, BadEventThresholdIsStrict)
{
  // The reconstructed direction of one quasi-elastic pair, then records whose neutrino lies
  // 19.999 and 20.001 degrees from it: only the second is a bad event.
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  const chktest::QEEvent q = chktest::MakeQE(1.0, 0.4, z, x);
  const auto leg = [](const double* p4, double m) {
    mcchk::TwoBodyLeg l;
    const double p = std::sqrt(p4[0] * p4[0] + p4[1] * p4[1] + p4[2] * p4[2]);
    l.mass = 1000 * m;
    l.energy = 1000 * p4[3];
    l.momentum = 1000 * p;
    for (int k = 0; k < 3; ++k) l.dir[k] = p4[k] / p;
    return l;
  };
  mcchk::TwoBodyResult r;
  ASSERT_TRUE(mcchk::ReconstructTwoBody(leg(q.lepton, chktest::kMuonMass), leg(q.proton, chktest::kProtonMass), r));
  const double n = std::sqrt(r.dir[0] * r.dir[0] + r.dir[1] * r.dir[1] + r.dir[2] * r.dir[2]);
  const double u[3] = {r.dir[0] / n, r.dir[1] / n, r.dir[2] / n};
  // A unit vector normal to u (u lies in the x-z plane): y.
  const auto tilted = [&](double degrees) {
    const double a = degrees * M_PI / 180;
    Interaction in;
    in.enu = q.enu;
    for (int k = 0; k < 3; ++k) in.nuDir[k] = std::cos(a) * u[k] + std::sin(a) * (k == 1 ? 1 : 0);
    in.particles = {{13, 1, q.lepton[0], q.lepton[1], q.lepton[2], chktest::kMuonMass},
                    {2212, 1, q.proton[0], q.proton[1], q.proton[2], chktest::kProtonMass}};
    return in;
  };
  ASSERT_NEAR(u[1], 0, 1e-12);
  std::string out;
  const File f(RunNeutrinoAna({{tilted(19.999)}, {tilted(20.001)}}, "neutrinoana_threshold.root", &out));
  EXPECT_EQ(f.Entries("fNeutrinoDirectionDiffBest"), 2);
  const std::size_t header = out.find("~NeutrinoAna\nBad events:\n");
  ASSERT_NE(header, std::string::npos) << out;
  EXPECT_EQ(out.substr(header + 25, 2), "2\n");
  EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(out[header + 27])));
}

TEST(NeutrinoAna, ShorterFluxListSkipsOnlyFluxSteps)
{
  Interaction a;
  a.particles = {kMuon};
  Interaction b = a;
  b.flux = false;  // flux list of one for two records
  const File f(RunNeutrinoAna({{a, b}}, "neutrinoana_shortflux.root"));
  EXPECT_EQ(f.Entries("fEnu_numu_CC"), 2);
  EXPECT_EQ(f.Entries("fnuPiEnergy"), 1);
  EXPECT_EQ(f.Entries("neutrino_starting_position_x"), 1);
  EXPECT_EQ(f.Entries("fNeutrinoTrueL"), 1);
}

}  // namespace
