#include "ShowerLID/DedxDistribution.h"

#include <cstdio>
#include <iostream>

#include "Utilities/func/EnvExpansion.h"
#include "cetlib_except/exception.h"

namespace slid {

void DedxDistribution::Initialize(const fhicl::ParameterSet& pset, std::string key)
{
  const std::string dir = util::EnvExpansion(pset.get<std::string>("LibraryPath"));
  LoadHistFromFile(dir + pset.get<std::string>(key));
}

void DedxDistribution::LoadHistFromFile(std::string path)
{
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  if (!file || file->IsZombie())
    throw cet::exception("FileNotOpen") << "cannot open the dE/dx library file " << path << "\n";
  fPath = path;
  LoadDedxHistograms(file.get());
  file->Close("");
}

bool DedxDistribution::LoadDedxHistograms(TFile* file)
{
  char name[64];
  auto take = [&](std::unique_ptr<TH1D>& slot) {
    auto* h = file->Get<TH1D>(name);
    if (!h) throw cet::exception("FileNotOpen") << "histogram \"" << name << "\" is missing from " << fPath << "\n";
    h->SetDirectory(nullptr);  // owned here, readable after the file is closed
    slot.reset(h);
  };
  for (int r = 0; r < kNumXYRegion; ++r)
    for (int e = 0; e < kNumEnergyBin; ++e)
      for (int p = 0; p < kNumLongitudinalPlane; ++p) {
        std::snprintf(name, sizeof name, "ht_%d_%d_%d", r, e, p);
        take(fLongitudinalPlaneHitDedx[r][e][p]);
      }
  for (int r = 0; r < kNumXYRegion; ++r)
    for (int e = 0; e < kNumEnergyBin; ++e)
      for (int t = 0; t < kNumTransversePlane; ++t) {
        std::snprintf(name, sizeof name, "httrans_%d_%d_%d", r, e, t);
        take(fTransversePlaneCellDedx[r][e][t]);
      }
  return true;
}

TFile* LoadHistFromFile(TString name)
{
  std::cout << "LID Dedx File " << name.Data() << " is loaded." << std::endl;
  return TFile::Open(name.Data(), "");
}

}  // namespace slid
