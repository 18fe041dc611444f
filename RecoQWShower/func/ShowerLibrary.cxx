#include "RecoQWShower/func/ShowerLibrary.h"

#include <cstdio>
#include <fstream>
#include <iostream>

#include "TFile.h"
#include "TTree.h"
#include "Utilities/func/EnvExpansion.h"
#include "cetlib_except/exception.h"

namespace qwshower {

namespace {

const std::array<std::string, 12> kFiles = {
  "e10kdedxhist_fd_nue_cc.root", "g10kdedxhist_fd_nue_cc.root",    "mu10kdedxhist_fd_nue_cc.root",
  "pi010kdedxhist_fd_nue_cc.root", "",                              "protondedxhist_fd.root",
  "neutrondedxhist_fd.root",     "pidedxhist_fd.root",             "e10kdedxhist_fd_nue_ccqe.root",
  "e10kdedxhist_fd_nue_ccres.root", "e10kdedxhist_fd_nue_ccdis.root", "e10kdedxhist_fd_nue_cccoh.root"};

const std::string kAllLL = "@egLLL,@egLLT,@emuLLL,@emuLLT,@epi0LLL,@epi0LLT,@epLLL,@epLLT,@enLLL,@enLLT,@epiLLL,@epiLLT";
const std::array<std::string, kNNetworks> kLayouts = {
  kAllLL + ",@pi0mass,@shE,@vtxgev,@gap,@costheta:22:12:6:type",
  kAllLL + ",@pi0mass,@shE,@vtxgev,@gap:22:12:6:type",
  "@egLLL,@egLLT,@epi0LLL,@epi0LLT,@epLLL,@epLLT,@enLLL,@enLLT,@epiLLL,@epiLLT,@shE,@gap:18:12:6:type",
  kAllLL + ",@pi0mass,@shE,@vtxgev,@gap,@costheta,@nuE:22:12:6:type",
  kAllLL + ",@pi0mass,@shE,@vtxgev,@gap,@nuE:22:12:6:type"};
const std::array<std::string, kNNetworks> kWeightFiles = {
  "weights_shape_fd_elec.txt", "weights_shape_fd_elec_NoCos.txt", "weights_shower_fd_elec.txt",
  "weights_shape_fd_elec_E.txt", "weights_shape_fd_elec_E_NoCos.txt"};

std::size_t LongIndex(int r, int e, int l) { return (std::size_t(r) * kNEnergyBins + e) * kNLongPositions + l; }
std::size_t TransIndex(int r, int e, int t) { return (std::size_t(r) * kNEnergyBins + e) * kNTransBands + t; }

// Reads one histogram, detached from its file so that it outlives it.
std::unique_ptr<TH1D> Take(TFile& file, const std::string& path, const char* name)
{
  TH1D* h = file.Get<TH1D>(name);
  if (h == nullptr)
    throw cet::exception("FileNotOpen") << "histogram \"" << name << "\" is missing from " << path << "\n";
  h->SetDirectory(nullptr);
  return std::unique_ptr<TH1D>(h);
}

}  // namespace

const std::string& DedxLibraryFile(int h) { return kFiles.at(h); }
const std::string& NetworkLayout(ShowerNetwork n) { return kLayouts.at(n); }
const std::string& NetworkWeightFile(ShowerNetwork n) { return kWeightFiles.at(n); }

void CheckDetector(int detid, const char* file, int line)
{
  if (detid < 1 || detid > 3)
    throw cet::exception("BAD DETID") << file << ":" << line << " Bad detector id = " << detid << "\n";
}

void ShowerLibrary::LoadDedxHistograms(int detid, const std::string& libraryPath)
{
  CheckDetector(detid, __FILE__, __LINE__);
  const std::string dir = util::EnvExpansion(libraryPath);
  char name[64];
  for (int h = 0; h < 12; ++h) {
    if (h == kHadron) continue;
    const std::string path = dir + kFiles[h];
    std::unique_ptr<TFile> file(TFile::Open(path.c_str(), "READ"));
    if (!file || file->IsZombie() || !file->IsOpen())
      throw cet::exception("FileNotOpen") << "cannot open the dE/dx library file " << path << "\n";
    std::cout << "PID Dedx File " << path << " is loaded." << std::endl;
    auto& plane = fPlane[h];
    auto& trans = fTrans[h];
    plane.resize(std::size_t(kNRegions) * kNEnergyBins * kNLongPositions);
    trans.resize(std::size_t(kNRegions) * kNEnergyBins * kNTransBands);
    for (int r = 0; r < kNRegions; ++r)
      for (int e = 0; e < kNEnergyBins; ++e)
        for (int l = 0; l < kNLongPositions; ++l) {
          std::snprintf(name, sizeof name, "ht_%d_%d_%d", r, e, l);
          plane[LongIndex(r, e, l)] = Take(*file, path, name);
        }
    for (int r = 0; r < kNRegions; ++r)
      for (int e = 0; e < kNEnergyBins; ++e)
        for (int t = 0; t < kNTransBands; ++t) {
          std::snprintf(name, sizeof name, "httrans_%d_%d_%d", r, e, t);
          trans[TransIndex(r, e, t)] = Take(*file, path, name);
        }
    file->Close();
  }
  fHasDedx = true;
}

void ShowerLibrary::LoadTreeWeights(int detid, const std::string& libraryPath)
{
  CheckDetector(detid, __FILE__, __LINE__);
  const std::string dir = util::EnvExpansion(libraryPath);
  // The networks only need the input branches declared; the tree is never filled or written.
  TTree tree("trainTree_shape", "m_trainTree_shape", 99);
  tree.SetDirectory(nullptr);
  double inputs[19] = {};
  int type = 0;
  const char* names[19] = {"egLLL", "egLLT", "emuLLL", "emuLLT", "epi0LLL", "epi0LLT", "epLLL",  "epLLT",   "enLLL", "enLLT",
                           "epiLLL", "epiLLT", "gap",   "pi0mass", "vtxgev", "shE",    "nuE",    "costheta", "length"};
  for (int i = 0; i < 19; ++i) tree.Branch(names[i], &inputs[i], (std::string(names[i]) + "/D").c_str(), 32000);
  tree.Branch("type", &type, "type/I", 32000);
  for (int n = 0; n < kNNetworks; ++n) {
    const std::string path = dir + kWeightFiles[n];
    auto net = std::make_unique<TMultiLayerPerceptron>(kLayouts[n].c_str(), &tree, "Entry$%2==0", "", TNeuron::kSigmoid);
    if (!std::ifstream(path) || !net->LoadWeights(path.c_str()))
      throw cet::exception("FileNotOpen") << "cannot load the network weights " << path << "\n";
    fNetworks[n] = std::move(net);
  }
}

void ShowerLibrary::SetPlaneDedx(int h, int r, int e, int l, std::unique_ptr<TH1D> hist)
{
  auto& t = fPlane.at(h);
  if (t.empty()) t.resize(std::size_t(kNRegions) * kNEnergyBins * kNLongPositions);
  hist->SetDirectory(nullptr);
  t.at(LongIndex(r, e, l)) = std::move(hist);
}

const TH1D* ShowerLibrary::PlaneDedx(int h, int r, int e, int l) const
{
  const auto& t = fPlane.at(h);
  return t.empty() ? nullptr : t.at(LongIndex(r, e, l)).get();
}

const TH1D* ShowerLibrary::TransDedx(int h, int r, int e, int t) const
{
  const auto& tab = fTrans.at(h);
  return tab.empty() ? nullptr : tab.at(TransIndex(r, e, t)).get();
}

}  // namespace qwshower
