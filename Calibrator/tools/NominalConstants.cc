// Writes the nominal calibration constants of a generated detector as CSV files that the
// calibrator reads without a database (docs/hit-calibration.md has the values and layout):
//   calib_nominal_constants OUTDIR [--fitted-mc] GDML[=ALIAS]...
// For each GDML file: OUTDIR/<file base name>/atten_consts_{mc,data}.csv,
// atten_points_{mc,data}.csv, abs_consts{,_mc}.csv and timing_consts.csv, and the same under
// OUTDIR/ALIAS when given (the detector's default set). "--fitted-mc" before a GDML file leaves
// out its simulation curves and scale (atten_consts_mc, atten_points_mc, abs_consts_mc) and
// removes earlier ones: the constants fitted on the simulated detector, committed under
// Calibrator/constants/ of the source tree, serve them, and a nominal file of the same name in
// the build tree (first on FW_SEARCH_PATH) would shadow them.
//   calib_nominal_constants --full-data OUTDIR GDML
// writes a synthetic data set of the load benchmarks instead: a curve with 10 points for every
// channel of the detector (OUTDIR/atten_consts_full.csv, OUTDIR/atten_points_full.csv).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "Calibrator/func/AttenCurve.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

// The nominal curve: 5 PE/cm × (exp(w/400) + reflected term) + 0.5 PE/cm, no roll-off, flat
// residual points at both ends of the cell.
calib::AttenCurve Nominal(int det, geo::OfflineChan chan, double halfL)
{
  calib::AttenCurve c;
  c.det = det;
  c.chan = chan;
  c.coeff_exp = 5;
  c.atten_length = 400;
  c.background = 0.5;
  c.edge_low = float(halfL);
  c.edge_high = float(halfL);
  c.coeff_low = 0;
  c.coeff_high = 0;
  c.chisq = 0.1f;
  c.cell_length = float(2 * halfL);
  c.AddInterpPoint(float(-halfL), 1);
  c.AddInterpPoint(float(halfL), 1);
  c.initialized = true;
  return c;
}

FILE* Open(const std::filesystem::path& p)
{
  FILE* f = std::fopen(p.c_str(), "w");
  if (!f) throw std::runtime_error("cannot write " + p.string());
  return f;
}

// Curves of every cell of `planeIdx` under encoded plane `encoded`.
void WritePlaneCurves(const geo::GeometryBase& geom, unsigned int planeIdx, int encoded, FILE* consts, FILE* points)
{
  const geo::PlaneGeo* plane = geom.Plane(planeIdx);
  for (unsigned int c = 0; c < plane->Ncells(); ++c) {
    const calib::AttenCurve curve = Nominal(geom.DetId(), geo::OfflineChan(uint16_t(encoded), uint16_t(c)),
                                            plane->Cell(int(c))->HalfL());
    curve.WriteToCSVs(consts, points, encoded < 1000);
  }
}

void WriteDetector(const std::string& gdml, const std::filesystem::path& dir, bool fittedMC)
{
  const std::string volume = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 "
                             "FiducialVolumeYLo: 50 FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 "
                             "BigBoxUsed: false BigBoxRange: 0 }";
  const fhicl::ParameterSet pset = fhicl::ParameterSet::make("GDML: \"" + gdml + "\" StoreTempGeo: \"/tmp\" fd: " +
                                                             volume + " nd: " + volume + " rozi: " + volume);
  const geo::GeometryBase geom(pset);
  const int det = geom.DetId();
  std::filesystem::create_directories(dir);

  if (fittedMC)
    for (const char* name : {"atten_consts_mc.csv", "atten_points_mc.csv", "abs_consts_mc.csv"})
      std::filesystem::remove(dir / name);
  FILE* mcConsts = fittedMC ? nullptr : Open(dir / "atten_consts_mc.csv");
  FILE* mcPoints = fittedMC ? nullptr : Open(dir / "atten_points_mc.csv");
  FILE* dataConsts = Open(dir / "atten_consts_data.csv");
  FILE* dataPoints = Open(dir / "atten_points_data.csv");
  for (int view = 0; view < 2; ++view) {
    const std::set<unsigned int>& planes = geom.GetPlanesByView(geo::View_t(view));
    if (planes.empty()) continue;
    if (!fittedMC) WritePlaneCurves(geom, *planes.begin(), view, mcConsts, mcPoints);
    WritePlaneCurves(geom, *planes.begin(), 1000 + view, dataConsts, dataPoints);
  }
  if (det == onyxdaq::cnv::kNEARDET && !fittedMC) {
    // Catcher curves per view, on the plane the cache describes them with.
    const unsigned int first = geom.FirstPlaneInMuonCatcher();
    for (int view = 0; view < 2; ++view) {
      unsigned int p = first;
      if (int(geom.Plane(first)->View()) != view) p = geom.NextPlaneOtherView(first, +1);
      WritePlaneCurves(geom, p, 10 + view, mcConsts, mcPoints);
    }
  }
  for (FILE* f : {mcConsts, mcPoints, dataConsts, dataPoints})
    if (f) std::fclose(f);

  // The scale of data and, unless fitted, of simulation: the same nominal rows.
  for (const char* name : {"abs_consts.csv", "abs_consts_mc.csv"}) {
    if (fittedMC && std::string(name) == "abs_consts_mc.csv") continue;
    FILE* abs = Open(dir / name);
    for (unsigned int d = 1; d <= (geom.NPlanes() + 63) / 64; ++d) std::fprintf(abs, "40,0.4,0.02,%u,1\n", d);
    std::fclose(abs);
  }

  std::set<int> dcms;
  const daqchannelmap::DAQChannelMap* map = daqchannelmap::DAQChannelMap::getInstance(det);
  for (unsigned int p = 0; p < geom.NPlanes(); ++p)
    for (unsigned int c = 0; c < geom.Plane(p)->Ncells(); ++c) {
      try {
        const auto d = map->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(det, p, c));
        dcms.insert(int(daqchannelmap::DAQChannelMap::getDiBlock(d) * 1000 + daqchannelmap::DAQChannelMap::getDCM(d)));
      }
      catch (const std::exception&) {
      }
    }
  FILE* timing = Open(dir / "timing_consts.csv");
  std::fprintf(timing, "#dcmoffset,sigma,stats,channel,tv\n");
  for (int key : dcms) std::fprintf(timing, "0,0,0,%d,1\n", key);
  std::fclose(timing);
  std::cout << "calib_nominal_constants: " << gdml << " -> " << dir.string() << '\n';
}

void WriteFullData(const std::string& gdml, const std::filesystem::path& dir)
{
  const std::string volume = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 "
                             "FiducialVolumeYLo: 50 FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 "
                             "BigBoxUsed: false BigBoxRange: 0 }";
  const geo::GeometryBase geom(fhicl::ParameterSet::make("GDML: \"" + gdml + "\" StoreTempGeo: \"/tmp\" fd: " +
                                                         volume + " nd: " + volume + " rozi: " + volume));
  std::filesystem::create_directories(dir);
  FILE* consts = Open(dir / "atten_consts_full.csv");
  FILE* points = Open(dir / "atten_points_full.csv");
  long curves = 0;
  for (unsigned int p = 0; p < geom.NPlanes(); ++p)
    for (unsigned int c = 0; c < geom.Plane(p)->Ncells(); ++c, ++curves) {
      const double halfL = geom.Plane(p)->Cell(int(c))->HalfL();
      calib::AttenCurve curve = Nominal(geom.DetId(), geo::OfflineChan(uint16_t(p), uint16_t(c)), halfL);
      curve.interp_pts.clear();
      for (int i = 0; i < 10; ++i) curve.AddInterpPoint(float(-halfL + 2 * halfL * i / 9), float(1 + 0.01 * (i % 3)));
      curve.WriteToCSVs(consts, points, false);
    }
  std::fclose(consts);
  std::fclose(points);
  std::cout << "calib_nominal_constants: " << curves << " curves with 10 points -> " << dir.string() << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc == 4 && std::string(argv[1]) == "--full-data") {
    try {
      WriteFullData(argv[3], argv[2]);
    }
    catch (const std::exception& e) {
      std::cerr << "calib_nominal_constants: " << e.what() << '\n';
      return 1;
    }
    return 0;
  }
  if (argc < 3) {
    std::cerr << "usage: calib_nominal_constants OUTDIR [--fitted-mc] GDML[=ALIAS]...\n";
    return 2;
  }
  try {
    bool fittedMC = false;
    for (int i = 2; i < argc; ++i) {
      std::string gdml = argv[i], alias;
      if (gdml == "--fitted-mc") {
        fittedMC = true;
        continue;
      }
      if (const std::size_t eq = gdml.find('='); eq != std::string::npos) {
        alias = gdml.substr(eq + 1);
        gdml.resize(eq);
      }
      std::string base = std::filesystem::path(gdml).stem().string();
      WriteDetector(gdml, std::filesystem::path(argv[1]) / base, fittedMC);
      if (!alias.empty()) WriteDetector(gdml, std::filesystem::path(argv[1]) / alias, fittedMC);
      fittedMC = false;
    }
    if (fittedMC) throw std::runtime_error("--fitted-mc names no GDML file after it");
  }
  catch (const std::exception& e) {
    std::cerr << "calib_nominal_constants: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
