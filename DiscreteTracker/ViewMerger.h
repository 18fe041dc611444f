// The view merger: pairs the discrete tracker's one-view tracks of each slice into
// three-dimensional tracks (side-by-side tracks merged first, then multi-plane pairs by the least
// charge their extensions leave unexplained, then single-plane pairs), finds one vertex per slice
// and extends the tracks back to it. Unpaired tracks appear only in the debug file.
#pragma once

#include "RecoBase/HitList.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "TVector3.h"
#include "art/Framework/Core/EDProducer.h"
#include "fhiclcpp/ParameterSet.h"

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dt {

/// True when a's total length is below b's.
bool CompareByLengthVM(const rb::Track& a, const rb::Track& b);

class ViewMerger : public art::EDProducer {
public:
  explicit ViewMerger(const fhicl::ParameterSet& pset);
  /// Closes the debug file when the job ended before endJob, so its lines are kept.
  ~ViewMerger() override;

  void reconfigure(const fhicl::ParameterSet& pset) override;
  void produce(art::Event& evt) override;
  void endJob() override;

  // ---- pairing of multi-plane tracks ----
  std::vector<rb::Track> MatchTracks(const rb::HitMap& sliceMap, std::list<rb::Track>& xtracks,
                                     std::list<rb::Track>& ytracks) const;
  double ScoreForExtension(const rb::HitMap& sliceMap, const rb::Track& xTrk, const rb::Track& yTrk) const;
  double MissingChargeByExtension(const rb::HitMap& slice, const rb::Track& xTrk, const rb::Track& yTrk) const;
  int CountUnexplainedOnLine(const rb::HitMap& hmap, TVector3 start, TVector3 end, geo::View_t view) const;
  void TotalChargePerView(const rb::Track& zip, double& totx, double& toty) const;
  double ChargeDifferenceBetweenViews(const rb::Track& zip) const;
  double MatchScore(double miss, const rb::Track& aTrk, const rb::Track& bTrk) const;
  rb::Track ZipTracks(const rb::Track& xTrk, const rb::Track& yTrk) const;
  double ScoreForJoinPlusExtension(const rb::HitMap& sliceMap, const rb::Track& single, const rb::Track& parta,
                                   const rb::Track& partb) const;
  rb::Track JoinTracks(const rb::Track& parta, const rb::Track& partb) const;

  // ---- passes around the pairing ----
  void MergeAdjacentTracks(std::list<rb::Track>& trks) const;
  bool Adjacent(const rb::Track& a, const rb::Track& b) const;
  void Extremes(const rb::Track& trk, std::map<int, int>& mins, std::map<int, int>& maxs) const;
  std::vector<rb::Track> MatchVerticals(std::list<rb::Track>& xtracks, std::list<rb::Track>& ytracks) const;
  rb::Track ZipVerticalTracks(const rb::Track& xtrk, const rb::Track& ytrk) const;
  /// The slice's vertex from its three-dimensional tracks; null when there are none.
  std::unique_ptr<rb::Vertex> FindVertex(std::vector<rb::Track> trks) const;
  void MaybeExtendToVertex(const rb::Vertex* vtx, std::vector<rb::Track>& tracks) const;
  rb::Track FakeThirdDimension(const rb::Track& trk, const std::vector<rb::Track>& merged) const;

private:
  void closeDebugFile();

  std::string fSliceInput;
  std::string fTrackInput;
  bool fObeyPreselection = false;
  std::FILE* fDebugFile = nullptr;
};

}  // namespace dt
