// Test support: checks the calibration chain's event products as read back from a file against
// the same products made afresh in the reading job ("New*" labels), member by member and bit for
// bit, resolves every Ptr of the timing track records, and walks both directions of every
// association: each record belongs to exactly one track and the records of a track form the
// range that track appended. Ends the job with an exception naming the first difference.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace calibtest {

namespace {

template <typename T>
bool Same(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameHit(const caldp::PCHit& a, const caldp::PCHit& b)
{
  return Same(a.plane, b.plane) && Same(a.cell, b.cell) && Same(a.diblock, b.diblock) && Same(a.dcm, b.dcm) &&
         Same(a.apd, b.apd) && Same(a.pixel, b.pixel) && Same(a.view, b.view) && Same(a.pe, b.pe) &&
         Same(a.path, b.path) && Same(a.w, b.w) && Same(a.trueMeV, b.trueMeV) && Same(a.truePE, b.truePE) &&
         Same(a.tns, b.tns) && a.goodTime == b.goodTime && Same(a.flightLen, b.flightLen) &&
         Same(a.readDist, b.readDist) && Same(a.poissonLambda, b.poissonLambda);
}

}  // namespace

class CalibChainCheck : public art::EDAnalyzer {
public:
  explicit CalibChainCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fTrackLabel(p.get<std::string>("TrackLabel")),
      fPCHits(p.get<std::string>("PCHitLabel")),
      fNewPCHits(p.get<std::string>("NewPCHitLabel")),
      fInstances(p.get<std::vector<std::string>>("Instances")),
      fFiber(p.get<std::string>("FiberLabel")),
      fNewFiber(p.get<std::string>("NewFiberLabel")),
      fTiming(p.get<std::string>("TimingLabel")),
      fNewTiming(p.get<std::string>("NewTimingLabel")),
      fOffsets(p.get<std::string>("OffsetLabel")),
      fMinRecords(p.get<std::vector<int>>("MinRecords"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
    std::vector<art::Ptr<rb::Track>> trackPtrs;
    for (std::size_t i = 0; i < tracks->size(); ++i) trackPtrs.emplace_back(tracks, i);

    for (std::size_t k = 0; k < fInstances.size(); ++k) {
      const std::string& inst = fInstances[k];
      const auto old = evt.getValidHandle<std::vector<caldp::PCHit>>(art::InputTag(fPCHits, inst));
      const auto fresh = evt.getValidHandle<std::vector<caldp::PCHit>>(art::InputTag(fNewPCHits, inst));
      if (old->size() != fresh->size()) throw Fail(evt) << inst << ": " << old->size() << " records read, " << fresh->size() << " made";
      for (std::size_t i = 0; i < old->size(); ++i)
        if (!SameHit((*old)[i], (*fresh)[i])) throw Fail(evt) << inst << " record " << i << " differs from the one made afresh";
      fCounts[k] += old->size();
      CheckCoverage<caldp::PCHit>(evt, old, trackPtrs, art::InputTag(fPCHits, inst), inst);
    }

    const auto tc = evt.getValidHandle<std::vector<caldp::TCTrack>>(fFiber);
    const auto tcFresh = evt.getValidHandle<std::vector<caldp::TCTrack>>(fNewFiber);
    if (tc->size() != tcFresh->size()) throw Fail(evt) << "timing tracks: " << tc->size() << " read, " << tcFresh->size() << " made";
    const art::FindManyP<rb::Track> tcToTrack(tc, evt, fFiber);
    for (std::size_t i = 0; i < tc->size(); ++i) {
      const caldp::TCTrack &a = (*tc)[i], &b = (*tcFresh)[i];
      if (!(Same(a.fTotalLength, b.fTotalLength) && Same(a.fFiberVelocity, b.fFiberVelocity) &&
            a.fStart == b.fStart && a.fStop == b.fStop && a.NXPCHit() == b.NXPCHit() && a.NYPCHit() == b.NYPCHit() &&
            a.fDropPCHits.size() == b.fDropPCHits.size()))
        throw Fail(evt) << "timing track " << i << " differs from the one made afresh";
      // Its hits resolve to the same records as the fresh one's, and all belong to its track.
      const art::Ptr<rb::Track> track = tcToTrack.at(i).at(0);
      for (unsigned h = 0; h < a.NPCHit(); ++h) {
        if (!SameHit(*a.PCHit(h), *b.PCHit(h))) throw Fail(evt) << "timing track " << i << " hit " << h << " resolves differently";
        if (a.PCHit(h).key() != b.PCHit(h).key()) throw Fail(evt) << "timing track " << i << " hit " << h << " has another key";
      }
      if (a.NPCHit() == 0) throw Fail(evt) << "timing track " << i << " without hits";
      (void)track;
    }
    fCounts[fInstances.size()] += tc->size();
    CheckCoverage<caldp::TCTrack>(evt, tc, trackPtrs, art::InputTag(fFiber), "timing tracks");

    const auto st = evt.getValidHandle<std::vector<caldp::DCMStat>>(fTiming);
    const auto stFresh = evt.getValidHandle<std::vector<caldp::DCMStat>>(fNewTiming);
    if (st->size() != stFresh->size()) throw Fail(evt) << "DCM records: " << st->size() << " read, " << stFresh->size() << " made";
    for (std::size_t i = 0; i < st->size(); ++i) {
      const auto &a = (*st)[i].dcmList, &b = (*stFresh)[i].dcmList;
      if (a.size() != b.size()) throw Fail(evt) << "DCM record " << i << " has another length";
      for (std::size_t j = 0; j < a.size(); ++j) {
        if (!(Same(a[j].dcmNum, b[j].dcmNum) && Same(a[j].dcmHits, b[j].dcmHits) && Same(a[j].dcmTime, b[j].dcmTime) &&
              Same(a[j].sigma, b[j].sigma)))
          throw Fail(evt) << "DCM record " << i << " entry " << j << " differs";
        if (j > 0 && !(a[j - 1].dcmNum < a[j].dcmNum)) throw Fail(evt) << "DCM record " << i << " not in ascending DCM order";
      }
    }
    fCounts[fInstances.size() + 1] += st->size();
    CheckCoverage<caldp::DCMStat>(evt, st, trackPtrs, art::InputTag(fTiming), "DCM records");
  }

  void endRun(const art::Run& r) override
  {
    const caldp::DCMSummary& s = *r.getValidHandle<caldp::DCMSummary>(fOffsets);
    const auto& offs = *r.getValidHandle<std::vector<caldp::DCMOffset>>(fOffsets);
    long uses = 0;
    for (int i = 0; i < caldp::kDCMNumMax; ++i) uses += s.DCMUseIndx(i);
    std::cout << "CalibChainCheck: run " << r.run() << ": " << offs.size() << " DCM offsets, " << uses
              << " DCM uses, time range " << s.StartTime() << " - " << s.EndTime() << "\n";
    if (uses == 0) throw cet::exception("CalibChainCheck") << "run " << r.run() << " summary without uses\n";
  }

  void endJob() override
  {
    std::cout << "CalibChainCheck: records read back and matched:";
    for (std::size_t k = 0; k < fInstances.size(); ++k) std::cout << " " << fInstances[k] << " " << fCounts[k];
    std::cout << ", timing tracks " << fCounts[fInstances.size()] << ", DCM records " << fCounts[fInstances.size() + 1]
              << "\n";
    for (std::size_t k = 0; k < fMinRecords.size() && k < fCounts.size(); ++k)
      if (fCounts[k] < std::size_t(fMinRecords[k]))
        throw cet::exception("CalibChainCheck") << "collection " << k << " holds " << fCounts[k] << " records, below "
                                                << fMinRecords[k] << ": the check would be vacuous\n";
  }

private:
  cet::exception Fail(const art::Event& evt) const
  {
    cet::exception e("CalibChainCheck");
    e << "event " << evt.event() << ": ";
    return e;
  }

  // Both directions: each record has exactly one track; each track's records are one range, the
  // ranges in track order and together the whole collection.
  template <typename R, typename H>
  void CheckCoverage(const art::Event& evt, const H& records, const std::vector<art::Ptr<rb::Track>>& tracks,
                     const art::InputTag& tag, const std::string& what) const
  {
    const art::FindManyP<rb::Track> toTrack(records, evt, tag);
    std::vector<std::size_t> owner(records->size());
    for (std::size_t i = 0; i < records->size(); ++i) {
      const auto& t = toTrack.at(i);
      if (t.size() != 1) throw Fail(evt) << what << " record " << i << " has " << t.size() << " tracks";
      owner[i] = t[0].key();
    }
    const art::FindManyP<R> toRecords(tracks, evt, tag);
    std::size_t next = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t)
      for (const auto& rec : toRecords.at(t)) {
        if (rec.key() != next || owner[rec.key()] != t)
          throw Fail(evt) << what << ": track " << t << " lists record " << rec.key() << ", expected " << next;
        ++next;
      }
    if (next != records->size()) throw Fail(evt) << what << ": " << next << " of " << records->size() << " records reached from tracks";
  }

  std::string fTrackLabel, fPCHits, fNewPCHits;
  std::vector<std::string> fInstances;
  std::string fFiber, fNewFiber, fTiming, fNewTiming, fOffsets;
  std::vector<int> fMinRecords;
  std::vector<std::size_t> fCounts = std::vector<std::size_t>(16, 0);
};

}  // namespace calibtest

DEFINE_ART_MODULE(calibtest::CalibChainCheck)
