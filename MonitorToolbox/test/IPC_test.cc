// The online monitor's channel: handles, a server's block read by a client, histogram requests
// by name and dimension, replaced and damaged entries, a block shorter than its frame, and the
// lock reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "MonitorToolbox/IPC.h"
#include "TH1F.h"
#include "TDirectory.h"
#include "TH2F.h"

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
  EXPECT_EQ(client.RequestTH1F("one"), nullptr);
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
