// The identification study in an in-process job on planted truth and slices, with identity
// H-matrices and zero means written at set-up: an event with one slice, or with only noise slices,
// counts at level 0 only; an event with two truth records is not counted; the report's columns
// follow the type codes (a muon-neutrino CC event of a muon-neutrino beam is type 2, "numuCC");
// a beam event without a flux record is an error naming the collection.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RecoBase/Cluster.h"
#include "TLorentzVector.h"
#include "art/Testing/TestJob.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

void WriteIdentityFiles(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir / "HMatrixE");
  for (const auto& [kind, n] : std::vector<std::pair<std::string, int>>{{"long", 21}, {"trans", 42}, {"comb", 55}}) {
    std::ofstream m(dir / "HMatrixE" / ("id_" + kind + ".txt")), mean(dir / "HMatrixE" / ("id_" + kind + "_means.txt"));
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) m << (i == j) << ' ';
      m << '\n';
      mean << "0 ";
    }
  }
}

simb::MCTruth NumuCC() {
  simb::MCTruth t;
  simb::MCParticle nu(-1, 14, "primary", -1, 0, 0);
  nu.AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(0, 0, 2, 2));
  simb::MCParticle mu(1, 13, "primary");
  mu.AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(0, 0, 1, 1.1));
  t.Add(nu);
  t.Add(mu);
  t.SetOrigin(simb::kBeamNeutrino);
  t.SetNeutrino(0, 0, 1001, 0, 0, 0, 0, 0, 0, 0);
  return t;
}

struct PlannedEvent {
  std::vector<simb::MCTruth> truth;
  std::vector<simb::MCFlux> flux;
  std::vector<rb::Cluster> slices;
};

/// Runs the study on the planted events; returns its standard output, or the job's error in `error`.
std::string RunUser(const std::vector<PlannedEvent>& events, std::string* error = nullptr) {
  const auto dir = std::filesystem::temp_directory_path() / "hmatrix_user_test";
  WriteIdentityFiles(dir);
  const std::string old = std::getenv("FW_SEARCH_PATH") ? std::getenv("FW_SEARCH_PATH") : "";
  setenv("FW_SEARCH_PATH", (dir.string() + ":" + old).c_str(), 1);
  testing::internal::CaptureStdout();
  try {
    art::test::TestJob job(R"(process_name: T
services.TFileService: { fileName: ")" + (dir / "hist.root").string() + R"(" }
physics: { analyzers: { hm: { module_type: HMatrixUser SliceLabel: "slicer" TrackLabel: "kalmantrackmerge"
  LongHM: "HMatrixE/id_long.txt" TransHM: "HMatrixE/id_trans.txt" CombHM: "HMatrixE/id_comb.txt"
  LongMeans: "HMatrixE/id_long_means.txt" TransMeans: "HMatrixE/id_trans_means.txt"
  CombMeans: "HMatrixE/id_comb_means.txt" } } e: [hm] })");
    unsigned n = 0;
    for (const PlannedEvent& p : events) {
      auto& e = job.addEvent({1, 1, ++n});
      e.put("generator", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(p.truth));
      e.put("generator", "", "Gen", std::make_unique<std::vector<simb::MCFlux>>(p.flux));
      e.put("slicer", "", "Reco", std::make_unique<std::vector<rb::Cluster>>(p.slices));
    }
    job.run();
  } catch (const std::exception& e) {
    if (!error) throw;
    *error = e.what();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  setenv("FW_SEARCH_PATH", old.c_str(), 1);
  std::filesystem::remove_all(dir);
  return out;
}

TEST(HMatrixUserJob, EventsWithoutASecondSliceCountAtLevelZeroOnly) {
  simb::MCFlux flux;
  flux.fntype = 14;
  std::vector<rb::Cluster> one(1), noise(2);
  noise[0].SetNoise(true);
  noise[1].SetNoise(true);
  const std::string out = RunUser({{{NumuCC()}, {flux}, one}, {{NumuCC()}, {flux}, noise},
                                   {{NumuCC(), NumuCC()}, {flux, flux}, noise}});
  const std::size_t table = out.find("at the very end of the job: events\n");
  ASSERT_NE(table, std::string::npos) << out;
  EXPECT_NE(out.find("cut_level  nueApp  numuCC  NC  beamNueCC \n0 0 2 0 0\n1 0 0 0 0\n", table), std::string::npos)
      << out.substr(table);
  EXPECT_NE(out.find("Analyzer : slicer is called : slicer"), std::string::npos);
}

TEST(HMatrixUserJob, BeamNeutrinoWithoutFluxNamesTheProduct) {
  std::string error;
  RunUser({{{NumuCC()}, {}, std::vector<rb::Cluster>(2)}}, &error);
  EXPECT_NE(error.find("HMatrixUser"), std::string::npos) << error;
  EXPECT_NE(error.find("simb::MCFlux"), std::string::npos) << error;
  EXPECT_NE(error.find("\"generator\""), std::string::npos) << error;
}

}  // namespace
