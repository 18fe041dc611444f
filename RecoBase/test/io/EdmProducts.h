// The products of the event-file round trip, made the same way by the writing job and, from the
// pointers of what it read, by the checking job: the second compares what it read with what it
// makes, byte for byte through the products' own codecs.
#pragma once

#include <vector>

#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/PID.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/FilterFlags.h"
#include "Simulation/GENIEReweightTable.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace edmio {

/// (plane, cell, view) of the hits: planes 0, 2 measure y, planes 1, 3 measure x.
struct HitSpec {
  unsigned short plane, cell;
  geo::View_t view;
};
inline const HitSpec kHits[] = {{0, 5, geo::kY}, {1, 6, geo::kX}, {2, 7, geo::kY},
                                {3, 8, geo::kX}, {1, 9, geo::kX}, {2, 10, geo::kY}};
constexpr std::size_t kNHits = std::size(kHits);

inline std::vector<rawdata::RawDigit> Digits()
{
  std::vector<rawdata::RawDigit> d;
  for (std::size_t i = 0; i < kNHits; ++i) {
    rawdata::RawDigit r(kHits[i].plane * 1000 + kHits[i].cell, 77 + i, {int16_t(100 + i), int16_t(-3), 7}, 640 * i);
    r.fTDC.push_back(12345);
    r.SetVersion(1);
    r.fFEBStatus = 3;
    r.fDataPresent = true;
    if (i % 2) r.SetMC();
    d.push_back(r);
  }
  return d;
}

inline std::vector<rawdata::RawTrigger> Triggers()
{
  rawdata::RawTrigger t;
  t.fTriggerTimingMarker_TimeStart = 2019643264000000ull + 6400000ull;
  t.fTriggerRange_TriggerLength = 1100;
  t.fTriggerMask_TriggerType = 2;
  t.fTriggerMask_MCBit = true;
  return {t};
}

inline std::vector<rb::CellHit> Hits()
{
  std::vector<rb::CellHit> hits;
  const std::vector<rawdata::RawDigit> digits = Digits();
  for (std::size_t i = 0; i < kNHits; ++i) {
    rb::CellHit h(digits[i], int(i) + 1);
    h.SetPlane(kHits[i].plane);
    h.SetCell(kHits[i].cell);
    h.SetView(kHits[i].view);
    h.SetPE(10.5f * (i + 1));
    h.SetTNS(218.75f + i, i != 3);
    hits.push_back(h);
  }
  return hits;
}

template <class T>
art::Ptr<T> PtrOf(art::ProductID id, std::size_t key)
{
  return art::Ptr<T>(id, key, nullptr);
}

/// A pointer to hit `key` of `hits` (product `id`) that needs no lookup: the writer's hits are not
/// visible in the event before its call returns, and building a cluster reads each hit's view.
inline art::Ptr<rb::CellHit> HitPtr(art::ProductID id, const std::vector<rb::CellHit>& hits, std::size_t key)
{
  return art::Ptr<rb::CellHit>(id, &hits[key], key);
}

/// Two slices: all hits with a weighted one; the noise slice of hit 5.
inline std::vector<rb::Cluster> Slices(art::ProductID hits, const std::vector<rb::CellHit>& h)
{
  art::PtrVector<rb::CellHit> all;
  for (std::size_t i = 0; i < 5; ++i) all.push_back(HitPtr(hits, h, i));
  rb::Cluster s0(all, 3);
  s0.SetWeight(2, 0.25);
  rb::Cluster s1(geo::kY, 4);
  s1.Add(HitPtr(hits, h, 5));
  s1.SetNoise(true);
  return {s0, s1};
}

inline std::vector<rb::Prong> Prongs(art::ProductID hits, const std::vector<rb::CellHit>& h)
{
  art::PtrVector<rb::CellHit> c;
  c.push_back(HitPtr(hits, h, 0));
  c.push_back(HitPtr(hits, h, 1));
  return {rb::Prong(c, TVector3(1, 2, 3), TVector3(0, 0.6, 0.8), 8)};
}

inline std::vector<rb::Track> Tracks(art::ProductID hits, const std::vector<rb::CellHit>& h)
{
  std::vector<art::Ptr<rb::CellHit>> c{HitPtr(hits, h, 1), HitPtr(hits, h, 3)};
  rb::Track t(c, geo::kX, 5, 10, 1, 2, 9);
  t.AppendTrajectoryPoint(6, 20);
  t.AppendTrajectoryPoint(7.5, 30);
  return {t};
}

inline std::vector<rb::Shower> Showers(art::ProductID hits, const std::vector<rb::CellHit>& h)
{
  return {rb::Shower(Prongs(hits, h)[0], 11, 42.5)};
}

inline std::vector<rb::Vertex> Vertices(art::ProductID slices, art::ProductID prongs, art::ProductID tracks)
{
  rb::Vertex v(1.5, -2.5, 300, 225);
  v.Add(PtrOf<rb::Cluster>(slices, 0));
  v.Add(PtrOf<rb::Prong>(prongs, 0));
  v.Add(PtrOf<rb::Track>(tracks, 0));
  return {v};
}

inline std::vector<rb::HoughResult> Hough()
{
  rb::HoughResult r(geo::kX, 200, 260, 5, 10);
  r.fPeak.emplace_back(3, 0.5, 7, 2, 0.1, 0.01);
  r.fPeak.emplace_back(-4, 1.5, 5, 2, 0.2, 0.02);
  return {r};
}

inline rb::FilterList<rb::Cluster> Filter(art::ProductID slices)
{
  rb::FilterList<rb::Cluster> f;
  f.Add(PtrOf<rb::Cluster>(slices, 1));
  return f;
}

inline std::vector<simb::MCTruth> Truth()
{
  simb::MCTruth t;
  t.SetOrigin(simb::kBeamNeutrino);
  simb::MCParticle nu(-1, 14, "primary", -1, 0., 0);
  nu.AddTrajectoryPoint(TLorentzVector(1, 2, 3, 4), TLorentzVector(0, 0.1, 2.5, 2.5));
  simb::MCParticle mu(0, 13, "primary", -1, simb::MCParticle::s_uninitialized, 1);
  mu.AddTrajectoryPoint(TLorentzVector(1, 2, 3, 4), TLorentzVector(0.2, 0.1, 1.5, 1.6));
  mu.AddDaughter(5);
  mu.SetGvtx(1, 2, 3, 4);
  mu.SetPolarization(TVector3(0, 0, 1));
  t.Add(nu);
  t.Add(mu);
  t.SetNeutrino(simb::kCC, simb::kQE, simb::kCCQE, 1000060120, 2112, 0, 0.94, 0.8, 0.4, 0.6);
  return {t};
}

inline std::vector<simb::MCFlux> Flux()
{
  simb::MCFlux f;
  f.fntype = 14;
  f.fptype = 211;
  f.fnimpwt = 1.25;
  f.fvz = 45000;
  f.fFluxType = simb::kDk2Nu;
  return {f};
}

inline std::vector<simb::GTruth> GenieTruth()
{
  simb::GTruth g;
  g.fGint = 2;
  g.fgQ2 = 0.6;
  g.fIsSeaQuark = true;
  g.fProbeP4 = TLorentzVector(0, 0.1, 2.5, 2.5);
  return {g};
}

inline std::vector<sim::Particle> Particles()
{
  std::vector<sim::Particle> p;
  p.emplace_back(1, 13, "primary", 0, 0.1056583755, 1);
  p.emplace_back(2, 11, "muIoni", 1, 0.000511, 1);
  p.emplace_back(3, 22, "eBrem", 2, 0, 1);
  p[0].AddDaughter(2);
  p[1].AddDaughter(3);
  for (std::size_t i = 0; i < p.size(); ++i)
    for (int k = 0; k < 3; ++k)
      p[i].AddTrajectoryPoint(TLorentzVector(i, k, 10.0 * k, k), TLorentzVector(0, 0, 1.0 - 0.1 * k, 1.1 - 0.1 * k));
  p[2].SetEndProcess("phot");
  return p;
}

inline std::vector<sim::FLSHitList> Deposits()
{
  sim::FLSHitList list;
  for (int h = 0; h < 2; ++h) {
    sim::FLSHit hit;
    hit.SetCellUniqueId(0x123456789ull + h);
    hit.SetPlane(2 + h);
    hit.SetCell(7);
    hit.SetPDG(13);
    hit.SetTrackId(1);
    for (int k = 0; k < 3; ++k) hit.AddPos(0.5f * k, 1, 2.0f * k, 100.0 + k, 1.0f - 0.1f * k);
    for (int k = 0; k < 2; ++k) {
      hit.AddEdep(0.01f * (k + 1));
      hit.AddEdepBirks(0.008f * (k + 1));
    }
    list.fHits.push_back(hit);
  }
  return {list};
}

inline std::vector<sim::PhotonSignal> Photons()
{
  sim::PhotonSignal s(231.5, 17);
  s.SetPlaneCell(2, 7);
  s.SetTrackId(1);
  s.SetPoissonLambda(16.2);
  return {s, sim::PhotonSignal(240, 3)};
}

inline std::vector<rwgt::GENIEReweightTable> Reweight()
{
  rwgt::GENIEReweightTable t;
  t.SetWeights(3, 0.8, 0.9, 1.1, 1.2);
  return {t};
}

inline std::vector<sim::FilterFlags> Flags()
{
  sim::FilterFlags f;
  f.fRejectHits = {4, 9};
  f.fRejectInter = true;
  return {f};
}

}  // namespace edmio
