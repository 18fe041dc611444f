// The cosmic rejection: one cosmic-rejection record per non-noise slice, associated with the
// slice, from the slice's cosmic track (label "cosmictrack") and its chosen reconstructed track
// (best muon identification under "PIDLabel", or the first track), with the two far-detector
// classifier scores.
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CosRej/CosRejFxs.h"
#include "CosRej/CosRejObj.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "MCCheater/BackTracker.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "ReMId/ReMId.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/Particle.h"
#include "TMVA/Reader.h"
#include "TimingFit/TimingFitAlg.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace cosrej {

class CosRej : public art::EDProducer {
public:
  explicit CosRej(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPIDLabel(pset.get<std::string>("PIDLabel")),
      fTMVAPath(pset.get<std::string>("tmvapath")),
      fUseLongestTrack(pset.get<bool>("UseLongestTrack"))
  {
    produces<std::vector<cosrej::CosRejObj>>();
    produces<art::Assns<cosrej::CosRejObj, rb::Cluster>>();
  }

  void beginRun(art::Run&) override
  {
    // Each far-detector run gets fresh readers; the previous run's are released.
    fReader.reset();
    fReaderuc.reset();
    if (fgeom->DetId() != onyxdaq::cnv::kFARDET) return;
    const std::string dir = util::EnvExpansion(fTMVAPath);
    fReader = MakeReader("CC_BDTA", dir + "CC_BDTA.weights.xml");
    fReaderuc = MakeReader("UC_BDTA", dir + "UC_BDTA.weights.xml");
  }

  void produce(art::Event& evt) override;

private:
  static constexpr const char* kVarNames[23] = {
    "anglekal",  "anglecos", "cosdiry", "kaldiry", "maxy",  "cosratio", "cosfwdcell", "cosbakcell",
    "kalfwdcell", "kalbakcell", "scatt/tracklen", "hade", "visE", "slicetime", "remid", "cbdtg",
    "osc",       "misse",    "nhit",    "trueE",   "ntracks3d", "type", "vtx"};

  std::unique_ptr<TMVA::Reader> MakeReader(const char* method, const std::string& file)
  {
    auto r = std::make_unique<TMVA::Reader>("");
    for (int i = 0; i < 13; ++i) r->AddVariable(kVarNames[i], &TMVAvars[i]);
    for (int i = 13; i < 23; ++i) r->AddSpectator(kVarNames[i], &TMVAvars[i]);
    try {
      r->BookMVA(method, file);
    }
    catch (const std::runtime_error& e) {
      throw cet::exception("CosRej") << "cannot book \"" << method << "\" from \"" << file << "\" (\"tmvapath\"): "
                                     << e.what() << "\n";
    }
    return r;
  }

  static TVector3 LastSegment(const rb::Track& t)
  {
    const std::size_t n = t.NTrajectoryPoints();
    const TVector3 e = t.TrajectoryPoint(static_cast<unsigned int>(n - 1)) - t.TrajectoryPoint(static_cast<unsigned int>(n - 2));
    return e.Mag() > 0 ? e.Unit() : e;
  }

  std::string fSlicerLabel, fTrackLabel, fPIDLabel, fTMVAPath;
  bool fUseLongestTrack = false;
  CosRejFxs fCosRejFxs;
  std::unique_ptr<TMVA::Reader> fReader, fReaderuc;
  float TMVAvars[23] = {};  // inputs 2 and 5 start at 0 before any slice with one cosmic track
  art::ServiceHandle<geo::Geometry> fgeom;
};

void CosRej::produce(art::Event& evt)
{
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
  if (slices->empty()) {
    mf::LogWarning("No Slices") << "No Slices in the input file";
    return;
  }
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmKal(slicePtrs, evt, fTrackLabel);
  const art::FindManyP<rb::Track> fmCos(slicePtrs, evt, "cosmictrack");
  auto records = std::make_unique<std::vector<CosRejObj>>();
  auto assns = std::make_unique<art::Assns<CosRejObj, rb::Cluster>>();
  const tf::TimingFitAlg timing;
  art::ServiceHandle<geo::LiveGeometry> live;
  art::ServiceHandle<cheat::BackTracker> bt;
  const bool nearDet = fgeom->DetId() == onyxdaq::cnv::kNEARDET;
  const bool farDet = fgeom->DetId() == onyxdaq::cnv::kFARDET;

  for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
    const rb::Cluster& slice = *slicePtrs[s];
    if (slice.IsNoise()) continue;
    CosRejObj rec;
    double bestPID = -999, longest = -999;
    int bestIdx = -1, longIdx = -1, useIdx = -1, nHad = 0;

    if (!fmCos.isValid()) {
      mf::LogError("CosRej") << "CosRej: No Cosmic Tracks! Do not go any further!";
      return;
    }
    const std::vector<art::Ptr<rb::Track>>& cosTracks = fmCos.at(s);
    if (cosTracks.size() == 1) {
      const art::Ptr<rb::Track>& c = cosTracks[0];
      const float a = fCosRejFxs.getAngle(c->Dir());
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
      TMVAvars[2] = static_cast<float>(c->Dir().Y());
      TMVAvars[5] = static_cast<float>(c->NCell()) / static_cast<float>(slice.NCell());
      const tf::TimingFitResult r = timing.HoughFit(c.get());
      rec.SetCFitSpeed(static_cast<float>(r.bestInvSpeed));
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
        if (!parts.empty()) rec.SetCosThetaTrue(static_cast<float>(parts[0]->Momentum().Vect().Unit().Dot(c->Dir())));
      }
    }

    if (!fmKal.isValid()) {
      mf::LogWarning("CosRej") << "CosRej: No Kalman Tracks!";
      records->push_back(rec);
      util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
      continue;
    }
    const std::vector<art::Ptr<rb::Track>>& tracks = fmKal.at(s);
    const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
    auto count3D = [&rec]() { rec.SetNTracks3D(rec.NTracks3D() < 1 ? 1 : rec.NTracks3D() + 1); };
    if (fUseLongestTrack) {
      for (const auto& t : tracks)
        if (t->Is3D()) count3D();
      longIdx = 0;
    }
    else {
      if (!fmPID.isValid()) {
        mf::LogWarning("CosRej") << "CosRej: No ReMId information!";
        records->push_back(rec);
        util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
        continue;
      }
      for (std::size_t j = 0; j < tracks.size(); ++j) {
        const art::Ptr<remid::ReMId>& pid = fmPID.at(j);
        if (pid.isNull() || !tracks[j]->Is3D()) continue;
        const double v = pid->Value();
        if (std::isnan(v) || v < 0) continue;
        count3D();
        if (v < 0.5) ++nHad;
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
      if (bestIdx >= 0 && bestPID >= 0 && bestPID <= 1) useIdx = bestIdx;
      else useIdx = longIdx;
      if (useIdx < 0) {
        mf::LogError("CosRej") << "Couldn't find a good track; this should never happen!";
        return;
      }
      const art::Ptr<rb::Track>& t = tracks[static_cast<std::size_t>(useIdx)];
      const TVector3 dir = t->Dir();
      bool unitRange = true;
      for (const double c : {dir.X(), dir.Y(), dir.Z()}) unitRange = unitRange && !std::isnan(c) && c >= -1 && c <= 1;
      if (!unitRange) continue;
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
      if (std::min(fd, bd) < rec.MinDist()) rec.SetMinDist(static_cast<float>(std::min(fd, bd)));
      if (std::min(fc, bc) < rec.MinCell()) rec.SetMinCell(std::min(fc, bc));
      const double sliceGeV = slice.TotalGeV();
      rec.SetERatio(sliceGeV != 0 ? static_cast<float>(t->TotalGeV() / sliceGeV) : 0.f);
      if (t->TotalLength() > 0) rec.SetScatt(static_cast<float>(fCosRejFxs.getScatt(t) / t->TotalLength()));
      bool anyBend;
      double ext, sig, mx, sum;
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
      if (farDet && fReader && fReaderuc) {
        TMVAvars[0] = rec.AngleKal();
        TMVAvars[1] = rec.AngleCos();
        TMVAvars[3] = static_cast<float>(t->Dir().Y());
        TMVAvars[4] = static_cast<float>(slice.MaxXYZ().Y());
        TMVAvars[6] = static_cast<float>(rec.CosFwdCell());
        TMVAvars[7] = static_cast<float>(rec.CosBakCell());
        TMVAvars[8] = static_cast<float>(rec.KalFwdCell());
        TMVAvars[9] = static_cast<float>(rec.KalBakCell());
        TMVAvars[10] = t->TotalLength() > 0 ? static_cast<float>(rec.Scatt() / t->TotalLength()) : 0.f;
        TMVAvars[11] = rec.StartAct();
        TMVAvars[12] = static_cast<float>(slice.CalorimetricEnergy());
        for (int i = 13; i < 23; ++i) TMVAvars[i] = 0;
        rec.SetConCosPID(static_cast<float>(fReader->EvaluateMVA("CC_BDTA")));
        rec.SetUnconCosPID(static_cast<float>(fReaderuc->EvaluateMVA("UC_BDTA")));
      }
    }
    records->push_back(rec);
    util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
  }
  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace cosrej

DEFINE_ART_MODULE(cosrej::CosRej)
