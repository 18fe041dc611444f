// The calibration record of one cell hit on a selected track: address, pulse height and time,
// path through the cell, position along it, truth, and the distances the timing studies use.
#pragma once

#include "OnyxDAQConventions/GeoView.h"

namespace caldp {

class PCHit {
public:
  PCHit() = default;

  int Plane() const { return plane; }
  int Cell() const { return cell; }
  int Diblock() const { return diblock; }
  int DCM() const { return dcm; }
  /// The front-end board number of the channel.
  int APD() const { return apd; }
  int Pixel() const { return pixel; }
  geo::View_t View() const { return view; }
  float PE() const { return pe; }
  float Path() const { return path; }
  float W() const { return w; }
  float TrueMeV() const { return trueMeV; }
  float TruePE() const { return truePE; }
  float TNS() const { return tns; }
  bool GoodTime() const { return goodTime; }
  float FlightLen() const { return flightLen; }
  float ReadDist() const { return readDist; }
  float PoissonLambda() const { return poissonLambda; }

  void SetPlane(int v) { plane = v; }
  void SetCell(int v) { cell = v; }
  void SetDiblock(int v) { diblock = v; }
  void SetDCM(int v) { dcm = v; }
  void SetAPD(int v) { apd = v; }
  void SetPixel(int v) { pixel = v; }
  void SetView(geo::View_t v) { view = v; }
  void SetPE(float v) { pe = v; }
  void SetPath(float v) { path = v; }
  void SetW(float v) { w = v; }
  void SetTrueMeV(float v) { trueMeV = v; }
  void SetTruePE(float v) { truePE = v; }
  void SetTNS(float v) { tns = v; }
  void SetGoodTime(bool v) { goodTime = v; }
  void SetFlightLen(float v) { flightLen = v; }
  void SetReadDist(float v) { readDist = v; }
  void SetPoissonLambda(float v) { poissonLambda = v; }

  // -10000 (w, tns) and -1 (flightLen, readDist) mean "not set".
  int plane = -1;
  int cell = -1;
  int diblock = -1;
  int dcm = -1;  ///< within the diblock
  int apd = -1;  ///< front-end board
  int pixel = -1;
  geo::View_t view = geo::kXorY;
  float pe = 0;
  float path = 0;     ///< cm
  float w = -10000;   ///< cm
  float trueMeV = 0;
  float truePE = 0;
  float tns = -10000;  ///< ns
  bool goodTime = true;
  float flightLen = -1;  ///< cm, from the track start
  float readDist = -1;   ///< cm, along the cell to the readout
  float poissonLambda = 0;
};

}  // namespace caldp
