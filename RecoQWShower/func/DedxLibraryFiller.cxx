#include "RecoQWShower/func/DedxLibraryFiller.h"

#include <cstdio>

#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/func/ShowerEnergy.h"
#include "RecoQWShower/func/ShowerLibrary.h"
#include "TFile.h"
#include "cetlib_except/exception.h"

namespace qwshower {

namespace {
std::size_t LongIndex(int r, int e, int l) { return (std::size_t(r) * kNEnergyBins + e) * kNLongPositions + l; }
std::size_t TransIndex(int r, int e, int t) { return (std::size_t(r) * kNEnergyBins + e) * kNTransBands + t; }
}  // namespace

DedxLibraryFiller::DedxLibraryFiller(int bins, double maxDedx)
{
  char name[64];
  auto make = [&] {
    auto h = std::make_unique<TH1D>(name, name, bins, 0.0, maxDedx);
    h->SetDirectory(nullptr);
    return h;
  };
  fPlane.resize(std::size_t(kNRegions) * kNEnergyBins * kNLongPositions);
  fTrans.resize(std::size_t(kNRegions) * kNEnergyBins * kNTransBands);
  for (int r = 0; r < kNRegions; ++r)
    for (int e = 0; e < kNEnergyBins; ++e) {
      for (int l = 0; l < kNLongPositions; ++l) {
        std::snprintf(name, sizeof name, "ht_%d_%d_%d", r, e, l);
        fPlane[LongIndex(r, e, l)] = make();
      }
      for (int t = 0; t < kNTransBands; ++t) {
        std::snprintf(name, sizeof name, "httrans_%d_%d_%d", r, e, t);
        fTrans[TransIndex(r, e, t)] = make();
      }
    }
}

void DedxLibraryFiller::Fill(const QWShower& rec)
{
  const int r = Region(0.5 * (rec.Start() + rec.Stop()));
  const int e = LibraryEnergyBin(rec.Energy());
  for (unsigned int q = 0; q < rec.WindowSize(); ++q) {
    const int l = LibraryPosition(q, rec.Dir().Z());
    if (l < kNLongPositions) fPlane[LongIndex(r, e, l)]->Fill(rec.PlaneDedx(q));
  }
  for (int t = 0; t < kNTransBands; ++t)
    if (rec.CellTransDedx(t) >= -0.5) fTrans[TransIndex(r, e, t)]->Fill(rec.CellTransDedx(t));
  ++fNFilled;
}

void DedxLibraryFiller::Write(const std::string& path) const
{
  TFile file(path.c_str(), "RECREATE");
  if (file.IsZombie() || !file.IsOpen())
    throw cet::exception("FileNotOpen") << "cannot write the dE/dx library file " << path << "\n";
  for (const auto& h : fPlane) file.WriteTObject(h.get());
  for (const auto& h : fTrans) file.WriteTObject(h.get());
  file.Close();
}

void DedxLibraryFiller::Add(const std::string& path)
{
  std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
  if (!file || file->IsZombie() || !file->IsOpen())
    throw cet::exception("FileNotOpen") << "cannot open the dE/dx library file " << path << "\n";
  for (auto* table : {&fPlane, &fTrans})
    for (auto& h : *table) {
      const TH1D* other = file->Get<TH1D>(h->GetName());
      if (other == nullptr)
        throw cet::exception("FileNotOpen") << "histogram \"" << h->GetName() << "\" is missing from " << path << "\n";
      h->Add(other);
    }
  // Every shower with planes fills position 0 once: those entries count the file's showers.
  double n = 0;
  for (int r = 0; r < kNRegions; ++r)
    for (int e = 0; e < kNEnergyBins; ++e) {
      const TH1D* h0 = file->Get<TH1D>(Plane(r, e, 0).GetName());
      n += h0->GetEntries();
    }
  fNFilled += static_cast<long>(n);
  file->Close();
}

const TH1D& DedxLibraryFiller::Plane(int r, int e, int l) const { return *fPlane.at(LongIndex(r, e, l)); }
const TH1D& DedxLibraryFiller::Trans(int r, int e, int t) const { return *fTrans.at(TransIndex(r, e, t)); }

}  // namespace qwshower
