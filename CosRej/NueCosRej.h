// Per-slice cosmic-rejection variables of electron-neutrino candidates, from the slice's most
// energetic shower and the prongs of its first vertex (definitions in docs/nue-cosmic-rejection.md).
// Distances in cm, transverse momenta in GeV, angles in radians. Unfilled values are -5.
#pragma once

namespace cosrej {

// Holds the numbers that describe one slice's leading shower and vertex prongs, as plain doubles
// behind getter and setter pairs. ComputeNueCosRej starts from a default record and sets the
// quantities whose inputs exist, and NueCosRejMaker stores the result with an association to its
// slice. No setter checks or converts its argument, so units and ranges rest on the code that
// fills the record.
class NueCosRej {
 public:
  NueCosRej() = default;

  // Slice hits over the slice's plane span: 30 hits in 12 planes give 2.5.
  double HitsPerPlane() const { return fHitsPerPlane; }
  void SetHitsPerPlane(double v) { fHitsPerPlane = v; }
  // The three transverse values are filled with energy-weighted ratios from 0 to 1, sum(E
  // sin(angle to beam)) / sum(E), not with summed momenta.
  double ProngTransMom() const { return fProngTransMom; }
  void SetProngTransMom(double v) { fProngTransMom = v; }
  // Covers prongs that start within kPhotonGapCm of the vertex; PhotonShowerTransMom covers those
  // farther away.
  double ParticleShowerTransMom() const { return fParticleShowerTransMom; }
  void SetParticleShowerTransMom(double v) { fParticleShowerTransMom = v; }
  double PhotonShowerTransMom() const { return fPhotonShowerTransMom; }
  void SetPhotonShowerTransMom(double v) { fPhotonShowerTransMom = v; }
  // Face distances are signed: a point outside the box gets a negative distance to the face it has
  // passed.
  double StartDistToTop() const { return fStartDistToTop; }
  void SetStartDistToTop(double v) { fStartDistToTop = v; }
  double StartDistToBottom() const { return fStartDistToBottom; }
  void SetStartDistToBottom(double v) { fStartDistToBottom = v; }
  double StartDistToFront() const { return fStartDistToFront; }
  void SetStartDistToFront(double v) { fStartDistToFront = v; }
  double StartDistToBack() const { return fStartDistToBack; }
  void SetStartDistToBack(double v) { fStartDistToBack = v; }
  double StartDistToWest() const { return fStartDistToWest; }
  void SetStartDistToWest(double v) { fStartDistToWest = v; }
  double StartDistToEast() const { return fStartDistToEast; }
  void SetStartDistToEast(double v) { fStartDistToEast = v; }
  double StopDistToTop() const { return fStopDistToTop; }
  void SetStopDistToTop(double v) { fStopDistToTop = v; }
  double StopDistToBottom() const { return fStopDistToBottom; }
  void SetStopDistToBottom(double v) { fStopDistToBottom = v; }
  double StopDistToFront() const { return fStopDistToFront; }
  void SetStopDistToFront(double v) { fStopDistToFront = v; }
  double StopDistToBack() const { return fStopDistToBack; }
  void SetStopDistToBack(double v) { fStopDistToBack = v; }
  double StopDistToWest() const { return fStopDistToWest; }
  void SetStopDistToWest(double v) { fStopDistToWest = v; }
  double StopDistToEast() const { return fStopDistToEast; }
  void SetStopDistToEast(double v) { fStopDistToEast = v; }
  // Perpendicular distance from the vertex to the line along the shower, not to the shower's start
  // point.
  double ShowerDistToVtx() const { return fShowerDistToVtx; }
  void SetShowerDistToVtx(double v) { fShowerDistToVtx = v; }
  // Lies between 0 and pi when filled, so -5 cannot be a real angle.
  double AngleToNextShower() const { return fAngleToNextShower; }
  void SetAngleToNextShower(double v) { fAngleToNextShower = v; }
  // The three coordinates come from one plane and are set together, or all stay at -5.
  double ShowerMaxX() const { return fShowerMaxX; }
  void SetShowerMaxX(double v) { fShowerMaxX = v; }
  double ShowerMaxY() const { return fShowerMaxY; }
  void SetShowerMaxY(double v) { fShowerMaxY = v; }
  double ShowerMaxZ() const { return fShowerMaxZ; }
  void SetShowerMaxZ(double v) { fShowerMaxZ = v; }

 private:
  double fHitsPerPlane = -5;
  double fProngTransMom = -5;
  double fParticleShowerTransMom = -5;
  double fPhotonShowerTransMom = -5;
  double fStartDistToTop = -5;
  double fStartDistToBottom = -5;
  double fStartDistToFront = -5;
  double fStartDistToBack = -5;
  double fStartDistToWest = -5;
  double fStartDistToEast = -5;
  double fStopDistToTop = -5;
  double fStopDistToBottom = -5;
  double fStopDistToFront = -5;
  double fStopDistToBack = -5;
  double fStopDistToWest = -5;
  double fStopDistToEast = -5;
  double fShowerDistToVtx = -5;
  double fAngleToNextShower = -5;
  double fShowerMaxX = -5;
  double fShowerMaxY = -5;
  double fShowerMaxZ = -5;
};

}  // namespace cosrej
