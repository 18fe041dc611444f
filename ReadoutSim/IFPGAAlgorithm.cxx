#include "ReadoutSim/IFPGAAlgorithm.h"

#include <sys/stat.h>

#include <memory>

#include "Geometry/Geometry.h"
#include "ReadoutSim/FPGAAlgorithms.h"
#include "RunHistoryService/RunHistoryService.h"
#include "Utilities/func/RandHisto.h"
#include "GeometryObjects/PlaneGeo.h"

#include "TFile.h"
#include "TH1F.h"
#include "TSystem.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace rsim {

IFPGAAlgorithm::IFPGAAlgorithm(const fhicl::ParameterSet& pset) : CommonParameters(pset)
{
  if (fUseRandomThresholds && fUseDBThresholds)
    throw cet::exception("Configuration") << "FPGAAlgorithm: UseRandomThreshold and UseDBThreshold cannot both be true";
  if (!fUseRandomThresholds) return;
  const std::string name = fThresholdFile;
  std::string path;
  struct stat sb;
  if (!cet::search_path("FW_SEARCH_PATH").find_file(name, path) || ::stat(path.c_str(), &sb) != 0)
    throw cet::exception("FileNotOpen") << "FPGAAlgorithms: Unable to find " << name << " with the threshold PDF\n"
                                        << __FILE__ << ":" << __LINE__ << "\n";
  fThresholdFile = path;
  if (gSystem->AccessPathName(path.c_str()))
    throw cet::exception("FileNotOpen") << "FPGAAlgorithms: Unable to open " << name << " to get the threshold PDF";
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  TH1* h = file && !file->IsZombie() ? file->Get<TH1>("thresholds") : nullptr;
  if (h == nullptr)
    throw cet::exception("FatalRootError") << "FPGAAlgorithms: Unable to get thresholds histogram from " << name;
  fThresholdPDF.reset(static_cast<TH1*>(h->Clone("ThresholdPDF")));
  fThresholdPDF->SetDirectory(nullptr);
  file->Close();
}

IFPGAAlgorithm::~IFPGAAlgorithm() = default;

void IFPGAAlgorithm::FetchThresholds()
{
  fThresholdMap.clear();
  art::ServiceHandle<geo::Geometry> geom;
  std::vector<unsigned> cellsPerPlane;
  for (unsigned p = 0; p < geom->NPlanes(); ++p) cellsPerPlane.push_back(geom->Plane(p)->Ncells());
  if (fUseRandomThresholds) {
    RandHisto rand(art::ServiceHandle<art::RandomNumberGenerator>()->getEngine());
    for (unsigned ncells : cellsPerPlane) {
      std::vector<int>& row = fThresholdMap.emplace_back(ncells);
      for (int& t : row) {
        double x, y, z;
        rand.GetRandom(fThresholdPDF.get(), x, y, z);
        t = static_cast<int>(x);
      }
    }
  }
  else if (fUseDBThresholds) {
    art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
    FetchDBThresholds(*rh, cellsPerPlane);
  }
  if (fThresholds == nullptr) {
    fThresholds = art::ServiceHandle<art::TFileService>()->make<TH1F>("fThresholds", ";Thresholds", 501, 0., 500.);
    for (const auto& row : fThresholdMap)
      for (int t : row) fThresholds->Fill(t);
  }
}

void IFPGAAlgorithm::FetchDBThresholds(onyx::dbi::RunHistory& rh, const std::vector<unsigned>& cellsPerPlane)
{
  fThresholdMap.clear();
  mf::LogInfo("ThresholdDB") << "Fetching thresholds for run " << rh.RunNumber();
  if (!rh.LoadDAQRunHistory()) throw cet::exception("DatabaseFailure") << "RunHistory::LoadDAQRunHistory failed";
  if (!rh.LoadPixelInfo()) throw cet::exception("DatabaseFailure") << "RunHistory::LoadPixelInfo failed";
  if (!rh.LoadAPDSettings()) throw cet::exception("DatabaseFailure") << "RunHistory::LoadAPDSettings failed";
  if (!rh.LoadHardwareInfo()) throw cet::exception("DatabaseFailure") << "RunHistory::LoadHardwareInfo failed";
  for (unsigned p = 0; p < cellsPerPlane.size(); ++p) {
    std::vector<int>& row = fThresholdMap.emplace_back(cellsPerPlane[p]);
    for (unsigned c = 0; c < cellsPerPlane[p]; ++c) {
      bool ok = false;
      const int t = rh.GetThreshold(geo::OfflineChan(p, c), ok);
      // A channel without a usable threshold gets full scale: it never triggers.
      row[c] = ok && t > 29 ? t : 4095;
    }
  }
}

std::unique_ptr<IFPGAAlgorithm> CreateFPGAAlgorithm(const fhicl::ParameterSet& pset)
{
  const std::string name = pset.get<std::string>("FPGAAlgorithm");
  if (name == "DualCorrelatedSampling") return std::make_unique<FPGA_DualCorrelatedSampling>(pset);
  if (name == "FPGA_MatchedFiltering") return std::make_unique<FPGA_MatchedFiltering>(pset);
  if (name == "DumpASICOutput") return std::make_unique<FPGA_DumpASICOutput>(pset);
  throw cet::exception("Configuration") << "Unknown FPGA algorithm \"" << name << "\" (FPGAAlgorithm)";
}

}  // namespace rsim
