// Quasi-elastic identification: one QePId per non-noise slice, associated with the slice. Slices
// with one 3-D track, or two tracks of which at least one is 3-D, are scored by the kNN of their
// topology from the off-track energy ratio, the two quasi-elastic energy estimates of the
// slice's energy record and (two tracks) the dE/dx ratio of the tracks' muon-identification
// records. The muon candidate is the track of highest muon-identification value.
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "Geometry/Geometry.h"
#include "NumuEnergy/NumuE.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "QEEventFinder/QePId.h"
#include "ReMId/ReMId.h"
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
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace qeef {

namespace {

// Ordered comparisons that never meet a NaN (the job may trap invalid operations); a NaN
// compares false, as it would untrapped.
bool Less(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a < b; }

// a / b in the precision of its arguments, with the quiet-NaN constant for 0/0 instead of an
// invalid operation.
template <class T>
T Ratio(T a, T b)
{
  if (std::isnan(a) || std::isnan(b) || (a == 0 && b == 0)) return std::numeric_limits<T>::quiet_NaN();
  return a / b;
}

}  // namespace

class QeFinder : public art::EDProducer {
public:
  explicit QeFinder(const fhicl::ParameterSet& pset)
    : fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPIDLabel(pset.get<std::string>("PIDLabel")),
      fEnergyLabel(pset.get<std::string>("EnergyLabel")),
      fKnnLibPath(pset.get<std::string>("KnnLibPath"))
  {
    produces<std::vector<QePId>>();
    produces<art::Assns<QePId, rb::Cluster>>();
  }

  void beginJob() override { trainfileloaded = false; }
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

private:
  void Classify(const art::Ptr<rb::Cluster>& slice, const std::vector<art::Ptr<rb::Track>>& tracks,
                const art::Event& evt, const art::FindManyP<numue::NumuE>& fmEnergy, std::size_t sliceIdx,
                QePId& qepid);
  std::unique_ptr<TMVA::Reader> Book(const std::string& file, bool withDedx);

  std::string fSliceLabel, fTrackLabel, fPIDLabel, fEnergyLabel, fKnnLibPath;
  std::string fknn1trkfile, fknn2trkfile;
  bool trainfileloaded = false;
  std::unique_ptr<TMVA::Reader> knn1trk, knn2trk;
  // Bound to the readers at booking; evaluation passes its inputs as a vector.
  float offEK = 0, ediff = 0, ediffZ = 0, dedx = 0;
};

std::unique_ptr<TMVA::Reader> QeFinder::Book(const std::string& file, bool withDedx)
{
  auto reader = std::make_unique<TMVA::Reader>("", false);
  reader->AddVariable("offEK", &offEK);
  reader->AddVariable("ediff", &ediff);
  reader->AddVariable("ediffZ", &ediffZ);
  if (withDedx) reader->AddVariable("dedx", &dedx);
  try {
    reader->BookMVA("KNN method", file);
  }
  catch (const std::runtime_error& e) {
    throw cet::exception("QeFinder") << "cannot book the classifier \"" << file << "\" (\"KnnLibPath\" \""
                                     << fKnnLibPath << "\"): " << e.what() << "\n";
  }
  return reader;
}

void QeFinder::beginRun(art::Run&)
{
  const std::string dir = util::EnvExpansion(fKnnLibPath);
  const auto det = art::ServiceHandle<geo::Geometry>()->DetId();
  if (det == onyxdaq::cnv::kFARDET) {
    fknn1trkfile = dir + "TMVAClassification_KNN_qe_1track.weights.xml";
    fknn2trkfile = dir + "TMVAClassification_KNN_qe_2track.weights.xml";
  }
  else if (det == onyxdaq::cnv::kNEARDET) {
    fknn1trkfile = dir + "TMVAClassification_KNN_qe_1track.nd.weights.xml";
    fknn2trkfile = dir + "TMVAClassification_KNN_qe_2track.nd.weights.xml";
  }
  else
    std::cerr << "This file isn't near or far detector, algorithm doesn't work on any other" << std::endl;

  // The readers are booked once per job, from the files of the first run that names them.
  if (trainfileloaded) return;
  if (fknn1trkfile.empty()) {
    mf::LogWarning("QeFinder") << "no classifier weight files for this detector: slices are not scored (value -5)";
    return;
  }
  knn1trk = Book(fknn1trkfile, false);
  knn2trk = Book(fknn2trkfile, true);
  trainfileloaded = true;
}

void QeFinder::Classify(const art::Ptr<rb::Cluster>& slice, const std::vector<art::Ptr<rb::Track>>& tracks,
                        const art::Event& evt, const art::FindManyP<numue::NumuE>& fmEnergy, std::size_t sliceIdx,
                        QePId& qepid)
{
  const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPIDLabel);
  int best = -1;
  double highestpid = -1;
  int n3dtrk = 0;
  std::vector<art::Ptr<rb::CellHit>> trkHits;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    if (tracks[t]->Is3D()) ++n3dtrk;
    for (unsigned int i = 0; i < tracks[t]->NCell(); ++i) trkHits.push_back(tracks[t]->Cell(i));
    // A track without a record counts as value -1: never the muon candidate.
    const art::Ptr<remid::ReMId>& rec = fmPID.at(t);
    const double val = rec ? rec->Value() : -1;
    if (Less(highestpid, val)) {
      best = static_cast<int>(t);
      highestpid = val;
    }
  }
  if (best < 0) return;
  const bool qualifies = (tracks.size() == 1 && n3dtrk == 1) || (tracks.size() == 2 && n3dtrk >= 1);
  if (!qualifies) return;

  // Off-track hits: the slice's hits that are no track's (the same hit object, not the same cell).
  std::unordered_set<const rb::CellHit*> onTrack;
  for (const auto& th : trkHits) onTrack.insert(th.get());
  rb::Cluster nontrkHits;
  for (unsigned int i = 0; i < slice->NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = slice->Cell(i);
    if (!onTrack.count(hit.get())) nontrkHits.Add(hit, 1);
  }

  if (!fmEnergy.isValid() || fmEnergy.at(sliceIdx).empty()) return;
  const numue::NumuE& energy = *fmEnergy.at(sliceIdx).front();
  const float angleQEE = energy.AngleQEE();
  const float errAngleQEE = energy.AngleQEError();
  const float trkQEE = energy.TrkQEE();
  if (Less(angleQEE, 0) || Less(40, angleQEE) || Less(errAngleQEE, 0) || Less(40, errAngleQEE) || Less(20, trkQEE)) {
    qepid.SetNtrk(static_cast<int>(tracks.size()));
    qepid.SetVal(-1);
    return;
  }

  // Single precision, as the classifiers were trained.
  const float ed = Ratio(angleQEE - trkQEE, trkQEE);
  const float edZ = Ratio(angleQEE - trkQEE, errAngleQEE);
  const double vertE = nontrkHits.NCell() > 0 ? nontrkHits.TotalGeV() : 0;
  const art::Ptr<rb::Track>& mutrk = tracks[static_cast<std::size_t>(best)];
  qepid.SetEdiff(ed);
  qepid.SetEdiffZ(edZ);
  if (tracks.size() == 1) {
    const float offE = static_cast<float>(Ratio<double>(vertE, mutrk->TotalGeV()));
    qepid.SetNtrk(1);
    qepid.SetOffTrkE(offE);
    if (knn1trk) qepid.SetVal(knn1trk->EvaluateMVA(std::vector<float>{offE, ed, edZ}, "KNN method", 0));
    return;
  }
  const std::size_t other = best == 1 ? 0 : 1;
  const art::Ptr<rb::Track>& nonmutrk = tracks[other];
  const art::Ptr<remid::ReMId>& murem = fmPID.at(static_cast<std::size_t>(best));
  const art::Ptr<remid::ReMId>& nonmurem = fmPID.at(other);
  const float offE = static_cast<float>(Ratio<double>(vertE, mutrk->TotalGeV() + nonmutrk->TotalGeV()));
  // The other track may lack a record: its dE/dx counts as 0.
  const float dd = static_cast<float>(Ratio<double>(nonmurem ? nonmurem->AvgDedx() : 0, murem->AvgDedx()));
  qepid.SetNtrk(2);
  qepid.SetOffTrkE(offE);
  qepid.SetDedx(dd);
  if (knn2trk) qepid.SetVal(knn2trk->EvaluateMVA(std::vector<float>{offE, ed, edZ, dd}, "KNN method", 0));
}

void QeFinder::produce(art::Event& evt)
{
  auto records = std::make_unique<std::vector<QePId>>();
  auto assns = std::make_unique<art::Assns<QePId, rb::Cluster>>();
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  for (std::size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);
  const art::FindManyP<numue::NumuE> fmEnergy(slicePtrs, evt, fEnergyLabel);

  for (std::size_t s = 0; s < slicePtrs.size(); ++s) {
    if (slicePtrs[s]->IsNoise() || !fmTracks.isValid()) continue;
    QePId qepid(14, -5);
    const std::vector<art::Ptr<rb::Track>> tracks = fmTracks.at(s);
    if (tracks.size() == 1 || tracks.size() == 2) Classify(slicePtrs[s], tracks, evt, fmEnergy, s, qepid);
    records->push_back(qepid);
    util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
  }
  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace qeef

DEFINE_ART_MODULE(qeef::QeFinder)
