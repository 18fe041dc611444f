// Refits the three-dimensional prongs of every slice as muon tracks with multiple-scattering
// break points: for each slice that is not noise and has exactly one vertex, every good prong
// becomes a list of 3-D hits, is fitted in a frame along the track (kink_fit_core) and stored as
// an rb::Track associated with the vertex and with the slice. Diagnostic ntuples on request.
#pragma once

#include <string>
#include <vector>

#include "BreakPointFitter/func/BPException.h"
#include "BreakPointFitter/func/HitList3D.h"
#include "BreakPointFitter/func/Lutz.h"
#include "BreakPointFitter/func/Path.h"
#include "BreakPointFitter/func/ScatteringSurfaces.h"
#include "BreakPointFitter/func/TrackBasis.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

class TNtuple;

namespace geo {
class CellGeo;
class GeometryBase;
}

namespace bpfit {

class BreakPoint : public art::EDProducer {
public:
  explicit BreakPoint(const fhicl::ParameterSet& pset);
  ~BreakPoint() override;

  /// Reads every key (all required); a tolerance that is not positive is refused naming its key.
  void reconfigure(const fhicl::ParameterSet& pset);
  void produce(art::Event& evt) override;
  /// Prints the job's count line: "BreakPoint: <tracks> tracks from <fits> fits (<failed>
  /// failed) in <events> events", then, when a track was fitted, the median chi2 per degree of
  /// freedom of each view's fit.
  void endJob() override;

  void FindSlices(const art::Event& evt, art::Handle<std::vector<rb::Cluster>>& slices,
                  art::PtrVector<rb::Cluster>& slicelist);
  void FindProngs(const art::Event& evt, unsigned int islice, const art::FindManyP<rb::Prong>& prongFinder,
                  const std::vector<art::Ptr<rb::Vertex>>& vertices, std::vector<art::Ptr<rb::Prong>>& prongs);
  bool GoodProng(const art::Ptr<rb::Prong>& prong) const;
  /// Fills the list (sized to the prong's cell count) with the prong's cells in detector
  /// coordinates, completed from the other view, clamped into the detector, sorted by z.
  void FillHitList(const art::Ptr<rb::Prong>& prong, HitList3D& hits) const;
  void MakeBasis(const art::Ptr<rb::Vertex>& vertex, const HitList3D& hits, TrackBasis& basis) const;
  void ClampToDetector(double* xyz) const;
  /// The cell's local along-cell coordinate of the axis point whose detector coordinate
  /// (index 0: x, 1: y) is v; cells need not be centred on the detector axis nor point along +x
  /// or +y (east-read planes, muon-catcher cells). 0 for a cell that does not run along it.
  static double LocalAlongCell(const geo::CellGeo& cell, int coordinate, double v);
  /// Moves xyz into x in [-hw, hw], y in [-hh, hh], z in [0, len] (ClampToDetector's rule).
  static void ClampToBox(double* xyz, double hw, double hh, double len);
  /// Hits whose larger per-measurement chi-square (chi2[i]) exceeds cutoff get weight 1e-9 and
  /// their x, y, z uncertainties multiplied by sqrt(chi2[i]); the others stay as they are.
  static void DeweightOutliers(HitList3D& hits, const std::vector<double>& chi2, double cutoff);
  void FindEndPoints(const HitList3D& trkHits, const TrackBasis& basis, double* p0, double* p1) const;
  /// Fits the prong against the vertex and writes the result into track; throws BPException.
  void FitTrack(const art::Ptr<rb::Vertex>& vertex, const art::Ptr<rb::Prong>& prong, rb::Track& track);

  // Diagnostics (ntuples created on first use in the module's directory of the histogram file).
  void DebugHitList(const HitList3D& hits, int which);
  void DebugScatSurf(const ScatteringSurfaces& surfaces);
  void DebugFitList(int which, const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& z);
  void LogResiduals(const HitList3D& trkHits, const ScatteringSurfaces& surfaces, const Lutz& fitX, const Lutz& fitY,
                    const double* alphaX, const double* alphaY);
  void FillTrackNt(const HitList3D& hits, const Lutz& fitX, const Lutz& fitY, const Path& path);
  void FillExceptNt(int run, int subrun, int event, BPException e);

private:
  const geo::GeometryBase& Geom() const;

  bool fDebugHitList0;
  bool fDebugHitList1;
  bool fDebugScatSurf;
  bool fDebugFitList0;
  bool fDebugFitList1;
  bool fLogResiduals;
  bool fFillTrackNt;
  bool fFillExceptNt;
  std::string fSliceLabel;
  std::string fVertexLabel;
  std::string fClusterLabel;
  std::string fClusterInstance;
  unsigned int fNhitX;
  unsigned int fNhitY;
  unsigned int fNhit;
  double fChi2Cutoff;
  double fdStol;  ///< cm
  double fdXtol;  ///< radiation lengths
  double fdTtol;  ///< fraction of the kinetic energy
  int fRun;
  int fEvent;
  unsigned int fSlice;
  unsigned int fProng;
  TNtuple* fHitList0Nt;
  TNtuple* fHitList1Nt;
  TNtuple* fScatSurfNt;
  TNtuple* fFitList0Nt;
  TNtuple* fFitList1Nt;
  TNtuple* fResidNt;
  TNtuple* fTrackNt;
  TNtuple* fExceptNt;
  bool fWarnedNoVertexAssns = false;
  unsigned long fNEvents = 0, fNFits = 0, fNTracks = 0, fNFailed = 0;  // job-wide counts
  std::vector<double> fChi2PerDofX, fChi2PerDofY;  // per fitted track, for the job's summary
};

}  // namespace bpfit
