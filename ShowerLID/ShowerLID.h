// The shower-identification record of one reclustered shower: the dE/dx log-likelihoods of every
// hypothesis, the electron-minus-other differences, the shape variables, the energies and the two
// network outputs (Value without, ValueWithE with the energy inputs). Hypothesis keys of the maps
// are slid::DedxParticleType (ParticleIDAlg.h), not the shower builder's indexing.
// Declaration order of the members is the stored layout: keep it when adding members.
#pragma once

#include <map>
#include <vector>

#include "RecoBase/PID.h"

namespace slid {

class ShowerLID : public rb::PID {
public:
  ShowerLID() = default;
  ShowerLID(int pdg, double val) : rb::PID(pdg, val) {}
  ~ShowerLID();

  float ValueWithE() const { return fPIDWithE; }
  void SetValueWithE(float v) { fPIDWithE = v; }

  float EGLLL() const { return fEGLLL; }
  float EGLLT() const { return fEGLLT; }
  float EMuLLL() const { return fEMuLLL; }
  float EMuLLT() const { return fEMuLLT; }
  float EPi0LLL() const { return fEPi0LLL; }
  float EPi0LLT() const { return fEPi0LLT; }
  float EPLLL() const { return fEPLLL; }
  float EPLLT() const { return fEPLLT; }
  float ENLLL() const { return fENLLL; }
  float ENLLT() const { return fENLLT; }
  float EPiLLL() const { return fEPiLLL; }
  float EPiLLT() const { return fEPiLLT; }
  void SetEGLLL(float v) { fEGLLL = v; }
  void SetEGLLT(float v) { fEGLLT = v; }
  void SetEMuLLL(float v) { fEMuLLL = v; }
  void SetEMuLLT(float v) { fEMuLLT = v; }
  void SetEPi0LLL(float v) { fEPi0LLL = v; }
  void SetEPi0LLT(float v) { fEPi0LLT = v; }
  void SetEPLLL(float v) { fEPLLL = v; }
  void SetEPLLT(float v) { fEPLLT = v; }
  void SetENLLL(float v) { fENLLL = v; }
  void SetENLLT(float v) { fENLLT = v; }
  void SetEPiLLL(float v) { fEPiLLL = v; }
  void SetEPiLLT(float v) { fEPiLLT = v; }

  float Gap() const { return fGap; }
  float Pi0mass() const { return fPi0mass; }
  float ShowerEFrac() const { return fShwEFrac; }
  float CosTheta() const { return fCosTheta; }
  float Radius() const { return fRadius; }
  float InverseGLLL() const { return fInvGLLL; }
  void SetGap(float v) { fGap = v; }
  void SetPi0mass(float v) { fPi0mass = v; }
  void SetShowerEFrac(float v) { fShwEFrac = v; }
  void SetCosTheta(float v) { fCosTheta = v; }
  void SetRadius(float v) { fRadius = v; }
  void SetInverseGLLL(float v) { fInvGLLL = v; }

  float VertexEnergy() const { return fVtxE; }
  float ShowerDepEnergy() const { return fShwDepE; }
  float ShowerEnergy() const { return fShwE; }
  float NueEnergy() const { return fNueE; }
  float HadronicEnergy() const { return fHadE; }
  void SetVertexEnergy(float v) { fVtxE = v; }
  void SetShowerDepEnergy(float v) { fShwDepE = v; }
  void SetShowerEnergy(float v) { fShwE = v; }
  void SetNueEnergy(float v) { fNueE = v; }
  void SetHadronicEnergy(float v) { fHadE = v; }

  bool IsMuon() const { return fIsMuon; }
  void SetIsMuon(bool v) { fIsMuon = v; }

  /// Log-likelihoods per hypothesis (slid::DedxParticleType), longitudinal and transverse.
  std::map<int, float> fPartLongLL;
  std::map<int, float> fPartTransLL;

protected:
  float fPIDWithE = 0;
  float fEGLLL = 0, fEGLLT = 0, fEMuLLL = 0, fEMuLLT = 0, fEPi0LLL = 0, fEPi0LLT = 0;
  float fEPLLL = 0, fEPLLT = 0, fENLLL = 0, fENLLT = 0, fEPiLLL = 0, fEPiLLT = 0;
  float fGap = 0, fPi0mass = 0, fShwEFrac = 0, fCosTheta = 0, fRadius = 0, fInvGLLL = 0;
  float fVtxE = 0, fShwDepE = 0, fShwE = 0, fNueE = 0, fHadE = 0;
  bool fIsMuon = false;
};

}  // namespace slid
