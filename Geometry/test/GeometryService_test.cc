// The geometry service's reload rule over runs carrying stored geometries, and the geometry test
// module, run inside framework jobs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "Geometry/Geometry.h"
#include "SummaryData/RunData.h"
#include "TDirectory.h"
#include "TNtuple.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib/search_path.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geotest {
// Weighs the detector with its own engine through the service, as a module would.
class MassCensus : public art::EDAnalyzer {
public:
  explicit MassCensus(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { createEngine(12345); }
  void analyze(const art::Event&) override { art::ServiceHandle<geo::Geometry>()->calculateMassesLong(500); }
};
}  // namespace geotest
DEFINE_ART_MODULE(geotest::MassCensus)

namespace {

#define GEOTEST_DET "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 " \
                    "FiducialVolumeZHi: 10 FiducialVolumeZLo: 10 BigBoxUsed: false BigBoxRange: 0 }"
const char* kDetectors = " fd: " GEOTEST_DET " nd: " GEOTEST_DET " rozi: " GEOTEST_DET;

std::string FindFile(const std::string& rel)
{
  return cet::search_path("FW_SEARCH_PATH").find_file(rel);
}

std::string Text(const std::string& rel)
{
  // The text as the stored records hold it: each line followed by "\n", plus one.
  std::ifstream in(FindFile(rel));
  std::string text, line;
  while (in.good()) {
    std::getline(in, line);
    text += line + "\n";
  }
  return text;
}

std::vector<std::string> TempFilesIn(const std::string& dir)
{
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).find("TEMP_GEO_GDML") != std::string::npos) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

class ServiceJob : public testing::Test {
protected:
  void SetUp() override
  {
    char tmpl[] = "/tmp/geomodel-svc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    fDir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + fDir).c_str()); }

  std::string JobText(const std::string& gdml, bool forceFcl = false)
  {
    return "process_name: G\nservices: { Geometry: { GDML: \"" + gdml + "\" ForceUseFCLOnly: " +
           (forceFcl ? "true" : "false") + " StoreTempGeo: \"" + fDir + "\"" + kDetectors +
           " } }\nphysics: { }\n";
  }

  struct Seen {
    unsigned int run;
    onyxdaq::cnv::DetId det;
    std::string file, root, info;
    unsigned int planes;
  };
  // Runs one event per run of `records` (null: no record) and returns what the service held.
  std::vector<Seen> Run(art::test::TestJob& job, const std::vector<const sumdata::RunData*>& records)
  {
    for (unsigned int r = 1; r <= records.size(); ++r) {
      job.addEvent({r, 1, 1});
      if (records[r - 1])
        job.runProducts(r).put("gen", "", "Sim", std::make_unique<sumdata::RunData>(*records[r - 1]));
    }
    std::vector<Seen> seen;
    job.onEvent([&](const art::Event& e) {
      art::ServiceHandle<geo::Geometry> g;
      seen.push_back({e.run(), g->DetId(), g->GDMLFile(), g->ROOTFile(), g->LoadedGDMLInfo(), g->NPlanes()});
    });
    job.run();
    return seen;
  }
  std::string fDir;
};

TEST_F(ServiceJob, ReloadsFromStoredTextBaseNameAndConfiguration)
{
  const std::string rozi = Text("Geometry/gdml/rozi-in-far-hall.gdml");
  const std::string near = Text("Geometry/gdml/neardet-2013.gdml");
  const sumdata::RunData stored(onyxdaq::cnv::kROZI, "rozi-in-far-hall", rozi);
  const sumdata::RunData byName(onyxdaq::cnv::kNEARDET, "neardet-2013", "");
  std::vector<Seen> seen;
  testing::internal::CaptureStdout();
  {
    art::test::TestJob job(JobText("Geometry/gdml/far-tiny16.gdml"));
    seen = Run(job, {&stored, &stored, &byName, &stored, nullptr, &stored});
  }
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(seen.size(), 6u);

  // Run 1: the stored text through a temporary file, with the record's detector id.
  EXPECT_EQ(seen[0].det, onyxdaq::cnv::kROZI);
  EXPECT_EQ(seen[0].file.rfind(fDir + "/TEMP_GEO_GDML_", 0), 0u) << seen[0].file;
  EXPECT_EQ(seen[0].root, seen[0].file);
  EXPECT_EQ(seen[0].info, rozi);
  EXPECT_NE(out.find("Successfully loaded geometry from in file " + seen[0].file + "\n"
                     "The geometry stored in the file was originally named: rozi-in-far-hall\n"),
            std::string::npos);
  // Run 2: same text, same temporary file.
  EXPECT_NE(out.find("Geometry for run 2 unchanged from previous run.\n"), std::string::npos);
  EXPECT_EQ(seen[1].file, seen[0].file);
  // Run 3: no text: the file of the stored base name, detector from its name.
  EXPECT_EQ(seen[2].file, FindFile("Geometry/gdml/neardet-2013.gdml"));
  EXPECT_EQ(seen[2].det, onyxdaq::cnv::kNEARDET);
  EXPECT_EQ(seen[2].planes, 214u);
  EXPECT_EQ(seen[2].info, "(none)");
  // Run 4: the older text again is a change (the base-name load forgot it).
  EXPECT_EQ(seen[3].det, onyxdaq::cnv::kROZI);
  EXPECT_EQ(seen[3].planes, 16u);
  EXPECT_EQ(seen[3].info, rozi);
  // Run 5: no record: back to the configured file.
  EXPECT_EQ(seen[4].file, FindFile("Geometry/gdml/far-tiny16.gdml"));
  EXPECT_EQ(seen[4].det, onyxdaq::cnv::kFARDET);
  // Run 6: the stored text once more, after the configured file.
  EXPECT_EQ(seen[5].det, onyxdaq::cnv::kROZI);
  EXPECT_EQ(out.find("Geometry for run 6 unchanged"), std::string::npos);
  (void)near;

  EXPECT_TRUE(TempFilesIn(fDir).empty()) << "the temporary files are removed";
}

TEST_F(ServiceJob, ForceUseFCLOnlyIgnoresRecords)
{
  const sumdata::RunData stored(onyxdaq::cnv::kROZI, "rozi-in-far-hall", Text("Geometry/gdml/rozi-in-far-hall.gdml"));
  mf::MessageCapture capture(mf::ELwarning);
  std::vector<Seen> seen;
  {
    art::test::TestJob job(JobText("Geometry/gdml/far-tiny16.gdml", true));
    seen = Run(job, {&stored, &stored});
  }
  for (const auto& s : seen) EXPECT_EQ(s.det, onyxdaq::cnv::kFARDET);
  int warnings = 0;
  for (const auto& m : capture.messages())
    if (m.category == "LoadNewGeometry" && m.text.find("cannot find sumdata::RunData object to grab detid\n") == 0)
      ++warnings;
  EXPECT_EQ(warnings, 2);  // at every new run
  EXPECT_TRUE(TempFilesIn(fDir).empty());
}

TEST_F(ServiceJob, EmptyConfiguredNameWaitsForTheRun)
{
  const sumdata::RunData defaults;  // detector 3, base name "unknown", no text
  const sumdata::RunData byName(onyxdaq::cnv::kFARDET, "far-tiny16", "");
  art::test::TestJob job(JobText(""));
  const auto seen = Run(job, {&byName});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].planes, 16u);

  art::test::TestJob unknown(JobText(""));
  try {
    Run(unknown, {&defaults});
    FAIL() << "Geometry/gdml/unknown.gdml does not exist";
  }
  catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("cannot find GDML file Geometry/gdml/unknown.gdml"), std::string::npos)
      << e.what();
  }
}

TEST_F(ServiceJob, RefusesAbsurdStoredText)
{
  const sumdata::RunData huge(onyxdaq::cnv::kFARDET, "far-tiny16", std::string(geo::Geometry::kMaxStoredGDMLSize + 1, ' '));
  {
    art::test::TestJob job(JobText("Geometry/gdml/far-tiny16.gdml"));
    try {
      Run(job, {&huge});
      FAIL();
    }
    catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find("more than the 16777216"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(TempFilesIn(fDir).empty());
}

TEST_F(ServiceJob, StoredTextWithADoctypeIsRefusedByTheReader)
{
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE gdml [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
                           "<gdml>&e;</gdml>\n";
  const sumdata::RunData evil(onyxdaq::cnv::kFARDET, "far-tiny16", text);
  {
    art::test::TestJob job(JobText("Geometry/gdml/far-tiny16.gdml"));
    EXPECT_THROW(Run(job, {&evil}), cet::exception);
  }
  EXPECT_TRUE(TempFilesIn(fDir).empty());
}

TEST_F(ServiceJob, ConfiguredFileNamedLikeATemporaryFileSurvives)
{
  const std::string path = fDir + "/TEMP_GEO_GDML_kept.gdml";
  std::ofstream(path) << Text("Geometry/gdml/far-tiny16.gdml");
  {
    art::test::TestJob job(JobText(path));
    Run(job, {nullptr});
  }
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

TEST(Geometry, DirectionInBeamCoordinates)
{
  art::test::TestJob job(std::string("process_name: G\nservices: { Geometry: { GDML: "
                                     "\"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: \"/tmp\"") +
                         kDetectors + " } }\nphysics: { }\n");
  job.addEvent({1, 1, 1});
  TVector3 d;
  job.onEvent([&](const art::Event&) {
    art::ServiceHandle<geo::Geometry> g;
    d = g->getDirectionInBeamCoordinates(TVector3(10, 20, 30), TVector3(0, 0, 1));
  });
  job.run();
  // The far detector's z axis in beam coordinates: the third column of R (alpha < 0). The two
  // points lie 1e-5 cm apart some 800 km from the beam origin, so only 1e-6 is left of the precision.
  const double a = -0.057715289, b = 0.0145766;
  EXPECT_NEAR(d.X(), std::sin(b) * std::cos(a), 1e-6);
  EXPECT_NEAR(d.Y(), std::sin(a), 1e-6);
  EXPECT_NEAR(d.Z(), std::cos(b) * std::cos(a), 1e-6);
}

TEST(GeometryTestModule, PassesOnTheTinyDetectorAndFillsOneEntryPerCell)
{
  art::test::TestJob job(std::string("process_name: G\nservices: { TFileService: { } Geometry: { GDML: "
                                     "\"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: \"/tmp\"") +
                         kDetectors +
                         " } }\nphysics: { analyzers: { geotest: { module_type: GeometryTest } } e: [geotest] }\n");
  job.addEvent({1, 1, 1});
  long entries = -1;
  job.onEvent([&](const art::Event&) {
    art::ServiceHandle<art::TFileService> tfs;
    if (auto* nt = dynamic_cast<TNtuple*>(tfs->directory()->FindObjectAny("cellnt"))) entries = nt->GetEntries();
  });
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  job.run();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(entries, 16 * 64);
  EXPECT_NE(err.find("Looking at detector: 2 with base file name: far-tiny16\nGDML file: "), std::string::npos);
  EXPECT_NE(err.find("Exception generated for illegal plane and caught.\n"), std::string::npos);
  EXPECT_NE(err.find("testCellIdFromPos...complete.\n"), std::string::npos) << err.substr(err.size() - 2000);
  EXPECT_NE(out.find("\tPathToUniqueId : OK\n"), std::string::npos);
  EXPECT_NE(out.find("11 :  X  DS,same v=13 US,same v=9 DS,opos v=12 US,opos v=10\n"), std::string::npos) << out.substr(0, 800);
}

}  // namespace

namespace {

TEST(Geometry, MassCensusWithTheModulesEngine)
{
  const std::string job = std::string("process_name: G\nservices: { RandomNumberGenerator: { } Geometry: { GDML: "
                                      "\"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: \"/tmp\"") +
                          kDetectors + " } }\nphysics: { analyzers: { w: { module_type: MassCensus } } e: [w] }\n";
  std::string first;
  for (int pass = 0; pass < 2; ++pass) {
    art::test::TestJob t(job);
    t.addEvent({1, 1, 1});
    testing::internal::CaptureStdout();
    t.run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Calculated masses, volumes etc.:\n", 0), 0u) << out;
    EXPECT_NE(out.find("Material=        Scintillator"), std::string::npos);
    if (pass == 0) first = out;
    else EXPECT_EQ(out, first) << "the same seed gives the same census";
  }
}

}  // namespace
