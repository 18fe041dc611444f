#include "AnaRecord.h"

#include <bit>
#include <cstdint>

namespace anatest {

void SRElastic::setDefault() {
  vtx.SetXYZ(-5, -5, -5);
  npng3D = 0;
}

void SRParent::setDefault() {
  slcidx = -5;
  eff = -5;
  pur = -5;
}

void SREnergy::setDefault() {
  E = -5;
  err = -5;
}

void FillRecord(StandardRecord& rec, unsigned seed) {
  const double s = seed;
  SRHeader& h = rec.hdr;
  h.run = 1000 + seed;
  h.subrun = seed % 7;
  h.evt = seed;
  h.subevt = static_cast<unsigned short>(60000 + seed);
  h.ismc = seed % 2 == 1;
  h.det = kFARDET;
  h.dibfirst = static_cast<short>(-1 - int(seed));
  h.deltat = -(1LL << 40) - seed;
  h.nslc = (size_t(1) << 33) + seed;  // needs all 64 bits
  if (seed) h.unixtime = 1.0e6f + 0.25f * float(seed);

  rec.slc.nhit = 40 + seed;
  rec.slc.calE = 1.5f * float(seed);
  rec.slc.meanpos.SetXYZ(-s, 0.5 * s, 100 + s);

  rec.trk.kalman.clear();
  for (unsigned k = 0; k < 1 + seed % 2; ++k) {
    SRTrack t;
    t.start.SetXYZ(s, k, -1.5);
    t.p4 = TLorentzVector(0.5 * k, -s, 2.25, 10 + s);
    if (seed || k) t.len = 10.f + float(k);
    // chi2 of the first track keeps its signalling-NaN start value.
    if (k) t.chi2 = 0.125 * k;
    for (unsigned i = 0; i <= k; ++i) {
      SRHit hit;
      hit.plane = static_cast<unsigned short>(100 * k + i);
      hit.view = i % 2 ? kY : kX;
      if (i) hit.pe = 7.5f * float(i);  // the first hit keeps its start value
      t.hits.push_back(hit);
    }
    rec.trk.kalman.push_back(t);
  }
  rec.trk.nkalman = rec.trk.kalman.size();

  rec.vtx.elastic.assign(1, SRElastic());
  SRElastic& e = rec.vtx.elastic[0];
  e.vtx.SetXYZ(1, 2, 3 + s);
  e.png3D = {SRProng{1.5f + float(seed), kX}, SRProng{2.5f, kY}};
  e.png2D = {SRProng{0.25f * float(seed), kXorY}};
  e.npng3D = e.png3D.size();
  rec.vtx.nelastic = rec.vtx.elastic.size();

  rec.parent.slcidx = int(seed);
  rec.parent.eff = 0.25f * float(seed);

  rec.energy.mutrkE.assign(1 + seed % 2, SREnergy());
  rec.energy.mutrkE.back().E = 3.75f * float(seed);
  rec.energy.mutrkE.back().err = 0.5;
}

namespace {

template <class T>
auto Bits(T v) {
  if constexpr (std::is_same_v<T, float>) return std::bit_cast<uint32_t>(v);
  else if constexpr (std::is_same_v<T, double>) return std::bit_cast<uint64_t>(v);
  else return v;
}

bool Same(const TVector3& a, const TVector3& b) {
  return Bits(a.X()) == Bits(b.X()) && Bits(a.Y()) == Bits(b.Y()) && Bits(a.Z()) == Bits(b.Z());
}

bool Same(const TLorentzVector& a, const TLorentzVector& b) { return Same(a.Vect(), b.Vect()) && Bits(a.T()) == Bits(b.T()); }

bool Same(const SRHit& a, const SRHit& b) { return a.plane == b.plane && a.view == b.view && Bits(a.pe) == Bits(b.pe); }

bool Same(const SRProng& a, const SRProng& b) { return Bits(a.calE) == Bits(b.calE) && a.view == b.view; }

bool Same(const SRTrack& a, const SRTrack& b);
bool Same(const SRElastic& a, const SRElastic& b);
bool Same(const SREnergy& a, const SREnergy& b);

template <class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

bool Same(const SRTrack& a, const SRTrack& b) {
  return Same(a.start, b.start) && Same(a.p4, b.p4) && Bits(a.len) == Bits(b.len) && Bits(a.chi2) == Bits(b.chi2) &&
         Same(a.hits, b.hits);
}

bool Same(const SRElastic& a, const SRElastic& b) {
  return Same(a.vtx, b.vtx) && a.npng3D == b.npng3D && Same(a.png3D, b.png3D) && Same(a.png2D, b.png2D);
}

bool Same(const SREnergy& a, const SREnergy& b) { return Bits(a.E) == Bits(b.E) && Bits(a.err) == Bits(b.err); }

}  // namespace

bool SameBits(const StandardRecord& a, const StandardRecord& b) {
  const SRHeader &h = a.hdr, &g = b.hdr;
  return h.run == g.run && h.subrun == g.subrun && h.evt == g.evt && h.subevt == g.subevt && h.ismc == g.ismc &&
         h.det == g.det && h.dibfirst == g.dibfirst && h.deltat == g.deltat && h.nslc == g.nslc &&
         Bits(h.unixtime) == Bits(g.unixtime) && a.slc.nhit == b.slc.nhit &&
         Bits(a.slc.calE) == Bits(b.slc.calE) && Same(a.slc.meanpos, b.slc.meanpos) && a.trk.nkalman == b.trk.nkalman && Same(a.trk.kalman, b.trk.kalman) &&
         a.vtx.nelastic == b.vtx.nelastic && Same(a.vtx.elastic, b.vtx.elastic) &&
         a.parent.slcidx == b.parent.slcidx && Bits(a.parent.eff) == Bits(b.parent.eff) &&
         Bits(a.parent.pur) == Bits(b.parent.pur) && Same(a.energy.mutrkE, b.energy.mutrkE);
}

}  // namespace anatest
