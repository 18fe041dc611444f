#include "ZEVMaker/func/TruthMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Ref {
  bool null = false;
  bool isNull() const { return null; }
};
struct Cell {
  Ref neutrinoInt;
  double efficiency = 0, purity = 0, energySlice = 0;
};
using Table = std::vector<std::vector<Cell>>;
using zev::FaveScore;

Cell E(double eff, double pur = 0, double energy = 0) { return Cell{Ref{}, eff, pur, energy}; }

TEST(TruthMatching, FavouritesOfEachScore) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.7 rounds down to a float, 0.3 rounds up; `between` lies between 0.7 and its float.
  const double between = (static_cast<double>(0.7f) + 0.7) / 2;
  const struct {
    const char* name;
    FaveScore score;
    Table table;
    std::vector<int> fave;
  } cases[] = {
      {"one slice one interaction", FaveScore::kEnergy, {{E(1, 1, 0.5)}}, {0}},
      {"one slice one interaction, by eff*pur", FaveScore::kEfficiencyTimesPurity, {{E(1, 1, 0.5)}}, {0}},
      {"record ranks slice 0 best", FaveScore::kEfficiency, {{E(0.6)}, {E(0.4)}}, {0, -1}},
      {"purity tie goes to column 0", FaveScore::kPurity, {{E(0, 0.5), E(0, 0.5)}}, {0}},
      // Both slices prefer record 0, which ranks slice 1 best; slice 0 does not fall back to record 1.
      {"no fall back to a second choice", FaveScore::kEfficiency, {{E(0.3), E(0.2)}, {E(0.7), E(0)}}, {-1, 0}},
      // Row 1 stands for the noise slice: it keeps the record, which no written slice then gets.
      {"best in the noise slice (row 1)", FaveScore::kEfficiency, {{E(0.2)}, {E(0.8)}}, {-1, 0}},
      {"zero scores never win", FaveScore::kEnergy, {{E(0, 0, 1), E(0, 0, 0)}}, {0}},
      {"all NaN", FaveScore::kEfficiency, {{E(nan), E(nan)}}, {-1}},
      {"null reference skipped", FaveScore::kEfficiency, {{Cell{Ref{true}, 0.9, 0, 0}, E(0.1)}}, {1}},
      // Slice 0: record 0 has the larger efficiency, record 1 the larger purity; record 1 ranks
      // slice 1 best by efficiency, so slice 0 gets nothing.
      {"then-purity, record prefers another slice", FaveScore::kEfficiencyThenPurity,
       {{E(0.6, 0.3), E(0.2, 0.7)}, {E(0.4, 0.5), E(0.8, 0.5)}}, {-1, -1}},
      {"then-purity, mutual", FaveScore::kEfficiencyThenPurity, {{E(0.6, 0.3), E(0.8, 0.7)}, {E(0.4, 0.5), E(0.2, 0.5)}},
       {1, -1}},
      // The maximum is kept as a float: after 0.7 it is 0.7f < 0.7, so a smaller later value wins.
      {"single-precision running maximum", FaveScore::kEfficiency, {{E(0.7), E(between)}}, {1}},
      {"differing beyond single precision: first wins", FaveScore::kEfficiency, {{E(0.3), E(0.3 + 1e-12)}}, {0}},
      // Both products round to 0.7f: the first visited keeps the slice.
      {"eff*pur rounded before comparing", FaveScore::kEfficiencyTimesPurity, {{E(0.7, 1), E(between, 1)}}, {0}},
      {"no slices", FaveScore::kEnergy, {}, {}},
  };
  for (const auto& c : cases) {
    const size_t nTruth = c.table.empty() ? 0 : c.table.front().size();
    EXPECT_EQ(zev::FavouriteIds(nTruth, c.table, c.score), c.fave) << c.name;
  }
}

TEST(TruthMatching, NoTruthRecordsGiveMinusOnePerSlice) {
  const Table table(3);
  EXPECT_EQ(zev::FavouriteIds(0, table, FaveScore::kEnergy), std::vector<int>({-1, -1, -1}));
}

TEST(TruthMatching, MisShapedTableThrows) {
  const Table table = {{E(1), E(1)}, {E(1)}};
  try {
    zev::FavouriteIds(2, table, FaveScore::kPurity);
    ADD_FAILURE() << "no exception";
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "ZEVMaker");
    EXPECT_NE(std::string(e.what()).find("slc->size() == allNus.size()"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("Slice/truth table must be properly shaped"), std::string::npos);
  }
}

TEST(TruthMatching, DrawnTableMarksBothFavourites) {
  std::ostringstream out;
  zev::DrawSliceTruthTable(out, Table{{E(0.5), E(0.25)}}, {0}, {1});
  EXPECT_EQ(out.str(), "0.50*          0.25 @         \n");
}

}  // namespace
