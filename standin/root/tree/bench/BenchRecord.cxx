#include "BenchRecord.h"

namespace splitbench {

namespace {
void FillSub(Sub& s, unsigned seed) {
  const float f = float(seed);
  s.xf0 = f; s.xf1 = f + 1; s.xf2 = f + 2; s.xf3 = f + 3; s.xf4 = f + 4; s.xf5 = f + 5; s.xf6 = f + 6; s.xf7 = f + 7;
  s.xd0 = 0.5 * seed; s.xd1 = 1.5 * seed; s.xd2 = 2.5 * seed; s.xd3 = 3.5 * seed; s.xd4 = 4.5 * seed;
  s.xi0 = int(seed); s.xi1 = -int(seed); s.xi2 = int(seed % 7); s.xi3 = int(seed % 11);
  s.xu0 = seed; s.xu1 = seed * 3;
  s.xs0 = short(seed % 100);
  s.xb0 = seed % 2 == 0; s.xb1 = seed % 3 == 0;
  s.xl0 = (1LL << 40) + seed;
}

void FillTracks(std::vector<Track>& v, unsigned seed) {
  v.resize(3);
  for (unsigned k = 0; k < 3; ++k) {
    Track& t = v[k];
    t.len = float(seed + k); t.chi2 = 0.5f * float(k); t.e = 1.25f; t.dedx0 = 2; t.dedx1 = 3;
    t.nhit = int(seed % 50 + k); t.id = int(k); t.contained = k % 2 == 0;
    t.start.SetXYZ(k, seed, -1);
    t.p4.SetPxPyPzE(k, 1, 2, 10);
    t.hits.assign(4, float(k));
  }
}
}  // namespace

void Fill(Record& r, unsigned seed) {
  Sub* subs[] = {&r.s00, &r.s01, &r.s02, &r.s03, &r.s04, &r.s05, &r.s06, &r.s07, &r.s08, &r.s09,
                 &r.s10, &r.s11, &r.s12, &r.s13, &r.s14, &r.s15, &r.s16, &r.s17, &r.s18, &r.s19};
  for (unsigned i = 0; i < 20; ++i) FillSub(*subs[i], seed + i);
  FillTracks(r.trk, seed);
  FillTracks(r.shw, seed + 1);
  FillTracks(r.png, seed + 2);
  FillTracks(r.mu, seed + 3);
  FillTracks(r.vtx, seed + 4);
  FillTracks(r.slc, seed + 5);
  FillTracks(r.nu, seed + 6);
  r.weights.assign(5, 0.25f * float(seed % 8));
  r.flags.assign(3, int(seed));
}

}  // namespace splitbench
