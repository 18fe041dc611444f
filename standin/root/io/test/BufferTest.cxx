// The byte buffer: ROOT's big-endian layout, string lengths, byte counts, object
// back-references, and bounds-checked reading that names the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "RootIO/Codec.h"
#include "RootIO/StreamerInfo.h"
#include "RootIO/Streamers.h"
#include "TList.h"
#include "TBufferFile.h"
#include "TObjString.h"

namespace {

TEST(BufferTest, PrimitivesAreBigEndianAndRoundTripBitExact) {
  TBufferFile w;
  w.Write<Int_t>(0x01020304);
  w.Write<Short_t>(-2);
  const uint32_t snanF = 0x7FA00000u;
  const uint64_t snanD = 0x7FF4000000000000ull;
  Float_t f;
  Double_t d;
  std::memcpy(&f, &snanF, 4);
  std::memcpy(&d, &snanD, 8);
  w.Write<Float_t>(f);
  w.Write<Double_t>(d);
  w.Write<ULong64_t>(std::numeric_limits<ULong64_t>::max());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(w.Buffer());
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[3], 4);
  EXPECT_EQ(p[4], 0xff);
  EXPECT_EQ(p[5], 0xfe);
  EXPECT_EQ(p[6], 0x7f);
  EXPECT_EQ(p[7], 0xa0);

  TBufferFile r(w.Buffer(), w.Length(), 0, "test record");
  EXPECT_EQ(r.Read<Int_t>(), 0x01020304);
  EXPECT_EQ(r.Read<Short_t>(), -2);
  Float_t f2 = r.Read<Float_t>();
  Double_t d2 = r.Read<Double_t>();
  uint32_t bf;
  uint64_t bd;
  std::memcpy(&bf, &f2, 4);
  std::memcpy(&bd, &d2, 8);
  EXPECT_EQ(bf, snanF);
  EXPECT_EQ(bd, snanD);
  EXPECT_EQ(r.Read<ULong64_t>(), std::numeric_limits<ULong64_t>::max());
}

TEST(BufferTest, StringLengthsUseOneOrFiveBytes) {
  for (size_t len : {size_t(0), size_t(254), size_t(255), size_t(100000)}) {
    std::string s(len, 'x');
    TBufferFile w;
    w.WriteTString(s);
    EXPECT_EQ(w.Length(), len + (len < 255 ? 1 : 5)) << len;
    TBufferFile r(w.Buffer(), w.Length(), 0, "string");
    EXPECT_EQ(r.ReadTString(), s);
  }
}

TEST(BufferTest, TruncatedReadThrowsNamingTheRecord) {
  TBufferFile w;
  w.WriteTString(std::string(300, 'y'));
  TBufferFile r(w.Buffer(), 100, 0, "file a.root, key 'h' (TH1F)");
  try {
    r.ReadTString();
    FAIL() << "no exception";
  } catch (const ROOT::IO::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("file a.root, key 'h' (TH1F)"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
  }
}

TEST(BufferTest, ByteCountFramesAndChecksTheObject) {
  TBufferFile w;
  UInt_t c = w.WriteVersion(7);
  w.Write<Int_t>(42);
  w.SetByteCount(c);
  TBufferFile r(w.Buffer(), w.Length(), 0, "framed");
  UInt_t s, n;
  EXPECT_EQ(r.ReadVersion(&s, &n), 7);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(r.Read<Int_t>(), 42);
  EXPECT_NO_THROW(r.CheckByteCount(s, n, "X"));
  r.SetBufferOffset(6);
  EXPECT_THROW(r.CheckByteCount(s, n, "X"), ROOT::IO::FormatError);
}

TEST(BufferTest, SameObjectTwiceIsABackReference) {
  TObjString str("hello");
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec("TObjString");
  ASSERT_NE(codec, nullptr);
  TBufferFile w(64);
  w.WriteObjectAny(&str, *codec);
  const size_t first = w.Length();
  w.WriteObjectAny(&str, *codec);
  EXPECT_EQ(w.Length(), first + 4);  // only the reference
  w.WriteObjectAny(nullptr, *codec);

  TBufferFile r(w.Buffer(), w.Length(), 64, "refs");
  TObject* a = r.ReadObject();
  TObject* b = r.ReadObject();
  TObject* c = r.ReadObject();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(c, nullptr);
  EXPECT_STREQ(static_cast<TObjString*>(a)->GetString().Data(), "hello");
  delete a;
}

TEST(BufferTest, UnknownClassTagFailsCleanly) {
  TBufferFile w;
  UInt_t start = w.WriteObjectHeader("NoSuchClass");
  w.Write<Int_t>(1);
  w.SetByteCount(start);
  TBufferFile r(w.Buffer(), w.Length(), 0, "unknown");
  EXPECT_THROW(r.ReadObject(), ROOT::IO::FormatError);
}

TEST(BufferTest, StreamerInfoListRoundTrips) {
  using namespace ROOT::IO;
  std::vector<StreamerInfo> infos = {
      MakeInfo("Hit", 2, {Basic("fX", kFloat, "float"), BasicArray("fA", kInt, "int", 3),
                          BasicPointer("fP", kShort, "short", "fN", "Hit", 2), StdString("fS"),
                          STL("fV", "vector<double>", kSTLvector, kDouble)}),
      *FindRegisteredInfo("TNamed")};
  TBufferFile w(64);
  WriteStreamerInfoList(w, infos);
  TBufferFile r(w.Buffer(), w.Length(), 64, "infos");
  std::vector<StreamerInfo> back = ReadStreamerInfoList(r);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fName, "Hit");
  EXPECT_EQ(back[0].fCheckSum, infos[0].fCheckSum);
  ASSERT_EQ(back[0].fElements.size(), 5u);
  EXPECT_EQ(back[0].fElements[1].fArrayLength, 3);
  EXPECT_EQ(back[0].fElements[2].fCountName, "fN");
  EXPECT_EQ(back[0].fElements[3].fClass, "TStreamerSTLstring");
  EXPECT_EQ(back[0].fElements[4].fCtype, kDouble);
  EXPECT_EQ(back[1].fElements[0].fBaseVersion, 1);
}

TEST(BufferTest, ListSkipsObjectsOfUnknownClasses) {
  // A list as ROOT writes it with a fitted function (a class this layer does not stream).
  TBufferFile w(64);
  UInt_t c = w.WriteVersion(5);
  w.WriteTObjectPart();
  w.WriteTString("");
  w.Write<Int_t>(2);
  UInt_t f = w.WriteObjectHeader("TF1");
  w.Write<Double_t>(3.14);
  w.SetByteCount(f);
  w.WriteTString("");
  TObjString s("kept");
  w.WriteObject(&s);
  w.WriteTString("opt");
  w.SetByteCount(c);
  TBufferFile r(w.Buffer(), w.Length(), 64, "list");
  TList list;
  ROOT::IO::ReadTListBody(r, list);
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_STREQ(static_cast<TObjString*>(list.At(0))->GetString().Data(), "kept");
  EXPECT_STREQ(list.GetOptionAt(0), "opt");
}

TEST(BufferTest, DefaultCloneStreamsTheObject) {
  // TObjString and TList rely on TObject's default Clone, which streams through the codec.
  TObjString s("payload");
  TObject* c = s.TObject::Clone("");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, &s);
  EXPECT_STREQ(static_cast<TObjString*>(c)->GetString().Data(), "payload");
  delete c;
}

TEST(BufferTest, ClassNamesAreNormalisedToRootSpelling) {
  EXPECT_EQ(ROOT::IO::NormalizeClassName("std::vector<std::vector<double>>"), "vector<vector<double> >");
  EXPECT_EQ(ROOT::IO::NormalizeClassName("std::map<int, caldp::MeanStruct>"), "map<int,caldp::MeanStruct>");
  EXPECT_EQ(ROOT::IO::NormalizeClassName("vector<unsigned int>"), "vector<unsigned int>");
}

TEST(BufferTest, FileRecordsIncludeClassesNamedOnlyAsTemplateArguments) {
  // Classes reached only through a container's element type (the trajectory points of a
  // particle, "pair<A,B>" inside "vector<pair<A,B> >") need their own record, or other readers
  // cannot decode the elements.
  using namespace ROOT::IO;
  RegisterStreamerInfo(MakeInfo("DescribeTestPoint", 1, {Basic("fX", kDouble, "double")}));
  RegisterStreamerInfo(MakeInfo("pair<DescribeTestPoint,int>", 1,
                                {Object("first", "DescribeTestPoint", 8, false), Basic("second", kInt, "int")}));
  const char* const kMemberTypes[] = {
      "vector<pair<DescribeTestPoint,int> >",
      "vector<vector<pair<DescribeTestPoint,int> > >",
      "map<int,pair<DescribeTestPoint,int> >",
  };
  for (const char* type : kMemberTypes) {
    RegisterStreamerInfo(MakeInfo(std::string("DescribeTestHolder/") + type, 1,
                                  {STL("fPoints", type, kSTLvector, kObject)}));
    StreamerInfoSet set;
    set.Describe(std::string("DescribeTestHolder/") + type);
    EXPECT_TRUE(set.Has("pair<DescribeTestPoint,int>")) << type;
    EXPECT_TRUE(set.Has("DescribeTestPoint")) << type;
  }
}

}  // namespace
