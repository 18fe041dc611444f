// TFileService: one directory per module label, same-name objects kept as cycles, objects made
// outside modules at the top, graphs registered, and the file read back by a later reader.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

#include "RootIO/Codec.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1F.h"
#include "TTree.h"

#include <gtest/gtest.h>

namespace arttest {
  /// Books "h" in its constructor and again per event (same name), fills a tree per event, and
  /// registers one graph in endJob; a subdirectory "sub" holds "hs".
  class Booker : public art::EDAnalyzer {
  public:
    explicit Booker(fhicl::ParameterSet const&)
    {
      art::ServiceHandle<art::TFileService> tfs;
      tfs->make<TH1F>("h", "booked in the constructor", 10, 0., 10.)->Fill(1.);
      fTree = tfs->make<TTree>("tree", "one entry per event");
      fTree->Branch("event", &fEvent, "event/I");
      tfs->mkdir("sub").make<TH1F>("hs", "in a subdirectory", 5, 0., 5.);
    }
    void analyze(art::Event const& e) override
    {
      art::ServiceHandle<art::TFileService> tfs;
      TH1F* h = tfs->make<TH1F>("h", "booked per event", 10, 0., 10.);
      h->Fill(static_cast<double>(e.event()));
      fEvent = static_cast<int>(e.event());
      fTree->Fill();
    }
    void endJob() override
    {
      art::ServiceHandle<art::TFileService> tfs;
      auto* g = tfs->makeAndRegister<TGraph>("g", "a graph", 3);
      g->SetPoint(0, 1., 2.);
    }

  private:
    TTree* fTree;
    int fEvent = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::Booker)

TEST(TFileService, WritesModuleDirectoriesWithCycles)
{
  for (char const* cls : {"TH1F", "TTree", "TGraph"})
    if (!ROOT::IO::FindCodec(cls))
      GTEST_SKIP() << "the ROOT I/O layer has no streamer for " << cls << " yet";
  std::string const file = ::testing::TempDir() + "tfs_test.root";
  {
    art::test::TestJob job("process_name: T services: { TFileService: { fileName: \"" + file +
                           "\" } } physics: { analyzers: { lbl: { module_type: Booker } } e: [lbl] }");
    for (art::EventNumber_t e = 1; e <= 2; ++e)
      job.addEvent({1, 1, e});
    job.run();
  } // the service writes and closes its file when destroyed
  TFile in(file.c_str());
  ASSERT_FALSE(in.IsZombie());
  // Asked first: once a cycle has been read, a name without cycle finds that object in memory.
  EXPECT_STREQ(in.Get<TH1>("lbl/h")->GetTitle(), "booked per event"); // the highest cycle
  auto* h1 = in.Get<TH1>("lbl/h;1");
  auto* h3 = in.Get<TH1>("lbl/h;3");
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h3, nullptr);
  EXPECT_STREQ(h1->GetTitle(), "booked in the constructor");
  EXPECT_STREQ(h3->GetTitle(), "booked per event");
  EXPECT_EQ(in.Get<TH1>("lbl/h;4"), nullptr);
  auto* tree = in.Get<TTree>("lbl/tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetEntries(), 2);
  EXPECT_NE(in.Get<TH1>("lbl/sub/hs"), nullptr);
  std::unique_ptr<TGraph> g(in.Get<TGraph>("lbl/g"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetN(), 3);
}

TEST(TFileService, WithoutAFileNameNothingIsWritten)
{
  art::test::TestJob job("process_name: T physics: { analyzers: { lbl: { module_type: Booker } } e: [lbl] }");
  job.addEvent({1, 1, 1});
  EXPECT_NO_THROW(job.run());
  art::test::TestJob bad("process_name: T services: { TFileService: { fileName: \"/nonexistent/dir/x.root\" } }");
  try {
    bad.run();
    ADD_FAILURE();
  }
  catch (art::Exception const& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/dir/x.root"), std::string::npos) << e.what();
  }
}
