// The generated detector descriptions and the channel map describe the same channels: every cell
// of a file is a channel of its detector's map, in the diblock of its superblock, read by pixel
// (cell copy number) of a board; the full detectors have every channel of the map.
#include "DAQChannelMap/DAQChannelMap.h"

#include "TGeoManager.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

using daqchannelmap::DAQChannelMap;

namespace {

struct FileCase {
  const char* file;
  int det;
  bool complete;  // the file holds every channel of the map
};

struct Cell {
  unsigned plane, cell, superblock, pixel;
};

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Collects every cell below the planes: plane, module and cell copy numbers and the superblock.
void walk(const TGeoNode* node, int superblock, int plane, int module, std::vector<Cell>& cells)
{
  const std::string name = node->GetName();
  if (startsWith(name, "vSuperBlock")) superblock = node->GetNumber();
  if (startsWith(name, "vPlane")) plane = node->GetNumber();
  if (startsWith(name, "vModule")) module = node->GetNumber();
  if (startsWith(name, "vCell") && plane >= 0 && module >= 0) {
    const unsigned k = static_cast<unsigned>(node->GetNumber());
    cells.push_back({static_cast<unsigned>(plane), 32 * static_cast<unsigned>(module) + k,
                     static_cast<unsigned>(superblock), k});
    return;
  }
  for (int i = 0; i < node->GetNdaughters(); ++i)
    walk(node->GetDaughter(i), superblock, plane, module, cells);
}

class GeometryFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(GeometryFile, CellsAreChannelsOfTheMap)
{
  const FileCase& c = GetParam();
  const char* build = std::getenv("ONYX_BUILD_DIR");
  ASSERT_NE(build, nullptr) << "ONYX_BUILD_DIR is not set";
  TGeoManager::SetVerboseLevel(0);
  TGeoManager* geom =
      TGeoManager::Import((std::string(build) + "/Geometry/gdml/" + c.file + ".gdml").c_str());
  ASSERT_NE(geom, nullptr) << c.file;
  std::vector<Cell> cells;
  walk(geom->GetTopNode(), -1, -1, -1, cells);
  ASSERT_FALSE(cells.empty());

  const DAQChannelMap* map = DAQChannelMap::getInstance(c.det);
  std::set<daqchannelmap::dchan> seen;
  std::map<unsigned, unsigned> cellsOfPlane;
  for (const Cell& cell : cells) {
    const auto l = DAQChannelMap::encodeLChan(c.det, cell.plane, cell.cell);
    ASSERT_TRUE(map->IsValidLChan(l)) << c.file << ": plane " << cell.plane << " cell " << cell.cell;
    const auto d = map->ToDChan(l);
    ASSERT_EQ(DAQChannelMap::getDiBlock(d), cell.superblock)
        << c.file << ": plane " << cell.plane << " cell " << cell.cell;
    ASSERT_EQ(DAQChannelMap::getPixel(d), cell.pixel);
    ASSERT_TRUE(seen.insert(d).second) << c.file << ": two cells on channel " << std::hex << d;
    cellsOfPlane[cell.plane] = std::max(cellsOfPlane[cell.plane], cell.cell + 1);
  }
  if (c.complete) {
    EXPECT_EQ(seen.size(), map->NChannels());
    EXPECT_EQ(cellsOfPlane.size(), map->NPlanes());
    for (auto [plane, n] : cellsOfPlane) EXPECT_EQ(n, map->NCells(plane)) << "plane " << plane;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GeometryFile,
    ::testing::Values(FileCase{"fardet-2013", 2, true}, FileCase{"neardet-2013", 1, true},
                      FileCase{"rozi-2010", 3, true}, FileCase{"far-tiny16", 2, false},
                      FileCase{"testbeam-1x1-2block", 5, false},
                      FileCase{"testbeam-2x2-3block", 5, false}),
    [](const auto& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

}  // namespace
