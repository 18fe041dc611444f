// hough::HValidateNt: one event's Hough-line validation values (the first three lines of every
// Hough result per view and, on simulation, their distances from the true interaction points),
// written as a split branch of the "hough" tree. Every list starts empty.
#pragma once

#include <vector>

namespace hough {

class HValidateNt {
public:
  int run = 0, subrun = 0, evt = 0;
  std::vector<int> numHLX, numHLY;
  std::vector<double> nuX, nuY, nuZ, nuE;
  std::vector<int> nupdg, nuCCNC;
  std::vector<double> perpdist1x, perpdist1y, perpdist2x, perpdist2y, perpdist3x, perpdist3y;
  std::vector<double> mcdp1x, mcdp1y, mcdp2x, mcdp2y, mcdp3x, mcdp3y;
  std::vector<double> rho1x, rho2x, rho3x, rho1y, rho2y, rho3y;
  std::vector<double> theta1x, theta2x, theta3x, theta1y, theta2y, theta3y;
  std::vector<double> threshx, threshy;
  std::vector<double> peak1x, peak2x, peak3x, peak1y, peak2y, peak3y;
};

}  // namespace hough
