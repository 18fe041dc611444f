// The fifteen inputs of the reconstructed-variable electron identifier, computed from a slice's
// calibrated hits, its longest track and the prongs of its vertex. Framework-free: the producer
// of the identifier record and the neutral-current study trees share it, so the two cannot
// drift. A ratio whose denominator is 0 is 0.
#pragma once

#include <array>
#include <vector>

namespace rvp {

/// One hit of the slice; uncalibrated hits are left out of every sum.
struct RvpHit {
  unsigned int plane = 0;
  bool isX = true;
  bool calibrated = true;
  float x = 0, y = 0, z = 0;  // calibrated position (cm)
  float gev = 0;
  float peCorr = 0;
  unsigned int cell = 0;
  double depth = 0;  // the cell's full depth along the beam (cm), for the energy loss per plane
};

/// One prong of the slice's vertex, its energies from its own calibrated hits.
struct RvpProng {
  bool noise = false;
  bool is3D = true;
  bool inXView = true;  // two-dimensional prongs: the view
  double energy = 0, energyX = 0, energyY = 0;
  // What the study trees need beyond the energies:
  float phi = 0, theta = 0;           // of the direction
  double start[3] = {0, 0, 0};
  double dir[3] = {0, 0, 0};          // unit direction
  double length = 0;                  // TotalLength()
  unsigned int nCells = 0, nCellsX = 0, nCellsY = 0;  // every cell, calibrated or not
  std::vector<RvpHit> hits;           // Cell() order, calibrated at the prong's positions
};

struct RvpSlice {
  unsigned int nCells = 0;      // all hits, calibrated or not
  unsigned int minPlane = 0;    // first plane over both views
  unsigned int nPlanes = 0;     // plane extent over both views
  std::vector<RvpHit> hits;     // slice order
  double longestTrackLength = 0;
  unsigned int longestTrackCells = 0;
  bool hasVertex = false;
  std::vector<RvpProng> prongs;  // the vertex's prongs in association order
};

/// Input names in classifier order; the first twelve are the twelve-input classifier's.
extern const std::array<const char*, 15> kRvpInputNames;

/// The fifteen inputs in the order of kRvpInputNames, single precision as the classifier takes
/// them. Without a vertex: no prongs, both balances 1.
std::array<float, 15> ComputeRvpInputs(const RvpSlice& slice);

}  // namespace rvp
