// The per-track muon-identification record: the identification value (rb::PID, -1 until the
// classifier ran, code 13), the per-plane dE/dx samples with their flags, the scattering samples
// and the four log-likelihoods. Filled by the muon identification, read through FindOneP by the
// energy, cosmic-rejection and selection stages.
#pragma once

#include <vector>

#include "RecoBase/PID.h"
#include "TVector3.h"

namespace remid {

class ReMId : public rb::PID {
public:
  /// Value -1 (not computed), code 13, no samples, log-likelihoods 0, not contained.
  ReMId();

  /// Appends a dE/dx sample (GeV/cm) at fraction `frac` of the track length from its start.
  void AddDedx(double dedx, double frac, bool used = true, bool vertex = false);
  /// Flags of sample i; i must be below NDedx().
  void SetDedxUsed(unsigned int i, bool used);
  void SetDedxVertex(unsigned int i, bool vertex);
  /// Appends a scattering sample at `pos` with the cosine of its scattering angle.
  void AddScatter(const TVector3& pos, double cosScat);

  void SetContained(bool contained) { fCont = contained; }
  void SetMuonDedxLL(double ll) { fMuonDedxLL = ll; }
  void SetPionDedxLL(double ll) { fPionDedxLL = ll; }
  void SetMuonScatLL(double ll) { fMuonScatLL = ll; }
  void SetPionScatLL(double ll) { fPionScatLL = ll; }

  unsigned int NDedx() const { return static_cast<unsigned int>(fdedx.size()); }
  double Dedx(unsigned int i) const { return fdedx.at(i); }
  double DedxLocation(unsigned int i) const { return ffracDistFromStart.at(i); }
  bool DedxUsed(unsigned int i) const { return fdedxused.at(i) != 0; }
  bool DedxVertex(unsigned int i) const { return fdedxvert.at(i) != 0; }
  unsigned int NScatters() const { return static_cast<unsigned int>(fcosScatAngle.size()); }
  TVector3 ScatLocation(unsigned int i) const { return fscatLocation.at(i); }
  double CosScat(unsigned int i) const { return fcosScatAngle.at(i); }

  double MuonDedxLL() const { return fMuonDedxLL; }
  double PionDedxLL() const { return fPionDedxLL; }
  double MuonScatLL() const { return fMuonScatLL; }
  double PionScatLL() const { return fPionScatLL; }
  /// Mean dE/dx (GeV/cm) of the samples flagged used; 0 without one.
  double AvgDedx() const;
  /// MuonDedxLL() - PionDedxLL(): positive when the dE/dx samples look more like a muon.
  double DedxSeparation() const { return fMuonDedxLL - fPionDedxLL; }
  /// MuonScatLL() - PionScatLL().
  double ScatSeparation() const { return fMuonScatLL - fPionScatLL; }
  bool Contained() const { return fCont; }
  /// Number of samples flagged used, resp. vertex.
  int NMeasurementPlanes() const;
  int NVertexPlanes() const;

private:
  double fMuonScatLL = 0;
  double fPionScatLL = 0;
  double fMuonDedxLL = 0;
  double fPionDedxLL = 0;
  bool fCont = false;
  std::vector<TVector3> fscatLocation;
  std::vector<double> fcosScatAngle;
  std::vector<double> fdedx;
  std::vector<int> fdedxvert;
  std::vector<int> fdedxused;
  std::vector<double> ffracDistFromStart;
};

}  // namespace remid
