// The muon identification: every track of every slice (the noise slice included) gets a
// remid::ReMId from its per-plane dE/dx and scattering likelihoods (four histogram files under
// "LibraryPath") and a nearest-neighbour classifier (weights under "XMLPath"), associated with
// the track.
#include <cmath>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Geometry/Geometry.h"
#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "NumuEnergy/NumuEAlg.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "ReMId/ReMId.h"
#include "ReMId/func/Likelihood.h"
#include "ReMId/func/TrackMeasurement.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TMVA/Reader.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace remid {

class RecoMuon : public art::EDProducer {
public:
  explicit RecoMuon(const fhicl::ParameterSet& pset);
  ~RecoMuon() override;

  void beginJob() override;
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

  /// Containment of the track's end (remid::IsTrackContained).
  bool IsTrackContained(const art::Ptr<rb::Track>& track);
  void Get2DHistoBins(const TH2D& h, double x, double y, int& xbin, int& ybin)
  {
    LikelihoodHist::Get2DHistoBins(h, x, y, xbin, ybin);
  }

private:
  std::string fLibPath, fXMLPath;
  std::string fSliceLabel, fTrackLabel;
  fhicl::ParameterSet fTrackCleanUpAlgPSet, fNumuEAlgPSet;
  std::string fTrainingSampleFile;
  std::unique_ptr<LikelihoodHist> dEdxVxMuonSample, dEdxVxPionSample, ScatVxMuonSample, ScatVxPionSample;
  bool trainfileloaded = false;
  std::unique_ptr<TMVA::Reader> reader;
  float length = 0, LLE = 0, LLScat = 0, measfrac = 0;
  double fDetWidth = 0, fDetHeight = 0, fDetLength = 0;
  double maxpionlength = 550;
  murem::TrackCleanUpAlg* fTrackCleanUpAlg = nullptr;
  numue::NumuEAlg* fNumuEAlg = nullptr;
  art::ServiceHandle<geo::Geometry> fgeom;
};

RecoMuon::RecoMuon(const fhicl::ParameterSet& pset)
  : fLibPath(pset.get<std::string>("LibraryPath")),
    fXMLPath(pset.get<std::string>("XMLPath")),
    fSliceLabel(pset.get<std::string>("SliceLabel")),
    fTrackLabel(pset.get<std::string>("TrackLabel")),
    fTrackCleanUpAlgPSet(pset.get<fhicl::ParameterSet>("TrackCleanUpAlgPSet")),
    fNumuEAlgPSet(pset.get<fhicl::ParameterSet>("NumuEAlgPSet"))
{
  produces<std::vector<remid::ReMId>>();
  produces<art::Assns<remid::ReMId, rb::Track>>();
}

RecoMuon::~RecoMuon()
{
  delete fTrackCleanUpAlg;
  delete fNumuEAlg;
}

void RecoMuon::beginJob()
{
  fTrackCleanUpAlg = new murem::TrackCleanUpAlg(fTrackCleanUpAlgPSet);
  trainfileloaded = false;
  const std::string dir = util::EnvExpansion(fLibPath);
  dEdxVxMuonSample = std::make_unique<LikelihoodHist>(LikelihoodHist::FromFile(dir + "DedxVxSignal.root", "DedxVxS"));
  dEdxVxPionSample = std::make_unique<LikelihoodHist>(LikelihoodHist::FromFile(dir + "DedxVxBackground.root", "DedxVxB"));
  ScatVxMuonSample = std::make_unique<LikelihoodHist>(LikelihoodHist::FromFile(dir + "ScatVxSignal.root", "ScatVxS"));
  ScatVxPionSample = std::make_unique<LikelihoodHist>(LikelihoodHist::FromFile(dir + "ScatVxBackground.root", "ScatVxB"));
  maxpionlength = 550;
}

void RecoMuon::beginRun(art::Run&)
{
  delete fNumuEAlg;
  fNumuEAlg = nullptr;
  fNumuEAlg = new numue::NumuEAlg(fNumuEAlgPSet);

  const std::string dir = util::EnvExpansion(fXMLPath);
  std::string file = fTrainingSampleFile;
  if (fgeom->DetId() == onyxdaq::cnv::kFARDET) file = dir + "TMVAClassification_KNN.weights.xml";
  else if (fgeom->DetId() == onyxdaq::cnv::kNEARDET) file = dir + "TMVAClassification_KNN.nd.weights.xml";
  else std::cerr << "This file isn't near or far detector, algorithm doesn't work on any other" << std::endl;

  if (trainfileloaded) {
    // The classifier stays booked from the first run.
    if (file != fTrainingSampleFile)
      mf::LogWarning("RecoMuon") << "this run would use the classifier \"" << file << "\" but \""
                                 << fTrainingSampleFile << "\" stays booked from the first run";
    return;
  }
  fTrainingSampleFile = file;
  if (fTrainingSampleFile.empty()) {
    mf::LogWarning("RecoMuon") << "no classifier weight file for this detector: every value stays -1";
    return;
  }
  reader = std::make_unique<TMVA::Reader>("");
  reader->AddVariable("trackLength", &length);
  reader->AddVariable("dedxSep", &LLE);
  reader->AddVariable("scatSep", &LLScat);
  reader->AddVariable("measFrac", &measfrac);
  try {
    reader->BookMVA("KNN method", fTrainingSampleFile);
  }
  catch (const std::runtime_error& e) {
    throw cet::exception("RecoMuon") << "cannot book the classifier \"" << fTrainingSampleFile
                                     << "\" (\"XMLPath\"): " << e.what() << "\n";
  }
  trainfileloaded = true;
}

bool RecoMuon::IsTrackContained(const art::Ptr<rb::Track>& track) { return remid::IsTrackContained(*track, *fgeom); }

void RecoMuon::produce(art::Event& evt)
{
  auto records = std::make_unique<std::vector<remid::ReMId>>();
  auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
  fDetWidth = fgeom->DetHalfWidth();
  fDetHeight = fgeom->DetHalfHeight();
  fDetLength = fgeom->DetLength();
  const bool nearDet = fgeom->DetId() == onyxdaq::cnv::kNEARDET;

  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);
  if (!fmTracks.isValid())
    throw cet::exception("RecoMuon") << "no association of slices \"" << fSliceLabel << "\" with tracks \""
                                     << fTrackLabel << "\" (\"TrackLabel\")\n";

  const int bmax = dEdxVxPionSample->Hist().GetXaxis()->FindBin(maxpionlength);
  for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
    for (const art::Ptr<rb::Track>& track : fmTracks.at(s)) {
      remid::ReMId rec;
      rec.SetVal(-1);
      rec.SetPdg(13);
      const TrackMeasurement m = MeasureTrack(*track, *fgeom, nearDet ? fNumuEAlg : nullptr);
      for (const unsigned int p : m.badPlanes)
        mf::LogWarning("RecoMuon") << "plane " << p << " of a track has a negative or undefined dE/dx; sample dropped";
      rec.SetContained(IsTrackContained(track));

      int vtx[2];
      fTrackCleanUpAlg->LastVertexPlanes(*track, vtx);
      int lx = 0, ly = 0;
      if (vtx[0] < m.maxXPlane || vtx[1] < m.maxYPlane) lx = vtx[0], ly = vtx[1];

      const double L = m.length;
      const bool multiPlane = track->NCell() > 0 && track->MaxPlane() != track->MinPlane();
      const int maxPlane = track->NCell() > 0 ? static_cast<int>(track->MaxPlane()) : -1;
      double muDedx = 0, piDedx = 0, muScat = 0, piScat = 0;
      int nMuDedx = 0, nPiDedx = 0, nMuScat = 0, nPiScat = 0;
      for (std::size_t i = 0; i < m.planes.size(); ++i) {
        const PlaneSample& ps = m.planes[i];
        const int q = static_cast<int>(ps.plane);
        const geo::View_t view = fgeom->Plane(ps.plane)->View();
        const bool vertex = (view == geo::kX && q < lx) || (view == geo::kY && q < ly);
        const bool end = !vertex && q == maxPlane && multiPlane;
        rec.AddDedx(ps.dedx, L > 0 ? ps.dist / L : 0, true, false);
        const unsigned int idx = rec.NDedx() - 1;
        if (vertex) {
          rec.SetDedxVertex(idx, true);
          rec.SetDedxUsed(idx, false);
        }
        else if (end)
          rec.SetDedxUsed(idx, false);
        else {
          muDedx += std::log(dEdxVxMuonSample->Probability(L - ps.dist, ps.dedx)), ++nMuDedx;
          piDedx += std::log(dEdxVxPionSample->Probability(L - ps.dist, ps.dedx, bmax)), ++nPiDedx;
        }
      }
      for (const ScatterSample& sc : m.scatters) {
        rec.AddScatter(sc.pos, sc.cosScat);
        muScat += std::log(ScatVxMuonSample->Probability(sc.range, sc.scatVar)), ++nMuScat;
        piScat += std::log(ScatVxPionSample->Probability(sc.range, sc.scatVar)), ++nPiScat;
      }
      rec.SetMuonDedxLL(-100);
      rec.SetPionDedxLL(-100);
      rec.SetMuonScatLL(0);
      rec.SetPionScatLL(0);
      if (nMuDedx > 0 && nPiDedx > 0 && nMuScat > 0 && nPiScat > 0) {
        rec.SetMuonDedxLL(muDedx / nMuDedx);
        rec.SetPionDedxLL(piDedx / nPiDedx);
        rec.SetMuonScatLL(muScat / nMuScat);
        rec.SetPionScatLL(piScat / nPiScat);
        LLScat = static_cast<float>(rec.ScatSeparation());
        LLE = static_cast<float>(rec.DedxSeparation());
        measfrac = static_cast<float>(rec.NMeasurementPlanes()) /
                   static_cast<float>(rec.NVertexPlanes() + rec.NMeasurementPlanes());
        length = static_cast<float>(L);
        if (reader) rec.SetVal(reader->EvaluateMVA({length, LLE, LLScat, measfrac}, "KNN method"));
      }
      records->push_back(std::move(rec));
      util::CreateAssn(*this, evt, *records, track, *assns);
    }
  }
  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace remid

DEFINE_ART_MODULE(remid::RecoMuon)
