// The branch values that the neutral-current study trees share: one member per branch name, in
// the trees' own names and types, with the array capacities of the trees. The fill operations
// copy the variable library's values (RecVarPID/func/SliceVariables.h) in, cutting every list
// to its capacity, so nothing is ever written beyond an array. Each module declares the branches
// it writes (Declare) on one of these.
#pragma once

#include <string>

#include "RecVarPID/func/SliceVariables.h"

class TTree;

namespace ncs {

struct SliceTree {
  static constexpr int kCells = 300, kPlanes = 140, kProngs = 20, kTracks = 20;

  float recoVx = 0, recoVy = 0, recoVz = 0;

  int goodcells = 0;
  float Xcell[kCells] = {}, Ycell[kCells] = {}, Zcell[kCells] = {}, ecell[kCells] = {}, cellPECorr[kCells] = {};
  int inXVIEW[kCells] = {}, cellPlane[kCells] = {}, cellCell[kCells] = {}, MinCell[kCells] = {};

  int NKtracks = 0;
  float KtrackLength = 0;
  int KtrackNcells = 0;
  float KtrackEnergy = 0, KtrackNcells_ratio = 0, KtrackEnergy_ratio = 0;
  float KtrackNplanesF = 0;  // the slice tree stores the extent as a float
  int KtrackNplanes = 0;
  float KtrackPhi = 0, KtrackTheta = 0;
  float KtrackStartX = 0, KtrackStartY = 0, KtrackStartZ = 0, KtrackStopX = 0, KtrackStopY = 0, KtrackStopZ = 0;

  int Ncells = 0, Nplanes = 0;
  float recoE = 0;
  float PlaneEnergy[kPlanes] = {}, PlaneDedx[kPlanes] = {}, PlaneZcell[kPlanes] = {};
  int PlaneNcells[kPlanes] = {};
  int MinPlane = 0;
  float E40planes = 0, Efrac_20planes = 0, Efrac_40planes = 0;
  float Efrac_2slides = 0, Efrac_4slides = 0, Efrac_6slides = 0;
  float Efrac_2sigma = 0, Efrac_4sigma = 0, Efrac_6sigma = 0;
  float EDxDy = 0, E2Dx2Dy2 = 0;
  float Eiso[10] = {};
  float Nmip = 0, Fmip = 0;

  int Nprongs = 0;
  float Ebalance = 0, Dphi = 0;
  float prongLength[kProngs] = {}, prongStopX[kProngs] = {}, prongStopY[kProngs] = {}, prongStopZ[kProngs] = {};
  int prong1Ncell = 0, prong2Ncell = 0;
  float prong1X[kCells] = {}, prong1Y[kCells] = {}, prong1Z[kCells] = {}, prong1E[kCells] = {};
  float prong2X[kCells] = {}, prong2Y[kCells] = {}, prong2Z[kCells] = {}, prong2E[kCells] = {};
  float prongEnergy[kProngs] = {}, prongPhi[kProngs] = {}, prongTheta[kProngs] = {};
  float prongStartX[kProngs] = {}, prongStartY[kProngs] = {}, prongStartZ[kProngs] = {};
  float prongEnergyXView[kProngs] = {}, prongEnergyYView[kProngs] = {};
  int prongNCells[kProngs] = {}, prongNCellsXView[kProngs] = {}, prongNCellsYView[kProngs] = {};
  int Nprongs2D = 0;
  int prong2DInXView[kProngs] = {}, prongNCells2D[kProngs] = {};
  float prongEnergy2D[kProngs] = {};
  float Ebalance2D = 0;

  float BDT12 = 0, BDT15 = 0, rvp = 0, Wshower = 0, EID = 0;

  /// Declares a branch on the member of that name: "goodcells" gives "goodcells/I",
  /// "Xcell" gives "Xcell[goodcells]/F", "Eiso_3" the third isolation ratio. An unknown name is a
  /// programming error (std::logic_error).
  void Declare(TTree& tree, const std::string& name);

  /// The counts and energies of the hit pass, the slice's extent and MIP values.
  void FillSlice(const rvp::RvpSlice& s, const rvp::SliceVariables& v);
  /// The longest track's branches from track index (-1: none, every value 0) of the list.
  void FillLongestTrack(const std::vector<rvp::RvpTrack>& tracks, int longest);
  /// Plane profile (the first kPlanes planes, Nplanes capped), windows, roads and isolation.
  void FillProfile(const rvp::SliceVariables& v);
  /// The counted hits in slice order, the first kCells of them.
  void FillHitList(const rvp::RvpSlice& s, const rvp::VariableOptions& o, int minCellX = 0, int minCellY = 0);
  /// The three-dimensional prongs, balance and azimuth difference, width, and (withHitLists) the
  /// two leading prongs' hit lists (an uncalibrated hit at position -999 with energy 0).
  void FillProngs3D(const rvp::RvpSlice& s, const rvp::SliceVariables& v, bool withHitLists);
  void FillProngs2D(const rvp::RvpSlice& s, const rvp::SliceVariables& v);
};

}  // namespace ncs
