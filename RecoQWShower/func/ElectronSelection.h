// The electron identification's per-slice condensation of shower records into one EID record
// and one study-tree entry: the leading (most energetic) shower E1, the second shower E2, the
// network leader, momentum sums, extents and likelihood differences. Framework-free so the
// producer (NueSel) only gathers the slice's inputs and stores the results.
#pragma once

#include <vector>

#include "RecoQWShower/EID.h"
#include "RecoQWShower/QWShower.h"
#include "TVector3.h"

class TH1D;

namespace qwshower {

/// Particle masses (GeV) by hypothesis index 0..7; hypotheses 8..11 take the electron's.
double HypothesisMass(int hypothesis);

/// The hypothesis of 0..11 (never 4) with the largest longitudinal + transverse log-likelihood,
/// strictly above -9999; -1 when none is.
int MostLikelyHypothesis(const QWShower& s);

/// The study-tree values of one slice, in branch order ("fEvent"); Reset gives the values of a
/// slice before it is filled (all 0, the three network outputs -5).
struct NueSelEntry {
  int evtTrueNuCCNC = 0, evtTrueNuMode = 0, evtTrueNuPdg = 0;
  double evtTrueNuEnergy = 0;
  int evtTrueNuIsFid = 0;
  double evtTrueNuP4[4] = {}, evtTrueNuVtx[3] = {}, evtTrueEnergy[20] = {};
  int evtTruePdg[20] = {}, evtTrueMother[20] = {};
  int evtRun = 0, evtSRun = 0;
  double evtNSlice = 0, evtNSh = 0, evtANN = 0, evtANNSh1 = 0, evtANNESh1 = 0, evtEtot = 0;
  double evtSigOscW = 0, evtBkgOscW = 0;
  int evtIsMuon = 0, evtIsMuonSh1 = 0, evtIsInvPhoton = 0;
  double evtDetEnergy = 0, evtNuEnergy = 0, evtSh1Energy = 0, evtSh1ExclEnergy = 0, evtSh1Length = 0;
  double evtSh1Start[3] = {}, evtSh1Stop[3] = {}, evtSh1Dir[3] = {}, evtVtx[3] = {};
  double evtSh1EGLLL = 0, evtSh1EGLLT = 0, evtSh1EMuLLL = 0, evtSh1EMuLLT = 0, evtSh1EPi0LLL = 0, evtSh1EPi0LLT = 0;
  double evtSh1EPLLL = 0, evtSh1EPLLT = 0, evtSh1ENLLL = 0, evtSh1ENLLT = 0, evtSh1EPiLLL = 0, evtSh1EPiLLT = 0;
  double evtSh1VtxGeV = 0, evtSh1Pi0Mass = 0, evtSh1ShE = 0, evtSh1Gap = 0;
  double evtSh1ELLL = 0, evtSh1ELLT = 0, evtSh1MuLLL = 0, evtSh1MuLLT = 0, evtSh1GLLL = 0, evtSh1InvGLLL = 0;
  double evtSh1DistToEdge = 0, evtSh1SliceEdge2GeV = 0, evtSh1SliceEdge5GeV = 0, evtSh1SliceEdge10GeV = 0;

  void Reset();
};

/// What the producer knows of a slice besides its showers.
struct SliceInputs {
  double sliceGeV = 0;    ///< calibrated energy of the slice's hits
  int nCell = 0;          ///< the slice's hit count
  double gapTNS = 1e8;    ///< time gap to the nearest other non-noise slice (ns)
  TVector3 beam{0, 0, 1}; ///< unit beam direction
  double sigOscW = 1, bkgOscW = 1;  ///< oscillation weights (1 while no truth is read)
};

/// Result of one slice: the record, its study-tree values and the counter flags.
struct SliceSelection {
  EID record;
  bool muonLike = false;    ///< network leader above 0.84 and muon-like
  bool electronLike = false;///< network leader above 0.84 with energy, not muon-like
};

/// The record and study values of a slice; `entry` must already be Reset and hold the run and
/// truth values. An empty `showers` gives the no-shower record.
SliceSelection SelectSlice(const std::vector<const QWShower*>& showers, const SliceInputs& in, NueSelEntry& entry);

/// Oscillation weight: the signal histogram's value at `energy` for a νe CC signal, 0.1787396954
/// for a νμ CC background, else 1. `nueRW` may be null only when never needed.
double OscWeight(int pdg, int ccnc, double energy, bool isSignal, const ::TH1D* nueRW);

/// Neutrino energy from the electron energy `ee` and the total energy `etot`: modes 0 and 1
/// correct the hadronic part, others return etot.
double EnergyEstimator(double ee, double etot, int mode);

}  // namespace qwshower
