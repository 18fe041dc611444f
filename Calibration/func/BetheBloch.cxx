#include "Calibration/func/BetheBloch.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "TGraph.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"

namespace calib {

namespace {
constexpr double kMuonMassEV = 105658367;
constexpr double kTwoElectronMassEV = 1021997.82;
constexpr double kElectronMassEV = 510998.91;
constexpr double kElectronToMuon = 0.004836331702911895;
constexpr double kK = 0.307075;       // MeV cm^2/g
constexpr double kKHalf = 0.1535375;  // MeV cm^2/g
constexpr double kTwoLn10 = 4.605170185988092;

template <class F>
TGraph* GraphOnTGrid(F f)
{
  auto* g = new TGraph();
  for (double T = 1; T < 100000; T *= 1.05) g->SetPoint(g->GetN(), T, f(T));
  return g;
}
}  // namespace

void detail::Require(bool ok, const char* cond, const char* category)
{
  if (!ok) throw cet::exception(category) << "Assertion `" << cond << "' failed.\n";
}

double IBetheBloch::MPV(double, double, double) const { return 0; }

TGraph* IBetheBloch::GetdEdxGraph(double localDensity) const
{
  return GraphOnTGrid([&](double T) { return dEdx(T) * localDensity; });
}

TGraph* IBetheBloch::GetMPVGraph(double localDensity, double dist) const
{
  return GraphOnTGrid([&](double T) { return MPV(T, dist, localDensity) * localDensity / dist; });
}

BetheBlochTables::BetheBlochTables(Material m)
{
  detail::Require(m == kPolyethylene, "m == kPolyethylene && \"Unknown material\"", "BetheBloch");
  std::string path;
  cet::search_path("FW_SEARCH_PATH").find_file("Calibration/func/muonloss_221.dat", path);
  Load(path);
}

BetheBlochTables::BetheBlochTables(Material m, const std::string& path)
{
  detail::Require(m == kPolyethylene, "m == kPolyethylene && \"Unknown material\"", "BetheBloch");
  Load(path);
}

void BetheBlochTables::Load(const std::string& path)
{
  const std::unique_ptr<FILE, int (*)(FILE*)> f(path.empty() ? nullptr : std::fopen(path.c_str(), "r"), [](FILE* p) {
    return p ? std::fclose(p) : 0;
  });
  detail::Require(f != nullptr, "f", "BetheBloch");
  while (!std::feof(f.get())) {
    double col[11];
    int n = 0;
    while (n < 11 && std::fscanf(f.get(), "%lf", &col[n]) == 1) ++n;
    if (n == 11) {
      fT_pts.push_back({col[0], col[7]});
      continue;
    }
    char rest[1024];
    if (!std::fgets(rest, sizeof rest, f.get())) break;
  }
  detail::Require(fT_pts.size() >= 2, "fT_pts.size() >= 2", "BetheBloch");
}

double BetheBlochTables::dEdx(double T) const
{
  return detail::Interpolate(fT_pts, T, [](const T_pt& p) { return p.T; }, [](const T_pt& p) { return p.dEdx; });
}

double BetheBlochTables::MIP() const
{
  double m = 1e10;
  for (const T_pt& p : fT_pts) m = std::min(m, p.dEdx);
  return m;
}

BetheBlochAnalytic::BetheBlochAnalytic(Material m)
{
  detail::Require(m == kPolyethylene, "m == kPolyethylene && \"Unkown material\"", "BetheBloch");
  ZA = 0.57034;
  I = 57.4;
  a = 0.1211;
  k = 3.4292;
  x0 = 0.1489;
  x1 = 2.5296;
  Cbar = 3.0563;
}

void BetheBlochAnalytic::BetaGamma(double T, double& beta, double& gamma) const
{
  gamma = (kMuonMassEV + T) / kMuonMassEV;
  beta = std::sqrt(1 - 1 / (gamma * gamma));
}

double BetheBlochAnalytic::Delta(double betagamma) const
{
  const double X = std::log10(betagamma);
  double delta = 0;
  if (X > x0) {
    delta = kTwoLn10 * X - Cbar;
    if (X < x1) delta += a * std::pow(x1 - X, k);
  }
  return delta;
}

double BetheBlochAnalytic::dEdx(double T) const
{
  double beta, gamma;
  BetaGamma(T * 1000000, beta, gamma);
  const double bg = beta * gamma;
  const double f = bg * bg * kTwoElectronMassEV;
  const double Tmax = f / (1 + 2 * gamma * kElectronMassEV / kMuonMassEV + kElectronToMuon * kElectronToMuon);
  const double delta = Delta(bg);
  return (ZA * kK / (beta * beta)) * (std::log(f * Tmax / (I * I)) / 2 - beta * beta - delta / 2);
}

double BetheBlochAnalytic::MPV(double T, double dist, double localDensity) const
{
  const double x = dist * localDensity;
  double beta, gamma;
  BetaGamma(T * 1000000, beta, gamma);
  const double bg = beta * gamma;
  const double f = bg * bg * kTwoElectronMassEV;
  const double delta = Delta(bg);
  const double xi = ZA * kKHalf / (beta * beta) * x;
  return xi * (std::log(f / I) + std::log(1000000 * xi / I) + 0.2 - beta * beta - delta);
}

double BetheBlochAnalytic::MIP() const
{
  double m = 1e20;
  for (double T = 100; T < 1000; T *= 1.001) m = std::min(m, dEdx(T));
  return m;
}

}  // namespace calib
