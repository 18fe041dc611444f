// Streamers and StreamerInfo records of the core classes: TObject, TNamed, TObjString, the
// collections (TList, THashList, TObjArray bases), the attribute classes, TArray*, TVector3 and
// TLorentzVector. Class versions and layouts are those of ROOT 6 (see docs/root-io.md).
#include <cstring>
#include <memory>

#include "RootIO/Streamers.h"
#include "TAttAxis.h"
#include "TAttFill.h"
#include "TAttLine.h"
#include "TAttMarker.h"
#include "TList.h"
#include "TLorentzVector.h"
#include "TNamed.h"
#include "TObjString.h"
#include "TVector3.h"

template <>
struct ROOT::IO::Access<TObject> {
  static UInt_t& Bits(TObject& o) { return o.fBits; }
  static UInt_t Bits(const TObject& o) { return o.fBits; }
  static UInt_t& UniqueID(TObject& o) { return o.fUniqueID; }
};

template <>
struct ROOT::IO::Access<TVector3> {
  static void* X(void* v) { return &static_cast<TVector3*>(v)->fX; }
  static void* Y(void* v) { return &static_cast<TVector3*>(v)->fY; }
  static void* Z(void* v) { return &static_cast<TVector3*>(v)->fZ; }
};

template <>
struct ROOT::IO::Access<TLorentzVector> {
  static void* P(void* v) { return &static_cast<TLorentzVector*>(v)->fP; }
  static void* E(void* v) { return &static_cast<TLorentzVector*>(v)->fE; }
};

// The members of the attribute classes in file order.
template <>
struct ROOT::IO::Access<TAttLine> {
  static constexpr auto kMembers = std::tuple{&TAttLine::fLineColor, &TAttLine::fLineStyle, &TAttLine::fLineWidth};
};

template <>
struct ROOT::IO::Access<TAttFill> {
  static constexpr auto kMembers = std::tuple{&TAttFill::fFillColor, &TAttFill::fFillStyle};
};

template <>
struct ROOT::IO::Access<TAttMarker> {
  static constexpr auto kMembers =
      std::tuple{&TAttMarker::fMarkerColor, &TAttMarker::fMarkerStyle, &TAttMarker::fMarkerSize};
};

namespace ROOT {
namespace IO {

void WriteTObjectBase(TBufferFile& b, const TObject& obj) {
  b.WriteTObjectPart(obj.GetUniqueID(), Access<TObject>::Bits(obj));
}

void ReadTObjectBase(TBufferFile& b, TObject& obj) {
  UInt_t uid = 0;
  UInt_t bits = b.ReadTObjectPart(&uid);
  Access<TObject>::UniqueID(obj) = uid;
  // Keep the object's own in-memory flags; take the user bits from the file.
  UInt_t& mine = Access<TObject>::Bits(obj);
  mine = (mine & ~UInt_t(TObject::kBitMask)) | (bits & UInt_t(TObject::kBitMask) & ~UInt_t(TObject::kIsReferenced));
}

void WriteTNamedBase(TBufferFile& b, const TNamed& obj) {
  UInt_t c = b.WriteVersion(1);
  WriteTObjectBase(b, obj);
  b.WriteTString(obj.GetName());
  b.WriteTString(obj.GetTitle());
  b.SetByteCount(c);
}

void ReadTNamedBase(TBufferFile& b, TNamed& obj) {
  UInt_t s, c;
  ReadClassVersion(b, "TNamed", 1, 1, s, c);
  ReadTObjectBase(b, obj);
  std::string name = b.ReadTString();
  std::string title = b.ReadTString();
  obj.TNamed::SetName(name.c_str());
  obj.TNamed::SetTitle(title.c_str());
  b.CheckByteCount(s, c, "TNamed");
}

Version_t ReadClassVersion(TBufferFile& b, const char* cls, Version_t minVersion, Version_t maxVersion, UInt_t& start,
                           UInt_t& bcnt) {
  Version_t v = b.ReadVersion(&start, &bcnt);
  if (v < minVersion || v > maxVersion) {
    b.Fail(std::string("class ") + cls + " version " + std::to_string(v) + " is not supported (this reader handles " +
           (minVersion == maxVersion ? std::to_string(minVersion)
                                     : std::to_string(minVersion) + " to " + std::to_string(maxVersion)) +
           ")");
  }
  return v;
}

// The attribute classes are their members alone, in version 2 (version 1 had the same layout).
void WriteTAttLine(TBufferFile& b, const TAttLine& a) { WriteMemberRecord(b, 2, a, Access<TAttLine>::kMembers); }
void ReadTAttLine(TBufferFile& b, TAttLine& a) { ReadMemberRecord(b, "TAttLine", 1, 2, a, Access<TAttLine>::kMembers); }
void WriteTAttFill(TBufferFile& b, const TAttFill& a) { WriteMemberRecord(b, 2, a, Access<TAttFill>::kMembers); }
void ReadTAttFill(TBufferFile& b, TAttFill& a) { ReadMemberRecord(b, "TAttFill", 1, 2, a, Access<TAttFill>::kMembers); }
void WriteTAttMarker(TBufferFile& b, const TAttMarker& a) {
  WriteMemberRecord(b, 2, a, Access<TAttMarker>::kMembers);
}
void ReadTAttMarker(TBufferFile& b, TAttMarker& a) {
  ReadMemberRecord(b, "TAttMarker", 1, 2, a, Access<TAttMarker>::kMembers);
}

void WriteTIOFeatures(TBufferFile& b, UChar_t bits) {
  // A class without a ROOT class version: version 0 followed by its checksum.
  UInt_t c = b.WriteVersion(0);
  b.Write<UInt_t>(FindRegisteredInfo("ROOT::TIOFeatures")->fCheckSum);
  b.Write<UChar_t>(bits);
  b.SetByteCount(c);
}

UChar_t ReadTIOFeatures(TBufferFile& b) {
  UInt_t s, c;
  Version_t v = b.ReadVersion(&s, &c);
  if (v <= 0 && c >= 6) b.Read<UInt_t>();
  UChar_t bits = b.Read<UChar_t>();
  b.CheckByteCount(s, c, "ROOT::TIOFeatures");
  return bits;
}

void WriteTListBody(TBufferFile& b, const TList& list) {
  UInt_t c = b.WriteVersion(5);
  WriteTObjectBase(b, list);
  b.WriteTString(list.GetName());
  b.Write<Int_t>(list.GetSize());
  for (Int_t i = 0; i < list.GetSize(); ++i) {
    b.WriteObject(list.At(i));
    b.WriteTString(list.GetOptionAt(i));
  }
  b.SetByteCount(c);
}

void ReadTListBody(TBufferFile& b, TList& list) {
  UInt_t s, c;
  Version_t v = ReadClassVersion(b, "TList", 3, 5, s, c);
  ReadTObjectBase(b, list);
  list.SetName(b.ReadTString().c_str());
  Int_t n = b.Read<Int_t>();
  if (n < 0 || size_t(n) > b.Remaining()) b.Fail("bad TList size " + std::to_string(n));
  list.SetOwner(kTRUE);
  for (Int_t i = 0; i < n; ++i) {
    // Objects of classes this layer does not know (fitted functions in ROOT's files) are
    // skipped by their byte count rather than failing the whole list.
    const size_t at = b.Length();
    UInt_t start, bcnt;
    void* ref;
    const std::string cls = b.ReadObjectBegin(start, bcnt, ref);
    std::unique_ptr<TObject> obj;  // owned until the list takes it
    if (cls.empty()) {
      // Null, or a reference to an object read before: it has an owner already, and a list
      // that owns its objects must not delete it a second time.
    } else if (!FindCodec(cls) && bcnt) {
      b.SetBufferOffset(start + 4 + bcnt);
    } else {
      b.SetBufferOffset(at);
      obj.reset(b.ReadObject());
    }
    std::string opt = v > 3 ? b.ReadTString() : std::string();
    if (obj) list.Add(obj.release(), opt.c_str());
  }
  b.CheckByteCount(s, c, "TList");
}

namespace {

// ---- StreamerInfo records -------------------------------------------------------------------

// Collections have custom streamers in ROOT, whose checksums do not follow the member rule;
// these are the values ROOT writes.
StreamerInfo WithCheckSum(StreamerInfo info, UInt_t checksum) {
  info.fCheckSum = checksum;
  return info;
}

void RegisterCoreInfos() {
  RegisterStreamerInfo(MakeInfo("TObject", 1, {Basic("fUniqueID", kUInt, "unsigned int", "object unique identifier"),
                                               Basic("fBits", kBits, "unsigned int", "bit field status word")}));
  RegisterStreamerInfo(MakeInfo("TNamed", 1, {BaseOf("TObject", "Basic ROOT object"),
                                              String("fName", "object identifier"),
                                              String("fTitle", "object title")}));
  RegisterStreamerInfo(MakeInfo("TObjString", 1, {BaseOf("TObject", "Basic ROOT object"),
                                                  String("fString", "wrapped TString")}));
  RegisterStreamerInfo(MakeInfo("TCollection", 3, {BaseOf("TObject", "Basic ROOT object"),
                                                   String("fName", "name of the collection"),
                                                   Basic("fSize", kInt, "int", "number of elements in collection")}));
  RegisterStreamerInfo(WithCheckSum(MakeInfo("TSeqCollection", 0, {BaseOf("TCollection", "Collection abstract base class")}), 4234951622u));
  RegisterStreamerInfo(WithCheckSum(MakeInfo("TList", 5, {BaseOf("TSeqCollection", "Sequenceable collection ABC")}), 1774568379u));
  RegisterStreamerInfo(WithCheckSum(MakeInfo("THashList", 0, {BaseOf("TList", "Doubly linked list")}), 3430828481u));
  RegisterStreamerInfo(WithCheckSum(MakeInfo("TObjArray", 3, {BaseOf("TSeqCollection", "Sequenceable collection ABC"),
                                                 Basic("fLowerBound", kInt, "int", "Lower bound of the array"),
                                                 Basic("fLast", kInt, "int", "Last element in array containing an object")}), 2845730130u));
  RegisterStreamerInfo(MakeInfo("TAttLine", 2, {Basic("fLineColor", kShort, "short", "Line color"),
                                                Basic("fLineStyle", kShort, "short", "Line style"),
                                                Basic("fLineWidth", kShort, "short", "Line width")}));
  RegisterStreamerInfo(MakeInfo("TAttFill", 2, {Basic("fFillColor", kShort, "short", "Fill area color"),
                                                Basic("fFillStyle", kShort, "short", "Fill area style")}));
  RegisterStreamerInfo(MakeInfo("TAttMarker", 2, {Basic("fMarkerColor", kShort, "short", "Marker color"),
                                                  Basic("fMarkerStyle", kShort, "short", "Marker style"),
                                                  Basic("fMarkerSize", kFloat, "float", "Marker size")}));
  RegisterStreamerInfo(MakeInfo("TAttAxis", 4, {Basic("fNdivisions", kInt, "int", "Number of divisions(10000*n3 + 100*n2 + n1)"),
                                                Basic("fAxisColor", kShort, "short", "Color of the line axis"),
                                                Basic("fLabelColor", kShort, "short", "Color of labels"),
                                                Basic("fLabelFont", kShort, "short", "Font for labels"),
                                                Basic("fLabelOffset", kFloat, "float", "Offset of labels"),
                                                Basic("fLabelSize", kFloat, "float", "Size of labels"),
                                                Basic("fTickLength", kFloat, "float", "Length of tick marks"),
                                                Basic("fTitleOffset", kFloat, "float", "Offset of axis title"),
                                                Basic("fTitleSize", kFloat, "float", "Size of axis title"),
                                                Basic("fTitleColor", kShort, "short", "Color of axis title"),
                                                Basic("fTitleFont", kShort, "short", "Font for axis title")}));
  RegisterStreamerInfo(MakeInfo("ROOT::TIOFeatures", 1, {Basic("fIOBits", kUChar, "unsigned char")}));
  RegisterStreamerInfo(MakeInfo("TArray", 1, {Basic("fN", kInt, "int", "Number of array elements")}));
  struct ArrayKind {
    const char* fName;
    Int_t fType;
    const char* fTypeName;
  };
  for (ArrayKind k : {ArrayKind{"TArrayC", kChar, "char"}, ArrayKind{"TArrayS", kShort, "short"},
                      ArrayKind{"TArrayI", kInt, "int"}, ArrayKind{"TArrayF", kFloat, "float"},
                      ArrayKind{"TArrayD", kDouble, "double"}}) {
    RegisterStreamerInfo(MakeInfo(k.fName, 1, {BaseOf("TArray", "Abstract array base class"),
                                              BasicPointer("fArray", k.fType, k.fTypeName, "fN", "TArray", 1,
                                                           "[fN] Array of fN elements")}));
  }
  RegisterStreamerInfo(MakeInfo("TVector3", 3, {BaseOf("TObject", "Basic ROOT object"),
                                                Basic("fX", kDouble, "double"), Basic("fY", kDouble, "double"),
                                                Basic("fZ", kDouble, "double")}));
  RegisterStreamerInfo(MakeInfo("TLorentzVector", 4, {BaseOf("TObject", "Basic ROOT object"),
                                                      Object("fP", "TVector3", 40, true, "3 vector component"),
                                                      Basic("fE", kDouble, "double", "time or energy of (x,y,z,t) or (px,py,pz,e)")}));
}

// ---- streamers ------------------------------------------------------------------------------

void WriteObjString(TBufferFile& b, const void* p) {
  auto& s = *static_cast<const TObjString*>(p);
  UInt_t c = b.WriteVersion(1);
  WriteTObjectBase(b, s);
  b.WriteTString(s.GetString().GetStdString());
  b.SetByteCount(c);
}

void ReadObjString(TBufferFile& b, void* p) {
  auto& s = *static_cast<TObjString*>(p);
  UInt_t st, c;
  ReadClassVersion(b, "TObjString", 1, 1, st, c);
  ReadTObjectBase(b, s);
  s.SetString(b.ReadTString().c_str());
  b.CheckByteCount(st, c, "TObjString");
}

void WriteNamed(TBufferFile& b, const void* p) { WriteTNamedBase(b, *static_cast<const TNamed*>(p)); }
void ReadNamed(TBufferFile& b, void* p) { ReadTNamedBase(b, *static_cast<TNamed*>(p)); }
void WriteList(TBufferFile& b, const void* p) { WriteTListBody(b, *static_cast<const TList*>(p)); }
void ReadList(TBufferFile& b, void* p) { ReadTListBody(b, *static_cast<TList*>(p)); }

void WriteObjectOnly(TBufferFile& b, const void* p) {
  // A bare TObject is written with its version word only (no byte count), as ROOT does.
  WriteTObjectBase(b, *static_cast<const TObject*>(p));
}
void ReadObjectOnly(TBufferFile& b, void* p) { ReadTObjectBase(b, *static_cast<TObject*>(p)); }

// TVector3 and TLorentzVector are plain value classes here; their file layout still carries
// ROOT's TObject part (unique id 0, no bits).
void WriteVector3Body(TBufferFile& b, const void* p) {
  auto& v = *static_cast<const TVector3*>(p);
  b.WriteTObjectPart();
  b.Write<Double_t>(v.X());
  b.Write<Double_t>(v.Y());
  b.Write<Double_t>(v.Z());
}

void ReadVector3Body(TBufferFile& b, void* p) {
  auto& v = *static_cast<TVector3*>(p);
  b.ReadTObjectPart();
  Double_t x = b.Read<Double_t>(), y = b.Read<Double_t>(), z = b.Read<Double_t>();
  v.SetXYZ(x, y, z);
}

void WriteVector3(TBufferFile& b, const void* p) {
  UInt_t c = b.WriteVersion(3);
  WriteVector3Body(b, p);
  b.SetByteCount(c);
}

void ReadVector3(TBufferFile& b, void* p) {
  UInt_t s, c;
  ReadClassVersion(b, "TVector3", 3, 3, s, c);
  ReadVector3Body(b, p);
  b.CheckByteCount(s, c, "TVector3");
}

void WriteLorentzBody(TBufferFile& b, const void* p) {
  auto& v = *static_cast<const TLorentzVector*>(p);
  b.WriteTObjectPart();
  TVector3 vec = v.Vect();
  WriteVector3(b, &vec);
  b.Write<Double_t>(v.T());
}

void ReadLorentzBody(TBufferFile& b, void* p) {
  auto& v = *static_cast<TLorentzVector*>(p);
  b.ReadTObjectPart();
  TVector3 vec;
  ReadVector3(b, &vec);
  Double_t t = b.Read<Double_t>();
  v.SetVect(vec);
  v.SetT(t);
}

void WriteLorentz(TBufferFile& b, const void* p) {
  UInt_t c = b.WriteVersion(4);
  WriteLorentzBody(b, p);
  b.SetByteCount(c);
}

void ReadLorentz(TBufferFile& b, void* p) {
  UInt_t s, c;
  ReadClassVersion(b, "TLorentzVector", 4, 4, s, c);
  ReadLorentzBody(b, p);
  b.CheckByteCount(s, c, "TLorentzVector");
}

// TObject::Clone for classes without their own: a copy made by streaming the object out and
// back in through its codec (deep, as ROOT's default Clone is).
TObject* CloneByStreaming(const TObject* obj, const char* newname) {
  const ClassCodec* codec = FindCodec(typeid(*obj));
  if (!codec || !codec->fWrite || !codec->fRead || !codec->fNew || !codec->IsTObject()) {
    obj->Error("Clone", "class %s has no streamer; it cannot be cloned", obj->ClassName());
    return nullptr;
  }
  TBufferFile out(0);
  codec->fWrite(out, dynamic_cast<const void*>(obj));
  TBufferFile in(out.Buffer(), out.Length(), 0, std::string("clone of ") + obj->GetName());
  void* copy = codec->fNew();
  try {
    codec->fRead(in, copy);
  } catch (const std::exception& e) {
    codec->fDelete(copy);
    obj->Error("Clone", "%s", e.what());
    return nullptr;
  }
  TObject* result = codec->fAsTObject(copy);
  if (newname && *newname) {
    if (auto* named = dynamic_cast<TNamed*>(result)) named->SetName(newname);
  }
  return result;
}

const bool kRegistered = [] {
  TObject::SetCloneHook(&CloneByStreaming);
  RegisterCoreInfos();
  RegisterCodec(MakeCodec<TObject>("TObject", 1, &WriteObjectOnly, &ReadObjectOnly));
  RegisterCodec(MakeCodec<TNamed>("TNamed", 1, &WriteNamed, &ReadNamed));
  RegisterCodec(MakeCodec<TObjString>("TObjString", 1, &WriteObjString, &ReadObjString));
  RegisterCodec(MakeCodec<TList>("TList", 5, &WriteList, &ReadList));
  // Split branches of vectors hold their coordinates (".fX", ".fP.fX"), as analysts expect.
  auto writeDouble = [](TBufferFile& b, const void* v) { b.Write<Double_t>(*static_cast<const Double_t*>(v)); };
  auto readDouble = [](TBufferFile& b, void* v) { *static_cast<Double_t*>(v) = b.Read<Double_t>(); };
  ClassCodec v3 = MakeCodec<TVector3>("TVector3", 3, &WriteVector3, &ReadVector3);
  v3.fWriteBody = &WriteVector3Body;
  v3.fReadBody = &ReadVector3Body;
  v3.fMembers = {{"fX", 1, kDouble, 0, "", &Access<TVector3>::X, writeDouble, readDouble, 8, "", nullptr, nullptr, nullptr, nullptr, nullptr},
                 {"fY", 2, kDouble, 0, "", &Access<TVector3>::Y, writeDouble, readDouble, 8, "", nullptr, nullptr, nullptr, nullptr, nullptr},
                 {"fZ", 3, kDouble, 0, "", &Access<TVector3>::Z, writeDouble, readDouble, 8, "", nullptr, nullptr, nullptr, nullptr, nullptr}};
  RegisterCodec(v3);
  ClassCodec v4 = MakeCodec<TLorentzVector>("TLorentzVector", 4, &WriteLorentz, &ReadLorentz);
  v4.fWriteBody = &WriteLorentzBody;
  v4.fReadBody = &ReadLorentzBody;
  v4.fMembers = {{"fP", 1, kObject, 0, "TVector3", &Access<TLorentzVector>::P, &WriteVector3, &ReadVector3, 0, "", nullptr, nullptr, nullptr, nullptr, nullptr},
                 {"fE", 2, kDouble, 0, "", &Access<TLorentzVector>::E, writeDouble, readDouble, 8, "", nullptr, nullptr, nullptr, nullptr, nullptr}};
  RegisterCodec(v4);
  return true;
}();

}  // namespace
}  // namespace IO
}  // namespace ROOT
