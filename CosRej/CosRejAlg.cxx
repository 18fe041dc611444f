/*
 * Turns one slice, its cosmic tracks and its reconstructed tracks into a CosRejObj, and on the far
 * detector scores it with two TMVA readers. BeginRun has to come before ProcessSlice in a run,
 * because it books the readers; without both of them the scores keep their defaults. ProcessSlice
 * measures the cosmic track first, then chooses and measures one reconstructed track, and last
 * copies record values into fInputs. The readers hold the addresses of that array, so writing to
 * it is all that feeds them.
 */
#include "CosRej/CosRejAlg.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "MCCheater/BackTracker.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "ReMId/ReMId.h"
#include "Simulation/Particle.h"
#include "TMVA/Reader.h"
#include "TimingFit/TimingFitAlg.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cosrej {

// The position of a name is also its slot in fInputs, and ProcessSlice writes those slots by
// literal index. Reordering the names therefore means changing the indices there too; "cosratio",
// for example, is slot 5.
const char* const CosRejAlg::kInputNames[kNInputs] = {
  "anglekal",   "anglecos",   "cosdiry", "kaldiry", "maxy",  "cosratio", "cosfwdcell", "cosbakcell",
  "kalfwdcell", "kalbakcell", "scatt/tracklen", "hade", "visE", "slicetime", "remid", "cbdtg",
  "osc",        "misse",      "nhit",    "trueE",   "ntracks3d", "type", "vtx"};

namespace {

// Binds each slot's address, not its value, so the array must outlive the reader. The method name
// given here is the one EvaluateMVA has to be called with later.
std::unique_ptr<TMVA::Reader> MakeReader(float* inputs, const char* method, const std::string& file)
{
  auto r = std::make_unique<TMVA::Reader>("");
  for (int i = 0; i < 13; ++i) r->AddVariable(CosRejAlg::kInputNames[i], &inputs[i]);
  // Spectators do not enter the response, but TMVA expects those listed in the weight file to be
  // declared before booking.
  for (int i = 13; i < CosRejAlg::kNInputs; ++i) r->AddSpectator(CosRejAlg::kInputNames[i], &inputs[i]);
  try {
    r->BookMVA(method, file);
  }
  catch (const std::runtime_error& e) {
    throw cet::exception("CosRej") << "cannot book \"" << method << "\" from \"" << file << "\" (\"tmvapath\"): "
                                   << e.what() << "\n";
  }
  return r;
}

/// Unit vector from the second-to-last to the last trajectory point; the track's out-of-range
/// error for fewer than two points.
TVector3 LastSegment(const rb::Track& t)
{
  const std::size_t n = t.NTrajectoryPoints();
  const unsigned int last = static_cast<unsigned int>(n - 1);
  // For n = 1 the second index is 1, one past the only point; for n = 0 the first index wraps to
  // the largest unsigned value. Both ask for a point that does not exist, so no made-up direction
  // is returned.
  const TVector3 e = t.TrajectoryPoint(last) - t.TrajectoryPoint(n >= 2 ? last - 1 : static_cast<unsigned int>(n));
  // Two coincident last points yield the zero vector, so callers can receive a direction of length
  // 0.
  return e.Mag() > 0 ? e.Unit() : e;
}

}  // namespace

CosRejAlg::CosRejAlg(const std::string& pidLabel, bool useLongestTrack)
  : fPIDLabel(pidLabel), fUseLongestTrack(useLongestTrack)
{
}

// Defined here because the header only forward-declares TMVA::Reader, and unique_ptr needs the
// complete type to delete it.
CosRejAlg::~CosRejAlg() = default;

void CosRejAlg::BeginRun(const std::string& dir)
{
  // Cleared before the detector test, so that a run on another detector does not go on with
  // far-detector readers.
  fReader.reset();
  fReaderuc.reset();
  if (art::ServiceHandle<geo::Geometry>()->DetId() != onyxdaq::cnv::kFARDET) return;
  fReader = MakeReader(fInputs, "CC_BDTA", dir + "CC_BDTA.weights.xml");
  fReaderuc = MakeReader(fInputs, "UC_BDTA", dir + "UC_BDTA.weights.xml");
  mf::LogInfo("CosRej") << "cosmic-rejection classifiers from " << dir << "CC_BDTA.weights.xml and UC_BDTA.weights.xml";
}

// Returns kRecord even when reconstructed tracks or their PIDs are missing, so the cosmic-track
// values already written are kept. With kNoRecord, rec is left partly filled. rec should arrive
// with its defaults, since the 3D count and the minima build on what it already holds.
CosRejAlg::Outcome CosRejAlg::ProcessSlice(const art::Event& evt, const rb::Cluster& slice,
                                           const std::vector<art::Ptr<rb::Track>>& cosTracks,
                                           const art::FindManyP<rb::Track>& fmKal, std::size_t s, CosRejObj& rec,
                                           int& useIdx)
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<geo::LiveGeometry> live;
  art::ServiceHandle<cheat::BackTracker> bt;
  const bool nearDet = geom->DetId() == onyxdaq::cnv::kNEARDET;
  const bool farDet = geom->DetId() == onyxdaq::cnv::kFARDET;
  const tf::TimingFitAlg timing;
  double bestPID = -999, longest = -999;
  int bestIdx = -1, longIdx = -1, nHad = 0;
  useIdx = -1;

  // With no cosmic track, or with several, the cosmic fields of the record stay at their defaults.
  if (cosTracks.size() == 1) {
    const art::Ptr<rb::Track>& c = cosTracks[0];
    const float a = fCosRejFxs.getAngle(c->Dir());
    // The comparison is false for NaN, which leaves the default of -5 in place.
    if (a > -6 && a < 2) rec.SetAngleCos(a);
    double fwd, bak;
    int fc, bc;
    float wall;
    fCosRejFxs.getCosmicVars(c, fwd, bak, fc, bc, wall);
    rec.SetCosFwdDist(static_cast<float>(fwd));
    rec.SetCosBakDist(static_cast<float>(bak));
    rec.SetCosFwdCell(fc);
    rec.SetCosBakCell(bc);
    if (nearDet) {
      const TVector3 e = LastSegment(*c);
      rec.SetCosFwdSteel(static_cast<float>(live->ProjectedDistanceInMC(c->Stop(), e)));
      rec.SetCosBakSteel(static_cast<float>(live->ProjectedDistanceInMC(c->Start(), -c->Dir())));
      rec.SetCosYPosAtTrans(static_cast<float>(live->YPositionAtTransition(c->Start(), c->Dir())));
    }
    fInputs[2] = static_cast<float>(c->Dir().Y());
    fInputs[5] = static_cast<float>(c->NCell()) / static_cast<float>(slice.NCell());
    const tf::TimingFitResult r = timing.HoughFit(c.get());
    rec.SetCFitSpeed(static_cast<float>(r.bestInvSpeed));
    // With scores of 12 forward, 9 reverse and 14 best, the direction score is 3 and the score
    // difference is 14 - 12 = 2.
    rec.SetCDirScore(static_cast<float>(r.fwdScore - r.revScore));
    rec.SetCScoreDiff(static_cast<float>(r.bestScore - std::max(r.fwdScore, r.revScore)));
    rec.SetCosHitRatio(static_cast<float>(c->NCell()) / static_cast<float>(slice.NCell()));
    bool strong, weak, cont;
    float cvf, cvb;
    fCosRejFxs.getCVVars(c, static_cast<int>(slice.NCell()), strong, weak, cont, cvf, cvb);
    rec.SetCVCont(cont);
    rec.SetCVWeakAngle(weak);
    rec.SetCVStrongAngle(strong);
    rec.SetCVFwdDist(cvf);
    rec.SetCVBakDist(cvb);
    if (bt->HaveTruthInfo()) {
      const auto parts = bt->HitsToParticle(c->AllCells());
      // The product of the true momentum direction and the track direction is negative when the
      // track was reconstructed against the true motion.
      if (!parts.empty()) rec.SetCosThetaTrue(static_cast<float>(parts[0]->Momentum().Vect().Unit().Dot(c->Dir())));
    }
  }

  if (!fmKal.isValid()) {
    mf::LogWarning("CosRej") << "CosRej: No Kalman Tracks!";
    return kRecord;
  }
  const std::vector<art::Ptr<rb::Track>>& tracks = fmKal.at(s);
  // The count starts at -5, so the first track has to set 1 rather than add to it; three tracks
  // give 1, 2, 3. With no track it stays at -5 and fails the >= 1 test below.
  auto count3D = [&rec]() { rec.SetNTracks3D(rec.NTracks3D() < 1 ? 1 : rec.NTracks3D() + 1); };
  if (fUseLongestTrack) {
    for (const auto& t : tracks)
      if (t->Is3D()) count3D();
    // An empty track list never gets indexed with this 0, because NTracks3D() then stays below 1.
    longIdx = 0;
  }
  else {
    const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
    if (!fmPID.isValid()) {
      mf::LogWarning("CosRej") << "CosRej: No ReMId information!";
      return kRecord;
    }
    for (std::size_t j = 0; j < tracks.size(); ++j) {
      const art::Ptr<remid::ReMId>& pid = fmPID.at(j);
      // Skipped tracks count neither as 3D tracks nor as candidates. In this mode NTracks3D
      // therefore means 3D tracks with a valid PID, while the other mode counts all 3D tracks.
      if (pid.isNull() || !tracks[j]->Is3D()) continue;
      const double v = pid->Value();
      if (std::isnan(v) || v < 0) continue;
      count3D();
      if (v < 0.5) ++nHad;
      // The strict comparison keeps the first of equal PIDs. Values of 0.3, 0.8 and 0.6 choose
      // index 1 and leave nHad at 1.
      if (v > bestPID) bestPID = v, bestIdx = static_cast<int>(j);
      if (tracks[j]->TotalLength() > longest) longest = tracks[j]->TotalLength(), longIdx = static_cast<int>(j);
      rec.SetRPID(static_cast<float>(bestPID));
      if (bt->HaveTruthInfo() && v == bestPID) {
        const auto parts = bt->HitsToParticle(tracks[j]->AllCells());
        if (!parts.empty()) {
          rec.SetKalThetaTrue(static_cast<float>(parts[0]->Momentum().Vect().Unit().Dot(tracks[j]->Dir())));
          rec.SetPDGBest(parts[0]->PdgCode());
        }
      }
    }
  }

  if (rec.NTracks3D() >= 1 && (bestIdx >= 0 || longIdx >= 0)) {
    // A best PID above 1, such as 1.2, is not trusted to choose the track, and the longest
    // accepted one is used instead.
    useIdx = bestIdx >= 0 && bestPID >= 0 && bestPID <= 1 ? bestIdx : longIdx;
    if (useIdx < 0) {
      mf::LogError("CosRej") << "Couldn't find a good track; this should never happen!";
      return kStopEvent;
    }
    const art::Ptr<rb::Track>& t = tracks[static_cast<std::size_t>(useIdx)];
    const TVector3 dir = t->Dir();
    bool unitRange = true;
    for (const double c : {dir.X(), dir.Y(), dir.Z()}) unitRange = unitRange && !std::isnan(c) && c >= -1 && c <= 1;
    // A NaN or out-of-range component would spoil every projection below. Resetting useIdx tells
    // the caller that no track was chosen.
    if (!unitRange) {
      useIdx = -1;
      return kNoRecord;
    }
    const TVector3 e = LastSegment(*t);
    const double fd = live->ProjectedLiveDistanceToEdge(t->Stop(), e);
    const double bd = live->ProjectedLiveDistanceToEdge(t->Start(), -dir);
    const int fc = live->ProjectedLiveCellsToEdge(t->Stop(), e);
    const int bc = live->ProjectedLiveCellsToEdge(t->Start(), -dir);
    if (nearDet) {
      rec.SetKalFwdSteel(static_cast<float>(live->ProjectedDistanceInMC(t->Stop(), e)));
      rec.SetKalBakSteel(static_cast<float>(live->ProjectedDistanceInMC(t->Start(), -dir)));
      rec.SetKalYPosAtTrans(static_cast<float>(live->YPositionAtTransition(t->Start(), dir)));
    }
    // The default is the largest float, so the first finite distance replaces it: 120 forward and
    // 35 backward store 35.
    if (std::min(fd, bd) < rec.MinDist()) rec.SetMinDist(static_cast<float>(std::min(fd, bd)));
    if (std::min(fc, bc) < rec.MinCell()) rec.SetMinCell(std::min(fc, bc));
    const double sliceGeV = slice.TotalGeV();
    rec.SetERatio(sliceGeV != 0 ? static_cast<float>(t->TotalGeV() / sliceGeV) : 0.f);
    if (t->TotalLength() > 0) rec.SetScatt(static_cast<float>(fCosRejFxs.getScatt(t) / t->TotalLength()));
    bool anyBend;
    double ext, sig, mx, sum;
    // The four numbers are uninitialised when this returns false, so they may be copied only
    // inside the branch.
    if (fCosRejFxs.FScatterEstim(t, anyBend, ext, sig, mx, sum)) {
      rec.SetFScattExt(static_cast<float>(ext));
      rec.SetFScattSig(static_cast<float>(sig));
      rec.SetFScattMax(static_cast<float>(mx));
      rec.SetFScattSum(static_cast<float>(sum));
    }
    const tf::TimingFitResult r = timing.HoughFit(t.get());
    rec.SetKFitSpeed(static_cast<float>(r.bestInvSpeed));
    rec.SetKDirScore(static_cast<float>(r.fwdScore - r.revScore));
    rec.SetKScoreDiff(static_cast<float>(r.bestScore - std::max(r.fwdScore, r.revScore)));
    rec.SetStartAct(fCosRejFxs.getActivity(t->AllCells(), slice.AllCells()));
    double kfwd, kbak;
    int kfc, kbc;
    float wall;
    fCosRejFxs.getCosmicVars(t, kfwd, kbak, kfc, kbc, wall);
    rec.SetKalFwdDist(static_cast<float>(kfwd));
    rec.SetKalBakDist(static_cast<float>(kbak));
    rec.SetKalFwdCell(kfc);
    rec.SetKalBakCell(kbc);
    rec.SetKalDist(wall);
    rec.SetNHadTracks(nHad);
  }

  if (useIdx >= 0) {
    const art::Ptr<rb::Track>& t = tracks[static_cast<std::size_t>(useIdx)];
    const float a = fCosRejFxs.getAngle(t->Dir());
    if (a > -6 && a < 2) rec.SetAngleKal(a);
    // Must follow the block above, which has just stored the values for slots 8, 9 and 11. Fields
    // that were not filled arrive as their defaults: without a single cosmic track, slots 1, 6 and
    // 7 are -5.
    if (farDet) {
      fInputs[0] = rec.AngleKal();
      fInputs[1] = rec.AngleCos();
      fInputs[3] = static_cast<float>(t->Dir().Y());
      fInputs[4] = static_cast<float>(slice.MaxXYZ().Y());
      fInputs[6] = static_cast<float>(rec.CosFwdCell());
      fInputs[7] = static_cast<float>(rec.CosBakCell());
      fInputs[8] = static_cast<float>(rec.KalFwdCell());
      fInputs[9] = static_cast<float>(rec.KalBakCell());
      fInputs[10] = t->TotalLength() > 0 ? static_cast<float>(rec.Scatt() / t->TotalLength()) : 0.f;
      fInputs[11] = rec.StartAct();
      fInputs[12] = static_cast<float>(slice.CalorimetricEnergy());
      for (int i = 13; i < kNInputs; ++i) fInputs[i] = 0;
      // Both are tested because a booking error on the second file leaves the first reader set
      // alone.
      if (fReader && fReaderuc) {
        rec.SetConCosPID(static_cast<float>(fReader->EvaluateMVA("CC_BDTA")));
        rec.SetUnconCosPID(static_cast<float>(fReaderuc->EvaluateMVA("UC_BDTA")));
      }
    }
  }
  return kRecord;
}

}  // namespace cosrej
