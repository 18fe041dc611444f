// The live-geometry service: which parts of the detector are instrumented and working in the
// current run and event (DCM status grid from the run history and the bad-channel list, DCMs that
// sent no digit), the dead regions as boxes per view, and distances from a point to the edge of
// the live detector. Set up lazily at the first query; the status grid is renewed at every run,
// the digit counts and boxes at every event. Design notes in docs/live-geometry.md.
#pragma once

#include <string>
#include <vector>

#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
class Event;
class Run;
}  // namespace art

namespace geo {

class LiveGeometry {
public:
  /// Keys, all required: "RawDigitLabel" (string), "EventCheck", "CheckBadChannels", "Verbose"
  /// (bool), "CalHitLabel" (string, kept, unused). Registers the post-begin-run and
  /// pre-process-event hooks; reads nothing else yet.
  LiveGeometry(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  /// With "EventCheck", once set up: the dropped-DCM summary (category "LiveGeometry").
  ~LiveGeometry();

  /// Framework hooks: renew the status grid at each run (once set up), count each event's
  /// digits per DCM and rebuild the boxes.
  void postBeginRun(const art::Run& run);
  void preBeginEvent(const art::Event& evt);

  /// Evaluations of the bad-channel test that marked at least one DCM bad.
  int NBadDCMBC() const { return fNBadChan; }
  /// Dropped DCMs (instrumented, no digit in an event) counted over the job.
  int NDropouts() const { return fNDropouts; }
  /// Digits skipped because their DCM or diblock number has no place in the grids.
  long NBadDigits() const { return fNBadDigits; }
  /// Status of DCM `dcm` (1 ... 12) of diblock `diblock` (1 ... 14): 1 live, 0 bad,
  /// 2 uninstrumented; -1 outside the grid. Does not set the service up.
  int DCMStatus(int diblock, int dcm) const;

  // Distance queries. Points in cm, world frame; a direction's length sets the unit.
  /// False outside the detector or in a bad box; info receives the dead-region code 0 ... 5.
  bool IsPointLiveInfo(TVector3 vertex, int& info);
  bool IsPointLive(TVector3 vertex);
  /// First outer wall along dir: 1 -x, 2 +x, 3 bottom, 4 top, 5 front, 6 back; 0 when dir.z is 0.
  int ProjectedWall(TVector3 vertex, TVector3 dir);
  /// Line parameters to the live edge and to the next inner bad region, and the dead length
  /// between them (full where both views are dead, half where one is). False (outputs -5 or
  /// -9999) outside the detector, for dir.z 0, or when a walk from a dead point ends nowhere.
  bool ProjectedDistance(TVector3 vertex, TVector3 dir, double& distToEdge, double& distToNextBad,
                         double& distDead);
  double ProjectedDistanceToEdge(TVector3 vertex, TVector3 dir);
  double ProjectedLiveDistanceToEdge(TVector3 vertex, TVector3 dir);
  double ProjectedDistanceToNextBadRegion(TVector3 vertex, TVector3 dir);
  int ProjectedCellsToEdge(TVector3 vertex, TVector3 dir);
  int ProjectedCellsToNextBadRegion(TVector3 vertex, TVector3 dir);
  int ProjectedLiveCellsToEdge(TVector3 vertex, TVector3 dir);
  /// Axis distances to the live edge (0 for a point that is not live).
  double DistToFront(TVector3 vertex);
  double DistToBack(TVector3 vertex);
  double DistToTop(TVector3 vertex);
  double DistToBottom(TVector3 vertex);
  double DistToEdgeXPlus(TVector3 vertex);
  double DistToEdgeXMinus(TVector3 vertex);
  double DistToEdgeZ(TVector3 vertex);
  double DistToEdgeY(TVector3 vertex);
  double DistToEdgeX(TVector3 vertex);
  double DistToEdgeXY(TVector3 vertex);
  int CellsToEdgeXPlus(TVector3 vertex);
  int CellsToEdgeXMinus(TVector3 vertex);
  int CellsToTop(TVector3 vertex);
  int CellsToBottom(TVector3 vertex);
  int PlanesToFront(TVector3 vertex);
  int PlanesToBack(TVector3 vertex);
  int CellsToEdgeX(TVector3 vertex);
  int CellsToEdgeY(TVector3 vertex);
  int CellsToEdgeXY(TVector3 vertex);
  int PlanesToEdge(TVector3 vertex);
  /// Live mass in kilotonnes: mass x active channels of the run / channels of the detector.
  double LiveDetectorVolume();

  // Muon catcher (near detector only; other detectors print a message and give false or 0).
  bool InMuonCatcher(TVector3 vertex);
  double XPositionAtTransition(TVector3 vertex, TVector3 dir);
  double YPositionAtTransition(TVector3 vertex, TVector3 dir);
  /// 0 no, 1 enters, 2 enters above the top at the front plane.
  int DoWeEnterMC(TVector3 vertex, TVector3 dir);
  double ProjectedDistanceInMC(TVector3 vertex, TVector3 dir);
  int ProjectedCellsInMC(TVector3 vertex, TVector3 dir);
  /// Distance to the nearest catcher wall (codes 1 -x, 2 +x, 3 bottom, 4 top, 6 back; 0 none).
  double DistanceToEdgeInMC(TVector3 vertex, int& wall);
  int CellsToEdgeInMC(TVector3 vertex, int& wall);

  // Bad boxes.
  int NumBadBoxesX();
  int NumBadBoxesY();
  /// Corner value of box i of the XZ (view false) or YZ (view true) list: coord 1 XY1, 2 XY2,
  /// 3 Z1, 4 Z2, else -999. Precondition: i below the list's count.
  double GetBadBoxCorner(bool view, int coord, int i);

  // Instrumented region (diblock runs along z), worked out once per job.
  double InstrumentedDetFront();
  double InstrumentedDetBack();
  double InstrumentedDetLength();
  /// Writes the four ends; returns 2 (two regions), 1 (one) or 0.
  int InstrumentedDetEnds(double& frontDwnstrm, double& backDwnstrm, double& frontUpstrm,
                          double& backUpstrm);

  /// Whether the bad-channel counts of one DCM make it bad: near-detector positions 0 and 3 need
  /// more than 35 bad FEBs or more than 1148 bad channels, every other DCM more than 7 bad FEBs.
  static bool FailsBadChannelTest(bool nearDet, int position, int badFEBs, int badChannels);

protected:
  struct BadBox {
    float Z1 = 0, Z2 = 0;
    float XY1 = 0, XY2 = 0;
    unsigned int type = 0;  ///< 0 uninstrumented region or DCM, 1 bad or silent DCM
    bool edge = false;      ///< lies at the outside of the live detector
  };

  void SetupLiveGeo();
  void GetDetectorEdges();
  void GetRHInfo();
  void GetBCInfo();
  void FillBadBoxes();
  void SetInstrumentation();

private:
  static constexpr int kMaxDCMs = 12;
  static constexpr int kMaxDiblocks = 14;

  /// Classification of one point against the edges and both box lists (IsPointLiveInfo without
  /// the set-up).
  bool classify(const TVector3& v, int& info) const;
  bool insideDetector(const TVector3& v) const;
  /// The dead-region walk of ProjectedDistance (see docs/live-geometry.md).
  bool walk(const TVector3& vertex, const TVector3& dir, float badDist, double& distToEdge,
            double distToNextBad, double& distDead) const;
  /// Distance from coordinate `at` to the nearest of `boxes` ahead of it (towards larger values
  /// when `up`) among the boxes whose extent across holds `across`; `limit` when none is nearer.
  /// `alongZ`: the distance runs along z and `across` is x or y (a box's XY extent), else the
  /// distance runs along x or y and `across` is z.
  static double nearestBoxAhead(const std::vector<BadBox>& boxes, bool alongZ, double at, double across, bool up,
                                double limit);
  int cellsOnLine(const TVector3& a, const TVector3& b) const;
  void countDropouts();
  double zOfDiblock(int k) const;
  void requireKnownDetector() const;
  bool requireNearDetector() const;
  /// Lowest and highest cell served by DCM position p on this detector.
  void cellsOfDCM(int p, int& c0, int& c1) const;

  double fEdgeFrontXZ = 0, fEdgeBackXZ = 0, fEdgeXMinusXZ = 0, fEdgeXPlusXZ = 0;
  double fEdgeFrontYZ = 0, fEdgeBackYZ = 0, fEdgeTopYZ = 0, fEdgeBottomYZ = 0;
  double fMCFront = 0, fMCBack = 0, fMCEdge = 0, fMCTop = 0;
  std::string fRawDigitLabel;
  bool fEventCheck = false;
  bool fCheckBadChan = false;
  bool fVerbose = false;
  bool fSetup = false;
  std::string fCalHitLabel;
  int fDCMs[kMaxDCMs][kMaxDiblocks] = {};
  int fDCMe[kMaxDCMs][kMaxDiblocks] = {};
  int fFrontUpstream = -5, fBackUpstream = -5, fFrontDownstream = -5, fBackDownstream = -5;
  int fNumDiblocks = 0, fNumDCMs = 0, fNumCells = 0, fNumChannels = 0;
  int fWall = 0;
  int fNDropouts = 0;
  int fNEvents = 0;
  int fNBadChan = 0;
  float fMassKtons = 0;
  std::vector<BadBox> fBadBoxXZ, fBadBoxYZ;
  long fNBadDigits = 0;
  bool fEventSeen = false;  ///< an event hook has counted digits (set-up before any event skips step 5)

  friend class LiveGeometryTestAccess;
};

}  // namespace geo

DECLARE_ART_SERVICE(geo::LiveGeometry, LEGACY)
