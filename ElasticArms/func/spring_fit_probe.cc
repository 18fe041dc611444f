// spring_fit_probe: the elastic-arms model and its annealed fit on made-up events of two straight
// tracks from the origin with optional noise hits. Writes energy maps over each arm's angles and
// over the vertex to "f.root" in the working directory and prints the minimiser's result. No
// arguments; seeded from the clock, so every run differs.
#include <cmath>
#include <ctime>
#include <iostream>
#include <vector>

#include "ElasticArms/func/ElasticArms.h"
#include "ElasticArms/func/Minimizer.h"
#include "TFile.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TRandom3.h"

namespace {

TRandom3 gsRand;
const double gsSig = 0.5773502691896258;  // 1/sqrt(3) cm
const double kDeg = M_PI / 180;

void make_track(unsigned int n, double x0, double y0, double z0, double theta, double phi, double* z, double* xory,
                int* view)
{
  for (unsigned int i = 0; i < n; ++i) {
    const double s = 5.0 * i;
    view[i] = i % 2;
    const double u = view[i] == 0 ? x0 + s * std::sin(theta) * std::cos(phi) : y0 + s * std::sin(theta) * std::sin(phi);
    xory[i] = u + gsRand.Gaus(0, gsSig);
    z[i] = z0 + s * std::cos(theta);
  }
}

/// The event of every test: track 1, track 2, then the noise hits, in a model of two arms.
earms::ElasticArms MakeEvent(double th1, double ph1, double th2, double ph2, unsigned int n1, unsigned int n2,
                             unsigned int nnoise, double lambda)
{
  const unsigned int n = n1 + n2 + nnoise;
  std::vector<double> z(n), u(n);
  std::vector<int> view(n);
  make_track(n1, 0, 0, 0, th1, ph1, z.data(), u.data(), view.data());
  make_track(n2, 0, 0, 0, th2, ph2, z.data() + n1, u.data() + n1, view.data() + n1);
  for (unsigned int i = n1 + n2; i < n; ++i) {
    z[i] = gsRand.Uniform(-100, 100);
    u[i] = gsRand.Uniform(-100, 100);
    view[i] = gsRand.Uniform() > 0.5 ? 0 : 1;
  }
  earms::ElasticArms arms(n, 2, lambda, 30);
  for (unsigned int i = 0; i < n; ++i) arms.SetHit(i, z[i], u[i], gsSig, view[i]);
  return arms;
}

void two_track_tests(double th1, double ph1, double th2, double ph2, unsigned int n1, unsigned int n2,
                     unsigned int nnoise, double lambda, double T, const char* angle1, const char* angle2,
                     const char* vtx1, const char* vtx2, const char* vtx3)
{
  earms::ElasticArms arms = MakeEvent(th1, ph1, th2, ph2, n1, n2, nnoise, lambda);
  arms.SetT(T);
  arms.SetVertex(0, 0, 0);
  arms.SetArm(0, th1, ph1);
  arms.SetArm(1, th2, ph2);
  const char* names[2] = {angle1, angle2};
  const char* titles[2] = {";#theta_{1} [deg.];#phi_{1} [deg.]", ";#theta_{2} [deg.];#phi_{2} [deg.]"};
  const double th[2] = {th1, th2}, ph[2] = {ph1, ph2};
  for (unsigned int a = 0; a < 2; ++a) {
    TH2F* h = new TH2F(names[a], titles[a], 50, 0, 180, 50, -180, 180);
    for (int i = 0; i < 50; ++i)
      for (int j = 0; j < 50; ++j) {
        const double t = (i + 0.5) * M_PI / 50, p = (j + 0.5) * 2 * M_PI / 50 - M_PI;
        arms.SetArm(a, t, p);
        h->Fill(t / kDeg, p / kDeg, arms.E());
      }
    arms.SetArm(a, th[a], ph[a]);
  }
  struct Map {
    const char* name;
    const char* title;
    double lo1, hi1, lo2, hi2;
    int axis1, axis2;  // 0 x, 1 y, 2 z
  } maps[3] = {{vtx1, ";x [cm]; y [cm]", -50, 50, -50, 50, 0, 1},
               {vtx2, ";z [cm]; x [cm]", -100, 100, -50, 50, 2, 0},
               {vtx3, ";z [cm]; y [cm]", -100, 100, -50, 50, 2, 1}};
  for (const Map& m : maps) {
    TH2F* h = new TH2F(m.name, m.title, 50, m.lo1, m.hi1, 50, m.lo2, m.hi2);
    for (int i = 0; i < 50; ++i)
      for (int j = 0; j < 50; ++j) {
        double v[3] = {0, 0, 0};
        v[m.axis1] = m.lo1 + (i + 0.5) * (m.hi1 - m.lo1) / 50;
        v[m.axis2] = m.lo2 + (j + 0.5) * (m.hi2 - m.lo2) / 50;
        arms.SetVertex(v[0], v[1], v[2]);
        h->Fill(v[m.axis1], v[m.axis2], arms.E());
      }
    arms.SetVertex(0, 0, 0);
  }
}

void minimizer_tests(double th1, double ph1, double th2, double ph2, unsigned int n1, unsigned int n2,
                     unsigned int nnoise, double lambda)
{
  earms::ElasticArms arms = MakeEvent(th1, ph1, th2, ph2, n1, n2, nnoise, lambda);
  arms.SetVertex(gsRand.Gaus(0, 10), gsRand.Gaus(0, 10), gsRand.Gaus(0, 10));
  const double w = 0.3490658503988659;
  arms.SetArm(0, gsRand.Gaus(th1, w), gsRand.Gaus(ph1, w));
  arms.SetArm(1, gsRand.Gaus(th2, w), gsRand.Gaus(ph2, w));
  earms::Minimizer m(&arms);
  const double e = m.Fit();
  std::cout << e << " [" << m.fP[3] / kDeg << "," << m.fP[4] / kDeg << "] [" << m.fP[5] / kDeg << ","
            << m.fP[6] / kDeg << "] (" << m.fP[0] << "," << m.fP[1] << "," << m.fP[2] << ")" << std::endl;
}

void beta_tests(double th1, double ph1, double th2, double ph2, unsigned int n1, unsigned int n2, unsigned int nnoise,
                double lambda)
{
  earms::ElasticArms arms = MakeEvent(th1, ph1, th2, ph2, n1, n2, nnoise, lambda);
  arms.SetVertex(0, 0, 0);
  arms.SetArm(0, th1, ph1);
  arms.SetArm(1, th2, ph2);
  TH1F* h = new TH1F("evsw", ";t;E", 100, 0, 100);
  for (int i = 0; i < 100; ++i) {
    const double t = i + 0.5;
    arms.SetT(t);
    h->Fill(t, arms.E());
  }
}

}  // namespace

int main()
{
  gsRand.SetSeed(static_cast<UInt_t>(std::time(nullptr)));
  TFile f("f.root", "RECREATE");
  // The tests run regardless of the file in the original design; a file that cannot be made is
  // reported and the program fails instead of computing maps it cannot keep.
  if (f.IsZombie()) {
    std::cerr << "spring_fit_probe: cannot create \"f.root\" in the working directory" << std::endl;
    return 1;
  }
  const double th1 = 30 * kDeg, ph1 = 60 * kDeg, th2 = 60 * kDeg, ph2 = -30 * kDeg;
  std::cerr << "Two track test 1...";
  two_track_tests(th1, ph1, th2, ph2, 100, 20, 0, 36, 1, "test1_angles1", "test1_angles2", "test1_vtx1", "test1_vtx2",
                  "test1_vtx3");
  std::cerr << "done." << std::endl;
  std::cerr << "Two track test 2...";
  two_track_tests(th1, ph1, th2, ph2, 100, 20, 10, 36, 1, "test2_angles1", "test2_angles2", "test2_vtx1", "test2_vtx2",
                  "test2_vtx3");
  std::cerr << "done." << std::endl;
  std::cerr << "Two track test 3...";
  two_track_tests(th1, ph1, th2, ph2, 100, 20, 100, 36, 1, "test3_angles1", "test3_angles2", "test3_vtx1",
                  "test3_vtx2", "test3_vtx3");
  std::cerr << "done." << std::endl;
  std::cerr << "Two track test 4...";
  two_track_tests(th1, ph1, th2, ph2, 100, 20, 100, 36, 100, "test4_angles1", "test4_angles2", "test4_vtx1",
                  "test4_vtx2", "test4_vtx3");
  std::cerr << "done." << std::endl;
  std::cerr << "Minimizer test...";
  minimizer_tests(th1, ph1, th2, ph2, 100, 20, 5, 36);
  std::cerr << "done." << std::endl;
  std::cerr << "Beta test...";
  beta_tests(th1, ph1, th2, ph2, 100, 20, 10, 6);
  std::cerr << "done." << std::endl;
  f.Write();
  f.Close();
  return 0;
}
