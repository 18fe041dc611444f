// photrans::ImprovedTransport: energy deposits to photo-electrons at the readout. Scintillation
// light in proportion to the (optionally Birks-quenched) deposit, spread along the cell by the
// measured collection-rate map, carried along the looped fibre directly and around the far end,
// attenuated, converted with quantum efficiency and excess noise, delayed by fibre transit,
// scintillation and collection, and grouped in time: one std::vector<sim::PhotonSignal>.
#include <sys/stat.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "PhotonTransport/RateInfo.h"
#include "PhotonTransport/func/LightTransport.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/PhotonSignal.h"
#include "Simulation/Simulation.h"
#include "Utilities/func/RandHisto.h"

#include "CLHEP/Random/RandFlat.h"
#include "CLHEP/Random/RandGaussQ.h"
#include "TFile.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TSystem.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace photrans {

class ImprovedTransport : public art::EDProducer {
public:
  /// Keys: "FilterModuleLabel", the detector tables "rozi", "nd", "fd", and "Seed" (default a
  /// fresh `sim::GetRandomNumberSeed()`, which is drawn in any case).
  explicit ImprovedTransport(const fhicl::ParameterSet& pset);
  ~ImprovedTransport() override;

  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;

  /// Transmission of the fibre over `distance` cm; an empty or odd "AttenPars" gives 1 (warned
  /// once per job).
  double FiberTransmission(double distance);
  /// Reads the two histogram files into the collection-rate bins; false when a histogram is
  /// missing (reported on standard error).
  bool LoadHistos();
  void StepAlongHit(const sim::FLSHit& hit);
  void CreatePhotoElectrons(double mean, double stepTime, double distance, RateInfo& r, double& expected);
  void ClusterPhotoElectrons(int plane, int cell, int trackId);

private:
  std::string FindOnSearchPath(const std::string& name) const;

  std::string fFilterModuleLabel;
  fhicl::ParameterSet fPSetROZI, fPSetND, fPSetFD;
  double fPhotonsPerMeV = 0;
  double fXViewFactor = 0, fYViewFactor = 0;
  double fQuantumEff = 0;
  double fFiberIndexOfRefraction = 1;
  std::vector<double> fAttenPars;
  double fTimeClustering = 0;
  bool fWriteEmptySignals = false;
  double fStep = 1;
  bool fApplyBirks = false;
  std::string fCollectionRateFile;
  bool fApplyFiberSmearing = false;
  double fAPDExcessNoiseFactor = 0;
  std::string fSmearingHistoFile;
  double fFiberSpeedOfLight = 0;  ///< cm/ns
  std::unique_ptr<TH2D> fCollectionRateHisto;
  std::unique_ptr<TH1D> fFiberSmearingHisto;
  std::vector<RateInfo> fRateInfo;
  std::vector<double> fPETimes;
  std::unique_ptr<std::vector<sim::PhotonSignal>> fSignals;
  std::unique_ptr<CLHEP::RandFlat> fFlat;
  std::unique_ptr<CLHEP::RandGaussQ> fGauss;
  std::unique_ptr<RandHisto> fRandHisto;
  bool fFirstTime = true;
  bool fWarnedAttenPars = false;
};

ImprovedTransport::ImprovedTransport(const fhicl::ParameterSet& pset)
  : fFilterModuleLabel(pset.get<std::string>("FilterModuleLabel")),
    fPSetROZI(pset.get<fhicl::ParameterSet>("rozi")),
    fPSetND(pset.get<fhicl::ParameterSet>("nd")),
    fPSetFD(pset.get<fhicl::ParameterSet>("fd")),
    fSignals(std::make_unique<std::vector<sim::PhotonSignal>>())
{
  const unsigned int defaultSeed = sim::GetRandomNumberSeed();
  const unsigned int seed = pset.get<unsigned int>("Seed", defaultSeed);
  CLHEP::HepRandomEngine& engine = createEngine(seed);
  fFlat = std::make_unique<CLHEP::RandFlat>(engine);
  fGauss = std::make_unique<CLHEP::RandGaussQ>(engine, 0, 1);
  fRandHisto = std::make_unique<RandHisto>(engine);
  produces<std::vector<sim::PhotonSignal>>();
}

ImprovedTransport::~ImprovedTransport() = default;

std::string ImprovedTransport::FindOnSearchPath(const std::string& name) const
{
  std::string path;
  if (!cet::search_path("FW_SEARCH_PATH").find_file(name, path)) path = name;  // relative to the working directory
  mf::LogInfo("ImprovedTransport") << "using " << path << " for " << name;
  return path;
}

void ImprovedTransport::beginRun(art::Run&)
{
  if (!fFirstTime) return;
  art::ServiceHandle<geo::Geometry> geom;
  const fhicl::ParameterSet* table = nullptr;
  switch (geom->DetId()) {
    case 2: table = &fPSetFD; break;
    case 3: table = &fPSetROZI; break;
    case 1: table = &fPSetND; break;
    default: throw cet::exception("ImprovedTransport") << "Unknown detector (id " << geom->DetId() << ")";
  }
  fPhotonsPerMeV = table->get<double>("PhotonsPerMeV");
  fXViewFactor = table->get<double>("XViewFactor");
  fYViewFactor = table->get<double>("YViewFactor");
  fQuantumEff = table->get<double>("QuantumEff");
  fFiberIndexOfRefraction = table->get<double>("FiberIndexOfRefraction");
  fAttenPars = table->get<std::vector<double>>("AttenPars");
  fTimeClustering = table->get<double>("TimeClustering");
  fWriteEmptySignals = table->get<bool>("WriteEmptySignals");
  fStep = table->get<double>("Step");
  fApplyBirks = table->get<bool>("ApplyBirks");
  fCollectionRateFile = table->get<std::string>("CollectionRateFile");
  fSmearingHistoFile = table->get<std::string>("SmearingHistoFile");
  fApplyFiberSmearing = table->get<bool>("ApplyFiberSmearing");
  fAPDExcessNoiseFactor = table->get<double>("APDExcessNoiseFactor");
  table->get<int>("MessageLevel");
  if (!(fStep > 0)) throw cet::exception("Configuration") << "ImprovedTransport: Step must be positive (" << fStep << " cm)";
  fFiberSpeedOfLight = 29.9792458 / fFiberIndexOfRefraction;

  struct stat sb;
  fCollectionRateFile = FindOnSearchPath(fCollectionRateFile);
  if (fCollectionRateFile.empty() || ::stat(fCollectionRateFile.c_str(), &sb) != 0)
    throw cet::exception("NoCollectionRateFile") << "collection rate file " << fCollectionRateFile << " not found!\n"
                                                 << __FILE__ << ":" << __LINE__ << "\n";
  fSmearingHistoFile = FindOnSearchPath(fSmearingHistoFile);
  if (fSmearingHistoFile.empty() || ::stat(fSmearingHistoFile.c_str(), &sb) != 0)
    throw cet::exception("NoSmearingHistoFile") << "smearing histo file " << fSmearingHistoFile << " not found!\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";
  if (!LoadHistos())
    throw cet::exception("NoCollectionRateHisto") << "can't load histos\n" << __FILE__ << ":" << __LINE__ << "\n";
  fFirstTime = false;
}

bool ImprovedTransport::LoadHistos()
{
  if (gSystem->AccessPathName(fCollectionRateFile.c_str()))
    throw cet::exception("NoCollectionRateFile") << "ImprovedTransport: Unable to open " << fCollectionRateFile << "\n"
                                                 << __FILE__ << ":" << __LINE__ << "\n";
  if (gSystem->AccessPathName(fSmearingHistoFile.c_str()))
    throw cet::exception("NoSmearingHistoFile") << "ImprovedTransport: Unable to open " << fSmearingHistoFile << "\n"
                                                << __FILE__ << ":" << __LINE__ << "\n";
  {
    std::unique_ptr<TFile> file(TFile::Open(fCollectionRateFile.c_str(), "READ"));
    TH2D* h = file && !file->IsZombie() ? file->Get<TH2D>("dT_dZ_CollectionRate") : nullptr;
    if (h == nullptr) {
      std::cerr << "ImprovedTransport: Histogram dT_dZ_CollectionRate not found in " << fCollectionRateFile << std::endl;
      return false;
    }
    fCollectionRateHisto.reset(static_cast<TH2D*>(h->Clone()));
    fCollectionRateHisto->SetDirectory(nullptr);
  }
  {
    std::unique_ptr<TFile> file(TFile::Open(fSmearingHistoFile.c_str(), "READ"));
    TH1D* h = file && !file->IsZombie() ? file->Get<TH1D>("Dt_per_z") : nullptr;
    if (h == nullptr) {
      std::cerr << "ImprovedTransport: Histogram Dt_per_z_distribution not found in " << fSmearingHistoFile << std::endl;
      return false;
    }
    fFiberSmearingHisto.reset(static_cast<TH1D*>(h->Clone()));
    fFiberSmearingHisto->SetDirectory(nullptr);
  }

  fRateInfo.clear();
  const TH2D& map = *fCollectionRateHisto;
  const TAxis* xa = map.GetXaxis();
  const TAxis* ya = map.GetYaxis();
  for (int i = 1; i <= xa->GetNbins(); ++i) {
    RateInfo pos, neg;
    pos.z = xa->GetBinCenter(i);
    neg.z = -xa->GetBinCenter(i);
    pos.zWidth = neg.zWidth = xa->GetBinWidth(i);
    const std::string n = std::to_string(i);
    pos.timePDF = std::make_unique<TH1D>(("timePDF_Pos_" + n).c_str(), "", ya->GetNbins(), ya->GetXmin(), ya->GetXmax());
    neg.timePDF = std::make_unique<TH1D>(("timePDF_Neg_" + n).c_str(), "", ya->GetNbins(), ya->GetXmin(), ya->GetXmax());
    pos.timePDF->SetDirectory(nullptr);
    neg.timePDF->SetDirectory(nullptr);
    for (int j = 1; j <= ya->GetNbins(); ++j) {
      const double half = map.GetBinContent(i, j) / 2;
      pos.timePDF->SetBinContent(j, half);
      neg.timePDF->SetBinContent(j, half);
      pos.rate += half;
      neg.rate += half;
    }
    fRateInfo.push_back(std::move(pos));
    fRateInfo.push_back(std::move(neg));
  }
  return true;
}

void ImprovedTransport::produce(art::Event& evt)
{
  const auto& lists = *evt.getValidHandle<std::vector<sim::FLSHitList>>(art::InputTag(fFilterModuleLabel));
  fSignals->clear();
  for (const sim::FLSHitList& list : lists)
    for (const sim::FLSHit& hit : list.fHits) StepAlongHit(hit);
  auto out = std::make_unique<std::vector<sim::PhotonSignal>>(std::move(*fSignals));
  fSignals->clear();
  evt.put(std::move(out));
}

double ImprovedTransport::FiberTransmission(double distance)
{
  bool valid = true;
  const double t = photrans::FiberTransmission(fAttenPars, distance, valid);
  if (!valid && !fWarnedAttenPars) {
    mf::LogWarning("AttenPars") << (fAttenPars.empty() ? "No AttenPars entries.  Fiber transmission set to 1!"
                                                       : "Odd number of AttenPars entries.  Fiber transmission set to 1!");
    fWarnedAttenPars = true;
  }
  return t;
}

void ImprovedTransport::StepAlongHit(const sim::FLSHit& hit)
{
  fPETimes.clear();
  double expected = 0;
  const double G = 1000 * fPhotonsPerMeV * fQuantumEff;

  art::ServiceHandle<geo::Geometry> geom;
  const geo::PlaneGeo* plane = geom->Plane(hit.GetPlaneID());
  const geo::CellGeo* cell = plane->Cell(hit.GetCellID());
  if (cell == nullptr)
    throw cet::exception("ImprovedTransport") << "deposit of track " << hit.GetTrackID() << " in plane "
                                              << hit.GetPlaneID() << " cell " << hit.GetCellID()
                                              << ", which the geometry lacks (transport and photon transport saw "
                                                 "different geometries)";
  if (hit.GetNPoints() < 1)
    throw cet::exception("ImprovedTransport") << "deposit of track " << hit.GetTrackID() << " in plane "
                                              << hit.GetPlaneID() << " cell " << hit.GetCellID() << " has no points";
  const double xa = hit.GetEntryX(), ya = hit.GetEntryY(), za = hit.GetEntryZ(), ta = hit.GetEntryT();
  const double xb = hit.GetExitX(), yb = hit.GetExitY(), zb = hit.GetExitZ(), tb = hit.GetExitT();
  const double L = std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya) + (zb - za) * (zb - za));
  const float edep = fApplyBirks ? hit.GetEdepBirks() : hit.GetEdep();
  if (!std::isfinite(L) || !std::isfinite(ta) || !std::isfinite(tb) || !std::isfinite(edep))
    throw cet::exception("ImprovedTransport") << "deposit of track " << hit.GetTrackID() << " in plane "
                                              << hit.GetPlaneID() << " cell " << hit.GetCellID()
                                              << " has a non-finite position, time or energy";
  const double H = cell->HalfL();
  const double P = geom->GetPigtail(cell->Id());
  const double V = plane->View() == geo::kX ? fXViewFactor : fYViewFactor;
  const int n = static_cast<int>(std::ceil(L / fStep));
  for (int k = 0; k < n; ++k) {
    const double zk = za + (k + 0.5) * (zb - za) / n;
    const double tk = ta + (k + 0.5) * (tb - ta) / n;
    const float ek = edep / static_cast<float>(n);
    for (RateInfo& r : fRateInfo) {
      const double c = r.z + zk;
      if (std::fabs(c) - r.zWidth / 2 > H) continue;
      const double f = H > std::fabs(c) + r.zWidth / 2 ? 1 : (H - (std::fabs(c) - r.zWidth / 2)) / r.zWidth;
      const double mu = G * ek * r.rate * f * V;
      CreatePhotoElectrons(mu / 2, tk, H - c + P, r, expected);
      CreatePhotoElectrons(mu / 2, tk, 3 * H + c + P, r, expected);
    }
  }
  const std::size_t before = fSignals->size();
  ClusterPhotoElectrons(hit.GetPlaneID(), hit.GetCellID(), hit.GetTrackID());
  const std::size_t added = fSignals->size() - before;
  if (added > 0) {
    for (std::size_t i = before; i < fSignals->size(); ++i) (*fSignals)[i].SetPoissonLambda(expected / added);
  }
  else if (fWriteEmptySignals) {
    sim::PhotonSignal& s = fSignals->emplace_back(hit.GetEntryT(), 0);
    s.SetPlaneCell(hit.GetPlaneID(), hit.GetCellID());
    s.SetTrackId(hit.GetTrackID());
    s.SetPoissonLambda(expected);
  }
}

void ImprovedTransport::CreatePhotoElectrons(double mean, double stepTime, double distance, RateInfo& r,
                                             double& expected)
{
  const double transmission = FiberTransmission(distance);
  const double e = transmission * mean;
  expected += e;
  if (!(e > 0)) return;
  const int count = LogNormalCount(e, fAPDExcessNoiseFactor, fGauss->fire());
  const double transit = stepTime + distance / fFiberSpeedOfLight;
  for (int i = 0; i < count; ++i) {
    double delay, y, z;
    fRandHisto->GetRandom(r.timePDF.get(), delay, y, z);
    double time = transit + delay;
    if (fApplyFiberSmearing) {
      double spread;
      for (;;) {
        double x;
        fRandHisto->GetRandom(fFiberSmearingHisto.get(), x, y, z);
        spread = distance * x;
        const double weight = FiberTransmission(distance + spread * fFiberSpeedOfLight) / transmission;
        if (fFlat->fire() <= weight) break;
      }
      time += spread;
    }
    fPETimes.push_back(time);
  }
}

void ImprovedTransport::ClusterPhotoElectrons(int plane, int cell, int trackId)
{
  for (const auto& [mean, count] : ClusterTimes(fPETimes, fTimeClustering)) {
    sim::PhotonSignal& s = fSignals->emplace_back(mean, count);
    s.SetPlaneCell(plane, cell);
    s.SetTrackId(trackId);
  }
}

}  // namespace photrans

DEFINE_ART_MODULE(photrans::ImprovedTransport)
