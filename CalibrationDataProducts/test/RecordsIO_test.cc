// The records written to a ROOT file through the library's dictionary and read back bit for bit,
// sentinel values included (the event-file round trip covers them as products).
#include <unistd.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "CalibrationDataProducts/DCMStat.h"
#include "CalibrationDataProducts/DriftResponse.h"
#include "CalibrationDataProducts/PCHit.h"
#include "TFile.h"

namespace {

template <class T>
std::unique_ptr<T> RoundTrip(const T& rec, const char* cls)
{
  char path[] = "/tmp/calib-records-io-XXXXXX";
  const int fd = ::mkstemp(path);
  ::close(fd);
  {
    TFile out(path, "RECREATE");
    EXPECT_FALSE(out.IsZombie());
    out.WriteObjectAny(&rec, cls, "rec");
    out.Close();
  }
  TFile in(path);
  std::unique_ptr<T> back(static_cast<T*>(in.GetObjectChecked("rec", cls)));
  ::unlink(path);
  return back;
}

template <class T>
bool Bits(const T& a, const T& b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(RecordsIO, HitsWithSentinelsAndSetValues)
{
  std::vector<caldp::PCHit> hits(2);  // a default record (sentinels) and a filled one
  caldp::PCHit& h = hits[1];
  h.SetPlane(511);
  h.SetCell(383);
  h.SetDiblock(14);
  h.SetDCM(12);
  h.SetAPD(63);
  h.SetPixel(31);
  h.SetView(geo::kY);
  h.SetPE(123.456f);
  h.SetPath(6.0001f);
  h.SetW(-712.25f);
  h.SetTrueMeV(12.5f);
  h.SetTruePE(99.f);
  h.SetTNS(218.000015f);
  h.SetGoodTime(false);
  h.SetFlightLen(1234.5f);
  h.SetReadDist(0.f);
  h.SetPoissonLambda(97.25f);
  const auto back = RoundTrip(hits, "vector<caldp::PCHit>");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const caldp::PCHit &a = hits[i], &b = (*back)[i];
    EXPECT_TRUE(Bits(a.plane, b.plane) && Bits(a.cell, b.cell) && Bits(a.diblock, b.diblock) && Bits(a.dcm, b.dcm) &&
                Bits(a.apd, b.apd) && Bits(a.pixel, b.pixel) && a.view == b.view && Bits(a.pe, b.pe) &&
                Bits(a.path, b.path) && Bits(a.w, b.w) && Bits(a.trueMeV, b.trueMeV) && Bits(a.truePE, b.truePE) &&
                Bits(a.tns, b.tns) && a.goodTime == b.goodTime && Bits(a.flightLen, b.flightLen) &&
                Bits(a.readDist, b.readDist) && Bits(a.poissonLambda, b.poissonLambda))
        << "record " << i;
  }
}

TEST(RecordsIO, DCMRecordsAndDriftResponse)
{
  caldp::DCMStat st;
  st.dcmList.push_back(caldp::DCMTime{12, 3, 15.5f, 5.25f});
  st.dcmList.push_back(caldp::DCMTime{13, 4, -2.125f, 0.f});
  const auto st2 = RoundTrip(st, "caldp::DCMStat");
  ASSERT_TRUE(st2);
  ASSERT_EQ(st2->dcmList.size(), 2u);
  EXPECT_EQ(st2->dcmList[1].dcmNum, 13);
  EXPECT_EQ(st2->dcmList[1].dcmHits, 4);
  EXPECT_EQ(st2->dcmList[0].dcmTime, 15.5f);
  EXPECT_EQ(st2->dcmList[0].sigma, 5.25f);

  caldp::DCMSummary s;  // start time keeps its sentinel
  s.SetEndTime(77);
  s.SetDCMOffsetCountIndx(3, 7, 9);
  s.SetDCMOffsetSumIndx(3, 7, 1.5f);
  s.SetDCMOffsetSumSquareIndx(166, 167, 0.25f);
  s.SetDCMUseIndx(167, 42);
  const auto s2 = RoundTrip(s, "caldp::DCMSummary");
  ASSERT_TRUE(s2);
  EXPECT_EQ(s2->StartTime(), 4294967294u);
  EXPECT_EQ(s2->EndTime(), 77u);
  EXPECT_EQ(s2->dcmOffsetCount, s.dcmOffsetCount);
  EXPECT_EQ(s2->dcmOffsetSum, s.dcmOffsetSum);
  EXPECT_EQ(s2->dcmOffsetSumSquare, s.dcmOffsetSumSquare);
  EXPECT_EQ(s2->dcmUse, s.dcmUse);

  std::vector<caldp::DCMOffset> offs(2);
  offs[1].SetDCM(168);
  offs[1].SetOffset(-3.75f);
  offs[1].SetSigma(0.707107f);
  offs[1].SetStats(123456);
  offs[1].SetStartTime(1700000000u);
  offs[1].SetEndTime(4294967295u);
  const auto o2 = RoundTrip(offs, "vector<caldp::DCMOffset>");
  ASSERT_TRUE(o2);
  ASSERT_EQ(o2->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const caldp::DCMOffset &a = (*o2)[i], &b = offs[i];
    EXPECT_TRUE(a.dcm == b.dcm && Bits(a.offset, b.offset) && Bits(a.sigma, b.sigma) && Bits(a.stats, b.stats) &&
                a.sTime == b.sTime && a.eTime == b.eTime)
        << i;
  }

  std::vector<caldp::DriftResponse> drift(1, caldp::DriftResponse(1234, 100, 200));
  drift[0].AddChannelResponse(5, 10.5, 0.25, 3, 40);
  drift[0].AddChannelResponse(-7, 1e-300, -0.0, 1e300, -1);
  const auto d2 = RoundTrip(drift, "vector<caldp::DriftResponse>");
  ASSERT_TRUE(d2);
  ASSERT_EQ(d2->size(), 1u);
  const caldp::DriftResponse& d = (*d2)[0];
  EXPECT_EQ(d.Run(), 1234);
  EXPECT_EQ(d.StartTime(), 100u);
  EXPECT_EQ(d.EndTime(), 200u);
  ASSERT_EQ(d.ReturnMap().size(), 2u);
  for (int key : {-7, 5}) {  // member by member: the struct has padding
    const caldp::MeanStruct &a = d.ReturnMap().at(key), &b = drift[0].ReturnMap().at(key);
    EXPECT_TRUE(Bits(a.mean, b.mean) && Bits(a.meanerr, b.meanerr) && Bits(a.rms, b.rms) && a.nhits == b.nhits) << key;
  }
}

}  // namespace
