// A reconstructed interaction point (cm, ns) with references to the clusters, prongs and tracks
// made from it or that it was made from. The combined accessors see the lists in the order
// tracks, prongs, clusters.
#pragma once

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "TVector3.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace rb {

class Vertex {
public:
  Vertex() = default;
  Vertex(TVector3 xyz, double t) : fX(xyz.X()), fY(xyz.Y()), fZ(xyz.Z()), fT(t) {}
  Vertex(double x, double y, double z, double t) : fX(x), fY(y), fZ(z), fT(t) {}

  /// Append to the matching list (duplicates allowed).
  void Add(art::Ptr<rb::Cluster> c) { fClusters.push_back(c); }
  void Add(art::Ptr<rb::Prong> p) { fProngs.push_back(p); }
  void Add(art::Ptr<rb::Track> t) { fTracks.push_back(t); }

  double GetX() const { return fX; }
  double GetY() const { return fY; }
  double GetZ() const { return fZ; }
  double GetT() const { return fT; }
  TVector3 GetXYZ() const { return TVector3(fX, fY, fZ); }
  /// Set the position; the time stays.
  void SetXYZ(double x, double y, double z)
  {
    fX = x;
    fY = y;
    fZ = z;
  }
  void SetXXYZ(TVector3 xyz) { SetXYZ(xyz.X(), xyz.Y(), xyz.Z()); }
  void SetX(double x) { fX = x; }
  void SetY(double y) { fY = y; }
  void SetZ(double z) { fZ = z; }
  void SetT(double t) { fT = t; }

  unsigned int NClusters() const { return static_cast<unsigned int>(fClusters.size()); }
  unsigned int NProngs() const { return static_cast<unsigned int>(fProngs.size()); }
  unsigned int NTracks() const { return static_cast<unsigned int>(fTracks.size()); }
  /// The reference at idx; each requires idx below its count.
  art::Ptr<rb::Cluster> Cluster(unsigned int idx) const;
  art::Ptr<rb::Prong> Prong(unsigned int idx) const;
  art::Ptr<rb::Track> Track(unsigned int idx) const;

  unsigned int NProngsAndTracks() const { return NProngs() + NTracks(); }
  /// Tracks first, then prongs, resolved; requires idx < NProngsAndTracks().
  const rb::Prong* ProngsAndTracks(unsigned int idx) const;
  unsigned int NClustersProngsAndTracks() const { return NClusters() + NProngs() + NTracks(); }
  /// Tracks, prongs, then clusters, resolved; requires idx < NClustersProngsAndTracks().
  const rb::Cluster* ClustersProngsAndTracks(unsigned int idx) const;

protected:
  double fX = 0;
  double fY = 0;
  double fZ = 0;
  double fT = 0;
  art::PtrVector<rb::Cluster> fClusters;
  art::PtrVector<rb::Prong> fProngs;
  art::PtrVector<rb::Track> fTracks;
};

}  // namespace rb
