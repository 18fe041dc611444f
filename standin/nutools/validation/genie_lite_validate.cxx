// Validation of the simplified neutrino generator: cross sections against the Review of Particle
// Physics values, channel fractions, rate scaling, per-event consistency, the Fermi gas, vertex
// placement, the flux record's geometry, spill statistics and the reweighting knobs. Prints one
// line per check (case, quantity, value ± error, reference, tolerance, PASS/FAIL), writes its
// histograms to a ROOT file and exits 1 when a check fails.
//
//   genie_lite_validate [--reduced | --smoke] [--gdml FILE] [--output FILE]
// --reduced is the test's run; --smoke a smaller one for instrumented (sanitizer) builds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GeometryObjects/CoordinateTransformation.h"
#include "Lite/InteractionGenerator.h"
#include "TFile.h"
#include "TGeoBBox.h"
#include "TGeoElement.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoNavigator.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "TH1D.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"
#include "nutools/NuReweight/NuReweight.h"

namespace {

using namespace genie::lite;

int gFailures = 0;

void Report(const char* id, const std::string& quantity, double value, double error, double reference,
            const std::string& tolerance, bool pass) {
  std::printf("%-4s %-58s %12.5g ± %-10.3g %-10.5g %-10s %s\n", id, quantity.c_str(), value, error, reference,
              tolerance.c_str(), pass ? "PASS" : "FAIL");
  if (!pass) ++gFailures;
}

void Relative(const char* id, const std::string& q, double value, double error, double ref, double tol) {
  char t[32];
  std::snprintf(t, sizeof t, "%g%%", tol * 100);
  Report(id, q, value, error, ref, t, std::abs(value / ref - 1) <= tol);
}

void Sigmas(const char* id, const std::string& q, double value, double error, double ref, double n = 3) {
  char t[32];
  std::snprintf(t, sizeof t, "%gσ", n);
  Report(id, q, value, error, ref, t, std::abs(value - ref) <= n * std::max(error, 1e-300));
}

void Count(const char* id, const std::string& q, long bad) { Report(id, q, bad, 0, 0, "exact", bad == 0); }

struct Setup {
  TGeoManager* geo = nullptr;
  std::string gdml;
  double mass = 0;
  std::vector<double> rot, trans;  // far detector's beam frame
};

fhicl::ParameterSet Config(const Setup& s, const std::string& extra) {
  std::string text = "TopVolume: \"vDetEnclosure\" BeamDirection: [0, 0.0525358, 0.9986190] DecayDistance: 50 "
                     "DecayLength: 675 BeamFrameRotation: [";
  auto exact = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  for (size_t i = 0; i < 9; ++i) text += (i ? ", " : "") + exact(s.rot[i]);
  text += "] BeamFrameTranslation: [";
  for (size_t i = 0; i < 3; ++i) text += (i ? ", " : "") + exact(s.trans[i]);
  text += "] " + extra;
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet(text, ps);
  return ps;
}

// Far detector's beam <-> detector transformation as the helper's keys (beam = T + R det, mm).
void BeamFrame(Setup& s) {
  geo::CoordinateTransformation ct(1, geo::BEAMTYPE_TARN);
  double zero[3] = {0, 0, 0}, t[3];
  ct.transformDetectorToBeamCoordinates(zero, t);
  s.trans.assign(t, t + 3);
  s.rot.assign(9, 0);
  for (int j = 0; j < 3; ++j) {
    double e[3] = {0, 0, 0}, b[3];
    e[j] = 1e9;  // long basis vectors keep the matrix exact next to the 810 km translation
    ct.transformDetectorToBeamCoordinates(e, b);
    for (int i = 0; i < 3; ++i) s.rot[static_cast<size_t>(3 * i + j)] = (b[i] - t[i]) / 1e9;
  }
}

double IsoscalarCC(int probe, double E, bool cc) {
  ModelParameters p;
  double sum = 0;
  for (int nuc : {2212, 2112}) {
    const ProbeNucleon pn{probe, nuc, cc};
    sum += 0.5 * (QEXSec(p, pn, E) + RESXSec(p, pn, E) + DISXSec(p, pn, E));
  }
  return sum;
}

void CrossSections() {
  for (double E : {20.0, 50.0}) {
    Relative("G1", "sigma_CC/E nu_mu isoscalar, " + std::to_string(int(E)) + " GeV [1e-38 cm2/GeV]",
             IsoscalarCC(14, E, true) / E, 0, 0.677, 0.05);
    Relative("G1", "sigma_CC/E anti-nu_mu isoscalar, " + std::to_string(int(E)) + " GeV [1e-38 cm2/GeV]",
             IsoscalarCC(-14, E, true) / E, 0, 0.334, 0.05);
  }
  Relative("G2", "NC/CC nu_mu isoscalar, 20 GeV", IsoscalarCC(14, 20, false) / IsoscalarCC(14, 20, true), 0, 0.31, 0.10);
  Relative("G2", "NC/CC anti-nu_mu isoscalar, 20 GeV", IsoscalarCC(-14, 20, false) / IsoscalarCC(-14, 20, true), 0, 0.36,
           0.10);
  ModelParameters p;
  Relative("G3", "sigma CCQE nu_mu free neutron, 2 GeV [1e-38 cm2]", QEXSec(p, {14, 2112, true}, 2.0), 0, 1.0, 0.15);
}

// Channel fractions of nu_mu CC on the nuclei of the scintillator (mass fractions of its elements).
void ChannelFractions(const Setup& s) {
  TGeoMaterial* scint = nullptr;
  for (const char* name : {"Scintillator", "scintillator", "LiquidScintillator"}) {
    if ((scint = s.geo->GetMaterial(name))) break;
  }
  std::vector<std::array<int, 2>> targets;
  std::vector<double> weights;  // nuclei per gram
  if (scint && scint->IsMixture()) {
    auto* mix = static_cast<TGeoMixture*>(scint);
    for (int i = 0; i < mix->GetNelements(); ++i) {
      const int A = std::max(1, static_cast<int>(std::lround(mix->GetElement(i)->GetA())));
      targets.push_back({mix->GetElement(i)->GetZ(), A});
      weights.push_back(mix->GetWmixt()[i] / A);
    }
  } else {
    std::printf("G4   no mixture named Scintillator in the geometry: using CH2\n");
    targets = {{6, 12}, {1, 1}};
    weights = {0.857 / 12, 0.143 / 1};
  }
  InteractionGenerator gen(ModelParameters(), {14}, targets, 20.0, ProcessSelection::kCC);
  const char* names[4] = {"QE", "RES", "DIS", "COH"};
  for (double E : {1.0, 2.0, 5.0, 10.0}) {
    double f[4] = {0, 0, 0, 0}, total = 0;
    for (int c = 0; c < 4; ++c) {
      for (size_t t = 0; t < targets.size(); ++t)
        f[c] += weights[t] * gen.ChannelXSec(14, static_cast<int>(t), E, static_cast<Channel>(c), true);
      total += f[c];
    }
    for (int c = 0; c < 4; ++c) {
      f[c] /= total;
      const std::string q = std::string("nu_mu CC scintillator ") + names[c] + " fraction, " + std::to_string(int(E)) + " GeV";
      if (E == 1.0 && c == 0) Report("G4", q, f[c], 0, 0.40, ">= 0.40", f[c] >= 0.40);
      else if (E == 2.0 && c < 3) Report("G4", q, f[c], 0, 0.35, "0.20-0.50", f[c] >= 0.20 && f[c] <= 0.50);
      else if (E == 10.0 && c == 2) Report("G4", q, f[c], 0, 0.70, ">= 0.70", f[c] >= 0.70);
      else if (c == 3) Report("G4", q, f[c], 0, 0.05, "<= 0.05", f[c] <= 0.05);
      else Report("G4", q, f[c], 0, f[c], "printed", true);
    }
  }
}

void RateScaling(const Setup& s) {
  auto rate = [&](const std::string& extra, double mass) {
    evgb::GENIEHelper h(Config(s, "RandomSeed: 1 FluxType: \"mono\" GenFlavors: [14] " + extra), s.geo, s.gdml, mass);
    return h.InteractionsPerPOT();
  };
  const double r20 = rate("MonoEnergy: 20", s.mass), r40 = rate("MonoEnergy: 40", s.mass);
  Report("G5", "rate(40 GeV) / rate(20 GeV), mono flux", r40 / r20, 0, 2.0, "± 0.10", std::abs(r40 / r20 - 2) <= 0.10);
  Relative("G5", "rate(2 x mass) / rate", rate("MonoEnergy: 20", 2 * s.mass) / r20, 0, 2.0, 1e-9);
  Relative("G5", "rate(2 x flux) / rate", rate("MonoEnergy: 20 MonoFlux: 2e-10", s.mass) / r20, 0, 2.0, 1e-9);
}

int Charge3(int pdg) {
  if (pdg > 1000000000) return 3 * ((pdg / 10000) % 1000);
  switch (pdg) {
    case 2212: case 211: return 3;
    case -211: case 11: case 13: case 15: return -3;
    case -11: case -13: case -15: return 3;
  }
  return 0;
}
int Baryons(int pdg) {
  if (pdg > 1000000000) return (pdg / 10) % 1000;
  return pdg == 2212 || pdg == 2112 ? 1 : 0;
}

// Per-material element masses of a volume tree (kg), walked independently of the helper.
void MaterialMasses(const TGeoVolume* v, double mult, std::map<std::string, std::map<int, double>>& out) {
  double own = v->Capacity();
  for (int i = 0; i < v->GetNdaughters(); ++i) {
    own -= v->GetNode(i)->GetVolume()->Capacity();
    MaterialMasses(v->GetNode(i)->GetVolume(), mult, out);
  }
  TGeoMaterial* m = v->GetMaterial();
  if (!m || own <= 0) return;
  auto& el = out[m->GetName()];
  if (m->IsMixture()) {
    auto* mix = static_cast<TGeoMixture*>(m);
    for (int i = 0; i < mix->GetNelements(); ++i) {
      const int A = std::max(1, static_cast<int>(std::lround(mix->GetElement(i)->GetA())));
      el[NucleusPdg(mix->GetElement(i)->GetZ(), A)] += mult * m->GetDensity() * own * mix->GetWmixt()[i] / 1000;
    }
  } else if (m->GetZ() >= 1) {
    el[NucleusPdg(static_cast<int>(std::lround(m->GetZ())), std::max(1, static_cast<int>(std::lround(m->GetA()))))] +=
        mult * m->GetDensity() * own / 1000;
  }
}

void Events(const Setup& s, long n, TFile& out) {
  const double E = 3.0;
  evgb::GENIEHelper h(Config(s, "RandomSeed: 5 FluxType: \"mono\" MonoEnergy: 3 GenFlavors: [14] EventsPerSpill: " +
                                    std::to_string(n)),
                      s.geo, s.gdml, s.mass);
  TH1D hQ2("Q2", "Q^{2};Q^{2} (GeV^{2});interactions", 60, 0, 3);
  TH1D hW("W", "W;W (GeV);interactions", 60, 0.8, 2.6);
  TH1D hy("y", "y;y;interactions", 50, 0, 1);
  TH1D hpN("hitNucleonP", "struck-nucleon momentum in carbon;p (GeV/c);nucleons", 50, 0, 0.3);
  TH1D hz("vertexZ", "vertex z;z (cm);vertices", 200, -1000, 1000);
  double maxAngle = 0;
  long offShell = 0, badKine = 0, badRange = 0, qeXAbove1 = 0, badP4 = 0, badQ = 0, badB = 0, badRecords = 0, badQE = 0, badDir = 0, badCodes = 0;
  std::vector<double> carbonP;
  std::map<int, long> perElement;
  std::map<std::string, long> perMaterial;
  std::map<int, long> perPlane;
  TGeoNavigator* nav = s.geo->AddNavigator();
  double kFC = NuclearModel(6, 12).kF;
  static const std::map<int, std::pair<int, std::vector<int>>> decayTable = {
      // fndecay -> (neutrino, allowed parent codes)
      {1, {12, {130}}}, {2, {-12, {130}}}, {3, {14, {130}}}, {4, {-14, {130}}}, {5, {14, {321}}}, {6, {12, {321}}},
      {7, {14, {321}}}, {8, {-14, {-321}}}, {9, {-12, {-321}}}, {10, {-14, {-321}}}, {11, {12, {-13}}},
      {12, {-12, {13}}}, {13, {14, {211}}}, {14, {-14, {-211}}}};
  geo::CoordinateTransformation ct(1, geo::BEAMTYPE_TARN);
  long done = 0;
  while (!h.Stop()) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    if (!h.Sample(t, f, g)) continue;
    ++done;
    const auto& nu = t.GetNeutrino();
    TLorentzVector in, fin;
    int qi = 0, qf = 0, bi = 0, bf = 0;
    for (int i = 0; i < t.NParticles(); ++i) {
      const auto& p = t.GetParticle(i);
      if (p.StatusCode() == 0) in += p.Momentum(), qi += Charge3(p.PdgCode()), bi += Baryons(p.PdgCode());
      if (p.StatusCode() == 1 || p.StatusCode() == 15) fin += p.Momentum(), qf += Charge3(p.PdgCode()), bf += Baryons(p.PdgCode());
    }
    if ((in - fin).Vect().Mag() > 1e-3 || std::abs(in.E() - fin.E()) > 1e-3) ++badP4;
    for (int i = 0; i < t.NParticles(); ++i) {
      const auto& p = t.GetParticle(i);
      if (p.StatusCode() == 1 && std::abs(p.Momentum().M() - p.Mass()) > 1e-6 * std::max(1.0, p.E())) ++offShell;
    }
    if (qi != qf) ++badQ;
    if (bi != bf) ++badB;
    const TLorentzVector k = nu.Nu().Momentum(), q = k - nu.Lepton().Momentum();
    const double Q2 = -q.M2();
    auto rel = [](double a, double b) { return std::abs(a - b) > 1e-6 * std::max(1.0, std::abs(b)); };
    bool kineOK = !rel(Q2, nu.QSqr());
    if (g.fGscatter != 5) {
      const TLorentzVector pN = g.fHitNucP4;
      kineOK = kineOK && !rel(Q2 / (2 * pN.Dot(q)), nu.X()) && !rel(pN.Dot(q) / pN.Dot(k), nu.Y()) &&
               !rel((pN + q).M(), nu.W());
    }
    if (!kineOK) ++badKine;
    // Quasi-elastic scattering on an off-shell (bound) nucleon, or n -> p, has x slightly above 1.
    if (nu.X() < 0 || (nu.X() > 1 && g.fGscatter != 1) || nu.Y() < 0 || nu.Y() > 1) ++badRange;
    if (g.fGscatter == 1 && nu.X() > 1) ++qeXAbove1;
    if (nu.QSqr() != g.fgQ2 || nu.W() != g.fgW || nu.X() != g.fgX || nu.Y() != g.fgY || g.fProbePDG != nu.Nu().PdgCode())
      ++badRecords;
    int pions = 0;
    for (int i = 0; i < t.NParticles(); ++i)
      if (t.GetParticle(i).StatusCode() == 1 && std::abs(t.GetParticle(i).PdgCode()) == 211) ++pions;
    if (pions != g.fNumPiPlus + g.fNumPiMinus) ++badRecords;
    hQ2.Fill(Q2);
    hW.Fill(nu.W());
    hy.Fill(nu.Y());
    if (g.ftgtPDG == 1000060120 && g.fGscatter != 5) {
      carbonP.push_back(g.fHitNucP4.P());
      hpN.Fill(g.fHitNucP4.P());
    }
    if (g.fGscatter == 1 && g.ftgtA > 1) {
      for (int i = 0; i < t.NParticles(); ++i) {
        const auto& p = t.GetParticle(i);
        if (p.StatusCode() == 1 && (p.PdgCode() == 2212 || p.PdgCode() == 2112) &&
            p.Momentum().P() < NuclearModel(g.ftgtZ, g.ftgtA).kF)
          ++badQE;
      }
    }
    // Decay point (beam frame, cm) -> detector frame -> vertex is the neutrino direction.
    double dk[3] = {f.fvx * 10, f.fvy * 10, f.fvz * 10}, dkDet[3];
    ct.transformBeamToDetectorCoordinates(dk, dkDet);
    const TVector3 flight = TVector3(nu.Nu().Vx(), nu.Nu().Vy(), nu.Nu().Vz()) - TVector3(dkDet[0], dkDet[1], dkDet[2]) * 0.1;
    // atan2 of cross and dot products: acos loses precision below 1e-8 rad.
    const double angle = std::atan2(flight.Cross(k.Vect()).Mag(), flight.Dot(k.Vect()));
    maxAngle = std::max(maxAngle, angle);
    if (angle > 1e-9) ++badDir;
    auto it = decayTable.find(f.fndecay);
    if (it == decayTable.end() || it->second.first != f.fntype ||
        std::find(it->second.second.begin(), it->second.second.end(), f.fptype) == it->second.second.end())
      ++badCodes;
    // Vertex bookkeeping for the placement check.
    ++perElement[g.ftgtPDG];
    TGeoNode* node = nav->FindNode(nu.Nu().Vx(), nu.Nu().Vy(), nu.Nu().Vz());
    if (node && node->GetVolume()->GetMaterial()) ++perMaterial[node->GetVolume()->GetMaterial()->GetName()];
    const std::string path = nav->GetPath();
    const auto plane = path.find("/vPlane");
    if (plane != std::string::npos) {
      const auto end = path.find('/', plane + 1);
      const std::string part = path.substr(plane + 1, end == std::string::npos ? std::string::npos : end - plane - 1);
      ++perPlane[std::atoi(part.substr(part.rfind('_') + 1).c_str())];
    }
    hz.Fill(nu.Nu().Vz());
  }
  const std::string nEv = std::to_string(done) + " events";
  Count("G6", "kinematic identities failing (1e-6 relative), " + nEv, badKine);
  Count("G6", "y outside [0, 1], or x outside it (not quasi-elastic)", badRange);
  Report("G6", "quasi-elastic events with x > 1 (bound or n -> p)", qeXAbove1, 0, 0, "printed", true);
  Count("G6", "final-state particles off their mass shell (1e-6)", offShell);
  Count("G6", "four-momentum not conserved to 1 MeV", badP4);
  Count("G6", "charge not conserved", badQ);
  Count("G6", "baryon number not conserved", badB);
  Count("G6", "MCNeutrino and GTruth values differ", badRecords);
  // G7: carbon hit-nucleon momenta: p <= kF, p2 distribution (CDF (p/kF)^3), Kolmogorov-Smirnov.
  std::sort(carbonP.begin(), carbonP.end());
  double dmax = 0;
  long above = 0;
  for (size_t i = 0; i < carbonP.size(); ++i) {
    if (carbonP[i] > kFC * (1 + 1e-9)) ++above;
    const double F = std::pow(std::min(carbonP[i] / kFC, 1.0), 3);
    dmax = std::max({dmax, std::abs(F - double(i) / carbonP.size()), std::abs(F - double(i + 1) / carbonP.size())});
  }
  const double lambda = (std::sqrt(double(carbonP.size())) + 0.12 + 0.11 / std::sqrt(double(carbonP.size()))) * dmax;
  double ksp = 0;
  for (int j = 1; j < 100; ++j) ksp += 2 * (j % 2 ? 1 : -1) * std::exp(-2.0 * j * j * lambda * lambda);
  ksp = std::clamp(ksp, 0.0, 1.0);
  Count("G7", "carbon struck nucleons above k_F", above);
  Report("G7", "KS p-value of carbon nucleon momenta against p^2", ksp, 0, 0.01, "> 0.01", ksp > 0.01);
  Count("G7", "quasi-elastic final nucleons below k_F (Pauli)", badQE);
  // G8: vertices per element and material against mass fractions x cross sections.
  std::map<std::string, std::map<int, double>> matMass;
  MaterialMasses(s.geo->GetVolume("vDetEnclosure"), 1, matMass);
  std::map<int, double> elMass;
  for (const auto& [mat, els] : matMass)
    for (const auto& [el, kg] : els) elMass[el] += kg;
  std::vector<std::array<int, 2>> targets;
  for (const auto& [el, kg] : elMass) targets.push_back({(el / 10000) % 1000, (el / 10) % 1000});
  InteractionGenerator gen(ModelParameters(), {14}, targets, 5.0);
  std::map<int, double> rateEl;
  double rateSum = 0;
  {
    int t = 0;
    for (const auto& [el, kg] : elMass) {
      rateEl[el] = kg / ((el / 10) % 1000) * gen.TotalXSec(14, t++, E);
      rateSum += rateEl[el];
    }
  }
  for (const auto& [el, r] : rateEl) {
    const double expect = r / rateSum * done;
    Sigmas("G8", "vertices on nucleus " + std::to_string(el), perElement[el], std::sqrt(std::max(expect, 1.0)), expect);
  }
  for (const auto& [mat, els] : matMass) {
    double r = 0;
    for (const auto& [el, kg] : els) r += rateEl[el] * kg / elMass[el];
    const double expect = r / rateSum * done;
    if (expect < 5) continue;
    Sigmas("G8", "vertices in material " + mat, perMaterial[mat], std::sqrt(expect), expect);
  }
  if (!perPlane.empty()) {
    double mean = 0;
    for (const auto& [pl, c] : perPlane) mean += c;
    mean /= perPlane.size();
    double chi2 = 0;
    for (const auto& [pl, c] : perPlane) chi2 += (c - mean) * (c - mean) / mean;
    const double ndf = perPlane.size() - 1;
    Report("G8", "vertices per plane: chi2/ndf against uniform (" + std::to_string(perPlane.size()) + " planes)",
           chi2 / ndf, std::sqrt(2 / ndf), 1.0, "< 1 + 4 sqrt(2/ndf)", chi2 / ndf < 1 + 4 * std::sqrt(2 / ndf));
  }
  Report("G8", "navigator calls per vertex", double(h.NavigatorCalls()) / std::max(1L, h.VerticesPlaced()), 0, 100,
         "<= 100", double(h.NavigatorCalls()) / std::max(1L, h.VerticesPlaced()) <= 100);
  Count("G9", "decay point -> vertex off the neutrino direction by > 1e-9 rad", badDir);
  Report("G9", "largest angle between decay point -> vertex and the neutrino (rad)", maxAngle, 0, 1e-9, "<= 1e-9",
         maxAngle <= 1e-9);
  Count("G9", "fndecay, fptype, fntype inconsistent with the decay-code table", badCodes);
  out.cd();
  for (TH1D* hh : {&hQ2, &hW, &hy, &hpN, &hz}) hh->Write();
}

void Spills(const Setup& s, long nSpills) {
  evgb::GENIEHelper probe(Config(s, "RandomSeed: 3 FluxType: \"mono\" MonoEnergy: 2 GenFlavors: [14]"), s.geo, s.gdml, s.mass);
  const double r = probe.InteractionsPerPOT();
  const double pot = 1.5 / r;
  char extra[256];
  std::snprintf(extra, sizeof extra, "RandomSeed: 9 FluxType: \"mono\" MonoEnergy: 2 GenFlavors: [14] POTPerSpill: %.17g", pot);
  evgb::GENIEHelper h(Config(s, extra), s.geo, s.gdml, s.mass);
  long total = 0, empty = 0;
  double sum2 = 0;
  for (long i = 0; i < nSpills; ++i) {
    long kept = 0;
    while (!h.Stop()) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      if (h.Sample(t, f, g) && h.SpillExposure() <= pot) ++kept;
    }
    total += kept;
    sum2 += double(kept) * kept;
    if (kept == 0) ++empty;
  }
  const double mean = double(total) / nSpills, mu = r * pot;
  Sigmas("G10", "mean interactions per spill (POT mode, " + std::to_string(nSpills) + " spills)", mean,
         std::sqrt(mu / nSpills), mu);
  const double pe = std::exp(-mu);
  Sigmas("G10", "empty-spill fraction", double(empty) / nSpills, std::sqrt(pe * (1 - pe) / nSpills), pe);
  evgb::GENIEHelper e(Config(s, "RandomSeed: 4 FluxType: \"mono\" MonoEnergy: 2 GenFlavors: [14] EventsPerSpill: 4"), s.geo,
                      s.gdml, s.mass);
  long wrong = 0;
  for (int i = 0; i < 200; ++i) {
    long kept = 0;
    while (!e.Stop()) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      if (e.Sample(t, f, g)) ++kept;
    }
    if (kept != 4) ++wrong;
  }
  Count("G10", "events-per-spill mode: spills without exactly 4 interactions (of 200)", wrong);
}

void Reweighting(const Setup& s, long n) {
  evgb::GENIEHelper h(Config(s, "RandomSeed: 8 FluxType: \"mono\" MonoEnergy: 2.5 GenFlavors: [14, -14] EventsPerSpill: " +
                                    std::to_string(n)),
                      s.geo, s.gdml, s.mass);
  std::vector<std::pair<simb::MCTruth, simb::GTruth>> sample;
  while (!h.Stop()) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    if (h.Sample(t, f, g)) sample.emplace_back(std::move(t), g);
  }
  long notOne = 0, notPositive = 0, notMonotone = 0, outside = 0;
  for (int label = 1; label <= rwgt::fReweightTheta_Delta2Npi; ++label) {
    std::vector<std::unique_ptr<rwgt::NuReweight>> calc;
    for (double sh : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
      calc.push_back(std::make_unique<rwgt::NuReweight>());
      calc.back()->AddReweightValue(static_cast<rwgt::EReweightLabel>(label), sh);
      calc.back()->Configure();
    }
    const bool qe = label <= rwgt::fReweightVecCCQEshape || label == rwgt::fReweightCCQEPauliSupViaKF ||
                    label == rwgt::fReweightCCQEMomDistroFGtoSF;
    for (const auto& [t, g] : sample) {
      double w[5];
      for (int k = 0; k < 5; ++k) w[k] = calc[static_cast<size_t>(k)]->CalcWeight(t, g);
      if (w[2] != 1.0) ++notOne;
      for (double x : w)
        if (!(x > 0)) ++notPositive;
      const bool up = w[0] <= w[1] && w[1] <= w[2] && w[2] <= w[3] && w[3] <= w[4];
      const bool down = w[0] >= w[1] && w[1] >= w[2] && w[2] >= w[3] && w[3] >= w[4];
      if (!up && !down) ++notMonotone;
      if (qe && g.fGscatter != 1 && (w[0] != 1 || w[4] != 1)) ++outside;
    }
  }
  const std::string what = " (67 knobs x " + std::to_string(sample.size()) + " events)";
  Count("G11", "w(0) != 1" + what, notOne);
  Count("G11", "w <= 0", notPositive);
  Count("G11", "w not monotone in s", notMonotone);
  Count("G11", "quasi-elastic knobs acting on other channels", outside);
}

}  // namespace

int main(int argc, char** argv) {
  bool reduced = false, smoke = false;
  const char* build = std::getenv("ONYX_BUILD_DIR");
  std::string gdml = std::string(build ? build : ".") + "/Geometry/gdml/far-tiny16.gdml";
  std::string output = "genie_lite_validate.root";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reduced")) reduced = true;
    else if (!std::strcmp(argv[i], "--smoke")) smoke = true;
    else if (!std::strcmp(argv[i], "--gdml") && i + 1 < argc) gdml = argv[++i];
    else if (!std::strcmp(argv[i], "--output") && i + 1 < argc) output = argv[++i];
    else {
      std::fprintf(stderr, "usage: genie_lite_validate [--reduced | --smoke] [--gdml FILE] [--output FILE]\n");
      return 2;
    }
  }
  Setup s;
  s.gdml = gdml;
  s.geo = TGeoManager::Import(gdml.c_str());
  if (!s.geo || !s.geo->GetVolume("vDetEnclosure")) {
    std::fprintf(stderr, "genie_lite_validate: cannot read the geometry %s\n", gdml.c_str());
    return 2;
  }
  s.mass = s.geo->GetVolume("vDetEnclosure")->Weight();
  BeamFrame(s);
  TFile out(output.c_str(), "RECREATE");
  std::printf("%-4s %-58s %12s   %-10s %-10s %-10s %s\n", "case", "quantity", "value", "error", "reference", "tolerance",
              "result");
  CrossSections();
  ChannelFractions(s);
  RateScaling(s);
  Events(s, smoke ? 600 : reduced ? 3000 : 100000, out);
  Spills(s, smoke ? 400 : reduced ? 2000 : 10000);
  Reweighting(s, smoke ? 40 : reduced ? 200 : 1000);
  out.Write();
  out.Close();
  std::printf("%s: %d check(s) failed\n", gFailures ? "FAIL" : "PASS", gFailures);
  return gFailures ? 1 : 0;
}
