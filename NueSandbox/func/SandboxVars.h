// Framework-free pieces of the sandbox variables: the weighted regression line, the position of a
// hit along it, and the hit-pattern fractions over a slice's (plane, cell, view) hits. The
// fractions that divide by zero give NaN or infinity without performing 0/0, so jobs running
// with the invalid-operation trap on survive them.
#pragma once

#include <vector>

namespace nuesand {

struct PlaneCell {
  unsigned int plane = 0;
  unsigned int cell = 0;
  bool isX = true;
};

/// Weighted least-squares line r = slope·z + inter in single precision; slope 10000 when every
/// hit is at one z; both stay 0 when the weight is not positive.
void GetRegression(float sumz, float sumz2, float sumr, float sumzr, float totweight, float& slope, float& inter);

/// Position of the hit's projection along the line, from its point at z = 0 (negative → 0).
double TrackD(float pz0, float pr, float slope, float inter);

/// Share of plane-to-plane changes of the per-view hit count (loose: changes by more than one).
double FracAngChanges(const std::vector<PlaneCell>& hits, bool loose);
/// Sum over views of 0.5 × (planes holding the view's largest count) / (planes of the view).
double FracModalHits(const std::vector<PlaneCell>& hits);
/// Share of planes whose sorted cells have a gap larger than 1 (loose: 2).
double FracNonContiguous(const std::vector<PlaneCell>& hits, bool loose);
/// Largest number of empty planes between two hit planes; 0 with fewer than two planes.
int MaxGap(const std::vector<PlaneCell>& hits);
/// Longest run of adjacent cells in one plane over sorted per-plane cell lists (0 without two adjacent).
int MaxRowOfCells(const std::vector<std::vector<unsigned int>>& sortedCellsPerPlane);

/// a / b for a ≥ 0 without the invalid operation of 0 / 0: NaN for 0 / 0, +inf for a / 0.
double SafeRatio(double a, double b);

}  // namespace nuesand
