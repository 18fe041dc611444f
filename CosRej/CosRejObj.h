// The per-slice cosmic-rejection record: angle, edge distances and cells, timing-fit and
// containment-veto variables of the slice's cosmic track and of its chosen reconstructed track,
// and on the far detector the two classifier scores. Filled by the cosmic rejection, one per
// non-noise slice, associated with the slice.
//
// Defaults: NTracks3D -5; MinDist and MinCell the largest float and int (the producer only lowers
// them); every other number -5, every flag false. EndAct has a getter only (nothing fills it);
// BBC is stored as a float and read and written as an int.
#pragma once

#include <limits>

namespace cosrej {

// Plain storage without checks: setters accept any value, and the rules on what gets stored live
// in CosRejAlg::ProcessSlice. A reader has to tell two markers apart. The default -5 means that
// the value was not filled, while -111 in the edge distances and cell counts means that the end
// lay outside the detector box or had no direction. Cuts on small distances should exclude both.
class CosRejObj {
public:
  CosRejObj() = default;

  void SetAngleKal(float v) { fAngleKal = v; }
  float AngleKal() const { return fAngleKal; }
  void SetAngleCos(float v) { fAngleCos = v; }
  float AngleCos() const { return fAngleCos; }
  void SetConCosPID(float v) { fConCosPID = v; }
  float ConCosPID() const { return fConCosPID; }
  void SetUnconCosPID(float v) { fUnconCosPID = v; }
  float UnconCosPID() const { return fUnconCosPID; }
  // Separate from the CVCont flag: ProcessSlice sets that one and does not touch this.
  void SetCosContain(bool v) { fContain = v; }
  bool CosContain() const { return fContain; }
  // Meaningful counts start at 1. A slice without an accepted 3D track keeps -5 rather than 0, so
  // test for >= 1.
  void SetNTracks3D(int v) { fNTracks3D = v; }
  int NTracks3D() const { return fNTracks3D; }
  void SetKFitSpeed(float v) { fKFitSpeed = v; }
  float KFitSpeed() const { return fKFitSpeed; }
  void SetCFitSpeed(float v) { fCFitSpeed = v; }
  float CFitSpeed() const { return fCFitSpeed; }
  // Forward minus reverse timing score, so the sign shows which direction the fit prefers. Since
  // -5 is also a possible difference, the value alone does not prove that the fit was made.
  void SetKDirScore(float v) { fKDirScore = v; }
  float KDirScore() const { return fKDirScore; }
  void SetCDirScore(float v) { fCDirScore = v; }
  float CDirScore() const { return fCDirScore; }
  // Best score minus the better of the forward and reverse scores, which shows how much the free
  // fit gains over both fixed directions.
  void SetKScoreDiff(float v) { fKScoreDiff = v; }
  float KScoreDiff() const { return fKScoreDiff; }
  void SetCScoreDiff(float v) { fCScoreDiff = v; }
  float CScoreDiff() const { return fCScoreDiff; }
  void SetKalSlope(float v) { fKalSlope = v; }
  float KalSlope() const { return fKalSlope; }
  void SetKalChisq(float v) { fKalChisq = v; }
  float KalChisq() const { return fKalChisq; }
  void SetCosSlope(float v) { fCosSlope = v; }
  float CosSlope() const { return fCosSlope; }
  void SetCosChisq(float v) { fCosChisq = v; }
  float CosChisq() const { return fCosChisq; }
  void SetCosFwdDist(float v) { fCosFwdDist = v; }
  float CosFwdDist() const { return fCosFwdDist; }
  void SetCosFwdAir(float v) { fCosFwdAir = v; }
  float CosFwdAir() const { return fCosFwdAir; }
  // Like the other Steel fields and the two YPosAtTrans values, this is filled by ProcessSlice on
  // the near detector and stays at -5 elsewhere.
  void SetCosFwdSteel(float v) { fCosFwdSteel = v; }
  float CosFwdSteel() const { return fCosFwdSteel; }
  void SetCosBakDist(float v) { fCosBakDist = v; }
  float CosBakDist() const { return fCosBakDist; }
  void SetCosFwdCell(int v) { fCosFwdCell = v; }
  int CosFwdCell() const { return fCosFwdCell; }
  void SetCosBakCell(int v) { fCosBakCell = v; }
  int CosBakCell() const { return fCosBakCell; }
  void SetCosBakAir(float v) { fCosBakAir = v; }
  float CosBakAir() const { return fCosBakAir; }
  void SetCosBakSteel(float v) { fCosBakSteel = v; }
  float CosBakSteel() const { return fCosBakSteel; }
  void SetKalFwdDist(float v) { fKalFwdDist = v; }
  float KalFwdDist() const { return fKalFwdDist; }
  void SetKalBakDist(float v) { fKalBakDist = v; }
  float KalBakDist() const { return fKalBakDist; }
  void SetKalFwdCell(int v) { fKalFwdCell = v; }
  int KalFwdCell() const { return fKalFwdCell; }
  void SetKalBakCell(int v) { fKalBakCell = v; }
  int KalBakCell() const { return fKalBakCell; }
  void SetKalFwdAir(float v) { fKalFwdAir = v; }
  float KalFwdAir() const { return fKalFwdAir; }
  void SetKalFwdSteel(float v) { fKalFwdSteel = v; }
  float KalFwdSteel() const { return fKalFwdSteel; }
  void SetKalBakAir(float v) { fKalBakAir = v; }
  float KalBakAir() const { return fKalBakAir; }
  void SetKalBakSteel(float v) { fKalBakSteel = v; }
  float KalBakSteel() const { return fKalBakSteel; }
  void SetCosYPosAtTrans(float v) { fCosYPosAtTrans = v; }
  float CosYPosAtTrans() const { return fCosYPosAtTrans; }
  void SetKalYPosAtTrans(float v) { fKalYPosAtTrans = v; }
  float KalYPosAtTrans() const { return fKalYPosAtTrans; }
  void SetMinDist(float v) { fMinDist = v; }
  float MinDist() const { return fMinDist; }
  void SetMinCell(int v) { fMinCell = v; }
  int MinCell() const { return fMinCell; }
  // Counts accepted tracks with a PID below 0.5, which can include the chosen track. It is stored
  // once a track has been measured, so 0 is a real count and -5 means none was. In longest-track
  // mode no PIDs are read and the count is 0.
  void SetNHadTracks(int v) { fNHadTracks = v; }
  int NHadTracks() const { return fNHadTracks; }
  // Track energy over slice energy; a slice with zero energy stores 0 instead of dividing.
  void SetERatio(float v) { fERatio = v; }
  float ERatio() const { return fERatio; }
  // Bend-angle sum divided by track length, so 12 degrees over a length of 400 is stored as 0.03.
  // A track of zero length leaves the default.
  void SetScatt(float v) { fScatt = v; }
  float Scatt() const { return fScatt; }
  void SetStartAct(float v) { fStartAct = v; }
  float StartAct() const { return fStartAct; }
  float EndAct() const { return fEndAct; }
  // Holds the product of the true and reconstructed directions, a cosine rather than an angle.
  // Without truth information it stays at -5, which no cosine can reach.
  void SetCosThetaTrue(float v) { fCosThetaTrue = v; }
  float CosThetaTrue() const { return fCosThetaTrue; }
  void SetKalThetaTrue(float v) { fKalThetaTrue = v; }
  float KalThetaTrue() const { return fKalThetaTrue; }
  void SetPDGBest(int v) { fPDGBest = v; }
  int PDGBest() const { return fPDGBest; }
  void SetKalChiDiff(float v) { fKalChiDiff = v; }
  float KalChiDiff() const { return fKalChiDiff; }
  void SetCosChiDiff(float v) { fCosChiDiff = v; }
  float CosChiDiff() const { return fCosChiDiff; }
  // Distance from the stop to the nearest side wall in x or y. It is negative beyond a wall, so a
  // stop outside the box shows up here as a small negative number and not as -111.
  void SetKalDist(float v) { fKalDist = v; }
  float KalDist() const { return fKalDist; }
  void SetFScattMax(float v) { fFScattMax = v; }
  float FScattMax() const { return fFScattMax; }
  // The undivided sum of the same bend angles that Scatt holds per unit of length. The four FScatt
  // values are written together and stay at -5 for tracks with fewer than three trajectory points.
  void SetFScattSum(float v) { fFScattSum = v; }
  float FScattSum() const { return fFScattSum; }
  void SetFScattExt(float v) { fFScattExt = v; }
  float FScattExt() const { return fFScattExt; }
  void SetFScattSig(float v) { fFScattSig = v; }
  float FScattSig() const { return fFScattSig; }
  void SetCVCont(bool v) { fCVCont = v; }
  bool CVCont() const { return fCVCont; }
  // The getter is CVAngleS, and that of the weak flag is CVAngleW. A strong track always has the
  // weak flag as well, because 0.9 lies above 0.7.
  void SetCVStrongAngle(bool v) { fCVAngleS = v; }
  bool CVAngleS() const { return fCVAngleS; }
  void SetCVWeakAngle(bool v) { fCVAngleW = v; }
  bool CVAngleW() const { return fCVAngleW; }
  // ProcessSlice stores the same distance here as in CosFwdDist, since both come from the same
  // projection of the cosmic track.
  void SetCVFwdDist(float v) { fCVFwdDist = v; }
  float CVFwdDist() const { return fCVFwdDist; }
  void SetCVBakDist(float v) { fCVBakDist = v; }
  float CVBakDist() const { return fCVBakDist; }
  // Cells on the cosmic track over cells in the slice: 30 of 120 gives 0.25.
  void SetCosHitRatio(float v) { fCosHitRatio = v; }
  float CosHitRatio() const { return fCosHitRatio; }
  // A float holds integers exactly up to 16777216; larger ones may come back changed.
  void SetBBC(int v) { fBBC = static_cast<float>(v); }
  int BBC() const { return static_cast<int>(fBBC); }
  // The highest PID among the accepted tracks. It can belong to a track other than the chosen one
  // when it exceeds 1, and it stays at -5 in longest-track mode.
  void SetRPID(float v) { fRPID = v; }
  float RPID() const { return fRPID; }

private:
  float fAngleKal = -5;
  float fAngleCos = -5;
  float fConCosPID = -5;
  float fUnconCosPID = -5;
  bool fContain = false;
  int fNTracks3D = -5;
  float fKFitSpeed = -5;
  float fCFitSpeed = -5;
  float fKDirScore = -5;
  float fCDirScore = -5;
  float fKScoreDiff = -5;
  float fCScoreDiff = -5;
  float fKalSlope = -5;
  float fKalChisq = -5;
  float fCosSlope = -5;
  float fCosChisq = -5;
  float fCosFwdDist = -5;
  float fCosFwdAir = -5;
  float fCosFwdSteel = -5;
  float fCosBakDist = -5;
  int fCosFwdCell = -5;
  int fCosBakCell = -5;
  float fCosBakAir = -5;
  float fCosBakSteel = -5;
  float fKalFwdDist = -5;
  float fKalBakDist = -5;
  int fKalFwdCell = -5;
  int fKalBakCell = -5;
  float fKalFwdAir = -5;
  float fKalFwdSteel = -5;
  float fKalBakAir = -5;
  float fKalBakSteel = -5;
  float fCosYPosAtTrans = -5;
  float fKalYPosAtTrans = -5;
  // Starting at the largest value lets a plain "smaller than" test take the first distance.
  // Readers must treat the maximum as "no track measured", not as a very distant wall.
  float fMinDist = std::numeric_limits<float>::max();
  int fMinCell = std::numeric_limits<int>::max();
  int fNHadTracks = -5;
  float fERatio = -5;
  float fScatt = -5;
  float fStartAct = -5;
  float fEndAct = -5;
  float fCosThetaTrue = -5;
  float fKalThetaTrue = -5;
  int fPDGBest = -5;
  float fKalChiDiff = -5;
  float fCosChiDiff = -5;
  float fKalDist = -5;
  float fFScattMax = -5;
  float fFScattSum = -5;
  float fFScattExt = -5;
  float fFScattSig = -5;
  bool fCVCont = false;
  bool fCVAngleS = false;
  bool fCVAngleW = false;
  float fCVFwdDist = -5;
  float fCVBakDist = -5;
  float fCosHitRatio = -5;
  float fBBC = -5;
  float fRPID = -5;
};

}  // namespace cosrej
