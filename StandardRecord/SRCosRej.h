// zev::SRCosRej: cosmic rejection of muon-neutrino candidates.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRCosRej {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    kalfwddist = -5;
    kalbakdist = -5;
    kalfwdcell = -5;
    kalbakcell = -5;
    cosfwddist = -5;
    cosbakdist = -5;
    cosfwdcell = -5;
    cosbakcell = -5;
    mindist = -5;
    mincell = -5;
    anglekal = -5;
    anglecos = -5;
    nkal3d = -5;
    costhetatrue = -5;
    kalthetatrue = -5;
    pdgbest = -5;
    kaldist = -5;
    rpid = -5;
    cvetocont = false;
    cvetoangleweak = false;
    cvetoanglestrong = false;
    cvetofwddist = -5;
    cvetobakdist = -5;
    numucontpid = -5;
    numuuncontpid = -5;
    scatt = -5;
    fscattmax = -5;
    fscattsum = -5;
    fscattext = -5;
    fscattsig = -5;
    eratio = -5;
    hadE = -5;
    nbbc = -5;
    kfitspeed = -5;
    cfitspeed = -5;
    kdirscore = -5;
    cdirscore = -5;
    kscorediff = -5;
    cscorediff = -5;
  }

  float kalfwddist = kSignalingNaNF;  ///< forward distance of the Kalman track to the edge, cm
  float kalbakdist = kSignalingNaNF;  ///< backward distance of the Kalman track to the edge, cm
  int kalfwdcell = 0;  ///< forward distance of the Kalman track to the edge, cells
  int kalbakcell = 0;  ///< backward distance of the Kalman track to the edge, cells
  float cosfwddist = kSignalingNaNF;  ///< forward distance of the cosmic track to the edge, cm
  float cosbakdist = kSignalingNaNF;  ///< backward distance of the cosmic track to the edge, cm
  int cosfwdcell = 0;  ///< forward distance of the cosmic track to the edge, cells
  int cosbakcell = 0;  ///< backward distance of the cosmic track to the edge, cells
  float mindist = kSignalingNaNF;  ///< smallest distance to the edge, cm
  int mincell = 0;  ///< smallest distance to the edge, cells
  float anglekal = kSignalingNaNF;  ///< angle value of the Kalman track
  float anglecos = kSignalingNaNF;  ///< angle value of the cosmic track
  int nkal3d = 0;  ///< number of three-dimensional Kalman tracks
  float costhetatrue = kSignalingNaNF;
  float kalthetatrue = kSignalingNaNF;
  int pdgbest = 0;  ///< particle code of the best track
  float kaldist = kSignalingNaNF;
  float rpid = kSignalingNaNF;
  bool cvetocont = false;  ///< containment flag of the cosmic veto
  bool cvetoangleweak = false;  ///< weak angle flag of the cosmic veto
  bool cvetoanglestrong = false;  ///< strong angle flag of the cosmic veto
  float cvetofwddist = kSignalingNaNF;  ///< forward distance of the cosmic veto, cm
  float cvetobakdist = kSignalingNaNF;  ///< backward distance of the cosmic veto, cm
  float numucontpid = kSignalingNaNF;  ///< cosmic-rejection classifier output for contained slices
  float numuuncontpid = kSignalingNaNF;  ///< cosmic-rejection classifier output for uncontained slices
  float scatt = kSignalingNaNF;  ///< scattering of the track
  float fscattmax = kSignalingNaNF;
  float fscattsum = kSignalingNaNF;
  float fscattext = kSignalingNaNF;
  float fscattsig = kSignalingNaNF;
  float eratio = kSignalingNaNF;  ///< energy ratio
  float hadE = kSignalingNaNF;  ///< start activity of the cosmic-rejection record
  int nbbc = 0;
  float kfitspeed = kSignalingNaNF;  ///< fitted speed of the Kalman track
  float cfitspeed = kSignalingNaNF;  ///< fitted speed of the cosmic track
  float kdirscore = kSignalingNaNF;  ///< direction score of the Kalman track
  float cdirscore = kSignalingNaNF;  ///< direction score of the cosmic track
  float kscorediff = kSignalingNaNF;  ///< direction-score difference of the Kalman track
  float cscorediff = kSignalingNaNF;  ///< direction-score difference of the cosmic track
};

}  // namespace zev
