// The GDML reader: what it accepts, how it places daughters, and what it refuses (with the
// line and element named).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "TGDMLParse.h"
#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoMedium.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

namespace {

// A world of 1 m with a 10 x 20 x 30 cm box "vBox" placed by the given <physvol> body.
std::string Document(const std::string& define, const std::string& physvols, const std::string& solids = "",
                     const std::string& materials = "") {
  return R"x(<?xml version="1.0" encoding="UTF-8"?>
<gdml xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="http://example.invalid/gdml.xsd">
 <define>)x" + define + R"x(</define>
 <materials>
  <element name="Hydrogen" formula="H" Z="1"><atom value="1.008"/></element>
  <element name="Carbon" formula="C" Z="6"><atom unit="g/mole" value="12.011"/></element>
  <material name="Scintillator"><MEE unit="eV" value="60"/><D value="0.86"/><composite n="1" ref="Carbon"/><composite n="2" ref="Hydrogen"/></material>
  <material name="Air"><D unit="mg/cm3" value="1.2"/><fraction n="0.5" ref="Carbon"/><fraction n="0.5" ref="Hydrogen"/></material>
  <material name="Lead" Z="82"><D value="11.35"/><atom value="207.2"/></material>)x" + materials + R"x(
 </materials>
 <solids>
  <box name="sWorld" x="1" y="1" z="1" lunit="m"/>
  <box name="sBox" x="100" y="200" z="300"/>)x" + solids + R"x(
 </solids>
 <structure>
  <volume name="vBox"><materialref ref="Scintillator"/><solidref ref="sBox"/></volume>
  <volume name="vWorld"><materialref ref="Air"/><solidref ref="sWorld"/>)x" + physvols + R"x(</volume>
 </structure>
 <setup name="Default" version="1.0"><world ref="vWorld"/></setup>
</gdml>
)x";
}

std::unique_ptr<TGeoManager> Parse(const std::string& text, std::string& error) {
  return TGDMLParse::ParseText(text, "test.gdml", error);
}

TEST(GDMLImport, ReadsUnitsExpressionsMaterialsAndCopyNumbers) {
  const std::string physvols = R"x(
   <physvol><volumeref ref="vBox"/><positionref ref="pOne"/></physvol>
   <physvol copynumber="7"><volumeref ref="vBox"/><position name="p2" x="-half" unit="cm"/></physvol>
   <physvol><volumeref ref="vBox"/><position name="p3" z="2*(half+5)" unit="cm"/></physvol>)x";
  std::string error;
  auto geom = Parse(Document(R"x(<constant name="half" value="15"/>
   <quantity name="len" value="2" unit="cm" type="length"/>
   <position name="pOne" x="len" y="0" z="0"/>)x", physvols), error);
  ASSERT_TRUE(geom) << error;
  TGeoVolume* world = geom->GetTopVolume();
  ASSERT_EQ(world->GetNdaughters(), 3);
  // Without copynumber a placement counts among earlier placements of the same volume.
  EXPECT_STREQ(world->GetNode(0)->GetName(), "vBox_0");
  EXPECT_STREQ(world->GetNode(1)->GetName(), "vBox_7");
  EXPECT_STREQ(world->GetNode(2)->GetName(), "vBox_2");
  // "len" is 2 cm = 20 mm, read as mm by the position's default unit.
  EXPECT_DOUBLE_EQ(world->GetNode(0)->GetMatrix()->GetTranslation()[0], 2.);
  EXPECT_DOUBLE_EQ(world->GetNode(1)->GetMatrix()->GetTranslation()[0], -15.);
  EXPECT_DOUBLE_EQ(world->GetNode(2)->GetMatrix()->GetTranslation()[2], 40.);
  auto* box = dynamic_cast<TGeoBBox*>(geom->GetVolume("vBox")->GetShape());
  ASSERT_TRUE(box);
  EXPECT_DOUBLE_EQ(box->GetDX(), 5.);
  EXPECT_DOUBLE_EQ(box->GetDZ(), 15.);
  EXPECT_DOUBLE_EQ(dynamic_cast<TGeoBBox*>(world->GetShape())->GetDY(), 50.);
  TGeoMaterial* scint = geom->GetMaterial("Scintillator");
  ASSERT_TRUE(scint && scint->IsMixture());
  EXPECT_DOUBLE_EQ(scint->GetDensity(), 0.86);
  EXPECT_DOUBLE_EQ(scint->GetMeanExcitationEnergy(), 60.);
  auto* mix = static_cast<TGeoMixture*>(scint);
  EXPECT_NEAR(mix->GetWmixt()[0], 12.011 / (12.011 + 2 * 1.008), 1e-12);
  EXPECT_DOUBLE_EQ(geom->GetMaterial("Air")->GetDensity(), 0.0012);
  TGeoMaterial* lead = geom->GetMaterial("Lead");
  EXPECT_FALSE(lead->IsMixture());
  EXPECT_NEAR(lead->GetRadLen(), 0.5612, 0.01);  // particle data tables: 6.37 g/cm2
  EXPECT_EQ(geom->GetVolume("vBox")->GetMedium()->GetMaterial(), scint);
}

// The physvol rotation turns the mother's frame: a daughter rotated by x = 90 deg has its
// local z along the mother's +y and its local y along the mother's -z.
TEST(GDMLImport, PhysvolRotationIsTheInverseOfRzRyRx) {
  struct Case {
    const char* rotation;
    double localZ[3];
    double localY[3];
  } cases[] = {
      {R"x(x="90" unit="deg")x", {0, 1, 0}, {0, 0, -1}},
      {R"x(y="90" unit="deg")x", {-1, 0, 0}, {0, 1, 0}},
      {R"x(z="90" unit="deg")x", {0, 0, 1}, {1, 0, 0}},
      {R"x(x="pi/2")x", {0, 1, 0}, {0, 0, -1}},  // radians by default
      {R"x(x="90" aunit="deg")x", {0, 1, 0}, {0, 0, -1}},
      {R"x(y="270" z="270" unit="deg")x", {1, 0, 0}, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto geom = Parse(Document("", std::string(R"x(<physvol copynumber="1"><volumeref ref="vBox"/><rotation name="r" )x") +
                                       c.rotation + "/></physvol>"),
                      error);
    ASSERT_TRUE(geom) << error;
    const TGeoMatrix* m = geom->GetTopVolume()->GetNode(0)->GetMatrix();
    const Double_t ez[3] = {0, 0, 1}, ey[3] = {0, 1, 0};
    Double_t z[3], y[3];
    m->LocalToMasterVect(ez, z);
    m->LocalToMasterVect(ey, y);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(z[i], c.localZ[i], 1e-15) << c.rotation;
      EXPECT_NEAR(y[i], c.localY[i], 1e-15) << c.rotation;
    }
  }
}

struct BadCase {
  const char* what;
  std::string text;
  const char* message;  // expected part of the error
};

TEST(GDMLImport, RefusesBadTextNamingTheLineAndElement) {
  const std::string ok = Document("", R"x(<physvol><volumeref ref="vBox"/></physvol>)x");
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = ok;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  std::string deep = "<gdml>";
  for (int i = 0; i < 100; ++i) deep += "<userinfo>";
  const BadCase cases[] = {
      {"unknown element", Document(R"x(<matrix name="m" coldim="1" values="1"/>)x", ""), "line 3: unknown element <matrix> in <define>"},
      {"malformed number", replace(R"x(x="100")x", R"x(x="1.2.3")x"), "line 13: malformed number \"1.2.3\" in attribute x of <box>"},
      {"number with trailing text", replace(R"x(x="100")x", R"x(x="100abc")x"), "malformed number \"100abc\""},
      {"unknown constant", replace(R"x(x="100")x", R"x(x="width")x"), "malformed number \"width\""},
      {"runaway expression", replace(R"x(x="100")x", "x=\"" + std::string(100000, '-') + "1\""),
       "malformed number \"---"},
      {"empty number", replace(R"x(x="100")x", R"x(x="")x"), "malformed number \"\""},
      {"unknown unit", replace(R"x(lunit="m")x", R"x(lunit="furlong")x"), "unknown unit \"furlong\" in attribute lunit of <box>"},
      {"non-box solid", Document("", "", R"x(<tube name="t" rmax="5" z="10" deltaphi="360" aunit="deg"/>)x"),
       "line 13: unsupported solid <tube>"},
      {"undefined volume", replace(R"x(<volumeref ref="vBox"/>)x", R"x(<volumeref ref="vNone"/>)x"), "unknown volume 'vNone'"},
      {"undefined material", replace(R"x(<materialref ref="Scintillator"/>)x", R"x(<materialref ref="Unobtainium"/>)x"),
       "line 16: unknown material 'Unobtainium'"},
      {"no world", replace(R"x(<setup name="Default" version="1.0"><world ref="vWorld"/></setup>)x", ""), "no <setup>"},
      {"duplicate volume", replace(R"x(<volume name="vWorld">)x", R"x(<volume name="vBox">)x"), "duplicate volume 'vBox'"},
      {"fractions not summing to one", Document("", "", "", R"x(<material name="Bad"><D value="1"/><fraction n="0.5" ref="Carbon"/></material>)x"),
       "fractions of material Bad sum to 0.5"},
      {"density missing", Document("", "", "", R"x(<material name="Thin"><composite n="1" ref="Carbon"/></material>)x"),
       "material Thin has no positive density"},
      {"bad copy number", replace(R"x(<physvol>)x", R"x(<physvol copynumber="2.5">)x"), "attribute copynumber of <physvol>"},
      {"negative size", replace(R"x(y="200")x", R"x(y="-200")x"), "box sBox has a non-positive size"},
      {"unknown element in physvol", replace(R"x(<volumeref ref="vBox"/>)x", R"x(<volumeref ref="vBox"/><scale name="s" x="-1"/>)x"),
       "unknown element <scale> in <physvol>"},
      {"malformed XML", replace("</structure>", "</structur>"), "line 18: malformed XML"},
      {"not GDML", "<?xml version=\"1.0\"?>\n<html/>\n", "line 2: unknown element <html>"},
      {"internal entities", "<?xml version=\"1.0\"?>\n<!DOCTYPE gdml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<gdml>&b;</gdml>\n",
       "line 2: a document type declaration is not allowed"},
      {"external entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE gdml SYSTEM \"file:///etc/passwd\">\n<gdml/>\n",
       "a document type declaration is not allowed"},
      {"undeclared entity", replace("<define>", "<define>&secret;"), "line 3: malformed XML"},
      {"too deep", deep, "nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto geom = Parse(c.text, error);
    EXPECT_FALSE(geom) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.rfind("test.gdml", 0), 0u) << c.what << ": the source is named first: " << error;
  }
}

TEST(GDMLImport, RefusesOversizedText) {
  std::string error;
  std::string huge = Document("", "");
  huge.append(TGDMLParse::kMaxBytes, ' ');
  EXPECT_FALSE(Parse(huge, error));
  EXPECT_NE(error.find("exceeds the limit of 16777216 bytes"), std::string::npos) << error;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

TEST(GDMLImport, ImportReplacesTheCurrentGeometryAndKeepsTheOldOneAlive) {
  const std::string first = WriteTemp("first.gdml", Document("", R"x(<physvol copynumber="3"><volumeref ref="vBox"/></physvol>)x"));
  const std::string second = WriteTemp("second.gdml", Document("", R"x(<physvol copynumber="4"><volumeref ref="vBox"/></physvol>)x"));
  TGeoManager::SetVerboseLevel(0);
  TGeoManager* a = TGeoManager::Import(first.c_str());
  ASSERT_TRUE(a);
  EXPECT_EQ(gGeoManager, a);
  TGeoNode* oldNode = a->GetTopVolume()->GetNode(0);
  a->FindNode(0, 0, 0);
  EXPECT_STREQ(a->GetPath(), "/vWorld_1/vBox_3");

  TGeoManager* b = TGeoManager::Import(second.c_str());
  ASSERT_TRUE(b);
  EXPECT_EQ(gGeoManager, b);
  EXPECT_NE(a, b);
  gGeoManager->FindNode(0, 0, 0);
  EXPECT_STREQ(gGeoManager->GetPath(), "/vWorld_1/vBox_4");
  // A holder of the first manager still navigates it.
  EXPECT_STREQ(oldNode->GetName(), "vBox_3");
  a->FindNode(0, 0, 0);
  EXPECT_STREQ(a->GetPath(), "/vWorld_1/vBox_3");

  // A failed import leaves the current geometry in place.
  EXPECT_FALSE(TGeoManager::Import((::testing::TempDir() + "missing.gdml").c_str()));
  EXPECT_EQ(gGeoManager, b);
  // Deleting managers explicitly is allowed; gGeoManager never dangles.
  delete a;
  delete b;
  EXPECT_EQ(gGeoManager, nullptr);
  EXPECT_TRUE(TGeoManager::Import(first.c_str()));
}

}  // namespace
