// The blinding job against the same events unblinded: exactly the records whose slice lies in
// the blinded window carry hdr.blind and blinded values; the others are identical.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "StandardRecord/Blinding.h"
#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

using Key = std::pair<unsigned, unsigned>;  // (evt, subevt)

std::map<Key, zev::StandardRecord> ReadRecords(const char* path) {
  std::map<Key, zev::StandardRecord> out;
  TFile file(path);
  if (file.IsZombie()) return out;
  auto* tree = file.Get<TTree>("recTree");
  if (!tree) return out;
  zev::StandardRecord* rec = nullptr;
  tree->SetBranchAddress("rec", &rec);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    out[{rec->hdr.evt, rec->hdr.subevt}] = *rec;
  }
  return out;
}

TEST(BlindingFile, ExactlyTheRecordsInTheWindow) {
  const auto blind = ReadRecords(std::getenv("BLIND_FILE"));
  const auto open = ReadRecords(std::getenv("UNBLIND_FILE"));
  ASSERT_FALSE(open.empty());
  ASSERT_EQ(blind.size(), open.size());
  size_t blinded = 0;
  for (const auto& [key, plain] : open) {
    ASSERT_EQ(blind.count(key), 1u);
    const zev::StandardRecord& b = blind.at(key);
    const bool inWindow = zev::InBlindWindow(plain.slc);
    EXPECT_EQ(b.hdr.blind, inWindow) << "event " << key.first << " slice " << key.second;
    EXPECT_FALSE(plain.hdr.blind);
    EXPECT_EQ(b.hdr.run, plain.hdr.run);
    EXPECT_EQ(b.mc.nu.size(), plain.mc.nu.size());  // truth kept
    EXPECT_EQ(b.trk.discrete.size(), plain.trk.discrete.size());  // object counts kept
    if (inWindow) {
      ++blinded;
      EXPECT_EQ(b.slc.calE, float(zev::blind_val));
      EXPECT_EQ(b.slc.lastplane, zev::blind_val_unsigned);
      EXPECT_EQ(b.slc.nhit, plain.slc.nhit);  // not blinded
    } else {
      EXPECT_EQ(b.slc.calE, plain.slc.calE);
      EXPECT_EQ(b.slc.lastplane, plain.slc.lastplane);
    }
  }
  EXPECT_GT(blinded, 0u) << "no record of the job lies in the window: the test proves nothing";
  EXPECT_LT(blinded, open.size()) << "every record lies in the window";
}

}  // namespace
