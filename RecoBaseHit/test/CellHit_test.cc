// Cell hits: defaults, order and equality, print texts, pointer sorts; calibrated hits.
#include <gtest/gtest.h>

#include <sstream>

#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace {

rb::CellHit Hit(unsigned short plane, unsigned short cell, int16_t adc = 10, int32_t tdc = 5, float pe = 1,
                float tns = 0)
{
  rb::CellHit h(rawdata::RawDigit(0, 0, {adc}, tdc), 0);
  h.SetPlane(plane);
  h.SetCell(cell);
  h.SetPE(pe);
  h.SetTNS(tns, true);
  return h;
}

}  // namespace

TEST(CellHit, DefaultsAndTimingFlag)
{
  rb::CellHit h;
  EXPECT_EQ(h.Plane(), 0);
  EXPECT_EQ(h.Cell(), 0);
  EXPECT_EQ(h.View(), geo::kXorY);
  EXPECT_EQ(h.PE(), 0);
  EXPECT_EQ(h.TNS(), 0);
  EXPECT_EQ(h.ID(), 0);
  EXPECT_TRUE(h.GoodTiming());
  h.SetTNS(12, false);
  EXPECT_FALSE(h.GoodTiming());
  h.SetTNS(12, true);
  EXPECT_TRUE(h.GoodTiming());
  EXPECT_EQ(rb::CellHit(rawdata::RawDigit(), 17).ID(), 17);
  // Hits without a time stamp compare and print instead of stopping the job.
  EXPECT_TRUE(rb::CellHit() == rb::CellHit());
  EXPECT_FALSE(rb::CellHit() == Hit(0, 0, 0, 0, 0, 0));
  std::ostringstream o;
  o << rb::CellHit();
  EXPECT_NE(o.str().find(" TDC =     0"), std::string::npos);
}

TEST(CellHit, OrderAndEquality)
{
  struct Case {
    rb::CellHit a, b;
    bool less, equal;
  };
  const Case cases[] = {
    {Hit(3, 90), Hit(4, 2), true, false},
    {Hit(4, 2), Hit(4, 3), true, false},
    {Hit(4, 2, 10, 5, 1, 0), Hit(4, 2, 10, 5, 9, 33), false, true},  // PE and time are not compared
    {Hit(4, 2, 10, 5), Hit(4, 2, 11, 5), false, false},
    {Hit(4, 2, 10, 5), Hit(4, 2, 10, 6), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_FALSE(c.b < c.a && c.less);
    EXPECT_EQ(c.a == c.b, c.equal);
  }
}

TEST(CellHit, PrintText)
{
  rb::CellHit h = Hit(12, 7, 143, 2048, 33.125f, 250.5f);
  h.SetView(geo::kY);
  h.SetID(3);
  h.SetChannel(99);
  std::ostringstream o;
  o << h;
  EXPECT_EQ(o.str(), " View =     1 ID =     3 Plane =    12 Cell =     7 Channel =    99 TDC =  2048 TNS = 250.50"
                     " ADC =   143 PE = 33.12");
}

TEST(CellHit, PointerSortsAgreeWithOrder)
{
  std::vector<rb::CellHit> hits{Hit(4, 3, 1, 1, 1, 30), Hit(2, 9, 1, 1, 1, 10), Hit(4, 1, 1, 1, 1, 20),
                                Hit(3, 0, 1, 1, 1, 40)};
  std::vector<art::Ptr<rb::CellHit>> ptrs;
  for (std::size_t i = 0; i < hits.size(); ++i) ptrs.emplace_back(art::ProductID(7), &hits[i], i);
  auto byPlaneCell = ptrs;
  rb::SortByPlaneAndCell(byPlaneCell);
  std::vector<rb::CellHit> sorted = hits;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(byPlaneCell[i]->PlaneCellPair(), sorted[i].PlaneCellPair());
  art::PtrVector<rb::CellHit> pv;
  for (const auto& p : ptrs) pv.push_back(p);
  rb::SortByTime(pv);
  EXPECT_EQ(pv[0]->TNS(), 10);
  EXPECT_EQ(pv[3]->TNS(), 40);
  rb::SortByCell(pv);
  EXPECT_EQ(pv[0]->Cell(), 0);
  rb::SortByPlane(ptrs);
  EXPECT_EQ(ptrs[0]->Plane(), 2);
  EXPECT_EQ(ptrs[3]->Plane(), 4);
}

TEST(RecoHit, CalibrationStateAndPrint)
{
  rb::RecoHit h;
  EXPECT_FALSE(h.IsCalibrated());
  h.SetPECorr(0);
  h.SetMIP(0);
  EXPECT_FALSE(h.IsCalibrated());
  h.SetGeV(0);
  EXPECT_TRUE(h.IsCalibrated());
  h.SetGeV(-1);
  EXPECT_FALSE(h.IsCalibrated());
  h.SetGeV(0.0123f);
  h.SetX(1);
  h.SetY(-2.5f);
  h.SetZ(300);
  std::ostringstream o;
  o << h;
  EXPECT_EQ(o.str(), "PECor =  0.00 MIP =  0.00 GeV =  0.01 X =  1.00 Y = -2.50 Z = 300.00");
}

TEST(RecoHitDeathTest, EnergiesOfAnUncalibratedHit)
{
  const rb::RecoHit h;
  EXPECT_DEATH(h.GeV(), "fGeV >= 0 && \"Not calibrated\"");
  EXPECT_DEATH(h.PECorr(), "fPECorr >= 0");
  EXPECT_DEATH(h.MIP(), "fMIP >= 0");
}
