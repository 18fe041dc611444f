// A particle of the generator or of the particle transport: identity (track id, PDG code, status,
// creating and ending process), family links (mother and daughter track ids), mass, polarisation,
// trajectory, weight and the generator's vertex. Lengths cm, times ns, energies GeV.
#pragma once

#include <iosfwd>
#include <set>
#include <string>

#include "TLorentzVector.h"
#include "TVector3.h"
#include "nusimdata/SimulationBase/MCTrajectory.h"

namespace simb {

class MCParticle {
public:
  /// Marks a value that was never set (mass: take the PDG mass).
  static const int s_uninitialized = -2147483647 - 1;

  MCParticle() = default;
  /// A particle with the given identity; a mass of s_uninitialized takes the PDG mass (0 for an
  /// unknown code).
  MCParticle(const int trackId, const int pdg, const std::string process, const int mother = -1,
             const double mass = s_uninitialized, const int status = 1);
  /// A copy whose track id and daughter ids are shifted by `offset`; the mother id is shifted too
  /// unless the particle is a primary (its process names "primary"), whose mother is no track.
  MCParticle(const MCParticle& p, int offset);
  MCParticle(const MCParticle&) = default;
  MCParticle(MCParticle&&) = default;
  MCParticle& operator=(const MCParticle&) = default;
  MCParticle& operator=(MCParticle&&) = default;
  virtual ~MCParticle() = default;

  int TrackId() const { return ftrackId; }
  int StatusCode() const { return fstatus; }
  int PdgCode() const { return fpdgCode; }
  int Mother() const { return fmother; }
  const std::string& Process() const { return fprocess; }
  const std::string& EndProcess() const { return fendprocess; }
  void SetEndProcess(std::string s) { fendprocess = std::move(s); }
  double Mass() const { return fmass; }
  const TVector3& Polarization() const { return fpolarization; }
  void SetPolarization(const TVector3& p) { fpolarization = p; }

  int NumberDaughters() const { return static_cast<int>(fdaughters.size()); }
  /// The i-th daughter track id in ascending order; throws cet::exception "MCParticle" when out of range.
  int Daughter(const int i) const;
  void AddDaughter(const int trackID) { fdaughters.insert(trackID); }
  /// Smallest and largest daughter id; s_uninitialized without daughters.
  int FirstDaughter() const { return fdaughters.empty() ? s_uninitialized : *fdaughters.begin(); }
  int LastDaughter() const { return fdaughters.empty() ? s_uninitialized : *fdaughters.rbegin(); }

  unsigned int NumberTrajectoryPoints() const { return static_cast<unsigned int>(ftrajectory.size()); }
  /// Position and momentum of trajectory point i; throw cet::exception "MCTrajectory" out of range.
  const TLorentzVector& Position(const int i = 0) const { return ftrajectory.Position(i); }
  const TLorentzVector& Momentum(const int i = 0) const { return ftrajectory.Momentum(i); }
  double Vx(const int i = 0) const { return Position(i).X(); }
  double Vy(const int i = 0) const { return Position(i).Y(); }
  double Vz(const int i = 0) const { return Position(i).Z(); }
  double T(const int i = 0) const { return Position(i).T(); }
  double Px(const int i = 0) const { return Momentum(i).Px(); }
  double Py(const int i = 0) const { return Momentum(i).Py(); }
  double Pz(const int i = 0) const { return Momentum(i).Pz(); }
  double E(const int i = 0) const { return Momentum(i).E(); }
  /// Momentum magnitude sqrt(E² − m²) with the stored mass (0 when E < m).
  double P(const int i = 0) const;
  /// Transverse momentum sqrt(px² + py²).
  double Pt(const int i = 0) const;

  /// The last trajectory point; throw as Position.
  const TLorentzVector& EndPosition() const { return Position(EndIndex()); }
  const TLorentzVector& EndMomentum() const { return Momentum(EndIndex()); }
  double EndX() const { return EndPosition().X(); }
  double EndY() const { return EndPosition().Y(); }
  double EndZ() const { return EndPosition().Z(); }
  double EndT() const { return EndPosition().T(); }
  double EndPx() const { return EndMomentum().Px(); }
  double EndPy() const { return EndMomentum().Py(); }
  double EndPz() const { return EndMomentum().Pz(); }
  double EndE() const { return EndMomentum().E(); }

  const MCTrajectory& Trajectory() const { return ftrajectory; }
  void AddTrajectoryPoint(const TLorentzVector& position, const TLorentzVector& momentum)
  {
    ftrajectory.Add(position, momentum);
  }
  void SparsifyTrajectory(double margin = 0.1, bool keep_second_to_last = false)
  {
    ftrajectory.Sparsify(margin, keep_second_to_last);
  }

  const TLorentzVector& GetGvtx() const { return fGvtx; }
  double Gvx() const { return fGvtx.X(); }
  double Gvy() const { return fGvtx.Y(); }
  double Gvz() const { return fGvtx.Z(); }
  double Gvt() const { return fGvtx.T(); }
  void SetGvtx(const TLorentzVector& v) { fGvtx = v; }
  void SetGvtx(double x, double y, double z, double t) { fGvtx.SetXYZT(x, y, z, t); }
  /// From four doubles x, y, z, t.
  void SetGvtx(const double* v) { fGvtx.SetXYZT(v[0], v[1], v[2], v[3]); }

  int Rescatter() const { return frescatter; }
  void SetRescatter(int code) { frescatter = code; }
  double Weight() const { return fWeight; }
  void SetWeight(double w) { fWeight = w; }

  /// Orders by track id.
  bool operator<(const MCParticle& o) const { return ftrackId < o.ftrackId; }

  int fstatus = s_uninitialized;
  int ftrackId = s_uninitialized;
  int fpdgCode = s_uninitialized;
  int fmother = s_uninitialized;
  std::string fprocess;
  std::string fendprocess;
  MCTrajectory ftrajectory;
  double fmass = s_uninitialized;
  TVector3 fpolarization;
  std::set<int> fdaughters;
  double fWeight = 0;
  TLorentzVector fGvtx;
  int frescatter = s_uninitialized;

private:
  int EndIndex() const { return static_cast<int>(ftrajectory.size()) - 1; }
};

/// One line without line end: "trackId=.. pdg=.. status=.. mother=.. process=.. mass=.. E=.. daughters=.."
/// (E of the first point, "-" without points).
std::ostream& operator<<(std::ostream& o, const MCParticle& p);

}  // namespace simb
