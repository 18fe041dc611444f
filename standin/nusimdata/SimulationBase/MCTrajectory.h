// The trajectory of a simulated particle: an ordered list of (position, momentum) points, position
// (x, y, z in cm, t in ns) and four-momentum (GeV).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <utility>
#include <vector>

#include "TLorentzVector.h"

namespace simb {

class MCTrajectory {
public:
  typedef std::pair<TLorentzVector, TLorentzVector> value_type;
  typedef std::vector<value_type> list_type;
  typedef list_type::iterator iterator;
  typedef list_type::const_iterator const_iterator;
  typedef list_type::size_type size_type;

  MCTrajectory() = default;
  /// A trajectory of one point.
  MCTrajectory(const TLorentzVector& position, const TLorentzVector& momentum);

  /// Position and momentum of point i; throw cet::exception "MCTrajectory" when i >= size().
  const TLorentzVector& Position(size_type i) const;
  const TLorentzVector& Momentum(size_type i) const;
  double X(size_type i) const { return Position(i).X(); }
  double Y(size_type i) const { return Position(i).Y(); }
  double Z(size_type i) const { return Position(i).Z(); }
  double T(size_type i) const { return Position(i).T(); }
  double Px(size_type i) const { return Momentum(i).Px(); }
  double Py(size_type i) const { return Momentum(i).Py(); }
  double Pz(size_type i) const { return Momentum(i).Pz(); }
  double E(size_type i) const { return Momentum(i).E(); }

  /// Sum of the straight distances between successive points (cm).
  double TotalLength() const;

  size_type size() const { return ftrajectory.size(); }
  bool empty() const { return ftrajectory.empty(); }
  iterator begin() { return ftrajectory.begin(); }
  iterator end() { return ftrajectory.end(); }
  const_iterator begin() const { return ftrajectory.begin(); }
  const_iterator end() const { return ftrajectory.end(); }
  /// Unchecked access to point i.
  const value_type& operator[](size_type i) const { return ftrajectory[i]; }
  value_type& operator[](size_type i) { return ftrajectory[i]; }
  void push_back(const value_type& v) { ftrajectory.push_back(v); }
  void push_back(const TLorentzVector& p, const TLorentzVector& m) { ftrajectory.emplace_back(p, m); }
  /// Appends one point.
  void Add(const TLorentzVector& p, const TLorentzVector& m) { push_back(p, m); }

  /// Drops interior points that lie within `margin` (cm) of the straight segment between the
  /// points kept around them; the first and last points always stay, and with
  /// `keep_second_to_last` the second-to-last one too (its momentum tells how the particle ended).
  void Sparsify(double margin = 0.1, bool keep_second_to_last = false);

  list_type ftrajectory;
};

/// One line per point: "(x,y,z,t) (px,py,pz,E)".
std::ostream& operator<<(std::ostream& o, const MCTrajectory& t);

}  // namespace simb
