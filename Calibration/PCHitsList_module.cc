// Calibration hits of reconstructed tracks: for every track passing the quality cuts, one record
// per hit with a well-estimated path through its cell, sorted by path quality, plus records for
// cells the track crossed below threshold and, in simulation, cells its leading particle
// deposited in. Every record is associated with its track. Rules: docs/calibration.md.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "CalibrationUtil/GetXYZD.h"
#include "CalibrationUtil/PathEstimates.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HitList.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

// Fills five parallel lists of calibration records, in the same order throughout: XY, Z, average,
// below-threshold and FLS. For each track, produce applies the cuts and then passes the lists to
// the three Process methods, which get cell paths and truth and have CellHitToPCHit build each
// record. The stretch each list grew by is then associated with that track. The lists belong to
// produce and last one event, while the members hold only configuration. All five products go into
// the event even when no track passes.
class PCHitsList : public art::EDProducer {
public:
  explicit PCHitsList(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);
  void produce(art::Event& evt) override;

  void ProcessTrack(const rb::Track* track, const cheat::BackTracker& bt, const geo::Geometry& geom,
                    const daqchannelmap::DAQChannelMap& cmap, std::vector<caldp::PCHit>* xy,
                    std::vector<caldp::PCHit>* z, std::vector<caldp::PCHit>* avg) const;
  void ProcessTrackForBelowThresholdHits(const rb::Track* track, const cheat::BackTracker& bt, const geo::Geometry& geom,
                                         const daqchannelmap::DAQChannelMap& cmap,
                                         std::vector<caldp::PCHit>* thresh) const;
  void ProcessTrackForFLSHits(const rb::Track* track, const cheat::BackTracker& bt, const geo::Geometry& geom,
                              const daqchannelmap::DAQChannelMap& cmap, std::vector<caldp::PCHit>* fls) const;
  caldp::PCHit CellHitToPCHit(const rb::CellHit* hit, const rb::Track* track, double path, double mev, double truePE,
                              double poissonLambda, const geo::Geometry& geom,
                              const daqchannelmap::DAQChannelMap& cmap) const;

private:
  // A cell missing from a map counts as zero, so an empty Truth serves real data too and callers
  // need no separate case for it.
  struct Truth {
    // mev sums the leading particle's deposits only, while pe and lambda sum the photon signals
    // looked up by cell, with no particle id.
    std::map<geo::OfflineChan, double> mev, pe, lambda;
    std::set<geo::OfflineChan> chans;  ///< the leading particle's deposit cells, ascending
    double Get(const std::map<geo::OfflineChan, double>& m, const geo::OfflineChan& c) const
    {
      const auto it = m.find(c);
      return it == m.end() ? 0 : it->second;
    }
  };
  /// The leading particle's deposits per cell and the cells' photon signals.
  Truth LeadingParticleTruth(const rb::Track* track, const cheat::BackTracker& bt) const;
  static rb::CellHit CandidateHit(const geo::Geometry& geom, const geo::OfflineChan& c);

  std::string fCosmicLabel;
  std::string fQualXYName;
  std::string fQualZName;
  std::string fQualAvgName;
  std::string fQualXYThreshName;
  std::string fQualXYFLSName;
  // Upper limit on the path in ProcessTrack, with a path equal to it kept. The two candidate
  // methods use a fixed limit of 10 instead.
  double fPathCut;
  // The plane extent must exceed this: with a value of 10, a track spanning 10 planes is dropped
  // and one spanning 11 goes on.
  int fExtentPlanesCut;
  // Smallest accepted absolute z component of the direction, inclusive, so forward and backward
  // tracks are treated alike.
  double fDirZCut;
  // Fraction of the slice's cells the track must hold, tested in X and Y separately. With 0.8 and
  // 40 X cells in the slice, the track needs at least 32 of them.
  double fCompletenessCut;
};

PCHitsList::PCHitsList(const fhicl::ParameterSet& pset)
{
  // Has to come before the produces calls, which register the instance names it reads.
  reconfigure(pset);
  for (const std::string* name : {&fQualXYName, &fQualZName, &fQualAvgName, &fQualXYThreshName, &fQualXYFLSName})
    produces<std::vector<caldp::PCHit>>(*name);
  // The associations reuse the instance names of the lists; art tells the products apart by their
  // type.
  for (const std::string* name : {&fQualXYName, &fQualZName, &fQualAvgName, &fQualXYThreshName, &fQualXYFLSName})
    produces<art::Assns<caldp::PCHit, rb::Track>>(*name);
}

// No key has a default, so a missing one throws. The quality names must stay as they were at
// construction, because produce puts its products under them and art accepts only declared
// instances.
void PCHitsList::reconfigure(const fhicl::ParameterSet& pset)
{
  fCosmicLabel = pset.get<std::string>("CosmicLabel");
  fQualXYName = pset.get<std::string>("QualXYName");
  fQualZName = pset.get<std::string>("QualZName");
  fQualAvgName = pset.get<std::string>("QualAvgName");
  fQualXYThreshName = pset.get<std::string>("QualXYThreshName");
  fQualXYFLSName = pset.get<std::string>("QualXYFLSName");
  fPathCut = pset.get<double>("PathCut");
  fExtentPlanesCut = pset.get<int>("ExtentPlanesCut");
  fDirZCut = pset.get<double>("DirZCut");
  fCompletenessCut = pset.get<double>("CompletenessCut");
}

void PCHitsList::produce(art::Event& evt)
{
  // This order fixes what index k means below: lists[k], assns[k] and begin[k] all belong to
  // names[k], and the Process calls pick their lists by number.
  const std::string* names[5] = {&fQualXYName, &fQualZName, &fQualAvgName, &fQualXYThreshName, &fQualXYFLSName};
  std::unique_ptr<std::vector<caldp::PCHit>> lists[5];
  std::unique_ptr<art::Assns<caldp::PCHit, rb::Track>> assns[5];
  for (int k = 0; k < 5; ++k) {
    lists[k] = std::make_unique<std::vector<caldp::PCHit>>();
    assns[k] = std::make_unique<art::Assns<caldp::PCHit, rb::Track>>();
  }

  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fCosmicLabel);
  std::vector<art::Ptr<rb::Track>> trackPtrs;
  for (std::size_t i = 0; i < tracks->size(); ++i) trackPtrs.emplace_back(tracks, i);
  const art::FindManyP<rb::Cluster> fmSlice(trackPtrs, evt, fCosmicLabel);
  // Checked only when there are tracks, so an event without them still gets its empty products.
  if (!trackPtrs.empty() && !fmSlice.isValid())
    throw cet::exception("PCHitsList") << "no track-slice associations under \"" << fCosmicLabel
                                       << "\": the selection requires slices.size() == 1 for every track\n";

  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
  const daqchannelmap::DAQChannelMap& cmap = *daqchannelmap::DAQChannelMap::getInstance(geom.DetId());

  for (std::size_t i = 0; i < trackPtrs.size(); ++i) {
    const std::vector<art::Ptr<rb::Cluster>> slices = fmSlice.at(i);
    // Zero or several slices end in an exception instead of a skipped track, since the
    // completeness cut needs one unambiguous slice to compare with.
    if (slices.size() != 1)
      throw cet::exception("PCHitsList") << "track " << i << " of \"" << fCosmicLabel << "\" has " << slices.size()
                                         << " associated slices: the selection requires slices.size() == 1\n";
    const rb::Cluster& slice = *slices[0];
    const rb::Track& track = *trackPtrs[i];
    // List sizes before this track adds anything; they become the lower ends of its association
    // ranges.
    std::size_t begin[5];
    for (int k = 0; k < 5; ++k) begin[k] = lists[k]->size();

    mf::LogDebug("PCHitsList") << "TRACK " << i << ": " << track.NCell() << " cells to process.";
    mf::LogDebug("PCHitsList") << "NCellsX=" << track.NXCell() << " NCellsY=" << track.NYCell();
    if (track.NXCell() < 2 || track.NYCell() < 2) {
      mf::LogDebug("PCHitsList") << "!---->Failed NCell Cut!";
      continue;
    }
    const TVector3 dir = track.Dir();
    const double dx = std::fabs(dir.X()), dy = std::fabs(dir.Y()), dz = std::fabs(dir.Z());
    // NaN must be caught here: comparisons with it are false, so a NaN component would slip
    // through the unit-length test below.
    if (std::isnan(dx) || std::isnan(dy) || std::isnan(dz)) continue;
    // Tested ahead of the length check so that a track with no direction is merely skipped; its
    // length of 0 would otherwise throw.
    if (dx == 0 && dy == 0 && dz == 0) {
      mf::LogDebug("PCHitsList") << "!---->Failed Direction Cut!";
      continue;
    }
    // The path estimates receive this direction, so a length off by more than 1e-4 raises
    // SkipEvent rather than dropping the one track.
    if (std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - 1) > 1e-4)
      throw cet::exception("SkipEvent") << "ERROR: Direction was not a unit vector.  Skipping Event.\n";
    if (!(int(track.ExtentPlane(geo::kXorY)) > fExtentPlanesCut)) continue;
    if (!(dz >= fDirZCut)) continue;
    if (double(track.NXCell()) < double(slice.NXCell()) * fCompletenessCut ||
        double(track.NYCell()) < double(slice.NYCell()) * fCompletenessCut)
      continue;

    ProcessTrack(&track, bt, geom, cmap, lists[0].get(), lists[1].get(), lists[2].get());
    ProcessTrackForBelowThresholdHits(&track, bt, geom, cmap, lists[3].get());
    ProcessTrackForFLSHits(&track, bt, geom, cmap, lists[4].get());
    // The ranges are half-open: if the XY list grew from 12 to 20 records, entries 12 to 19 are
    // tied to this track. This relies on the Process methods only appending.
    for (int k = 0; k < 5; ++k)
      util::CreateAssn(*this, evt, *lists[k], trackPtrs[i], *assns[k], begin[k], lists[k]->size(), *names[k]);
  }

  mf::LogDebug("PCHitsList") << "SUMMARY: Size of XY vector  = " << lists[0]->size()
                             << ", Size of Z vector   = " << lists[1]->size()
                             << ", Size of Avg vector = " << lists[2]->size();
  // Moving the lists out leaves null pointers behind, so the summary above and the associations,
  // which read the lists, must be done first.
  for (int k = 0; k < 5; ++k) evt.put(std::move(lists[k]), *names[k]);
  for (int k = 0; k < 5; ++k) evt.put(std::move(assns[k]), *names[k]);
  mf::LogDebug("PCHitsList") << "Event finished successfully.";
}

// Sorts the track's own hits into the three lists by path quality. Paths, qualities and hits are
// matched purely by index, so they must have equal lengths and the same cell order.
void PCHitsList::ProcessTrack(const rb::Track* track, const cheat::BackTracker& bt, const geo::Geometry& geom,
                              const daqchannelmap::DAQChannelMap& cmap, std::vector<caldp::PCHit>* xy,
                              std::vector<caldp::PCHit>* z, std::vector<caldp::PCHit>* avg) const
{
  const art::PtrVector<rb::CellHit> hits = track->AllCells();
  std::vector<EPathQuality> q;
  const std::vector<double> paths = BestPathEstimates(geom, track->PlaneCellPairs(), track->Dir(), q, {});
  if (hits.size() != q.size() || hits.size() != paths.size())
    throw cet::exception("SkipEvent") << "ERROR: Number of pathlengths or qualities != number of cells.  Skipping Event.\n";

  const bool truth = bt.HaveTruthInfo();
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (paths[i] > fPathCut) continue;
    const art::Ptr<rb::CellHit>& hit = hits[i];
    double mev = 0, pe = 0, lambda = 0;
    if (truth) {
      // The factor 1000 brings the energy to MeV, for example 0.002 to 2. Without truth the three
      // sums stay 0 and are stored as such.
      for (const cheat::TrackIDE& ide : bt.HitToTrackIDE(hit)) mev += float(1000 * ide.energy);
      for (const sim::PhotonSignal& s : bt.HitToPhotonSignal(hit)) {
        pe += s.NPhoton();
        lambda += s.PoissonLambda();
      }
    }
    const caldp::PCHit rec = CellHitToPCHit(hit.get(), track, paths[i], mev, pe, lambda, geom, cmap);
    const char* label = nullptr;
    std::vector<caldp::PCHit>* out = nullptr;
    switch (q[i]) {
    case kXYAdjacents: label = "Quality XY!  - hit="; out = xy; break;
    case kZAdjacents: label = "Quality Z!   - hit="; out = z; break;
    case kAverage: label = "Quality Avg! - hit="; out = avg; break;
    // This continue acts on the hit loop, not the switch, so the record is discarded before
    // push_back, where out would still be null.
    case kBadTrack: mf::LogDebug("PCHitsList") << "!!!!!!BAD hit/track!!!!!! - hit=" << i; continue;
    default: throw cet::exception("SkipEvent") << "ERROR: Unknown Path Quality type.  Skipping Event.\n";
    }
    mf::LogDebug("PCHitsList") << label << i << " FILLS TO -> plane=" << hit->Plane() << " cell=" << hit->Cell()
                               << " pe=" << hit->PE() << " path=" << paths[i] << " W=" << track->W(hit.get())
                               << " mev=" << mev;
    out->push_back(rec);
  }
}

// Takes the first particle returned for the track's cells as the leading one and collects its
// deposits by cell. Without truth, or without a matching particle, the result is empty and reads
// as zero everywhere.
PCHitsList::Truth PCHitsList::LeadingParticleTruth(const rb::Track* track, const cheat::BackTracker& bt) const
{
  Truth t;
  if (!bt.HaveTruthInfo()) return t;
  const std::vector<const sim::Particle*> parts = bt.HitsToParticle(track->AllCells());
  if (parts.empty()) return t;
  for (const sim::FLSHit& d : bt.ParticleToFLSHit(parts[0]->TrackId())) {
    const geo::OfflineChan c(static_cast<unsigned short>(d.GetPlaneID()), static_cast<unsigned short>(d.GetCellID()));
    t.mev[c] += float(1000 * d.GetEdep());
    t.chans.insert(c);
  }
  // Runs over the set rather than the deposits, so a cell with three deposits has its photon
  // signals added once, not three times.
  for (const geo::OfflineChan& c : t.chans)
    for (const sim::PhotonSignal& s : bt.CellToPhotonSignal(c.Plane(), c.Cell())) {
      t.pe[c] += s.NPhoton();
      t.lambda[c] += s.PoissonLambda();
    }
  return t;
}

// Sets only the address and view; PE and time keep the defaults of rb::CellHit unless the caller
// fills them.
rb::CellHit PCHitsList::CandidateHit(const geo::Geometry& geom, const geo::OfflineChan& c)
{
  rb::CellHit hit;
  hit.SetPlane(c.Plane());
  hit.SetCell(c.Cell());
  hit.SetView(geom.Plane(c.Plane())->View());
  return hit;
}

// Builds records for cells that have no hit on the track. The finder fills q, paths and chans in
// step, so index i means the same cell in all three. It runs on real data as well, with the true
// values 0.
void PCHitsList::ProcessTrackForBelowThresholdHits(const rb::Track* track, const cheat::BackTracker& bt,
                                                   const geo::Geometry& geom, const daqchannelmap::DAQChannelMap& cmap,
                                                   std::vector<caldp::PCHit>* thresh) const
{
  const Truth truth = LeadingParticleTruth(track, bt);
  std::vector<EPathQuality> q;
  std::vector<double> paths;
  std::vector<geo::OfflineChan> chans;
  FindBelowThresholdCalibCandidates(geom, track->PlaneCellPairs(), track->Dir(), q, paths, chans);
  for (std::size_t i = 0; i < chans.size(); ++i) {
    if (paths[i] > 10) continue;  // a fixed limit: the hit cut does not apply to candidates
    const rb::CellHit hit = CandidateHit(geom, chans[i]);
    const caldp::PCHit rec = CellHitToPCHit(&hit, track, paths[i], truth.Get(truth.mev, chans[i]),
                                            truth.Get(truth.pe, chans[i]), truth.Get(truth.lambda, chans[i]), geom, cmap);
    if (q[i] == kXYAdjacents) thresh->push_back(rec);
  }
}

// Starts from the cells where the leading particle deposited energy, whether or not the track has
// a hit there. Without truth it returns before adding anything, which leaves an empty association
// range for the track.
void PCHitsList::ProcessTrackForFLSHits(const rb::Track* track, const cheat::BackTracker& bt, const geo::Geometry& geom,
                                        const daqchannelmap::DAQChannelMap& cmap, std::vector<caldp::PCHit>* fls) const
{
  if (!bt.HaveTruthInfo()) return;
  const rb::HitMap hitMap(track);
  const Truth truth = LeadingParticleTruth(track, bt);
  // The set is copied to a vector for the estimator and for access by index; its ascending order
  // carries over to the records.
  const std::vector<geo::OfflineChan> chans(truth.chans.begin(), truth.chans.end());
  const double meanTNS = track->MeanTNS(rb::kByEnergy);
  // A copy is cleared so that the caller's track keeps its cells. The estimator then works on
  // chans alone, which is what lets paths[i] and q[i] be read as belonging to chans[i].
  rb::Track bare(*track);
  bare.Clear();
  std::vector<EPathQuality> q;
  const std::vector<double> paths = BestPathEstimates(geom, bare.PlaneCellPairs(), bare.Dir(), q, chans);
  for (std::size_t i = 0; i < chans.size(); ++i) {
    if (paths[i] > 10 || q[i] != kXYAdjacents) continue;
    rb::CellHit hit = CandidateHit(geom, chans[i]);
    const art::Ptr<rb::CellHit> own = hitMap.Cell(chans[i].Plane(), chans[i].Cell());
    // A cell the track has a hit in keeps that hit's PE; a deposit cell without one gets 0.
    hit.SetPE(own ? own->PE() : 0);
    // Such a cell may have no measured time, so each one takes the track's energy-weighted mean
    // time, flagged as good.
    hit.SetTNS(float(meanTNS), true);
    fls->push_back(CellHitToPCHit(&hit, track, paths[i], truth.Get(truth.mev, chans[i]), truth.Get(truth.pe, chans[i]),
                                  truth.Get(truth.lambda, chans[i]), geom, cmap));
  }
}

// Shared by the three Process methods, so real hits and candidates get their address, position and
// distances in the same way. Path and true values are copied from the arguments unchecked.
caldp::PCHit PCHitsList::CellHitToPCHit(const rb::CellHit* hit, const rb::Track* track, double path, double mev,
                                        double truePE, double poissonLambda, const geo::Geometry& geom,
                                        const daqchannelmap::DAQChannelMap& cmap) const
{
  // The plane and cell are encoded as a logical channel and mapped to the DAQ channel, from which
  // pixel, APD, DCM and diblock are unpacked below.
  const daqchannelmap::lchan lc = daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), hit->Plane(), hit->Cell());
  const daqchannelmap::dchan dc = cmap.ToDChan(lc);
  const double w = track->W(hit);
  double xyzd[4];
  GetXYZD(geom, hit->PlaneCellPair(), w, xyzd);
  double d = xyzd[3];
  const double halfW = geom.DetHalfWidth(), halfH = geom.DetHalfHeight();
  // A read distance of -1 marks a point outside the detector in x or y, or a negative distance. A
  // point exactly on a face still counts as inside, and z is not tested.
  if (xyzd[0] < -halfW || xyzd[0] > halfW || xyzd[1] < -halfH || xyzd[1] > halfH || d < 0) d = -1;
  // Straight-line distance from the track start to the hit, not the length along a bent
  // trajectory.
  const double flight = (track->Start() - TVector3(xyzd[0], xyzd[1], xyzd[2])).Mag();

  caldp::PCHit rec;
  rec.SetPlane(hit->Plane());
  rec.SetCell(hit->Cell());
  rec.SetView(hit->View());
  rec.SetPE(hit->PE());
  rec.SetTNS(hit->TNS());
  rec.SetPixel(int(daqchannelmap::DAQChannelMap::getPixel(dc)));
  rec.SetAPD(int(daqchannelmap::DAQChannelMap::getFEB(dc)));
  rec.SetDCM(int(daqchannelmap::DAQChannelMap::getDCM(dc)));
  rec.SetDiblock(int(daqchannelmap::DAQChannelMap::getDiBlock(dc)));
  rec.SetPath(float(path));
  rec.SetW(float(w));
  rec.SetTrueMeV(float(mev));
  rec.SetTruePE(float(truePE));
  rec.SetPoissonLambda(float(poissonLambda));
  rec.SetFlightLen(float(flight));
  rec.SetReadDist(float(d));
  rec.SetGoodTime(hit->GoodTiming());
  return rec;
}

}  // namespace calib

DEFINE_ART_MODULE(calib::PCHitsList)
