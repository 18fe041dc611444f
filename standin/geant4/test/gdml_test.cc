// The GDML parser: volumes and materials from the file, the sibling overlap check, and a file
// that cannot be read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "G4GDMLParser.hh"
#include "G4LogicalVolume.hh"
#include "G4Material.hh"
#include "G4SystemOfUnits.hh"
#include "G4VPhysicalVolume.hh"
#include "G4TestSupport.hh"

namespace {

// Two boxes in a world; `dx` (cm) is the distance between their centres (width 10 cm each).
std::string TwoBoxes(double dx) {
  const std::string name = ::testing::TempDir() + "two-boxes-" + std::to_string(dx) + ".gdml";
  std::ofstream(name) << R"(<?xml version="1.0"?>
<gdml>
 <materials>
  <element name="H" formula="H" Z="1"><atom unit="g/mole" value="1.00794"/></element>
  <material name="OverlapTestGas"><D unit="g/cm3" value="0.001"/><composite n="1" ref="H"/></material>
 </materials>
 <solids>
  <box name="sWorld" x="100" y="100" z="100" lunit="cm"/>
  <box name="sBox" x="10" y="10" z="10" lunit="cm"/>
 </solids>
 <structure>
  <volume name="vBox"><materialref ref="OverlapTestGas"/><solidref ref="sBox"/></volume>
  <volume name="vWorld"><materialref ref="OverlapTestGas"/><solidref ref="sWorld"/>
   <physvol copynumber="1"><volumeref ref="vBox"/><position name="p1" x="0" y="0" z="0" unit="cm"/></physvol>
   <physvol copynumber="2"><volumeref ref="vBox"/><position name="p2" x=")"
                          << dx << R"(" y="0" z="0" unit="cm"/></physvol>
  </volume>
 </structure>
 <setup name="Default" version="1.0"><world ref="vWorld"/></setup>
</gdml>
)";
  return name;
}

TEST(GDMLParser, OverlapCheckReportsOverlappingSiblingsOnly) {
  struct Case {
    double dx;
    int overlaps;
  } cases[] = {{20, 0}, {10, 0}, {9.99, 1}, {0, 1}};
  for (const Case& c : cases) {
    G4GDMLParser parser;
    parser.SetOverlapCheck(true);
    testing::internal::CaptureStderr();
    parser.Read(TwoBoxes(c.dx));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(parser.GetOverlapCount(), c.overlaps) << "dx = " << c.dx;
    if (c.overlaps) {
      EXPECT_NE(err.find("vBox_1 with vBox_2"), std::string::npos) << err;
    }
  }
  G4GDMLParser far;
  far.SetOverlapCheck(true);
  far.Read(g4test::DetectorFile("far-tiny16.gdml"));
  EXPECT_EQ(far.GetOverlapCount(), 0);
}

TEST(GDMLParser, VolumesAndMaterialsOfTheFile) {
  G4GDMLParser parser;
  parser.Read(g4test::DetectorFile("far-tiny16.gdml"));
  G4VPhysicalVolume* world = parser.GetWorldVolume();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetName(), "vWorld_1");
  G4LogicalVolume* cell = parser.GetVolume("vCellV");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(cell->GetMaterial(), nullptr);
  EXPECT_EQ(cell->GetMaterial()->GetName(), "Scintillator");
  EXPECT_NEAR(cell->GetMaterial()->GetDensity(), 0.86 * g / cm3, 1e-12);
  EXPECT_EQ(G4Material::GetMaterial("Scintillator"), cell->GetMaterial());
  EXPECT_EQ(G4Material::GetMaterial("NoSuchMaterial", false), nullptr);
}

TEST(GDMLParser, AnUnreadableFileIsFatalAndNamesIt) {
  G4GDMLParser parser;
  try {
    parser.Read("/nonexistent/detector.gdml");
    FAIL() << "no exception";
  } catch (const G4ExceptionError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/detector.gdml"), std::string::npos) << e.what();
  }
  EXPECT_EQ(parser.GetWorldVolume(), nullptr);
}

}  // namespace
