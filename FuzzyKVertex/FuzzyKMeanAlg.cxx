#include "FuzzyKVertex/FuzzyKMeanAlg.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "Utilities/func/MathUtil.h"
#include "cetlib_except/exception.h"

namespace fuzz {

namespace {
constexpr double kPi = M_PI;
constexpr double kTwoPi = 2 * M_PI;
constexpr double kMinMemb = 1e-50;
double Deg(double a) { return 180 * a / kPi; }
}  // namespace

FuzzyKMeanAlg::FuzzyKMeanAlg(const fhicl::ParameterSet& pset) { reconfigure(pset); }

void FuzzyKMeanAlg::reconfigure(const fhicl::ParameterSet& pset)
{
  fWeightByQ = pset.get<int>("WeightByQ") != 0;
  fFuzz = pset.get<double>("Fuzz");
  fTol = pset.get<double>("Tol");
  fMemb = pset.get<double>("Memb");
  fBeta = pset.get<double>("Beta");
  fMaxitr = pset.get<unsigned int>("Maxitr");
  fPar1 = pset.get<double>("Par1");
  fPar2 = pset.get<double>("Par2");
  fPar3 = pset.get<double>("Par3");
  fBins = pset.get<unsigned int>("Bins");
  fMergeAng = pset.get<double>("MergeAng");
  fMergeMemb = pset.get<double>("MergeMemb");
  fCutOff = pset.get<double>("CutOff");
  fDuplicate = pset.get<double>("Duplicate");
  fPrintLevel = pset.get<int>("PrintLevel");
  // The density's maxima need neighbours on both sides.
  if (fBins < 2)
    throw cet::exception("Configuration") << "FuzzyKMeanAlg: \"Bins\" is " << fBins << "; it must be at least 2";
}

double FuzzyKMeanAlg::Fold(double a)
{
  while (a < -kPi) a += kTwoPi;
  while (a > kPi) a -= kTwoPi;
  return a;
}

void FuzzyKMeanAlg::LoadCluster(rb::Cluster slice)
{
  fHL.clear();
  fHL = rb::HitList(slice, fWeightByQ);
}

void FuzzyKMeanAlg::MakeAngles(double vXY, double vZ, geo::View_t view)
{
  fX.clear();
  fdX.clear();
  fW.clear();
  fDist.clear();
  fInvSig2.clear();
  for (const rb::Hit2D& h : fHL) {
    if (h.fView != view) continue;
    const double du = h.fXY - vXY;
    const double dz = h.fZ - vZ;
    fX.push_back(std::atan2(du, dz));
    fW.push_back(h.fW);
    double r = util::pythag(du, dz);
    if (r == 0) r = 1e-4;
    fDist.push_back(r);
    const double sigma = fPar2 + fPar1 / r + fPar3 * (r < fCutOff ? r : fCutOff);
    fdX.push_back(sigma);
    fInvSig2.push_back(1.0 / (sigma * sigma));
  }
}

void FuzzyKMeanAlg::FindMaxima(const std::vector<double>& angles, const std::vector<double>& invSig2)
{
  fDensity.assign(fBins, 0.0);
  const double step = kTwoPi / fBins;
  for (unsigned int k = 0; k < fBins; ++k) {
    const double ak = k * step - kPi;
    double sum = 0;
    for (std::size_t j = 0; j < angles.size(); ++j) {
      const double d = Fold(ak - angles[j]);
      sum += std::exp(-d * d * invSig2[j]);
    }
    fDensity[k] = sum;
  }
  fLMax.clear();
  for (unsigned int k = 0; k < fBins; ++k) {
    const double left = fDensity[(k + fBins - 1) % fBins];
    const double right = fDensity[(k + 1) % fBins];
    if (left <= fDensity[k] && right < fDensity[k]) fLMax.emplace_back(fDensity[k], k * step - kPi);
  }
  std::stable_sort(fLMax.begin(), fLMax.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second > b.second;
  });
}

bool FuzzyKMeanAlg::FirstUnusedMaximum(double* angle) const
{
  for (const auto& [density, a] : fLMax) {
    if (std::find(fSeed.begin(), fSeed.end(), a) == fSeed.end()) {
      *angle = a;
      return true;
    }
  }
  return false;
}

void FuzzyKMeanAlg::SeedA(unsigned int n)
{
  for (unsigned int i = 0; i < n; ++i) fA[i] = i * kPi / n;
  FindMaxima(fX, fInvSig2);
  for (unsigned int i = 0; i < n; ++i) {
    if (fLMax.size() > i) fA[i] = fLMax[i].second;
    fSeed.push_back(fA[i]);
  }
}

double FuzzyKMeanAlg::Distance(double mu, double x, double dx) const { return Fold(x - mu) / dx; }

void FuzzyKMeanAlg::ComputeDij()
{
  for (std::size_t i = 0; i < fA.size(); ++i) {
    for (std::size_t j = 0; j < fX.size(); ++j) {
      const double d = Distance(fA[i], fX[j], fdX[j]);
      fD[i][j] = d * d;
      if (fPrintLevel > 1)
        std::cout << "D[" << i << "," << j << "]=(" << fX[j] << "-" << fA[i] << ")/" << fdX[j] << "=" << fD[i][j]
                  << std::endl;
    }
  }
}

void FuzzyKMeanAlg::ComputeUij()
{
  const double scale = std::sqrt(static_cast<double>(fA.size())) * fFuzz / fBeta;
  for (std::size_t i = 0; i < fA.size(); ++i) {
    for (std::size_t j = 0; j < fX.size(); ++j) {
      double u = std::exp(-fD[i][j] * scale);
      if (std::isnan(u) || u < kMinMemb) u = kMinMemb;
      fU[i][j] = u;
    }
  }
  if (fPrintLevel > 1) {
    for (std::size_t j = 0; j < fX.size(); ++j) {
      for (std::size_t i = 0; i < fA.size(); ++i) std::cout << "U[" << i << "," << j << "]=" << fU[i][j] << " | ";
      std::cout << std::endl;
    }
  }
}

bool FuzzyKMeanAlg::ComputeA()
{
  bool converged = true;
  for (std::size_t i = 0; i < fA.size(); ++i) {
    const double mu = fA[i];
    double s = 0, w = 0;
    for (std::size_t j = 0; j < fX.size(); ++j) {
      const double um = std::pow(fU[i][j], fFuzz) * fInvSig2[j];
      s += um * Fold(fX[j] - mu);
      w += um;
    }
    const double updated = Fold(mu + s / w);
    if (!(std::abs(updated - mu) <= fTol)) converged = false;
    fA[i] = updated;
    if (fPrintLevel > 1) std::cout << "COMP MU[" << i << "]=" << updated << std::endl;
  }
  return converged;
}

void FuzzyKMeanAlg::ResizeRows(unsigned int n)
{
  fD.resize(n);
  fU.resize(n);
  for (unsigned int i = 0; i < n; ++i) {
    fD[i].resize(fX.size());
    fU[i].resize(fX.size());
  }
}

void FuzzyKMeanAlg::MakeClusters(unsigned int n)
{
  if (fPrintLevel > 1) {
    std::cout << "Doing Clustering for " << n << " seeds: " << std::endl;
    for (unsigned int i = 0; i < n; ++i) std::cout << "seed[" << i << "]: " << Deg(fA[i]) << std::endl;
  }
  ResizeRows(n);
  ComputeDij();
  ComputeUij();
  for (unsigned int itr = 0; itr < fMaxitr; ++itr) {
    const bool converged = ComputeA();
    ComputeDij();
    ComputeUij();
    if (converged) break;
  }
}

bool FuzzyKMeanAlg::CheckUnique()
{
  bool found = false;
  for (std::size_t i = 0; i < fA.size(); ++i) {
    for (std::size_t j = i + 1; j < fA.size();) {
      if (std::abs(fA[i] - fA[j]) < fDuplicate) {
        found = true;
        double angle;
        if (FirstUnusedMaximum(&angle)) {
          fA[j] = angle;
          fSeed.push_back(angle);
        }
        else {
          // Every maximum has served as a seed, or the density had none at all: drop the
          // duplicate so that the clustering loop always ends.
          fA.erase(fA.begin() + j);
          continue;
        }
      }
      ++j;
    }
  }
  return found;
}

bool FuzzyKMeanAlg::FindUnclustered()
{
  fUnused.clear();
  fScratchX.clear();
  fScratchS.clear();
  for (std::size_t j = 0; j < fX.size(); ++j) {
    bool member = false;
    for (std::size_t i = 0; i < fU.size() && i < fA.size(); ++i) {
      if (fU[i][j] >= fMemb) {
        member = true;
        break;
      }
    }
    if (member) continue;
    fUnused.emplace_back(fX[j], fdX[j]);
    fScratchX.push_back(fX[j]);
    fScratchS.push_back(fInvSig2[j]);
  }
  if (fUnused.empty()) return false;
  FindMaxima(fScratchX, fScratchS);
  double angle;
  if (!FirstUnusedMaximum(&angle)) return false;
  fA.push_back(angle);
  fSeed.push_back(angle);
  if (fPrintLevel > 1) std::cout << "ADDING NEW CLUSTER AT: " << Deg(angle) << std::endl;
  return true;
}

void FuzzyKMeanAlg::MergeInto(unsigned int from, unsigned int into)
{
  std::vector<double>& uf = fU[from];
  std::vector<double>& ut = fU[into];
  double s = 0, w = 0;
  for (std::size_t k = 0; k < fX.size(); ++k) {
    if (uf[k] >= fMemb && ut[k] < fMemb) ut[k] = fMemb;
    const double um = std::pow(ut[k], fFuzz) * fInvSig2[k];
    s += fX[k] * um;
    w += um;
  }
  fA[into] = s / w;
  fA.erase(fA.begin() + from);
  fU.erase(fU.begin() + from);
  fD.erase(fD.begin() + from);
}

void FuzzyKMeanAlg::MergeClusters()
{
  std::size_t size = fA.size();
  std::size_t i = 0;
  while (i < size) {
    for (std::size_t j = i + 1; j < fA.size();) {
      if (std::abs(Fold(fA[i] - fA[j])) >= fMergeAng) {
        ++j;
        continue;
      }
      std::size_t nI = 0, nJ = 0, overlap = 0;
      for (std::size_t k = 0; k < fX.size(); ++k) {
        const bool inI = fU[i][k] >= fMemb;
        const bool inJ = fU[j][k] >= fMemb;
        nI += inI;
        nJ += inJ;
        overlap += inI && inJ;
      }
      if (nI <= nJ) {
        const double frac = static_cast<double>(overlap) / nI;  // NaN for an empty set: never merges
        if (frac >= fMergeMemb) {
          MergeInto(i, j);
          break;
        }
      }
      else {
        const double frac = static_cast<double>(overlap) / nJ;
        if (frac >= fMergeMemb) {
          MergeInto(j, i);
          continue;  // the next centre moved into j's place
        }
      }
      ++j;
    }
    if (fA.size() == size)
      ++i;
    else
      size = fA.size();
  }
}

double FuzzyKMeanAlg::Jpfuz() const
{
  double sum = 0;
  for (std::size_t i = 0; i < fU.size() && i < fA.size(); ++i)
    for (double u : fU[i]) sum += std::pow(u, fFuzz);
  return -fBeta * sum / (fFuzz * fFuzz * std::sqrt(static_cast<double>(fA.size())));
}

void FuzzyKMeanAlg::DoClustering(unsigned int minClust, unsigned int maxClust, double xy, double z, geo::View_t view)
{
  MakeAngles(xy, z, view);
  fA.assign(minClust, 0.0);
  fSeed.clear();
  fD.clear();
  fU.clear();
  SeedA(minClust);
  while (fA.size() <= maxClust) {
    MakeClusters(fA.size());
    if (!CheckUnique() && !FindUnclustered()) break;
  }
  if (fA.size() > maxClust) fA.pop_back();
  // Rows of the last pass stay; drop those of centres that no longer exist.
  if (fU.size() > fA.size()) {
    fU.resize(fA.size());
    fD.resize(fA.size());
  }
  MergeClusters();
  if (fPrintLevel >= 2) {
    std::cout << std::string(40, '*') << std::endl;
    std::cout << "Made: " << fA.size() << " clusters!" << std::endl;
    for (std::size_t j = 0; j < fA.size(); ++j) std::cout << "Cluster " << j << ": " << Deg(fA[j]) << std::endl;
    for (std::size_t j = 0; j < fX.size(); ++j) {
      for (std::size_t k = 0; k < fU.size(); ++k) std::cout << "U[" << k << "," << j << "]=" << fU[k][j] << " | ";
      std::cout << std::endl;
    }
  }
}

}  // namespace fuzz
