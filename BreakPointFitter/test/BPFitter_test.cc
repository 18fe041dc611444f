// The break-point test harness: its fixed surface list on every event of a
// far-detector job, no product put, empty histograms; the path listing and the
// bubble sort as units; and the range kinematics of a path along one
// far-detector cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BreakPointFitter/BPFitter.h"
#include "BreakPointFitter/func/BPException.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "TFile.h"
#include "TH1F.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"

DEFINE_ART_MODULE(bpfit::BPFitter)

namespace {

const char *kDet = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 "
                   "FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                   "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: "
                   "false BigBoxRange: 0 }";

std::string GeometryConfig(const std::string &name) {
  return std::string("GDML: \"Geometry/gdml/") + name +
         ".gdml\" StoreTempGeo: \"/tmp\" fd: " + kDet + " nd: " + kDet +
         " rozi: " + kDet;
}

const geo::GeometryBase &Far() {
  static const geo::GeometryBase g(
      fhicl::ParameterSet::make(GeometryConfig("fardet-2013")));
  return g;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    out.push_back(l);
  return out;
}

TEST(BPFitter, EveryEventPrintsTheSameSurfacesAndPutsNothing) {
  const std::string hist = testing::TempDir() + "bpfitter_hist.root";
  std::remove(hist.c_str());
  std::vector<std::string> lines;
  int notFound = 0;
  {
    art::test::TestJob job("process_name: BPTest\nservices: { Geometry: { " +
                           GeometryConfig("fardet-2013") +
                           " } TFileService: { fileName: \"" + hist +
                           "\" } }\n"
                           "physics: { producers: { bp: { module_type: "
                           "BPFitter SliceLabel: \"slicer\" "
                           "VertexLabel: \"vertex\" ClusterLabel: \"prong\" "
                           "WeightByQ: false } } p: [bp] "
                           "trigger_paths: [p] }\n");
    job.addEvent({1, 1, 1});
    job.addEvent({1, 1, 2});
    job.onEvent([&](const art::Event &e) {
      art::Handle<std::vector<rb::Track>> tracks;
      art::Handle<art::Assns<rb::Track, rb::Vertex>> assns;
      if (!e.getByLabel("bp", tracks))
        ++notFound;
      if (!e.getByLabel("bp", assns))
        ++notFound;
    });
    testing::internal::CaptureStdout();
    try {
      job.run();
    } catch (const std::exception &e) {
      testing::internal::GetCapturedStdout();
      FAIL() << e.what();
    }
    lines = Lines(testing::internal::GetCapturedStdout());
  } // the histogram file is closed with the job
  EXPECT_EQ(notFound, 4);

  std::vector<std::string> surfaces;
  for (const std::string &l : lines) {
    if (l.rfind("surface ", 0) == 0)
      surfaces.push_back(l);
  }
  ASSERT_GE(surfaces.size(), 20u);
  ASSERT_EQ(surfaces.size() % 2, 0u);
  const std::size_t n = surfaces.size() / 2;
  double last = 0;
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(surfaces[i], surfaces[i + n]) << "events differ at surface " << i;
    std::istringstream in(surfaces[i]);
    std::string tag;
    unsigned int index;
    double s, sig;
    in >> tag >> index >> s >> sig;
    EXPECT_EQ(index, i);
    EXPECT_GT(s, last);
    EXPECT_LT(s, 1200);
    EXPECT_GT(sig, 0);
    last = s;
  }

  std::unique_ptr<TFile> file(TFile::Open(hist.c_str()));
  ASSERT_TRUE(file && !file->IsZombie());
  for (const char *name : {"bp/ChiSqX", "bp/ChiSqY"}) {
    TH1F *h = file->Get<TH1F>(name);
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(h->GetNbinsX(), 100);
    EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmax(), 20);
    EXPECT_EQ(h->GetEntries(), 0);
  }
}

TEST(BPFitter, MissingKeyStopsTheJob) {
  art::test::TestJob job("process_name: BPTest\nservices: { Geometry: { " +
                         GeometryConfig("far-tiny16") +
                         " } TFileService: { fileName: \"/dev/null\" } }\n"
                         "physics: { producers: { bp: { module_type: BPFitter "
                         "SliceLabel: \"slicer\" "
                         "VertexLabel: \"vertex\" WeightByQ: false } } p: [bp] "
                         "trigger_paths: [p] }\n");
  job.addEvent({1, 1, 1});
  try {
    job.run();
    ADD_FAILURE() << "a job without ClusterLabel ran";
  } catch (const std::exception &e) {
    EXPECT_NE(std::string(e.what()).find("ClusterLabel"), std::string::npos)
        << e.what();
  }
}

TEST(BPFitter, TestPathListsKinematicsThatVanishAtTheEnd) {
  std::ostringstream out;
  bpfit::BPFitter::TestPath(Far(), out);
  const std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 1001u);
  double lastX0 = -1, lastP = 1e9;
  std::vector<double> v(14);
  for (const std::string &l : lines) {
    std::istringstream in(l);
    std::string tag;
    in >> tag;
    ASSERT_EQ(tag, "path");
    for (double &x : v)
      in >> x;
    ASSERT_FALSE(in.fail()) << l;
    EXPECT_GE(v[1], lastX0); // radiation lengths grow
    EXPECT_LE(v[3], lastP);  // the muon's momentum falls towards the end
    lastX0 = v[1];
    lastP = v[3];
  }
  // At the end every particle is at rest: T = p = beta = 0, gamma = 1.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(v[2 + 4 * k], 0);
    EXPECT_EQ(v[3 + 4 * k], 0);
    EXPECT_EQ(v[4 + 4 * k], 0);
    EXPECT_EQ(v[5 + 4 * k], 1);
  }
}

TEST(BPFitter, SortByZNeverSwapsEqualValues) {
  struct Case {
    const char *name;
    std::vector<double> zrot;
    std::vector<double>
        wantTag; // the XY array carries each element's original index
  };
  const std::vector<Case> cases = {
      {"sorted", {1, 2, 3}, {0, 1, 2}},
      {"reversed", {3, 2, 1}, {2, 1, 0}},
      {"equalKeepOrder", {2, 1, 2, 1}, {1, 3, 0, 2}},
      {"allEqual", {5, 5, 5}, {0, 1, 2}},
      {"single", {4}, {0}},
  };
  for (const Case &c : cases) {
    const unsigned int n = c.zrot.size();
    std::vector<double> xy(n), z(n), xyrot(n), zrot = c.zrot;
    for (unsigned int i = 0; i < n; ++i)
      xy[i] = z[i] = xyrot[i] = i;
    bpfit::BPFitter::SortByZ(xy.data(), z.data(), xyrot.data(), zrot.data(), n);
    EXPECT_EQ(xy, c.wantTag) << c.name;
    EXPECT_EQ(z, c.wantTag) << c.name;
    EXPECT_EQ(xyrot, c.wantTag) << c.name;
    EXPECT_TRUE(std::is_sorted(zrot.begin(), zrot.end())) << c.name;
  }
  bpfit::BPFitter::SortByZ(nullptr, nullptr, nullptr, nullptr,
                           0); // nothing to touch
}

TEST(Path, AlongOneFarDetectorCell) {
  // A horizontal cell of plane 0 (view y: the cell runs along x), walked along
  // its axis.
  const geo::CellGeo *cell = Far().Plane(0)->Cell(100);
  const double l = cell->HalfL() - 1;
  TVector3 a, b;
  cell->GetCenter(a, -l);
  cell->GetCenter(b, l);
  const bpfit::Path path(Far(), a, b, 10.0);
  EXPECT_NEAR(path.Length(), 2 * l, 1e-6);
  EXPECT_EQ(path.X0(10.0), 0);
  EXPECT_GT(path.X0(10.0 + l), 0);
  EXPECT_LT(path.X0(10.0 + l), path.X0(10.0 + 2 * l));
  for (double outside : {9.0, 10.0 + 2 * l + 1}) {
    try {
      path.X0(outside);
      ADD_FAILURE() << "X0 at " << outside;
    } catch (const bpfit::BPException &e) {
      EXPECT_EQ(e.fFlag, bpfit::BPException::kINDEX);
    }
  }
  // Range scales with mass at fixed beta*gamma: a proton of momentum (M_p /
  // M_mu) p needs the range of a muon of momentum p times M_p / M_mu.
  const double mmu = bpfit::MassOfPdg(13), mp = bpfit::MassOfPdg(2212);
  double pmu = 0, pp = 0;
  path.MuonParams(10.0 + 2 * l - 800 * mmu / mp, nullptr, &pmu, nullptr,
                  nullptr);
  path.ProtonParams(10.0 + 2 * l - 800, nullptr, &pp, nullptr, nullptr);
  EXPECT_NEAR(pp / pmu, mp / mmu, 0.02 * mp / mmu);
  // Momentum of a muon that stops after 800 cm of CH2 at 0.86 g/cm3 (688
  // g/cm2): about 1.6 GeV/c with a mean dE/dx near 2.2 MeV cm2/g.
  double p800 = 0;
  path.MuonParams(10.0 + 2 * l - 800, nullptr, &p800, nullptr, nullptr);
  EXPECT_GT(p800, 1.45);
  EXPECT_LT(p800, 1.8);
}

} // namespace
