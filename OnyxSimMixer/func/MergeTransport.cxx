#include "OnyxSimMixer/func/MergeTransport.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

namespace mix {

namespace {

// Start points of two particles closer than d (cm), the distance computed in double, compared as float.
bool StartsWithin(const sim::Particle& a, const simb::MCParticle& b, float d) {
  if (a.NumberTrajectoryPoints() == 0 || b.NumberTrajectoryPoints() == 0) return false;
  const double dx = a.Vx() - b.Vx(), dy = a.Vy() - b.Vy(), dz = a.Vz() - b.Vz();
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)) < d;
}

bool NearAnyOf(const sim::Particle& p, const simb::MCTruth& t, float d) {
  for (int i = 0; i < t.NParticles(); ++i)
    if (StartsWithin(p, t.GetParticle(i), d)) return true;
  return false;
}

bool SameNeutrino(const simb::MCTruth& a, const simb::MCTruth& b) {
  const auto &na = a.GetNeutrino(), &nb = b.GetNeutrino();
  if (na.X() != nb.X() || na.Y() != nb.Y()) return false;
  if (na.Nu().NumberTrajectoryPoints() == 0 || nb.Nu().NumberTrajectoryPoints() == 0) return false;
  return na.Nu().Vx() == nb.Nu().Vx() && na.Nu().Vy() == nb.Nu().Vy() && na.Nu().Vz() == nb.Nu().Vz();
}

sim::Particle Shifted(const sim::Particle& p, int off) {
  sim::Particle out(p.TrackId() + off, p.PdgCode(), p.Process(), p.Mother() == 0 ? 0 : p.Mother() + off, p.Mass(),
                    p.StatusCode());
  out.SetGvtx(p.GetGvtx());
  out.SetPolarization(p.Polarization());
  out.SetWeight(p.Weight());
  out.SetRescatter(p.Rescatter());
  for (int d = 0; d < p.NumberDaughters(); ++d) out.AddDaughter(p.Daughter(d) + off);
  for (unsigned i = 0; i < p.NumberTrajectoryPoints(); ++i) out.AddTrajectoryPoint(p.Position(i), p.Momentum(i));
  return out;
}

}  // namespace

TransportOutput MergeTransport(const TransportInput& in, std::ostream& log) {
  const std::vector<simb::MCTruth>& M = *in.merged;
  const std::vector<sim::Particle>& PP = *in.primaryParticles;
  const std::vector<sim::Particle>& SP = *in.secondaryParticles;
  const std::vector<sim::FLSHitList>& PF = *in.primaryLists;
  const std::vector<sim::FLSHitList>& SF = *in.secondaryLists;
  TransportOutput out;
  log << " MCList sizes " << M.size() << " " << in.primaryTruths << "\n";

  // Primary particles: unchanged, each run of primaries (mother 0) opening an interaction.
  int idOffset = 0;
  long mcListIndex = -1;
  bool newMCList = false;
  for (size_t i = 0; i < PP.size(); ++i) {
    const sim::Particle& p = PP[i];
    if (p.Mother() != 0) {
      newMCList = false;
    } else if (!newMCList) {
      ++mcListIndex;
      newMCList = true;
    }
    idOffset = std::max(idOffset, p.TrackId());
    for (int d = 0; d < p.NumberDaughters(); ++d) idOffset = std::max(idOffset, p.Daughter(d));
    out.particles.push_back(p);
    long index = -1;
    if (in.primaryIsCosmic) {
      if (mcListIndex >= 0 && mcListIndex < static_cast<long>(M.size()))
        index = mcListIndex;
      else
        log << " !!! primary particle " << p.TrackId() << " before any primary: no interaction index "
            << mcListIndex << " in a merged list of " << M.size() << "\n";
    } else {
      const simb::MCTruth* own = i < in.primaryTruthOf.size() ? in.primaryTruthOf[i] : nullptr;
      for (size_t m = 0; own && m < M.size() && index < 0; ++m)
        if (SameNeutrino(M[m], *own)) index = static_cast<long>(m);
      if (index < 0) {
        log << "MCTruth to primary collection particle not found \n";
      } else if (p.Mother() == 0 && !NearAnyOf(p, M[index], 0.01f)) {
        log << " !!! possible primary list particle and MCTruth position mismatch !!!  \n";
      }
    }
    out.truthIndex.push_back(index);
  }
  log << " MCListIndex after primary file processing " << mcListIndex << "\n";
  if (in.primaryTruths > 0) mcListIndex = static_cast<long>(in.primaryTruths) - 1;

  // Every primary deposit list.
  out.lists.insert(out.lists.end(), PF.begin(), PF.end());

  log << " secondary MC, flshit list sizes " << in.secondaryTruths << " " << SF.size() << " should be the same \n";
  if (in.secondaryTruths != SF.size()) log << " MC/FLSHit list size mismatch !!!\n";

  // Secondary particles: runs of particles (a new run when the id does not grow, or at a primary
  // that does not start at a particle of the current interaction) get growing offsets.
  std::vector<int> offsets{idOffset};
  std::vector<size_t> runOf(SP.size());
  std::vector<std::set<int>> runIds(1);
  {
    long mcIndex = std::max(mcListIndex, 0L);
    bool first = true;
    int lastPartId = 0;
    for (size_t i = 0; i < SP.size(); ++i) {
      const sim::Particle& p = SP[i];
      const bool near = mcIndex < static_cast<long>(M.size()) && NearAnyOf(p, M[mcIndex], 0.1f);
      if (lastPartId >= p.TrackId() || (p.Mother() == 0 && !near)) {
        if (!first) {
          offsets.push_back(offsets.back() + lastPartId);
          runIds.emplace_back();
        }
        if (mcIndex + 1 < static_cast<long>(M.size())) ++mcIndex;
      }
      first = false;
      lastPartId = p.TrackId();
      runOf[i] = offsets.size() - 1;
      runIds.back().insert(p.TrackId());
    }
  }
  const size_t runs = SP.empty() ? 0 : offsets.size();

  // Secondary deposit lists: by position when there is one per run, else by the run holding the
  // list's track ids (slimming may have dropped lists of interactions without deposits).
  const bool byPosition = SF.size() == runs || runs == 0;
  size_t cursor = 0;
  for (size_t k = 0; k < std::max(in.secondaryTruths, SF.size()); ++k) {
    if (k >= SF.size()) {
      log << " FLSHit List length - MCList length mismatch ! \n";
      continue;
    }
    size_t run = std::min(k, offsets.size() - 1);
    if (!byPosition) {
      run = std::min(cursor, offsets.size() - 1);
      for (size_t r = cursor; r < runs; ++r) {
        bool all = true;
        for (const sim::FLSHit& h : SF[k].fHits)
          if (h.GetTrackID() >= 0 && !runIds[r].count(h.GetTrackID())) all = false;
        if (all) {
          run = r;
          break;
        }
      }
      cursor = run + 1;
    }
    const int off = offsets[run];
    sim::FLSHitList list = SF[k];
    for (size_t j = 0; j < list.fHits.size(); ++j) {
      sim::FLSHit& h = list.fHits[j];
      if (h.GetTrackID() < 0) continue;  // -999 (no stored ancestor) names no particle
      if (!runIds[run].count(h.GetTrackID()))
        log << " !!!  FLSHit problem " << k << " " << j << " " << h.GetTrackID() << " " << off << "\n";
      h.SetTrackId(h.GetTrackID() + off);
    }
    out.lists.push_back(std::move(list));
  }

  // Secondary particles with their interactions: run r belongs to the r-th secondary interaction.
  const long firstSecondary = mcListIndex + 1;
  if (!SP.empty() && firstSecondary >= static_cast<long>(M.size()))
    log << " !!! caught MCListIndex MCTruth size mismatch !!! \n";
  long lastIndex = mcListIndex;
  for (size_t i = 0; i < SP.size(); ++i) {
    sim::Particle p = Shifted(SP[i], offsets[runOf[i]]);
    long index = firstSecondary + static_cast<long>(runOf[i]);
    if (index >= static_cast<long>(M.size())) {
      if (index != lastIndex) log << " !!! caught MCListIndex MCTruth size mismatch !!! \n";
      lastIndex = index;
      index = -1;
    } else {
      lastIndex = index;
      if (p.Mother() == 0 && !NearAnyOf(p, M[index], 0.1f))
        log << " !!! secondary particle and MCTruth particle list mismatch !!!  \n";
    }
    out.particles.push_back(std::move(p));
    out.truthIndex.push_back(index);
  }
  log << " mclistindex " << std::max(lastIndex, mcListIndex) << " " << M.size() << "\n";
  return out;
}

}  // namespace mix
