// The light one simulated particle made in one cell that reached the readout: photo-electron
// count, mean arrival time (ns) and the expected (Poisson mean) count.
#pragma once

#include <iosfwd>
#include <vector>

namespace sim {

class PhotonSignal {
public:
  PhotonSignal() = default;
  /// Mean time `time` (ns) and count `npe`; the other fields 0.
  PhotonSignal(double time, int npe) : fTimeMean(time), fNPhoton(npe) {}

  double TimeMean() const { return fTimeMean; }
  int NPhoton() const { return fNPhoton; }
  int Cell() const { return fCell; }
  int Plane() const { return fPlane; }
  int TrackId() const { return fTrackId; }
  double PoissonLambda() const { return fPoissonLambda; }

  void SetTimeMean(double t) { fTimeMean = t; }
  void SetNPhoton(int n) { fNPhoton = n; }
  void SetTrackId(int id) { fTrackId = id; }
  void SetPoissonLambda(double l) { fPoissonLambda = l; }
  void SetPlaneCell(int plane, int cell)
  {
    fPlane = plane;
    fCell = cell;
  }

  double fTimeMean = 0;
  int fNPhoton = 0;
  int fCell = 0;
  int fPlane = 0;
  int fTrackId = 0;
  double fPoissonLambda = 0;
};

/// a's plane is smaller, or equal planes and a's cell smaller.
bool CompareByPlaneAndCell(const PhotonSignal& a, const PhotonSignal& b);
/// a has fewer photo-electrons.
bool CompareByNPhoton(const PhotonSignal& a, const PhotonSignal& b);
/// In-place ascending sorts; not stable.
void SortByPlaneAndCell(std::vector<sim::PhotonSignal>& v);
void SortByNPhoton(std::vector<sim::PhotonSignal>& v);

/// "TrackId = " " TimeMean = " " Cell# = " " Plane# = " " NPhoton = ", values in width 5, fixed
/// with precision 2 (left set); no line end.
std::ostream& operator<<(std::ostream& o, const PhotonSignal& s);

}  // namespace sim
