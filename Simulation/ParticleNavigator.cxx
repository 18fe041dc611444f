#include "Simulation/ParticleNavigator.h"

#include <iomanip>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "Utilities/func/Assert.h"
#include "cetlib_except/exception.h"

namespace sim {

namespace {
// The process-wide eve lookup state: the adopted calculator (owned) and the calculator the last
// lookup bound to a navigator.
std::unique_ptr<EveIdCalculator>& AdoptedCalculator()
{
  static std::unique_ptr<EveIdCalculator> calc;
  return calc;
}
const EveIdCalculator* sLastCalculator = nullptr;

int Digits(std::size_t n)
{
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}
}  // namespace

ParticleNavigator::ParticleNavigator(const std::vector<sim::Particle>& parts)
{
  for (const sim::Particle& p : parts) {
    auto copy = std::make_unique<sim::Particle>(p);
    insert(copy.get());
    copy.release();
  }
}

ParticleNavigator::ParticleNavigator(const ParticleNavigator& rhs) : ParticleNavigator() { *this = rhs; }

ParticleNavigator& ParticleNavigator::operator=(const ParticleNavigator& rhs)
{
  if (this == &rhs) return *this;
  clear();
  for (const auto& [id, p] : rhs.fParticleList) {
    auto copy = std::make_unique<sim::Particle>(*p);
    insert(copy.get());
    copy.release();
  }
  return *this;
}

ParticleNavigator::~ParticleNavigator() { clear(); }

void ParticleNavigator::insert(sim::Particle* particle)
{
  const int id = particle->TrackId();
  if (fParticleList.count(id))
    throw cet::exception("ParticleNavigator") << "sim::ParticleNavigator::insert - ERROR - "
                                              << "track ID=" << id << " is already in the list";
  fParticleList.emplace(id, particle);
  if (particle->Process().find("rimary") != std::string::npos) fPrimaries.insert(id);
}

void ParticleNavigator::clear()
{
  for (auto& [id, p] : fParticleList) delete p;
  fParticleList.clear();
  fPrimaries.clear();
  AdoptedCalculator().reset();
}

ParticleNavigator::size_type ParticleNavigator::erase(const key_type& key)
{
  const auto it = fParticleList.find(key);
  if (it == fParticleList.end()) return 0;
  delete it->second;
  fParticleList.erase(it);
  return 1;
}

void ParticleNavigator::Cut(const double& cut)
{
  for (auto it = fParticleList.begin(); it != fParticleList.end();) {
    const sim::Particle* p = it->second;
    if (p->NumberTrajectoryPoints() > 0 && p->E(0) < cut) {
      delete p;
      it = fParticleList.erase(it);
    }
    else {
      ++it;
    }
  }
}

void ParticleNavigator::swap(ParticleNavigator& other)
{
  fParticleList.swap(other.fParticleList);
  fPrimaries.swap(other.fPrimaries);
}

int ParticleNavigator::TrackId(const size_type& index) const
{
  ONYX_ASSERT(index < size());
  return std::next(fParticleList.begin(), index)->first;
}

const sim::Particle* ParticleNavigator::Particle(const size_type& index) const
{
  ONYX_ASSERT(index < size());
  return std::next(fParticleList.begin(), index)->second;
}

sim::Particle* ParticleNavigator::Particle(const size_type& index)
{
  ONYX_ASSERT(index < size());
  return std::next(fParticleList.begin(), index)->second;
}

const sim::Particle* ParticleNavigator::operator[](const key_type& key) const
{
  const auto it = fParticleList.find(key);
  if (it == fParticleList.end()) throw cet::exception("ParticleNavigator") << "track id is not in map";
  return it->second;
}

sim::Particle* ParticleNavigator::operator[](const key_type& key)
{
  const auto it = fParticleList.find(key);
  if (it == fParticleList.end()) throw cet::exception("ParticleNavigator") << "track id is not in map";
  return it->second;
}

const sim::Particle* ParticleNavigator::Primary(const int index) const
{
  ONYX_ASSERT(index >= 0 && index < NumberOfPrimaries());
  const auto it = fParticleList.find(*std::next(fPrimaries.begin(), index));
  return it == fParticleList.end() ? nullptr : it->second;
}

sim::Particle* ParticleNavigator::Primary(const int index)
{
  ONYX_ASSERT(index >= 0 && index < NumberOfPrimaries());
  const auto it = fParticleList.find(*std::next(fPrimaries.begin(), index));
  return it == fParticleList.end() ? nullptr : it->second;
}

ParticleNavigator ParticleNavigator::Add(const int& offset) const
{
  ParticleNavigator result;
  for (const auto& [id, p] : fParticleList) {
    // A primary's mother names no track of this list, so only secondaries follow the shift.
    const int mother = IsPrimary(id) ? p->Mother() : p->Mother() + offset;
    auto shifted = std::make_unique<sim::Particle>(id + offset, p->PdgCode(), p->Process(), mother, p->Mass(), -1);
    shifted->SetPolarization(p->Polarization());
    for (int d : p->fdaughters) shifted->AddDaughter(d + offset);
    for (const auto& [pos, mom] : p->Trajectory()) shifted->AddTrajectoryPoint(pos, mom);
    result.insert(shifted.get());
    shifted.release();
  }
  return result;
}

ParticleNavigator operator+(const int& offset, const ParticleNavigator& nav) { return nav.Add(offset); }

int ParticleNavigator::EveId(const int trackID) const
{
  std::unique_ptr<EveIdCalculator>& calc = AdoptedCalculator();
  if (!calc) AdoptEveIdCalculator(new EveIdCalculator);
  if (calc.get() != sLastCalculator) {
    sLastCalculator = calc.get();
    calc->Init(this);
  }
  if (calc->ParticleNavigator() != this) calc->Init(this);
  return calc->CalculateEveId(trackID);
}

void ParticleNavigator::AdoptEveIdCalculator(sim::EveIdCalculator* calc) { AdoptedCalculator().reset(calc); }

std::ostream& operator<<(std::ostream& o, const ParticleNavigator& nav)
{
  const int width = Digits(nav.size());
  o << std::setw(width) << "#" << ": < ID, particle >" << "\n";
  int n = 0;
  for (const auto& [id, p] : nav) o << std::setw(width) << n++ << ": " << "<" << id << "," << *p << ">" << "\n";
  return o;
}

std::ostream& operator<<(std::ostream& o, const ParticleHistory& h)
{
  const int width = Digits(h.size());
  o << std::setw(width) << "#" << ": < ID, particle >" << "\n";
  int n = 0;
  for (const sim::Particle* p : h) o << std::setw(width) << n++ << ": " << *p << "\n";
  return o;
}

}  // namespace sim
