// atten_fit: the project's tool that makes attenuation constants from the photo-electron
// response tree ("HitTree" of PEResponse). XY-quality hits with a path and a good channel give
// pe / path in bins of the curve coordinate; each curve is fitted (calib::FitAttenuation) and
// written with AttenCurve::WriteToCSVs (docs/calibration-response.md).
//
//   atten_fit mc|data --gdml FILE --consts OUT.csv --points OUT.csv [--tree NAME] [--min-hits N]
//             [--bins N] [--pool] [--truth] FILE.root...
//
// "mc": one curve per (view, cell number), encoded plane = view (10 + view for the near
// detector's muon catcher). "data": one curve per channel and the per-view fallbacks (plane
// 1000 + view). A curve below --min-hits hits gets no row. "--pool" (mc only) fits the hits of
// all cells of a view together and writes that curve for every cell number of the view (the
// cells must share one length): a small sample still gives every cell a curve. Each fitted
// curve of a view's pool is also printed ("view V: lambda = ..."). "--truth" (mc only; the tree's
// "truemev" branch, PEResponse "FillTruth") fits photo-electrons per true deposit instead of per
// estimated cm: each bin's Σpe / Σtrue times the mean true deposit per cm of all the fit's hits
// (calib::AttenProfile::FillTruth, why in AttenFit.h); hits without a true deposit are left out.
// Exit 0 on success, 1 on bad input.
#include <cstdio>
#include <cmath>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Calibration/func/AttenFit.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TChain.h"
#include "TFile.h"
#include "TTree.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

int Usage(const char* prog)
{
  std::cerr << "Usage: " << prog
            << " mc|data --gdml FILE --consts OUT.csv --points OUT.csv [--tree NAME] [--min-hits N] [--bins N] [--pool]"
               " [--truth] FILE.root..."
            << std::endl;
  return 1;
}

std::unique_ptr<geo::GeometryBase> LoadGeometry(const std::string& gdml)
{
  const std::string det =
      "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
      "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";
  return std::make_unique<geo::GeometryBase>(fhicl::ParameterSet::make(
      "GDML: \"" + gdml + "\" StoreTempGeo: \"/tmp\" fd: " + det + " nd: " + det + " rozi: " + det));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2) return Usage(argv[0]);
  const std::string mode = argv[1];
  if (mode != "mc" && mode != "data") return Usage(argv[0]);
  std::string gdml, constsPath, pointsPath, treeName = "pe/HitTree";
  long minHits = 2000;
  int nbins = 40;
  bool pool = false, truth = false;
  std::vector<std::string> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--gdml") gdml = value();
    else if (a == "--consts") constsPath = value();
    else if (a == "--points") pointsPath = value();
    else if (a == "--tree") treeName = value();
    else if (a == "--min-hits") minHits = std::atol(value().c_str());
    else if (a == "--bins") nbins = std::atoi(value().c_str());
    else if (a == "--pool") pool = true;
    else if (a == "--truth") truth = true;
    else if (a.rfind("--", 0) == 0) return Usage(argv[0]);
    else inputs.push_back(a);
  }
  if (gdml.empty() || constsPath.empty() || pointsPath.empty() || inputs.empty() || nbins < 4 ||
      ((pool || truth) && mode != "mc"))
    return Usage(argv[0]);

  std::unique_ptr<geo::GeometryBase> geom;
  try {
    geom = LoadGeometry(gdml);
  } catch (const std::exception& e) {
    std::cerr << "atten_fit: cannot load the geometry " << gdml << ": " << e.what() << std::endl;
    return 1;
  }
  TChain chain(treeName.c_str());
  for (const std::string& f : inputs) {
    TFile file(f.c_str(), "READ");
    TTree* tree = file.IsZombie() ? nullptr : file.Get<TTree>(treeName.c_str());
    if (!tree) {
      std::cerr << "atten_fit: " << f << " holds no tree " << treeName << std::endl;
      return 1;
    }
    if (truth && !tree->GetBranch("truemev")) {
      std::cerr << "atten_fit: the tree " << treeName << " of " << f
                << " has no branch truemev (--truth needs PEResponse's \"FillTruth\")" << std::endl;
      return 1;
    }
    file.Close();
    chain.Add(f.c_str());
  }
  int plane = 0, cell = 0;
  float pe = 0, w = 0, path = 0, trueMeV = 0;
  bool isxyadj = false, isbad = false;
  if (truth) chain.SetBranchAddress("truemev", &trueMeV);
  chain.SetBranchAddress("plane", &plane);
  chain.SetBranchAddress("cell", &cell);
  chain.SetBranchAddress("pe", &pe);
  chain.SetBranchAddress("w", &w);
  chain.SetBranchAddress("path", &path);
  chain.SetBranchAddress("isxyadj", &isxyadj);
  chain.SetBranchAddress("isbad", &isbad);

  // Curves by encoded channel (plane x 1000 + cell of the curve), in ascending order.
  const bool mc = mode == "mc";
  const unsigned firstCatcher =
      geom->DetId() == onyxdaq::cnv::kNEARDET ? geom->FirstPlaneInMuonCatcher() : geo::kPLANE_NOT_FOUND;
  std::map<int, calib::AttenProfile> profiles;
  std::map<int, unsigned> cellsOfPool;  // pooled view code -> number of cell numbers
  double sumTrue = 0, sumPath = 0;       // --truth: the reference deposit per cm
  const Long64_t n = chain.GetEntries();
  for (Long64_t i = 0; i < n; ++i) {
    chain.GetEntry(i);
    if (!isxyadj || !(path > 0) || isbad || (truth && !(trueMeV > 0))) continue;
    if (plane < 0 || unsigned(plane) >= geom->NPlanes() || cell < 0 ||
        unsigned(cell) >= geom->Plane(unsigned(plane))->Ncells()) {
      std::cerr << "atten_fit: a hit of plane " << plane << " cell " << cell << " lies outside the geometry " << gdml
                << " (" << geom->NPlanes() << " planes): the hits were made on another detector" << std::endl;
      return 1;
    }
    const geo::PlaneGeo* pg = geom->Plane(unsigned(plane));
    const geo::CellGeo* cg = pg->Cell(cell);
    const int view = pg->View() == geo::kX ? 0 : 1;
    const double cw = calib::CurveW(*cg, w), length = 2 * cg->HalfL();
    const double y = pe / path;
    std::vector<int> keys;
    if (mc) {
      const bool catcher = firstCatcher != geo::kPLANE_NOT_FOUND && unsigned(plane) >= firstCatcher;
      const int code = catcher ? 10 + view : view;
      if (pool) {
        unsigned& nc = cellsOfPool[code];
        nc = std::max(nc, pg->Ncells());
        const auto it = profiles.find(code * 1000);
        if (it != profiles.end() && std::abs(it->second.CellLength() - length) > 0.01) {
          std::cerr << "atten_fit: --pool needs one cell length per view; plane " << plane << " cell " << cell
                    << " is " << length << " cm long, others " << it->second.CellLength() << " cm" << std::endl;
          return 1;
        }
      }
      keys.push_back(code * 1000 + (pool ? 0 : cell));
    } else {
      keys.push_back(plane * 1000 + cell);
      keys.push_back((1000 + view) * 1000 + cell);
    }
    for (const int key : keys) {
      auto it = profiles.find(key);
      if (it == profiles.end()) it = profiles.emplace(key, calib::AttenProfile(length, nbins)).first;
      if (truth) it->second.FillTruth(cw, pe, trueMeV);
      else it->second.Fill(cw, y);
    }
    sumTrue += trueMeV;
    sumPath += path;
    if ((i + 1) % 1000000 == 0) std::cerr << "atten_fit: " << (i + 1) << " of " << n << " hits" << std::endl;
  }

  if (truth) {
    if (!(sumPath > 0)) {
      std::cerr << "atten_fit: --truth: no hit with a true deposit" << std::endl;
      return 1;
    }
    for (auto& [key, profile] : profiles) profile.SetReference(sumTrue / sumPath);
    std::printf("atten_fit: --truth: PE per true deposit, scaled to %.5g MeV/cm (the mean over the fit's hits)\n",
                sumTrue / sumPath);
  }
  FILE* consts = std::fopen(constsPath.c_str(), "w");
  FILE* points = consts ? std::fopen(pointsPath.c_str(), "w") : nullptr;
  if (!consts || !points) {
    std::cerr << "atten_fit: cannot write " << (consts ? pointsPath : constsPath) << std::endl;
    if (consts) std::fclose(consts);
    return 1;
  }
  int written = 0, failed = 0, few = 0;
  for (const auto& [key, profile] : profiles) {
    if (profile.NHits() < minHits) {
      ++few;
      continue;
    }
    calib::AttenCurve curve;
    curve.det = geom->DetId();
    curve.chan = geo::OfflineChan::FromDBValidityChan(key);
    double lambdaError = 0;
    if (!calib::FitAttenuation(profile, curve, &lambdaError)) {
      std::cerr << "atten_fit: the fit of channel " << key << " (" << profile.NHits() << " hits) failed; no row"
                << std::endl;
      ++failed;
      continue;
    }
    if (!pool) {
      curve.WriteToCSVs(consts, points, mc);
      ++written;
      continue;
    }
    // The statistical error of the curve where it is least known: the largest relative
    // standard error of a bin's mean (the interpolation points carry the bins' means).
    double worstBin = 0;
    for (const calib::AttenProfile::Bin& b : profile.Populated()) worstBin = std::max(worstBin, b.error / b.mean);
    std::printf("atten_fit: view %d: lambda = %.6g +/- %.3g cm, A = %.6g, B = %.6g, chisq = %.4g, %ld hits, "
                "largest bin error %.2f %%\n",
                key / 1000, curve.atten_length, lambdaError, curve.coeff_exp, curve.background, curve.chisq,
                profile.NHits(), 100 * worstBin);
    for (unsigned c = 0; c < cellsOfPool[key / 1000]; ++c) {
      curve.chan = geo::OfflineChan(static_cast<unsigned short>(key / 1000), static_cast<unsigned short>(c));
      curve.WriteToCSVs(consts, points, mc);
      ++written;
    }
  }
  const bool ok = std::fclose(consts) == 0 && std::fclose(points) == 0;
  std::cout << "atten_fit: " << written << " curves written, " << few << " below " << minHits << " hits, " << failed
            << " failed fits" << std::endl;
  return ok ? 0 : 1;
}
