#include "nusimdata/SimulationBase/MCParticle.h"

#include <cmath>
#include <iterator>
#include <ostream>

#include "TDatabasePDG.h"
#include "TParticlePDG.h"
#include "cetlib_except/exception.h"

namespace simb {

MCParticle::MCParticle(const int trackId, const int pdg, const std::string process, const int mother,
                       const double mass, const int status)
  : fstatus(status), ftrackId(trackId), fpdgCode(pdg), fmother(mother), fprocess(process), fmass(mass),
    fWeight(1.0), fGvtx(0, 0, 0, 0), frescatter(s_uninitialized)
{
  if (mass == s_uninitialized) {
    const TParticlePDG* entry = TDatabasePDG::Instance()->GetParticle(pdg);
    fmass = entry ? entry->Mass() : 0.0;
  }
}

MCParticle::MCParticle(const MCParticle& p, int offset) : MCParticle(p)
{
  ftrackId += offset;
  if (fprocess.find("rimary") == std::string::npos) fmother += offset;
  fdaughters.clear();
  for (int d : p.fdaughters) fdaughters.insert(d + offset);
}

int MCParticle::Daughter(const int i) const
{
  if (i < 0 || i >= NumberDaughters())
    throw cet::exception("MCParticle") << "daughter " << i << " requested, particle " << ftrackId << " has "
                                       << NumberDaughters() << " daughters";
  return *std::next(fdaughters.begin(), i);
}

double MCParticle::P(const int i) const
{
  const double e = E(i);
  const double p2 = e * e - fmass * fmass;
  return p2 > 0 ? std::sqrt(p2) : 0.0;
}

double MCParticle::Pt(const int i) const
{
  const TLorentzVector& m = Momentum(i);
  return std::sqrt(m.Px() * m.Px() + m.Py() * m.Py());
}

std::ostream& operator<<(std::ostream& o, const MCParticle& p)
{
  o << "trackId=" << p.TrackId() << " pdg=" << p.PdgCode() << " status=" << p.StatusCode()
    << " mother=" << p.Mother() << " process=" << p.Process() << " mass=" << p.Mass() << " E=";
  if (p.NumberTrajectoryPoints() > 0)
    o << p.E();
  else
    o << "-";
  o << " daughters=" << p.NumberDaughters();
  return o;
}

}  // namespace simb
