// The online monitor's channel: handles, a server's block read by a client, histogram requests
// by name and dimension, replaced entries, damaged counts and entries, a block shorter than its
// frame, and the lock reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MonitorToolbox/IPC.h"
#include "TH1F.h"
#include "TDirectory.h"
#include "TH2F.h"
#include "cetlib_except/exception.h"

namespace {

class IPCTest : public testing::Test {
protected:
  void SetUp() override { setenv("ONYX_OM_PREFIX", ("t" + std::to_string(getpid())).c_str(), 1); }
  void TearDown() override
  {
    for (const char* h : {"TEST", "SHRT"}) shm_unlink(om::IPC::ObjectName(h).c_str());
  }
};

TEST_F(IPCTest, HandlesAreFourAlphanumericCharacters)
{
  struct Case {
    const char* handle;
    bool valid;
  };
  for (const Case c : {Case{"ROZI", true}, Case{"FD01", true}, Case{"ab9Z", true}, Case{"ABC", false},
                       Case{"ABCDE", false}, Case{"AB/C", false}, Case{"A.BC", false}, Case{"", false}}) {
    EXPECT_EQ(om::IPC::ValidHandle(c.handle), c.valid) << c.handle;
    if (!c.valid) {
      om::IPC client(om::kIPC_CLIENT, c.handle);
      EXPECT_EQ(client.block, nullptr);
      EXPECT_EQ(client.status, 0);
      EXPECT_NE(client.error.find("4 characters"), std::string::npos);
    }
  }
  EXPECT_EQ(om::IPC::ValidHandle(nullptr), false);
}

TEST_F(IPCTest, ClientReadsWhatTheServerPublished)
{
  om::IPC server(om::kIPC_SERVER, "TEST");
  ASSERT_NE(server.block, nullptr) << server.error;
  TDirectory::TContext none(nullptr);
  TH1F one("one", "", 4, -1, 3);
  for (int b = 0; b <= 5; ++b) one.SetBinContent(b, b * 1.5);
  TH2F two("two", "", 2, 0, 2, 3, 10, 13);
  two.SetBinContent(2, 3, 7);
  ASSERT_TRUE(server.Publish(one));
  ASSERT_TRUE(server.Publish(two));
  one.SetBinContent(1, 99);
  ASSERT_TRUE(server.Publish(one));  // replaces the first "one"

  om::IPC client(om::kIPC_CLIENT, "TEST");
  ASSERT_NE(client.block, nullptr) << client.error;
  EXPECT_NE(client.status, 0);
  std::unique_ptr<TH1F> h1(client.RequestTH1F("one"));
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(h1->GetDirectory(), nullptr);
  EXPECT_EQ(h1->GetNbinsX(), 4);
  EXPECT_FLOAT_EQ(h1->GetXaxis()->GetXmin(), -1);
  EXPECT_FLOAT_EQ(h1->GetBinContent(1), 99);
  EXPECT_FLOAT_EQ(h1->GetBinContent(5), 7.5);  // overflow travels too
  std::unique_ptr<TH2F> h2(client.RequestTH2F("two"));
  ASSERT_NE(h2, nullptr);
  EXPECT_EQ(h2->GetNbinsY(), 3);
  EXPECT_FLOAT_EQ(h2->GetBinContent(2, 3), 7);
  EXPECT_EQ(client.RequestTH2F("one"), nullptr);  // wrong dimension
  EXPECT_EQ(client.RequestTH1F("nothere"), nullptr);

  // An entry pointing past the used bins is refused, not read.
  client.block->histoList.names[0].offset = om::HISTO_NBINS_SZ - 2;
  EXPECT_THROW(client.RequestTH1F("one"), cet::exception);
}

// Words of a block another process wrote, damaged one at a time: every count and offset is checked
// against the block's areas before it is used, and the refusal names the block and the word.
TEST_F(IPCTest, DamagedBlockIsRefusedNamingItAndTheWord)
{
  constexpr std::size_t kNames = offsetof(om::Block, histoList) + offsetof(om::HistoList, names);
  constexpr std::size_t kBins = offsetof(om::Block, histogram) + offsetof(om::Histogram, bins);
  constexpr std::size_t kUsed = offsetof(om::Block, histogram) + offsetof(om::Histogram, usedFloats);
  constexpr std::size_t kOneOffset = kNames + offsetof(om::HistoName, offset);           // slot 0: "one"
  constexpr std::size_t kTwoAxes = kBins + sizeof(float) * (om::kAxesFloats + 6);        // "two" after "one"
  struct Word {
    std::size_t at;
    uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Word> words;
    int dim;              // which histogram is asked for
    const char* offset;   // of the word named in the message
    const char* message;
  };
  const std::vector<Case> cases{
      {"used-float count past the bins area", {{kUsed, 0xDEADBEEF}}, 1, "0x200064", "used-float count of 3735928559"},
      {"name count past the slots", {{offsetof(om::Block, histoList) + 4, 0xDEADBEEF}}, 2, "0x54", "name count"},
      // The two words that sent the probe far past the mapping.
      {"used count and entry offset", {{kUsed, 0xDEADBEEF}, {kOneOffset, 0x00DEADBE}}, 1, "0x200064", "used-float"},
      {"entry offset past the used floats", {{kOneOffset, 0x00DEADBE}}, 1, "0x154", "starts at float 14593470"},
      {"entry offset at the top of 32 bits", {{kUsed, om::HISTO_NBINS_SZ}, {kOneOffset, 0xFFFFFFFF}}, 1, "0x154",
       "starts at float 4294967295"},
      {"largest x count: no int overflow", {{kBins, 0x7FFFFFFF}}, 1, "0x200380", "2147483649 bins"},
      {"negative x count", {{kBins, 0xFFFFFFFF}}, 1, "0x200380", "-1 x 0 bins"},
      {"1-D entry with a y count", {{kBins + 4, 5}}, 1, "0x200380", "4 x 5 bins"},
      {"2-D entry without y bins", {{kTwoAxes + 4, 0}}, 2, "0x2003B0", "2 x 0 bins"},
      {"2-D counts whose product overflows 32 bits", {{kTwoAxes, 0x7FFFFFFF}, {kTwoAxes + 4, 0x7FFFFFFF}}, 2,
       "0x2003B0", "end past"},
  };
  for (const Case& c : cases) {
    om::IPC server(om::kIPC_SERVER, "TEST");
    ASSERT_NE(server.block, nullptr) << server.error;
    TDirectory::TContext none(nullptr);
    TH1F one("one", "", 4, 0, 4);
    TH2F two("two", "", 2, 0, 2, 3, 0, 3);
    ASSERT_TRUE(server.Publish(one));
    ASSERT_TRUE(server.Publish(two));
    auto* base = reinterpret_cast<unsigned char*>(server.block);
    for (const Word& w : c.words) std::memcpy(base + w.at, &w.value, sizeof w.value);
    om::IPC client(om::kIPC_CLIENT, "TEST");
    ASSERT_NE(client.block, nullptr);
    try {
      delete (c.dim == 1 ? static_cast<TH1*>(client.RequestTH1F("one")) : client.RequestTH2F("two"));
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const cet::exception& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(om::IPC::ObjectName("TEST") + " is damaged at offset " + c.offset + ":"), std::string::npos)
          << c.what << ": " << m;
      EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    }
  }
  // The server refuses to publish into a block whose counts are damaged.
  om::IPC server(om::kIPC_SERVER, "TEST");
  server.block->histoList.count = om::NMAX_HISTOS + 1;
  TDirectory::TContext none(nullptr);
  TH1F one("one", "", 4, 0, 4);
  EXPECT_THROW(server.Publish(one), cet::exception);
}

TEST_F(IPCTest, MissingOrShortBlockIsNotMapped)
{
  om::IPC none(om::kIPC_CLIENT, "TEST");
  EXPECT_EQ(none.block, nullptr);
  EXPECT_NE(none.error.find("no shared-memory block"), std::string::npos) << none.error;
  const int fd = shm_open(om::IPC::ObjectName("SHRT").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  close(fd);
  om::IPC shortBlock(om::kIPC_CLIENT, "SHRT");
  EXPECT_EQ(shortBlock.block, nullptr);
  EXPECT_NE(shortBlock.error.find("shorter than its frame"), std::string::npos) << shortBlock.error;
}

TEST_F(IPCTest, ResetFreesAHeldLock)
{
  om::IPC server(om::kIPC_SERVER, "TEST");
  ASSERT_NE(server.block, nullptr);
  ASSERT_EQ(pthread_mutex_lock(&server.block->resources.lock), 0);
  om::IPC client(om::kIPC_CLIENT, "TEST");
  EXPECT_NE(pthread_mutex_trylock(&client.block->resources.lock), 0);
  client.ResetAllLocks();
  EXPECT_EQ(pthread_mutex_trylock(&client.block->resources.lock), 0);
  pthread_mutex_unlock(&client.block->resources.lock);
}

}  // namespace
