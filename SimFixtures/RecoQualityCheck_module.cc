// The reconstruction quality check of the fixture jobs: physics figures of each configured
// reconstruction stage against the truth, one line per figure at the end of the job, and a job
// failure when a figure is worse than its bound. Stages are optional tables; a stage without
// its table is not checked (docs/sim-fixtures.md).
//
//   Vertex: { VertexLabel: "elasticarmshs" MinOneVertexFraction: 0.9 MaxDr68: 10 }
//     over non-noise slices that are the mutual-best match of a neutrino interaction: the
//     fraction with exactly one vertex, the RMS of dx, dy, dz (reconstructed - true) and the
//     68 % quantile of |dr|.
//   Prong: { ProngLabel: "fuzzykvertex" Instance: "Prong3D" MinMatched: 0.85 MinCompleteness: 0.75
//            MinPurity: 0.8 MaxAngle68: 8 }
//     over the particles of those slices with hits in both views: the fraction matched to a 3-D
//     prong (the prong of highest energy completeness, then purity), their mean completeness and
//     purity, the 68 % quantile of the prong-particle angle (degrees), 3-D prongs per visible
//     particle and prongs no particle chose per slice.
//   Track: { TrackLabel: "kalmantrackmerge" InputLabel: "kalmantrack" MinEfficiency: 0.9 MaxAngle68: 1
//            MinPlanesPerView: 3 OutOfReach: "" AngleOutOfReach: "" }
//     over the true particles with at least MinPlanesPerView planes in each view of those slices:
//     the efficiency (exactly one 3-D track that the particle leads and that holds at least half
//     of its hits) judged against MinEfficiency by target::Judge (fails when missed by more than
//     twice its binomial error; with OutOfReach, the cause, a miss is printed and passes), why the
//     others were missed, the 68 % quantile of the angle and start distance, and with InputLabel
//     (the 2-D input tracks) the efficiency over particles the input holds in both views (judged
//     the same way, never out of reach), the angle of the input pair's direction and the
//     rejoined fractions of split pieces. With AngleOutOfReach (the cause), an angle above
//     MaxAngle68 is printed as missed and passes.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzyKVertex/ProngTruth.h"
#include "MCCheater/BackTracker.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "Utilities/func/TargetCheck.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class RecoQualityCheck : public art::EDAnalyzer {
public:
  explicit RecoQualityCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
    if (p.has_key("Vertex")) {
      const auto v = p.get<fhicl::ParameterSet>("Vertex");
      fVertex.on = true;
      fVertex.label = v.get<std::string>("VertexLabel");
      fVertex.minOneVertex = v.get<double>("MinOneVertexFraction");
      fVertex.maxDr68 = v.get<double>("MaxDr68");
    }
    if (p.has_key("Track")) {
      const auto v = p.get<fhicl::ParameterSet>("Track");
      fTrack.on = true;
      fTrack.label = v.get<std::string>("TrackLabel");
      fTrack.minEff = v.get<double>("MinEfficiency");
      fTrack.maxAngle68 = v.get<double>("MaxAngle68");
      fTrack.inputLabel = v.get<std::string>("InputLabel", "");
      fTrack.minPlanes = v.get<unsigned int>("MinPlanesPerView", 3);
      fTrack.outOfReach = v.get<std::string>("OutOfReach", "");
      fTrack.angleOutOfReach = v.get<std::string>("AngleOutOfReach", "");
    }
    if (p.has_key("Prong")) {
      const auto v = p.get<fhicl::ParameterSet>("Prong");
      fProng.on = true;
      fProng.label = v.get<std::string>("ProngLabel");
      fProng.instance = v.get<std::string>("Instance");
      fProng.minMatched = v.get<double>("MinMatched");
      fProng.minEff = v.get<double>("MinCompleteness");
      fProng.minPur = v.get<double>("MinPurity");
      fProng.maxAngle68 = v.get<double>("MaxAngle68");
    }
  }

  void analyze(const art::Event& evt) override
  {
    if (!fVertex.on && !fProng.on && !fTrack.on) return;
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    art::PtrVector<rb::Cluster> list;
    for (std::size_t i = 0; i < slices->size(); ++i) list.push_back(art::Ptr<rb::Cluster>(slices, i));
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    const auto all = bt.allMCTruth();
    const auto table = bt.SlicesToMCTruthsTable(list);
    const auto fave = cheat::getFaveIdsByEfficiency(all, table);
    if (fProng.on) ProngFigures(evt, slices, all, fave);
    if (fTrack.on) TrackFigures(evt, slices, all, fave);
    if (!fVertex.on) return;
    const art::FindManyP<rb::Vertex> fmv(slices, evt, fVertex.label);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise() || fave[i] < 0) continue;
      const simb::MCTruth& truth = *all[fave[i]].neutrinoInt;
      if (!truth.NeutrinoSet()) continue;
      ++fVertex.slices;
      const auto& v = fmv.at(i);
      if (v.size() != 1) continue;
      ++fVertex.oneVertex;
      const simb::MCParticle& nu = truth.GetNeutrino().Nu();
      const double d[3] = {v[0]->GetX() - nu.Vx(0), v[0]->GetY() - nu.Vy(0), v[0]->GetZ() - nu.Vz(0)};
      for (int k = 0; k < 3; ++k) fVertex.d[k].push_back(d[k]);
      fVertex.dr.push_back(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
  }

  void endJob() override
  {
    std::vector<std::string> failed;
    if (fProng.on) ProngReport(failed);
    if (fTrack.on) TrackReport(failed);
    if (fVertex.on) VertexReport(failed);
    if (!failed.empty()) {
      cet::exception e("RecoQualityCheck");
      e << "figures worse than their bounds:";
      for (const auto& f : failed) e << " " << f << ";";
      throw e << "\n";
    }
  }

private:
  void ProngFigures(const art::Event& evt, const art::ValidHandle<std::vector<rb::Cluster>>& slices,
                    const std::vector<cheat::NeutrinoWithIndex>& all, const std::vector<int>& fave)
  {
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    const art::FindManyP<rb::Prong> fmp(slices, evt, art::InputTag(fProng.label, fProng.instance));
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise() || fave[i] < 0) continue;
      if (!all[fave[i]].neutrinoInt->NeutrinoSet()) continue;
      const art::PtrVector<rb::CellHit> hits = (*slices)[i].AllCells();
      std::set<int> ids;
      for (const cheat::TrackIDE& ide : bt.HitsToTrackIDE(hits)) ids.insert(ide.trackID);
      std::vector<int> nx, ny;
      const std::set<int> visible = fuzz::FindVisibleProngs3D(hits, ids, &nx, &ny);
      const std::vector<art::Ptr<rb::Prong>> prongs = fmp.at(i);
      ++fProng.slices;
      fProng.prongs += prongs.size();
      std::set<std::size_t> chosen;
      for (const sim::Particle* part : bt.MCTruthToParticles(all[fave[i]].neutrinoInt)) {
        if (!visible.count(part->TrackId())) continue;
        ++fProng.visible;
        const std::set<int> one{part->TrackId()};
        double bestEff = -1, bestPur = -1;
        std::size_t best = 0;
        for (std::size_t k = 0; k < prongs.size(); ++k) {
          const art::PtrVector<rb::CellHit> phits = prongs[k]->AllCells();
          const double eff = bt.HitCollectionEfficiency(one, phits, hits, geo::kXorY, nullptr, true);
          const double pur = bt.HitCollectionPurity(one, phits, nullptr, nullptr, true);
          if (eff > bestEff || (eff == bestEff && pur > bestPur)) {
            bestEff = eff;
            bestPur = pur;
            best = k;
          }
        }
        if (bestEff <= 0) continue;
        ++fProng.matched;
        chosen.insert(best);
        fProng.eff.push_back(bestEff);
        fProng.pur.push_back(bestPur);
        const TVector3 p(part->Px(0), part->Py(0), part->Pz(0));
        fProng.angle.push_back(p.Mag() > 0 ? prongs[best]->Dir().Angle(p) * 180 / M_PI : 180);
      }
      fProng.danglers += prongs.size() - chosen.size();
    }
  }

  /// Tracks against the true particles with at least three planes in each view of the slice.
  void TrackFigures(const art::Event& evt, const art::ValidHandle<std::vector<rb::Cluster>>& slices,
                    const std::vector<cheat::NeutrinoWithIndex>& all, const std::vector<int>& fave)
  {
    const cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    const art::FindManyP<rb::Track> fmt(slices, evt, fTrack.label);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      if ((*slices)[i].IsNoise() || fave[i] < 0) continue;
      const art::PtrVector<rb::CellHit> hits = (*slices)[i].AllCells();
      std::map<int, std::set<unsigned>> planes[2];  // track id -> planes, per view
      for (const auto& h : hits)
        if (const sim::Particle* part = bt.HitToParticle(h, true))
          planes[h->View() == geo::kY ? 1 : 0][part->TrackId()].insert(h->Plane());
      const std::vector<art::Ptr<rb::Track>> tracks = fmt.at(i);
      ++fTrack.slices;
      std::map<int, std::vector<const rb::Track*>> led;  // leading particle -> complete 3-D tracks
      std::set<int> ledIncomplete;                        // leading particles of incomplete 3-D tracks
      std::map<int, unsigned> elsewhere, elsewhereView[2];  // particle -> its hits in 3-D tracks others lead
      for (const auto& t : tracks) {
        if (t->View() != geo::kXorY) {
          ++fTrack.passThrough;
          continue;
        }
        const auto ides = bt.HitsToTrackIDE(t->AllCells());
        if (ides.empty()) continue;
        const int id = ides[0].trackID;
        if (bt.HitCollectionEfficiency({id}, t->AllCells(), hits, geo::kXorY, nullptr, true) >= 0.5)
          led[std::abs(id)].push_back(t.get());
        else
          ledIncomplete.insert(std::abs(id));
        for (const auto& h : t->AllCells())
          if (const sim::Particle* part = bt.HitToParticle(h, true); part && std::abs(part->TrackId()) != std::abs(id)) {
            ++elsewhere[std::abs(part->TrackId())];
            ++elsewhereView[h->View() == geo::kY ? 1 : 0][std::abs(part->TrackId())];
          }
      }
      std::map<int, unsigned> nHits;  // particle -> its hits in the slice
      for (const auto& h : hits)
        if (const sim::Particle* part = bt.HitToParticle(h, true)) ++nHits[std::abs(part->TrackId())];
      // The 2-D input tracks, when named: per particle id, the pieces in each view.
      std::map<int, std::vector<const rb::Track*>> pieces[2];
      if (!fTrack.inputLabel.empty()) {
        const art::FindManyP<rb::Track> fin(slices, evt, fTrack.inputLabel);
        for (const auto& t : fin.at(i))
          if (t->View() != geo::kXorY) pieces[t->View() == geo::kY ? 1 : 0][std::abs(t->ID())].push_back(t.get());
      }
      for (const auto& [id, xplanes] : planes[0]) {
        const auto yp = planes[1].find(id);
        if (xplanes.size() < fTrack.minPlanes || yp == planes[1].end() || yp->second.size() < fTrack.minPlanes)
          continue;
        const sim::Particle* part = bt.TrackIDToParticle(id);
        if (!part) continue;
        ++fTrack.particles;
        if (!fTrack.inputLabel.empty() && pieces[0].count(std::abs(id)) && pieces[1].count(std::abs(id)))
          ++fTrack.particlesBothViews;
        const bool isShort = std::min(xplanes.size(), yp->second.size()) < kShortPlanes;
        ++fTrack.shortParticles[isShort];
        const auto it = led.find(std::abs(id));
        if (it == led.end() || it->second.size() != 1) {
          const int aid = std::abs(id);
          TrackMiss why = kUnpaired;
          if (!fTrack.inputLabel.empty() && !(pieces[0].count(aid) && pieces[1].count(aid)))
            why = kOneView;
          else if (it != led.end())
            why = kSeveral;
          else if (2 * elsewhere[aid] >= nHits[aid]) {
            why = kAbsorbed;
            // Paired with another particle's track: those tracks hold its hits of one view only.
            if (10 * std::min(elsewhereView[0][aid], elsewhereView[1][aid]) <= elsewhere[aid]) ++fTrack.absorbedOneView;
          }
          else if (ledIncomplete.count(aid))
            why = kIncomplete;
          ++fTrack.missed[why][isShort];
          if (pieces[0][aid].size() > 1 || pieces[1][aid].size() > 1) ++fTrack.missedSplit[why];
          continue;
        }
        ++fTrack.found;
        ++fTrack.shortFound[isShort];
        const rb::Track& t = *it->second[0];
        const TVector3 p(part->Px(0), part->Py(0), part->Pz(0)), start(part->Vx(0), part->Vy(0), part->Vz(0));
        if (!fTrack.inputLabel.empty()) {
          const int aid = std::abs(id);
          const bool both = pieces[0].count(aid) && pieces[1].count(aid);
          if (both) {
            ++fTrack.foundBothViews;
            // The direction the input pair gives before any merging (each view's slope along its
            // most upstream piece), which the merger's direction formula keeps.
            TVector3 d[2];
            for (int v = 0; v < 2; ++v)
              d[v] = (*std::min_element(pieces[v][aid].begin(), pieces[v][aid].end(), [](const rb::Track* a, const rb::Track* b) {
                       return a->MinPlane() < b->MinPlane();
                     }))->Dir();
            if (d[0].Z() > 0 && d[1].Z() > 0 && p.Mag() > 0) {
              const double a = TVector3(d[0].X() / d[0].Z(), d[1].Y() / d[1].Z(), 1).Angle(p) * 180 / M_PI;
              fTrack.inputAngle.push_back(a > 90 ? 180 - a : a);
            }
          }
          // A split piece is rejoined when the one merged track holds hits of every piece.
          for (int v = 0; v < 2; ++v) {
            const auto pv = pieces[v].find(aid);
            if (pv == pieces[v].end() || pv->second.size() < 2) continue;
            std::set<const rb::CellHit*> mine;
            for (const auto& h : t.AllCells()) mine.insert(h.get());
            bool all = true;
            for (const rb::Track* piece : pv->second) all = all && mine.count(piece->Cell(0).get());
            const bool steep = p.Mag() > 0 && p.Angle(TVector3(0, 0, 1)) > M_PI / 4;
            ++(steep ? fTrack.splitSteep : fTrack.split);
            if (all) ++(steep ? fTrack.rejoinedSteep : fTrack.rejoined);
          }
        }
        double a = p.Mag() > 0 ? t.Dir().Angle(p) * 180 / M_PI : 180;
        if (a > 90) a = 180 - a;  // merged directions always point downstream
        fTrack.angle.push_back(a);
        fTrack.startDist.push_back(std::min((t.Start() - start).Mag(), (t.Stop() - start).Mag()));
      }
    }
  }

  void TrackReport(std::vector<std::string>& failed) const
  {
    const auto q68 = [](std::vector<double> x) {
      if (x.empty()) return 0.0;
      std::sort(x.begin(), x.end());
      return x[std::min(x.size() - 1, static_cast<std::size_t>(std::ceil(0.68 * x.size())) - 1)];
    };
    // The efficiency against its target by the shared rule: fails only when missed by more than
    // twice its binomial error, or, with "OutOfReach" (the cause), prints the miss and passes.
    const double eff = fTrack.particles ? double(fTrack.found) / fTrack.particles : 0;
    const target::Verdict v =
      target::Judge("RecoQualityCheck: track: efficiency (one complete 3-D track per particle)", eff,
                    target::EfficiencyError(fTrack.found, fTrack.particles), ">=", fTrack.minEff);
    std::cout << v.line << std::endl;
    if (v.failed && fTrack.particles > 0 && !fTrack.outOfReach.empty())
      std::cout << "RecoQualityCheck: track: efficiency target out of reach: " << fTrack.outOfReach << std::endl;
    else if (v.failed)
      failed.push_back("track efficiency (one complete 3-D track per particle)");
    const double a68 = q68(fTrack.angle);
    Report("track", "68% quantile of the angle (deg)", a68, "<=", fTrack.maxAngle68,
           !fTrack.angle.empty() && a68 <= fTrack.maxAngle68, failed, fTrack.angleOutOfReach);
    Report("track", "68% quantile of the start distance (cm)", q68(fTrack.startDist), "", 0, true, failed);
    if (!fTrack.inputLabel.empty()) {
      const auto frac = [](unsigned long a, unsigned long b) { return b ? double(a) / b : 0.0; };
      // What the merger made of the particles it was given in both views: the same target, and
      // never out of reach (a one-view input is the one loss no merger can mend).
      const target::Verdict both =
        target::Judge("RecoQualityCheck: track: efficiency over particles tracked in both views",
                      frac(fTrack.foundBothViews, fTrack.particlesBothViews),
                      target::EfficiencyError(fTrack.foundBothViews, fTrack.particlesBothViews), ">=", fTrack.minEff);
      std::cout << both.line << std::endl;
      if (both.failed) failed.push_back("track efficiency over particles tracked in both views");
      Report("track", "68% quantile of the input pair's angle (deg)", q68(fTrack.inputAngle), "", 0, true, failed);
      Report("track", "split pieces rejoined, within 45 deg of z", frac(fTrack.rejoined, fTrack.split), "", 0, true, failed);
      Report("track", "split pieces rejoined, steeper", frac(fTrack.rejoinedSteep, fTrack.splitSteep), "", 0, true, failed);
    }
    Report("track", "pass-through 2-D tracks per slice", fTrack.slices ? double(fTrack.passThrough) / fTrack.slices : 0,
           "", 0, true, failed);
    // Why the others were missed, as fractions of all particles (short: fewer planes in a view).
    const char* const why[kTrackMisses] = {"tracked in one view only (no 2-D input in the other)",
                                           "split into several complete 3-D tracks",
                                           "hits mostly in 3-D tracks other particles lead (overlap)",
                                           "leads only 3-D tracks holding under half of its hits",
                                           "left in 2-D tracks (no x-y pair accepted)"};
    const double n = fTrack.particles ? static_cast<double>(fTrack.particles) : 1;
    for (int k = 0; k < kTrackMisses; ++k)
      std::cout << "RecoQualityCheck: track: missed, " << why[k] << ": " << std::setprecision(4)
                << (fTrack.missed[k][0] + fTrack.missed[k][1]) / n << " (" << fTrack.missed[k][0] + fTrack.missed[k][1]
                << ", of them " << fTrack.missed[k][1] << " short, " << fTrack.missedSplit[k] << " split in the input)"
                << std::endl;
    std::cout << "RecoQualityCheck: track: overlaps whose hits in others' tracks are of one view (x-y paired with another "
                 "particle's track): "
              << fTrack.absorbedOneView << std::endl;
    for (int sh = 0; sh < 2; ++sh)
      std::cout << "RecoQualityCheck: track: efficiency over particles with " << (sh ? "fewer than " : "at least ")
                << kShortPlanes << " planes in each view = " << std::setprecision(4)
                << (fTrack.shortParticles[sh] ? double(fTrack.shortFound[sh]) / fTrack.shortParticles[sh] : 0) << " ("
                << fTrack.shortParticles[sh] << " particles)" << std::endl;
    std::cout << "RecoQualityCheck: track: " << fTrack.particles << " particles in " << fTrack.slices
              << " matched slices" << std::endl;
  }

  void ProngReport(std::vector<std::string>& failed) const
  {
    const double frac = fProng.visible ? double(fProng.matched) / fProng.visible : 0;
    const auto mean = [](const std::vector<double>& x) {
      double s = 0;
      for (double v : x) s += v;
      return x.empty() ? 0.0 : s / x.size();
    };
    Report("prong", "matched fraction of visible particles", frac, ">=", fProng.minMatched, frac >= fProng.minMatched, failed);
    const double eff = mean(fProng.eff), pur = mean(fProng.pur);
    Report("prong", "mean completeness", eff, ">=", fProng.minEff, eff >= fProng.minEff, failed);
    Report("prong", "mean purity", pur, ">=", fProng.minPur, pur >= fProng.minPur, failed);
    std::vector<double> a = fProng.angle;
    double q68 = 0;
    if (!a.empty()) {
      std::sort(a.begin(), a.end());
      q68 = a[std::min(a.size() - 1, static_cast<std::size_t>(std::ceil(0.68 * a.size())) - 1)];
    }
    Report("prong", "68% quantile of the angle (deg)", q68, "<=", fProng.maxAngle68, !a.empty() && q68 <= fProng.maxAngle68, failed);
    Report("prong", "3-D prongs per visible particle", fProng.visible ? double(fProng.prongs) / fProng.visible : 0, "", 0,
           true, failed);
    Report("prong", "dangling prongs per slice", fProng.slices ? double(fProng.danglers) / fProng.slices : 0, "", 0, true,
           failed);
    std::cout << "RecoQualityCheck: prong: " << fProng.visible << " visible particles in " << fProng.slices
              << " matched neutrino slices" << std::endl;
  }

  void VertexReport(std::vector<std::string>& failed) const
  {
    const double frac = fVertex.slices ? double(fVertex.oneVertex) / fVertex.slices : 0;
    Report("vertex", "slices with one vertex", frac, ">=", fVertex.minOneVertex, frac >= fVertex.minOneVertex, failed);
    const char* axes[3] = {"dx", "dy", "dz"};
    for (int k = 0; k < 3; ++k) Report("vertex", std::string("RMS of ") + axes[k] + " (cm)", Rms(fVertex.d[k]), "", 0, true, failed);
    std::vector<double> dr = fVertex.dr;
    double q68 = 0;
    if (!dr.empty()) {
      std::sort(dr.begin(), dr.end());
      q68 = dr[std::min(dr.size() - 1, static_cast<std::size_t>(std::ceil(0.68 * dr.size())) - 1)];
    }
    Report("vertex", "68% quantile of |dr| (cm)", q68, "<=", fVertex.maxDr68, !dr.empty() && q68 <= fVertex.maxDr68, failed);
    std::cout << "RecoQualityCheck: vertex: " << fVertex.slices << " matched neutrino slices" << std::endl;
  }

  static double Rms(const std::vector<double>& x)
  {
    if (x.empty()) return 0;
    double s = 0, s2 = 0;
    for (double v : x) s += v, s2 += v * v;
    const double m = s / x.size();
    return std::sqrt(std::max(0.0, s2 / x.size() - m * m));
  }

  // One figure's line; a figure worse than its bound fails the job unless outOfReach names why
  // no reconstruction on these inputs can meet it (then the miss and its cause are printed).
  static void Report(const std::string& stage, const std::string& figure, double value, const std::string& op,
                     double bound, bool ok, std::vector<std::string>& failed, const std::string& outOfReach = "")
  {
    std::ostringstream line;
    line << "RecoQualityCheck: " << stage << ": " << figure << " = " << std::setprecision(4) << value;
    if (!op.empty())
      line << " (bound " << op << " " << bound
           << (ok ? ", ok)" : outOfReach.empty() ? ", FAILED)" : ", MISSED, out of reach: " + outOfReach + ")");
    std::cout << line.str() << std::endl;
    if (!ok && outOfReach.empty()) failed.push_back(stage + " " + figure);
  }

  /// Why a particle got no single complete 3-D track, in the order tested.
  enum TrackMiss { kOneView, kSeveral, kAbsorbed, kIncomplete, kUnpaired, kTrackMisses };
  /// Fewer planes than this in either view make a particle short.
  static constexpr std::size_t kShortPlanes = 6;

  std::string fSliceLabel;
  struct {
    bool on = false;
    std::string label;
    double minOneVertex = 0, maxDr68 = 0;
    unsigned long slices = 0, oneVertex = 0;
    std::vector<double> d[3], dr;
  } fVertex;
  struct {
    bool on = false;
    std::string label, instance;
    double minMatched = 0, minEff = 0, minPur = 0, maxAngle68 = 0;
    unsigned long slices = 0, visible = 0, matched = 0, prongs = 0, danglers = 0;
    std::vector<double> eff, pur, angle;
  } fProng;
  struct {
    bool on = false;
    std::string label;
    double minEff = 0, maxAngle68 = 0;
    std::string inputLabel;  ///< the 2-D input tracks, for the split and both-view figures
    std::string outOfReach;  ///< why the efficiency target cannot be met here (a miss then passes)
    std::string angleOutOfReach;  ///< why the angle target cannot be met here (a miss then passes)
    std::vector<double> inputAngle;  ///< found particles given in both views: the input pair's angle
    unsigned int minPlanes = 3;  ///< planes per view a particle needs to count
    unsigned long slices = 0, particles = 0, found = 0, passThrough = 0;
    unsigned long particlesBothViews = 0, foundBothViews = 0, split = 0, rejoined = 0, splitSteep = 0, rejoinedSteep = 0;
    std::vector<double> angle, startDist;
    unsigned long missed[kTrackMisses][2] = {}, shortParticles[2] = {}, shortFound[2] = {};  // [..][short]
    unsigned long missedSplit[kTrackMisses] = {};  ///< missed particles whose input was split in a view
    unsigned long absorbedOneView = 0;             ///< overlaps held in others' tracks in one view (>= 90 %)
  } fTrack;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::RecoQualityCheck)
