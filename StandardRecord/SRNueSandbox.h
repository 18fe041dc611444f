// zev::SRNueSandbox: electron-neutrino sandbox.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRQWEid.h"
#include "StandardRecord/SRQWShower.h"
#include "TVector3.h"

namespace zev {

class SRNueSandbox {
 public:
  bool infid = false;  ///< slice mean inside the fiducial volume
  float slicemeanx = kSignalingNaNF;  ///< x of the energy-weighted mean position of the slice, cm
  float slicemeany = kSignalingNaNF;  ///< y of that position, cm
  float slicemeanz = kSignalingNaNF;  ///< z of that position, cm
  int npi0 = 0;  ///< number of primary neutral pions (truth)
  int npip = 0;  ///< number of primary positive pions (truth)
  int npim = 0;  ///< number of primary negative pions (truth)
  float pi0E = kSignalingNaNF;  ///< largest energy of a primary neutral pion (truth), GeV
  float pipE = kSignalingNaNF;  ///< largest energy of a primary positive pion (truth), GeV
  float pimE = kSignalingNaNF;  ///< largest energy of a primary negative pion (truth), GeV
  float phot0E = kSignalingNaNF;  ///< energy of the more energetic photon of the leading neutral pion (truth), GeV
  float phot1E = kSignalingNaNF;  ///< energy of its other photon (truth), GeV
  float opencos = kSignalingNaNF;  ///< cosine of the opening angle between the two photons (truth)
  float conv0 = kSignalingNaNF;  ///< conversion length of the first photon (truth), cm
  float conv1 = kSignalingNaNF;  ///< conversion length of the other photon (truth), cm
  float mincellcosmic = kSignalingNaNF;  ///< fewest live cells between the edge and a cosmic track of the slice
  float mincellwallcosmic = 0;  ///< detector face where that minimum was found
  float anglecosmic = kSignalingNaNF;  ///< cosine between the longest cosmic track and the beam direction
  int nplanesfilled = 0;  ///< number of planes with a calibrated hit
  unsigned int nxplanes = 0;  ///< plane extent of the x-view hits
  unsigned int nyplanes = 0;  ///< plane extent of the y-view hits
  int ncellrow = 0;  ///< longest run of adjacent calibrated cells in one plane
  int ncellsum = 0;  ///< largest number of calibrated cells in one plane
  float mincellavg = kSignalingNaNF;  ///< fewest live cells between the edge and the slice's regression track
  float mincellkalman = kSignalingNaNF;  ///< fewest live cells between the edge and a Kalman track of the slice
  int nmiphits = 0;  ///< number of calibrated hits like a minimum-ionising particle
  TVector3 mipmin;  ///< smallest x, y, z of those hits, cm
  TVector3 mipmax;  ///< largest x, y, z of those hits, cm
  unsigned int evtncell = 0;  ///< number of cells of the event identification
  float evtsumcostheta = 0;  ///< summed cosine of the shower angles
  float evtsump = 0;  ///< summed momentum
  float evtsumpt = 0;  ///< summed transverse momentum
  float evtsump0 = 0;  ///< summed momentum, second variant
  float evtsumpt0 = 0;  ///< summed transverse momentum, second variant
  float evtetot = 0;  ///< total energy, GeV
  float evtminx = 99999;  ///< lowest x of the event, cm
  float evtminy = 99999;  ///< lowest y, cm
  float evtminz = 99999;  ///< lowest z, cm
  float evtmaxx = -99999;  ///< highest x, cm
  float evtmaxy = -99999;  ///< highest y, cm
  float evtmaxz = -99999;  ///< highest z, cm
  float evtgaptns = 100000000;  ///< time gap, ns
  int evtncelltoedge = 10000;  ///< fewest cells to the edge
  float sh1energy = 0;  ///< energy of the leading shower, GeV
  float sh1exclenergy = 0;  ///< energy of the leading shower without shared hits, GeV
  float sh1totalL = -5;  ///< total length of the leading shower, cm
  TVector3 sh1start;  ///< start of the leading shower, cm
  TVector3 sh1stop;  ///< end of the leading shower, cm
  TVector3 sh1dir;  ///< direction of the leading shower
  float sh1vtxdoca = 0;  ///< closest approach of the leading shower to the vertex, cm
  float sh1gap = 0;  ///< gap between the vertex and the leading shower, cm
  unsigned int sh1nplane = 0;  ///< planes of the leading shower
  unsigned int sh1xnplane = 0;  ///< x planes of the leading shower
  unsigned int sh1ynplane = 0;  ///< y planes of the leading shower
  unsigned int sh1ncell = 0;  ///< cells of the leading shower
  unsigned int sh1xncell = 0;  ///< x cells of the leading shower
  unsigned int sh1yncell = 0;  ///< y cells of the leading shower
  int sh1pid = -1;  ///< particle code assigned to the leading shower
  int sh1ncelltoedge = 10000;  ///< cells between the leading shower and the edge
  float sh1sh2dang = 0;  ///< angle between the leading and the second shower
  float sh2energy = 0;  ///< energy of the second shower, GeV
  float sh2exclenergy = 0;  ///< energy of the second shower without shared hits, GeV
  float sh2totalL = -5;  ///< total length of the second shower, cm
  TVector3 sh2start;  ///< start of the second shower, cm
  TVector3 sh2stop;  ///< end of the second shower, cm
  TVector3 sh2dir;  ///< direction of the second shower
  float sh2vtxdoca = 0;  ///< closest approach of the second shower to the vertex, cm
  float sh2gap = 0;  ///< gap between the vertex and the second shower, cm
  unsigned int sh2nplane = 0;  ///< planes of the second shower
  unsigned int sh2xnplane = 0;  ///< x planes of the second shower
  unsigned int sh2ynplane = 0;  ///< y planes of the second shower
  unsigned int sh2ncell = 0;  ///< cells of the second shower
  unsigned int sh2xncell = 0;  ///< x cells of the second shower
  unsigned int sh2yncell = 0;  ///< y cells of the second shower
  int sh2pid = -1;  ///< particle code assigned to the second shower
  int sh2ncelltoedge = 10000;  ///< cells between the second shower and the edge
  float elll = -5;  ///< electron longitudinal likelihood of the leading shower
  float sh1d2edge = -5;  ///< distance from the leading shower to the edge, cm
  float eedge2cell = -5;  ///< energy within 2 cells of the edge, GeV
  float eedge5cell = -5;  ///< energy within 5 cells of the edge, GeV
  float eedge10cell = -5;  ///< energy within 10 cells of the edge, GeV
  std::vector<SRQWShower> qw;  ///< showers of the shower-reconstruction package in the slice, in the producer's order
  size_t nqw = 0;  ///< number of elements of qw
  SRQWEid qwid;  ///< event identification of the shower-reconstruction package
  TVector3 vtx;  ///< vertex of the event identification, cm
  float time = -5;  ///< mean hit time of the slice, ns
  float E = -5;  ///< electron-neutrino energy estimate, GeV
  float depE = -5;  ///< deposited energy, GeV
  float shwE = -5;  ///< energy of the leading shower, GeV
  float fracangchanges = kSignalingNaNF;  ///< fraction of plane-to-plane changes of the hit count
  float fracangchangesloose = kSignalingNaNF;  ///< the same, counting only changes by more than one
  float fracmodalhits = kSignalingNaNF;  ///< fraction of planes holding the view's largest hit count
  float fracnoncontig = kSignalingNaNF;  ///< fraction of planes with a gap between their hit cells
  float fracnoncontigloose = kSignalingNaNF;  ///< the same, counting only gaps of more than one cell
  int maxgap = -5;  ///< largest number of missing planes between two hit planes
};

}  // namespace zev
