// A file beyond 2 GB: baskets, keys, a subdirectory and the header switch to 64-bit seeks,
// and everything reads back (labelled "large": it writes 2.3 GB).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "TFile.h"
#include "TKey.h"
#include "TObjString.h"
#include "TTree.h"

namespace {

TEST(BigFileTest, SeeksBeyondTwoGigabytesWork) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("root_big_" + std::to_string(::getpid()) + ".root")).string();
  constexpr int kBytes = 1 << 16;
  const Long64_t entries = (2300LL << 20) / kBytes;
  std::vector<UChar_t> data(kBytes);
  {
    TFile f(path.c_str(), "RECREATE", "", 0);  // uncompressed: the size is what is written
    auto* t = new TTree("t", "big");
    Long64_t id = 0;
    t->Branch("id", &id, "id/L");
    t->Branch("data", data.data(), Form("data[%d]/b", kBytes), 4 * kBytes);
    std::mt19937 gen(1);
    for (id = 0; id < entries; ++id) {
      for (int i = 0; i < kBytes; i += 4) {
        const uint32_t r = gen();
        std::memcpy(&data[size_t(i)], &r, 4);
      }
      t->Fill();
    }
    t->Write();
    ASSERT_GT(f.GetEND(), TFile::kStartBigFile);
    f.mkdir("late")->cd();
    TObjString("beyond 2 GB").Write("where");
    f.cd();
    TObjString("top").Write("where");
  }
  {
    TFile f(path.c_str());
    ASSERT_FALSE(f.IsZombie());
    EXPECT_GT(f.GetSize(), TFile::kStartBigFile);
    TKey* key = f.FindKey("where");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->IsBig());
    auto* s = dynamic_cast<TObjString*>(f.Get("late/where"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetString().Data(), "beyond 2 GB");
    delete s;
    auto* t = f.Get<TTree>("t");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), entries);
    Long64_t id = -1;
    std::vector<UChar_t> back(kBytes);
    t->SetBranchAddress("id", &id);
    t->SetBranchAddress("data", back.data());
    std::mt19937 gen(1);
    for (Long64_t e = 0; e < entries; ++e) {
      for (int i = 0; i < kBytes; i += 4) {
        const uint32_t r = gen();
        std::memcpy(&data[size_t(i)], &r, 4);
      }
      if (e % 1000 != 0 && e != entries - 1) continue;
      ASSERT_GT(t->GetEntry(e), 0) << e;
      ASSERT_EQ(id, e);
      ASSERT_EQ(back, data) << e;
    }
  }
  std::filesystem::remove(path);
}

}  // namespace
