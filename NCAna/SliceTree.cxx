/*
 * Ties tree branches to the members of one value block by name, and copies slice, track, plane,
 * hit and prong values into that block for the next Fill of the tree. Declare is called once per
 * branch, with a counter before the arrays it counts; the fill methods then run for each row and
 * overwrite the same members. FillSlice goes before FillLongestTrack, which divides by its
 * results, and before FillProfile, which replaces its Nplanes. List lengths are cut to the array
 * capacities, and the cut length is what the counter branch stores.
 */
#include "NCAna/SliceTree.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TTree.h"

namespace ncs {

namespace {
// One row of the name table in Declare. The name may carry a suffix after a slash, which tells
// apart two members that share a branch name and is removed before the branch is made.
struct Slot {
  const char* name;
  void* address;
  char type;          // 'F' or 'I'
  const char* count;  // the length branch of an array, or null
};

// Length of a list limited to an array's capacity: 25 prongs with a cap of 20 give 20, 7 give 7.
// The entries beyond the cap are dropped from the end, whatever their energy.
template <class T>
int Capped(const T& list, int cap)
{
  return std::min(int(list.size()), cap);
}
}  // namespace

// Looks the name up in a table of member addresses and makes the branch on the match. The tree
// keeps that address, so the object must not be moved or destroyed while the tree is being filled.
// 32000 is the branch's buffer size in bytes.
void SliceTree::Declare(TTree& tree, const std::string& name)
{
  // True only when the name starts with "Eiso_". The number is counted from 1 and the array from
  // 0, so "Eiso_3" is tied to Eiso[2], while "Eiso_0" and "Eiso_11" throw. A tail that is not a
  // number makes stoi throw std::invalid_argument, which is a std::logic_error too.
  if (name.rfind("Eiso_", 0) == 0) {
    const int k = std::stoi(name.substr(5));
    if (k < 1 || k > 10) throw std::logic_error("SliceTree: no branch " + name);
    tree.Branch(name.c_str(), &Eiso[k - 1], (name + "/F").c_str(), 32000);
    return;
  }
  // Built anew in each call because it holds addresses inside this very object; a static table
  // would keep those of the first one.
  const Slot slots[] = {
      {"recoVx", &recoVx, 'F', nullptr}, {"recoVy", &recoVy, 'F', nullptr}, {"recoVz", &recoVz, 'F', nullptr},
      {"goodcells", &goodcells, 'I', nullptr}, {"Xcell", Xcell, 'F', "goodcells"}, {"Ycell", Ycell, 'F', "goodcells"},
      {"Zcell", Zcell, 'F', "goodcells"}, {"ecell", ecell, 'F', "goodcells"}, {"cellPECorr", cellPECorr, 'F', "goodcells"},
      {"inXVIEW", inXVIEW, 'I', "goodcells"}, {"cellPlane", cellPlane, 'I', "goodcells"},
      {"cellCell", cellCell, 'I', "goodcells"}, {"MinCell", MinCell, 'I', "goodcells"},
      {"NKtracks", &NKtracks, 'I', nullptr}, {"KtrackLength", &KtrackLength, 'F', nullptr},
      {"KtrackNcells", &KtrackNcells, 'I', nullptr}, {"KtrackEnergy", &KtrackEnergy, 'F', nullptr},
      {"KtrackNcells_ratio", &KtrackNcells_ratio, 'F', nullptr}, {"KtrackEnergy_ratio", &KtrackEnergy_ratio, 'F', nullptr},
      {"KtrackNplanes/F", &KtrackNplanesF, 'F', nullptr}, {"KtrackNplanes", &KtrackNplanes, 'I', nullptr},
      {"KtrackPhi", &KtrackPhi, 'F', nullptr}, {"KtrackTheta", &KtrackTheta, 'F', nullptr},
      {"KtrackStartX", &KtrackStartX, 'F', nullptr}, {"KtrackStartY", &KtrackStartY, 'F', nullptr},
      {"KtrackStartZ", &KtrackStartZ, 'F', nullptr}, {"KtrackStopX", &KtrackStopX, 'F', nullptr},
      {"KtrackStopY", &KtrackStopY, 'F', nullptr}, {"KtrackStopZ", &KtrackStopZ, 'F', nullptr},
      {"Ncells", &Ncells, 'I', nullptr}, {"Nplanes", &Nplanes, 'I', nullptr}, {"recoE", &recoE, 'F', nullptr},
      {"PlaneEnergy", PlaneEnergy, 'F', "Nplanes"}, {"PlaneNcells", PlaneNcells, 'I', "Nplanes"},
      {"PlaneDedx", PlaneDedx, 'F', "Nplanes"}, {"PlaneZcell", PlaneZcell, 'F', "Nplanes"},
      {"MinPlane", &MinPlane, 'I', nullptr}, {"E40planes", &E40planes, 'F', nullptr},
      {"Efrac_20planes", &Efrac_20planes, 'F', nullptr}, {"Efrac_40planes", &Efrac_40planes, 'F', nullptr},
      {"Efrac_2slides", &Efrac_2slides, 'F', nullptr}, {"Efrac_4slides", &Efrac_4slides, 'F', nullptr},
      {"Efrac_6slides", &Efrac_6slides, 'F', nullptr}, {"Efrac_2sigma", &Efrac_2sigma, 'F', nullptr},
      {"Efrac_4sigma", &Efrac_4sigma, 'F', nullptr}, {"Efrac_6sigma", &Efrac_6sigma, 'F', nullptr},
      {"EDxDy", &EDxDy, 'F', nullptr}, {"E2Dx2Dy2", &E2Dx2Dy2, 'F', nullptr}, {"Nmip", &Nmip, 'F', nullptr},
      {"Fmip", &Fmip, 'F', nullptr}, {"Nprongs", &Nprongs, 'I', nullptr}, {"Ebalance", &Ebalance, 'F', nullptr},
      {"Dphi", &Dphi, 'F', nullptr}, {"prongLength", prongLength, 'F', "Nprongs"},
      {"prongStopX", prongStopX, 'F', "Nprongs"}, {"prongStopY", prongStopY, 'F', "Nprongs"},
      {"prongStopZ", prongStopZ, 'F', "Nprongs"}, {"prong1Ncell", &prong1Ncell, 'I', nullptr},
      {"prong1X", prong1X, 'F', "prong1Ncell"}, {"prong1Y", prong1Y, 'F', "prong1Ncell"},
      {"prong1Z", prong1Z, 'F', "prong1Ncell"}, {"prong1E", prong1E, 'F', "prong1Ncell"},
      {"prong2Ncell", &prong2Ncell, 'I', nullptr}, {"prong2X", prong2X, 'F', "prong2Ncell"},
      {"prong2Y", prong2Y, 'F', "prong2Ncell"}, {"prong2Z", prong2Z, 'F', "prong2Ncell"},
      {"prong2E", prong2E, 'F', "prong2Ncell"}, {"prongEnergy", prongEnergy, 'F', "Nprongs"},
      {"prongPhi", prongPhi, 'F', "Nprongs"}, {"prongTheta", prongTheta, 'F', "Nprongs"},
      {"prongStartX", prongStartX, 'F', "Nprongs"}, {"prongStartY", prongStartY, 'F', "Nprongs"},
      {"prongStartZ", prongStartZ, 'F', "Nprongs"}, {"prongEnergyXView", prongEnergyXView, 'F', "Nprongs"},
      {"prongEnergyYView", prongEnergyYView, 'F', "Nprongs"}, {"prongNCells", prongNCells, 'I', "Nprongs"},
      {"prongNCellsXView", prongNCellsXView, 'I', "Nprongs"}, {"prongNCellsYView", prongNCellsYView, 'I', "Nprongs"},
      {"Nprongs2D", &Nprongs2D, 'I', nullptr}, {"prong2DInXView", prong2DInXView, 'I', "Nprongs2D"},
      {"prongEnergy2D", prongEnergy2D, 'F', "Nprongs2D"}, {"prongNCells2D", prongNCells2D, 'I', "Nprongs2D"},
      {"Ebalance2D", &Ebalance2D, 'F', nullptr}, {"BDT12", &BDT12, 'F', nullptr}, {"BDT15", &BDT15, 'F', nullptr},
      {"rvp", &rvp, 'F', nullptr}, {"Wshower", &Wshower, 'F', nullptr}, {"EID", &EID, 'F', nullptr},
  };
  for (const Slot& s : slots) {
    // Compares the whole table name, suffix included, so "KtrackNplanes" finds the integer member
    // and "KtrackNplanes/F" the float one.
    if (name != s.name) continue;
    std::string branch = s.name;
    // "KtrackNplanes/F" becomes the branch "KtrackNplanes". Both spellings lead to the same branch
    // name, so a tree should ask for just one of them.
    if (const auto slash = branch.find('/'); slash != std::string::npos) branch.resize(slash);
    // Gives "Xcell[goodcells]/F" for an array and "recoE/F" for a single value. ROOT needs the
    // counter in the tree already, so goodcells must be declared before Xcell.
    const std::string leaf = branch + (s.count ? "[" + std::string(s.count) + "]" : "") + "/" + s.type;
    tree.Branch(branch.c_str(), s.address, leaf.c_str(), 32000);
    return;
  }
  throw std::logic_error("SliceTree: no branch " + name);
}

void SliceTree::FillSlice(const rvp::RvpSlice& s, const rvp::SliceVariables& v)
{
  recoE = v.recoE;
  Ncells = int(s.nCells);
  // The slice's own extent. It stays in the row only if FillProfile is not called afterwards.
  Nplanes = int(s.nPlanes);
  MinPlane = int(s.minPlane);
  Nmip = v.nMip;
  Fmip = v.Fmip();
}

// Uses the Ncells and recoE members, so FillSlice must have run for the same slice. The index must
// be negative or lie within the list.
void SliceTree::FillLongestTrack(const std::vector<rvp::RvpTrack>& tracks, int longest)
{
  // A default track stands in when there is none, so one set of assignments serves both cases and
  // no value of the previous slice survives.
  const rvp::RvpTrack none;
  const rvp::RvpTrack& t = longest >= 0 ? tracks[longest] : none;
  KtrackLength = t.length;
  KtrackNcells = int(t.nCells);
  KtrackEnergy = t.energy;
  // Share of the slice's cells and, below, of its energy: 30 of 120 cells give 0.25. The cast
  // avoids integer division, and an empty slice gives 0 instead of dividing by zero.
  KtrackNcells_ratio = Ncells ? float(double(t.nCells) / Ncells) : 0;
  KtrackEnergy_ratio = recoE != 0 ? float(t.energy / double(recoE)) : 0;
  KtrackNplanes = t.nPlanes;
  // The same number is stored in both members, so it does not matter which of the two types the
  // tree declared.
  KtrackNplanesF = float(t.nPlanes);
  KtrackPhi = t.phi;
  KtrackTheta = t.theta;
  KtrackStartX = t.start[0];
  KtrackStartY = t.start[1];
  KtrackStartZ = t.start[2];
  KtrackStopX = t.stop[0];
  KtrackStopY = t.stop[1];
  KtrackStopZ = t.stop[2];
}

void SliceTree::FillProfile(const rvp::SliceVariables& v)
{
  // Sets the counter for the four arrays below. The lists are read with one index, so planeN,
  // planeDedx and planeZ must be at least as long as the part of planeE that is copied.
  Nplanes = Capped(v.planeE, kPlanes);
  for (int p = 0; p < Nplanes; ++p) {
    PlaneEnergy[p] = v.planeE[p];
    PlaneNcells[p] = v.planeN[p];
    PlaneDedx[p] = v.planeDedx[p];
    PlaneZcell[p] = v.planeZ[p];
  }
  const double E = v.recoE;
  // Turns an energy into a share of the slice energy, or 0 when that energy is 0: 1.5 out of 2
  // gives 0.75. It is applied to the window and road energies; frac2, frac4 and frac6 are copied
  // as they are.
  auto frac = [E](double x) { return E != 0 ? float(x / E) : 0.f; };
  E40planes = v.e40;
  Efrac_20planes = frac(v.e20);
  Efrac_40planes = frac(v.e40);
  Efrac_2slides = v.frac2;
  Efrac_4slides = v.frac4;
  Efrac_6slides = v.frac6;
  Efrac_2sigma = frac(v.road20);
  Efrac_4sigma = frac(v.road40);
  Efrac_6sigma = frac(v.road60);
  // No value is computed for these two, so their branches hold 0 once this method has run.
  EDxDy = E2Dx2Dy2 = 0;
  for (int k = 0; k < 10; ++k) Eiso[k] = v.eiso[k];
}

// goodcells is both the running index and the final counter, so it has to start at 0 for every
// slice.
void SliceTree::FillHitList(const rvp::RvpSlice& s, const rvp::VariableOptions& o, int minCellX, int minCellY)
{
  goodcells = 0;
  for (const rvp::RvpHit& h : s.hits) {
    // Tested before the capacity, so hits that do not count take up no slot among the kCells.
    if (!rvp::Counts(h, o)) continue;
    if (goodcells == kCells) break;
    const int k = goodcells++;
    Xcell[k] = h.x;
    Ycell[k] = h.y;
    Zcell[k] = h.z;
    ecell[k] = h.gev;
    cellPECorr[k] = h.peCorr;
    inXVIEW[k] = h.isX ? 1 : 0;
    cellPlane[k] = int(h.plane);
    cellCell[k] = int(h.cell);
    // The lowest cell of the hit's own view, the same number for all hits of that view. Callers
    // that leave the arguments out get 0.
    MinCell[k] = h.isX ? minCellX : minCellY;
  }
}

namespace {
// Copies one prong's hits into a set of parallel arrays. A null prong gives a count of 0, so the
// arrays have no entries in the row.
void HitList(const rvp::RvpProng* p, int& n, float* X, float* Y, float* Z, float* E)
{
  n = 0;
  if (!p) return;
  n = std::min(int(p->nCells), SliceTree::kCells);
  // The count comes from nCells, while the second condition keeps the loop from reading past the
  // stored hits.
  for (int j = 0; j < n && j < int(p->hits.size()); ++j) {
    const rvp::RvpHit& h = p->hits[j];
    // An uncalibrated hit keeps its slot, so entry j remains the prong's hit j; the marker
    // position and zero energy set it apart.
    X[j] = h.calibrated ? h.x : -999.f;
    Y[j] = h.calibrated ? h.y : -999.f;
    Z[j] = h.calibrated ? h.z : -999.f;
    E[j] = h.calibrated ? h.gev : 0.f;
  }
}
}  // namespace

// prongs3D holds indices into s.prongs, so v must have been computed from this same s, with its
// prongs already added.
void SliceTree::FillProngs3D(const rvp::RvpSlice& s, const rvp::SliceVariables& v, bool withHitLists)
{
  Nprongs = Capped(v.prongs3D, kProngs);
  for (int i = 0; i < Nprongs; ++i) {
    const rvp::RvpProng& p = s.prongs[v.prongs3D[i]];
    prongPhi[i] = p.phi;
    prongTheta[i] = p.theta;
    prongStartX[i] = p.start[0];
    prongStartY[i] = p.start[1];
    prongStartZ[i] = p.start[2];
    prongLength[i] = p.length;
    // End point as start plus length along the direction: a start at z = 100, a length of 50 and a
    // z direction of 0.8 give 140. This is the true end only if dir has unit length.
    prongStopX[i] = p.start[0] + p.length * p.dir[0];
    prongStopY[i] = p.start[1] + p.length * p.dir[1];
    prongStopZ[i] = p.start[2] + p.length * p.dir[2];
    prongNCells[i] = int(p.nCells);
    prongNCellsXView[i] = int(p.nCellsX);
    prongNCellsYView[i] = int(p.nCellsY);
    prongEnergy[i] = p.energy;
    prongEnergyXView[i] = p.energyX;
    prongEnergyYView[i] = p.energyY;
  }
  Ebalance = v.balance;
  Dphi = v.dphi;
  Wshower = v.width;
  if (withHitLists) {
    // Two steps of indexing: lead1 is a position in prongs3D, whose entry is the index in
    // s.prongs. With prongs3D = {0, 3} and lead1 = 1 the prong is s.prongs[3]. A negative lead
    // passes null, which sets the count to 0.
    HitList(v.lead1 >= 0 ? &s.prongs[v.prongs3D[v.lead1]] : nullptr, prong1Ncell, prong1X, prong1Y, prong1Z, prong1E);
    HitList(v.lead2 >= 0 ? &s.prongs[v.prongs3D[v.lead2]] : nullptr, prong2Ncell, prong2X, prong2Y, prong2Z, prong2E);
  }
}

// Same scheme as FillProngs3D, with prongs2D as the index list into s.prongs and its own counter
// Nprongs2D.
void SliceTree::FillProngs2D(const rvp::RvpSlice& s, const rvp::SliceVariables& v)
{
  Nprongs2D = Capped(v.prongs2D, kProngs);
  for (int i = 0; i < Nprongs2D; ++i) {
    const rvp::RvpProng& p = s.prongs[v.prongs2D[i]];
    // The reverse of the hit branch inXVIEW, which holds 1 for an x hit, so the two must not be
    // compared directly.
    prong2DInXView[i] = p.inXView ? 0 : 1;  // the view code: 0 for x
    prongEnergy2D[i] = p.energy;
    prongNCells2D[i] = int(p.nCells);
  }
  Ebalance2D = v.balance2D;
}

}  // namespace ncs
