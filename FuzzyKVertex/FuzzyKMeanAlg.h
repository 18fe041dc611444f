// Possibilistic fuzzy k-means clustering of hit angles about a vertex, in one view of a slice.
// Angles are radians in [-pi, pi], atan2(measured coordinate - vertex, z - vertex z).
#pragma once

#include <utility>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HitList.h"
#include "fhiclcpp/ParameterSet.h"

namespace fuzz {

class FuzzyKMeanAlg {
public:
  explicit FuzzyKMeanAlg(const fhicl::ParameterSet& pset);

  /// Reads the fifteen keys; every one is required.
  void reconfigure(const fhicl::ParameterSet& pset);

  /// Replaces the loaded hits by those of `slice` (both views, global order).
  void LoadCluster(rb::Cluster slice);

  /// Clusters the hits of `view` about (xy, z); needs minClust <= maxClust and at least one hit.
  void DoClustering(unsigned int minClust, unsigned int maxClust, double xy, double z, geo::View_t view);

  void MakeAngles(double vXY, double vZ, geo::View_t view);
  void SeedA(unsigned int n);
  void MakeClusters(unsigned int n);
  double Distance(double mu, double x, double dx) const;
  void ComputeDij();
  void ComputeUij();
  bool ComputeA();
  bool CheckUnique();
  bool FindUnclustered();
  void MergeClusters();
  double Jpfuz() const;

  /// Adds 2 pi while below -pi, subtracts 2 pi while above pi.
  static double Fold(double a);

  rb::HitList fHL;
  std::vector<double> fDist;
  std::vector<double> fW;
  std::vector<double> fX;
  std::vector<double> fdX;
  std::vector<std::vector<double>> fD;
  std::vector<std::vector<double>> fU;
  std::vector<double> fA;
  std::vector<double> fSeed;
  std::vector<std::pair<double, double>> fUnused;
  std::vector<std::pair<double, double>> fLMax;

private:
  /// Density of (angle, 1/sigma^2) pairs on the bins and its local maxima into fLMax.
  void FindMaxima(const std::vector<double>& angles, const std::vector<double>& invSig2);
  /// First maximum of fLMax whose angle is no used seed; false when none.
  bool FirstUnusedMaximum(double* angle) const;
  void ResizeRows(unsigned int n);
  void MergeInto(unsigned int from, unsigned int into);

  bool fWeightByQ = false;
  double fFuzz = 0;
  double fTol = 0;
  double fMemb = 0;
  double fBeta = 0;
  unsigned int fMaxitr = 0;
  double fPar1 = 0;
  double fPar2 = 0;
  double fPar3 = 0;
  unsigned int fBins = 0;
  double fMergeAng = 0;
  double fMergeMemb = 0;
  double fCutOff = 0;
  double fDuplicate = 0;
  int fPrintLevel = 0;

  // Working storage kept between calls so that iterations allocate nothing.
  std::vector<double> fInvSig2;   ///< 1/sigma^2 per hit of the clustered view
  std::vector<double> fDensity;   ///< per bin
  std::vector<double> fScratchX;  ///< angles of unclustered hits
  std::vector<double> fScratchS;  ///< their 1/sigma^2
};

}  // namespace fuzz
