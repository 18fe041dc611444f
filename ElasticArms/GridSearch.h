// Seed search of the elastic-arms fit: candidate vertices (percentile hits completed by Hough
// lines, crossings of Hough lines) and candidate arm directions (a spiral over the sphere, pairs
// of x and y lines), the energy of every candidate vertex with greedily chosen arms, and the
// model left at the best of them.
#pragma once

#include <vector>

#include "ElasticArms/func/ElasticArms.h"
#include "RecoBase/HoughResult.h"

namespace earms {

class GridSearch {
public:
  GridSearch(double xmn, double xmx, double ymn, double ymx, double zmn, double zmx, double colinear,
             unsigned int nseeddir);

  /// Appends the point when it lies inside the box (faces included).
  void AddVertex(double x, double y, double z);
  void AddDirection(double theta, double phi);
  /// Percentile vertices from the model's hits and the x lines (mx, bx) and y lines (my, by);
  /// both views need hits and every |f| must be below 100.
  void AddVtxPoints(const ElasticArms& arms, const std::vector<double>& mx, const std::vector<double>& bx,
                    const std::vector<double>& my, const std::vector<double>& by, const std::vector<double>& f);
  /// Crossings of the first result's lines completed by the second's, then the same exchanged.
  void AddHoughIntersections(const rb::HoughResult& hrx, const rb::HoughResult& hry, unsigned int nmx,
                             unsigned int nmatch, bool flipped = false);
  /// fNseedDir directions on a golden-angle spiral about y.
  void SetStandardDirections();
  /// Sets arm a to the candidate of lowest energy not (anti)parallel to arms 0..a-1.
  double ChooseBestProngDir(ElasticArms& arms, unsigned int a);
  /// Leaves the model at the best candidate vertex with its chosen arms; returns that energy.
  double FindBestVtx(ElasticArms& arms);

  double fXmin, fXmax, fYmin, fYmax, fZmin, fZmax;
  double fColinear;
  unsigned int fNseedDir;
  std::vector<double> fX, fY, fZ;
  std::vector<double> fTheta, fPhi;
};

}  // namespace earms
