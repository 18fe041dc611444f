#include "BreakPointFitter/func/TrackBasisProbe.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "BreakPointFitter/func/TrackBasis.h"
#include "TRandom3.h"
#include "TVector3.h"

namespace bpfit::probe {

namespace {

constexpr double kStep = 6.0; // cm between points
constexpr double kSigGood =
    1.1547005383792517; // 2/sqrt(3): the measured transverse coordinate
constexpr double kSigPoor = 5.773502691896258; // 10/sqrt(3): the other one
constexpr double kSigZ = 1.7320508075688774;
constexpr double kTolerance = 1e-6;
constexpr double kAlignment = 0.9;

struct Track {
  explicit Track(std::size_t n) : x(n), y(n), z(n), dx(n), dy(n), dz(n) {}
  std::vector<double> x, y, z, dx, dy, dz;
  double x0 = 0, y0 = 0, z0 = 0;
  TVector3 dir;
};

/// Fills the points of t; unless `given`, first draws its start and direction
/// from rng.
void MakeTrack(Track &t, bool given, TRandom &rng) {
  if (!given) {
    t.x0 = rng.Uniform(-100, 100);
    t.y0 = rng.Uniform(-100, 100);
    t.z0 = rng.Uniform(-100, 100);
    const double cosTheta = rng.Uniform(-1, 1);
    const double phi = rng.Uniform(-M_PI, M_PI);
    const double sinTheta = std::sqrt(1 - cosTheta * cosTheta);
    t.dir.SetXYZ(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
  }
  for (std::size_t i = 0; i < t.z.size(); ++i) {
    const bool even = i % 2 == 0;
    t.dx[i] = even ? kSigGood : kSigPoor;
    t.dy[i] = even ? kSigPoor : kSigGood;
    t.dz[i] = kSigZ;
    const double along = kStep * static_cast<double>(i);
    t.x[i] = t.x0 + along * t.dir.X() + gRandom->Gaus(0, t.dx[i]);
    t.y[i] = t.y0 + along * t.dir.Y() + gRandom->Gaus(0, t.dy[i]);
    t.z[i] = t.z0 + along * t.dir.Z() + gRandom->Gaus(0, t.dz[i]);
  }
}

bool Fail(std::ostream &err, int line) {
  err << "Failed at line " << line << "\n";
  return false;
}

bool CheckBasis(const TVector3 &X, const TVector3 &Y, const TVector3 &Z,
                std::ostream &err) {
  if (X.Mag2() < 1 - kTolerance)
    return Fail(err, 78);
  if (Y.Mag2() < 1 - kTolerance)
    return Fail(err, 79);
  if (Z.Mag2() < 1 - kTolerance)
    return Fail(err, 80);
  if (X.Dot(Y) > kTolerance)
    return Fail(err, 85);
  if (X.Dot(Z) > kTolerance)
    return Fail(err, 86);
  if (Y.Dot(Z) > kTolerance)
    return Fail(err, 87);
  if (X.Cross(Y).Dot(Z) < kTolerance)
    return Fail(err, 90);
  if (Y.Cross(Z).Dot(X) < kTolerance)
    return Fail(err, 91);
  if (Z.Cross(X).Dot(Y) < kTolerance)
    return Fail(err, 92);
  return true;
}

void Basis(TrackBasis &b, const Track &t, double x0, double y0, double z0) {
  b.MakeBasis(t.x, t.y, t.z, t.dx, t.dy, t.dz, x0, y0, z0);
}

} // namespace

bool TestFindAxis(TRandom &rng, std::ostream &err) {
  for (int trial = 0; trial < 1000; ++trial) {
    Track t(100);
    MakeTrack(t, false, rng);
    TVector3 axis;
    TrackBasis::FindAxis(t.x, t.y, t.z, t.dx, t.dy, t.dz, axis);
    const double dot = std::fabs(axis.Dot(t.dir));
    if (dot < kAlignment) {
      err << "axisin doesn't match axisout! " << dot << "\n";
      err << "in:  " << t.dir.X() << "\t" << t.dir.Y() << "\t" << t.dir.Z()
          << "\n";
      err << "out: " << axis.X() << "\t" << axis.Y() << "\t" << axis.Z()
          << "\n";
      return Fail(err, 130);
    }
  }
  return true;
}

bool TestMakeBasis(TRandom &rng, std::ostream &err) {
  struct Expect {
    int line;
    const TVector3 TrackBasis::*axis;
    TVector3 want;
  };
  struct Case {
    TVector3 dir;
    int basisLine;
    std::vector<Expect> axes;
    int diagonalLine; // 0: no diagonal checks
  };
  const Case cases[] = {
      {{0, 0, 1},
       164,
       {{166, &TrackBasis::fX1, {1, 0, 0}},
        {167, &TrackBasis::fY1, {0, 1, 0}},
        {168, &TrackBasis::fZ1, {0, 0, 1}}},
       170},
      {{1, 0, 0},
       180,
       {{182, &TrackBasis::fX1, {0, 0, 1}},
        {183, &TrackBasis::fY1, {0, 1, 0}},
        {184, &TrackBasis::fZ1, {-1, 0, 0}}},
       0},
      {{0, 1, 0},
       189,
       {{191, &TrackBasis::fX1, {-1, 0, 0}},
        {192, &TrackBasis::fY1, {0, 0, 1}},
        {193, &TrackBasis::fZ1, {0, 1, 0}}},
       0},
  };
  for (const Case &c : cases) {
    Track t(50);
    t.dir = c.dir;
    MakeTrack(t, true, rng);
    TrackBasis b;
    Basis(b, t, 0, 0, 0);
    if (!CheckBasis(b.fX1, b.fY1, b.fZ1, err))
      return Fail(err, c.basisLine);
    for (const Expect &e : c.axes) {
      if ((b.*e.axis).Dot(e.want) < kAlignment)
        return Fail(err, e.line);
    }
    if (c.diagonalLine > 0) {
      for (int i = 0; i < 3; ++i) {
        if (b.fU[i][i] < kAlignment)
          return Fail(err, c.diagonalLine + i);
      }
      for (int i = 0; i < 3; ++i) {
        if (b.fUT[i][i] < kAlignment)
          return Fail(err, c.diagonalLine + 3 + i);
      }
    }
  }
  return true;
}

bool TestDetToTrk(TRandom &rng, std::ostream &err) {
  const double theta = 1.0466666666666666,
               phi = 0.5233333333333333; // 60 and 30 degrees, pi as 3.14
  Track t(10);
  t.x0 = 10;
  t.y0 = 20;
  t.z0 = 30;
  t.dir.SetXYZ(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
               std::cos(theta));
  MakeTrack(t, true, rng);
  TrackBasis b;
  b.SetOrigin(10, 20, 30);
  Basis(b, t, 10, 20, 30);
  for (std::size_t i = 0; i < t.x.size(); ++i) {
    double xt, yt, zt, sxt, syt, szt, x, y, z, sx, sy, sz;
    b.DetToTrk(t.x[i], t.y[i], t.z[i], t.dx[i], t.dy[i], t.dz[i], &xt, &yt, &zt,
               &sxt, &syt, &szt);
    b.TrkToDet(xt, yt, zt, sxt, syt, szt, &x, &y, &z, &sx, &sy, &sz);
    if (std::fabs(t.x[i] - x) > kTolerance)
      return Fail(err, 240);
    if (std::fabs(t.y[i] - y) > kTolerance)
      return Fail(err, 241);
    if (std::fabs(t.z[i] - z) > kTolerance)
      return Fail(err, 242);
  }
  return true;
}

bool MakeVisualization(TRandom &rng, const std::string &path) {
  const int n = 50;
  Track t(n);
  MakeTrack(t, false, rng);
  TrackBasis b;
  b.SetOrigin(t.x0, t.y0, t.z0);
  Basis(b, t, t.x0, t.y0, t.z0);
  std::ofstream f(path, std::ios::trunc);
  if (!f)
    return false;
  f << "{\n";
  f << "TPolyMarker3D* p1 = new TPolyMarker3D(" << n << ",20);\n";
  f << "TPolyMarker3D* p2 = new TPolyMarker3D(" << n << ",24);\n";
  f << "p1->SetMarkerColor(kBlue);\n"
    << "p2->SetMarkerColor(kRed);\n"
    << "p1->SetMarkerSize(3.0);\n"
    << "p2->SetMarkerSize(3.0);\n"
    << "TMarker3DBox* m1;\n"
    << "TMarker3DBox* m2;\n";
  for (int i = 0; i < n; ++i) {
    double x1, y1, z1, dx1, dy1, dz1;
    b.DetToTrk(t.x[i], t.y[i], t.z[i], t.dx[i], t.dy[i], t.dz[i], &x1, &y1, &z1,
               &dx1, &dy1, &dz1);
    f << "p1->SetPoint(" << i << "," << t.x[i] << "," << t.y[i] << "," << t.z[i]
      << ");\n";
    f << "p2->SetPoint(" << i << "," << x1 << "," << y1 << "," << z1 << ");\n";
    const auto boxes = [&f](const char *m, double x, double y, double z,
                            double dx, double dy, double dz) {
      f << m << " = new TMarker3DBox(" << x << "," << y << "," << z << "," << dx
        << "," << dy << "," << 0 << ","
        << "0,0); " << m << "->Draw();\n";
      f << m << " = new TMarker3DBox(" << x << "," << y << "," << z << "," << dx
        << "," << 0 << "," << dz << ","
        << "0,0); " << m << "->Draw();\n";
      f << m << " = new TMarker3DBox(" << x << "," << y << "," << z << "," << 0
        << "," << dy << "," << dz << ","
        << "0,0); " << m << "->Draw();\n";
    };
    boxes("m1", t.x[i], t.y[i], t.z[i], t.dx[i], t.dy[i], t.dz[i]);
    boxes("m2", x1, y1, z1, dx1, dy1, dz1);
  }
  f << "p1->Draw();\n"
    << "p2->Draw();\n"
    << "}\n";
  f.close();
  return static_cast<bool>(f);
}

int Run(int argc, const char *const *argv, std::ostream &out, std::ostream &err,
        const Checks &checks, const std::string &macroPath) {
  // Not validated, by design: text that is no decimal number gives 0.
  const unsigned int seed =
      argc > 1 ? static_cast<unsigned int>(std::strtoll(argv[1], nullptr, 10))
               : kDefaultSeed;
  TRandom3 rng(seed);
  out << "** Starting TrackBasis tests ** "
      << "\n";
  bool passed = true;
  const std::pair<const char *, const Check *> steps[] = {
      {"testFindAxis: ", &checks.findAxis},
      {"testMakeBasis: ", &checks.makeBasis},
      {"testDetToTrk: ", &checks.detToTrk}};
  for (const auto &[name, check] : steps) {
    if (!(*check)(rng, err))
      passed = false;
    out << name << (passed ? "OK" : "FAILED") << "\n";
  }
  if (!MakeVisualization(rng, macroPath)) {
    err << "cannot write " << macroPath << "\n";
    passed = false;
  }
  out.flush();
  return passed ? 0 : 1;
}

} // namespace bpfit::probe
