// c2c::CellSummary: one calibrated hit of a reconstructed track with the track's geometry and
// quality flags, the entry of the cell-to-cell study tree "Cosmics" (split object branch).
#pragma once

namespace c2c {

class CellSummary {
public:
  CellSummary();

  int EventNumber = 0;
  int RunNumber = 0;
  int SubrunNumber = 0;
  int SubrunTime = 0;  ///< upper 32 bits of the event time stamp
  int EventTime = 0;   ///< lower 32 bits of the event time stamp
  int TrackNumber = 0;
  int TrackSliceNumber = 0;  ///< position of the track in its collection, from 1
  int NCell = 0;
  int NXCell = 0;
  int NYCell = 0;
  int NPlane = 0;
  int NXPlane = 0;
  int NYPlane = 0;
  double TrackLength = 0;
  double xTrackStart = 0, yTrackStart = 0, zTrackStart = 0;
  double xTrackEnd = 0, yTrackEnd = 0, zTrackEnd = 0;
  double dX = 0, dY = 0, dZ = 0;
  int view = 0;  ///< 0 X, 1 Y
  double X = 0, Y = 0, Z = 0;
  double AverageCellPathLength = 0;  ///< -99 when the direction has no positive component
  double BECPL = 0;                  ///< best estimate of the path through the cell
  int TrackQuality = 0;              ///< path-estimate quality + 1 (1..4), 0 otherwise
  int cell = 0;
  int plane = 0;
  double CellTime = 0;
  double RecoTime = 0;
  double PE = 0;
  double PECorr = 0;
  int DiBlock = 0;     ///< 0 when no raw digit matches
  int DCM = 0;
  int FEB = 0;
  int DAQChannel = 0;
  bool CutPlaneNumber = false;       ///< more than 3 X-view and more than 3 Y-view planes
  bool CutPlaneNumberTotal = false;  ///< more than 8 planes in all
  bool CutContinuousTrackFour = false;
  bool CutContinuousTrackFive = false;
  bool CutTrackiness = false;  ///< no plane holds more than 3 hits of one view
};

}  // namespace c2c
