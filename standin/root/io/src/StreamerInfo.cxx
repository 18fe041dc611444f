#include "RootIO/StreamerInfo.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "RootIO/Codec.h"
#include "RootIO/Error.h"
#include "TBufferFile.h"

namespace ROOT {
namespace IO {

const StreamerElement* StreamerInfo::Find(std::string_view name) const {
  for (const StreamerElement& e : fElements) {
    if (e.fName == name) return &e;
  }
  return nullptr;
}

Int_t BasicTypeCode(std::string_view t) {
  struct Entry {
    std::string_view fName;
    Int_t fCode;
  };
  static const Entry kTable[] = {
      {"char", kChar}, {"Char_t", kChar}, {"signed char", kChar}, {"int8_t", kChar},
      {"short", kShort}, {"Short_t", kShort}, {"int16_t", kShort},
      {"int", kInt}, {"Int_t", kInt}, {"int32_t", kInt},
      {"long", kLong}, {"Long_t", kLong},
      {"float", kFloat}, {"Float_t", kFloat},
      {"double", kDouble}, {"Double_t", kDouble},
      {"Double32_t", kDouble32},
      {"unsigned char", kUChar}, {"UChar_t", kUChar}, {"uint8_t", kUChar}, {"Byte_t", kUChar},
      {"unsigned short", kUShort}, {"UShort_t", kUShort}, {"uint16_t", kUShort},
      {"unsigned int", kUInt}, {"UInt_t", kUInt}, {"uint32_t", kUInt}, {"unsigned", kUInt},
      {"unsigned long", kULong}, {"ULong_t", kULong}, {"size_t", kULong},
      {"long long", kLong64}, {"Long64_t", kLong64}, {"int64_t", kLong64},
      {"unsigned long long", kULong64}, {"ULong64_t", kULong64}, {"uint64_t", kULong64},
      {"bool", kBool}, {"Bool_t", kBool},
      {"Float16_t", kFloat16},
  };
  for (const Entry& e : kTable) {
    if (e.fName == t) return e.fCode;
  }
  return -1;
}

Int_t BasicTypeSize(Int_t type) {
  switch (type % 20) {
    case kChar: case kUChar: case kBool: return 1;
    case kShort: case kUShort: return 2;
    case kInt: case kUInt: case kFloat: case kCounter: case kBits: case kFloat16: return 4;
    case kLong: case kULong: case kDouble: case kDouble32: case kLong64: case kULong64: return 8;
    default: return 0;
  }
}

namespace {

StreamerElement Make(const char* cls, const std::string& name, const std::string& title, Int_t type, Int_t size,
                     const std::string& typeName) {
  StreamerElement e;
  e.fClass = cls;
  e.fName = name;
  e.fTitle = title;
  e.fType = type;
  e.fSize = size;
  e.fTypeName = typeName;
  return e;
}

}  // namespace

StreamerElement Base(const std::string& name, Int_t version, UInt_t checksum, const std::string& title) {
  Int_t type = name == "TObject" ? kTObject : name == "TNamed" ? kTNamed : kBase;
  StreamerElement e = Make("TStreamerBase", name, title, type, 0, "BASE");
  e.fBaseVersion = version;
  e.fMaxIndex[1] = static_cast<Int_t>(checksum);  // ROOT keeps the base's checksum here
  return e;
}

StreamerElement Basic(const std::string& name, Int_t type, const std::string& typeName, const std::string& title) {
  return Make("TStreamerBasicType", name, title, type, BasicTypeSize(type), typeName);
}

StreamerElement BasicArray(const std::string& name, Int_t type, const std::string& typeName, Int_t length,
                           const std::string& title) {
  StreamerElement e = Make("TStreamerBasicType", name, title, type + kOffsetL, BasicTypeSize(type) * length, typeName);
  e.fArrayLength = length;
  e.fArrayDim = 1;
  e.fMaxIndex[0] = length;
  return e;
}

StreamerElement BasicPointer(const std::string& name, Int_t type, const std::string& typeName,
                             const std::string& countName, const std::string& countClass, Int_t countVersion,
                             const std::string& title) {
  StreamerElement e = Make("TStreamerBasicPointer", name, title.empty() ? "[" + countName + "]" : title,
                           type + kOffsetP, BasicTypeSize(type), typeName + "*");
  e.fCountName = countName;
  e.fCountClass = countClass;
  e.fCountVersion = countVersion;
  return e;
}

StreamerElement Loop(const std::string& name, const std::string& typeName, const std::string& countName,
                     const std::string& countClass, Int_t countVersion, const std::string& title) {
  StreamerElement e = Make("TStreamerLoop", name, title.empty() ? "[" + countName + "]" : title, kStreamLoop, 8,
                           typeName + "*");
  e.fCountName = countName;
  e.fCountClass = countClass;
  e.fCountVersion = countVersion;
  return e;
}

StreamerElement String(const std::string& name, const std::string& title) {
  return Make("TStreamerString", name, title, kTString, 24, "TString");
}

StreamerElement StdString(const std::string& name, const std::string& title) {
  StreamerElement e = Make("TStreamerSTLstring", name, title, kStreamer, 32, "string");
  e.fSTLtype = kSTLstring;
  e.fCtype = kSTLstring;
  return e;
}

StreamerElement Object(const std::string& name, const std::string& typeName, Int_t size, bool isTObject,
                       const std::string& title) {
  return Make(isTObject ? "TStreamerObject" : "TStreamerObjectAny", name, title, isTObject ? kObject : kAny, size,
              typeName);
}

StreamerElement ObjectPointer(const std::string& name, const std::string& typeName, bool inlined,
                              const std::string& title) {
  return Make("TStreamerObjectPointer", name, title, inlined ? kObjectp : kObjectP, 8, typeName + "*");
}

StreamerElement STL(const std::string& name, const std::string& typeName, Int_t stlType, Int_t ctype,
                    const std::string& title) {
  StreamerElement e = Make("TStreamerSTL", name, title, kStreamer, 24, typeName);
  e.fSTLtype = stlType;
  e.fCtype = ctype;
  return e;
}

UInt_t ComputeCheckSum(const StreamerInfo& info) {
  // ROOT's class checksum: a base-3 rolling sum over the class name, each base's name and
  // checksum, and each member's name, resolved type name and array dimensions.
  UInt_t id = 0;
  auto add = [&id](const std::string& s) {
    for (unsigned char c : s) id = id * 3 + c;
  };
  add(info.fName);
  for (const StreamerElement& e : info.fElements) {
    if (e.fClass == "TStreamerBase") {
      add(e.fName);
      id = id * 3 + static_cast<UInt_t>(e.fMaxIndex[1]);
      continue;
    }
    add(e.fName);
    add(e.fTypeName);
    for (Int_t i = 0; i < e.fArrayDim && i < 5; ++i) id = id * 3 + static_cast<UInt_t>(e.fMaxIndex[i]);
  }
  return id;
}

// ---- registered records ---------------------------------------------------------------------

namespace {
struct InfoTable {
  std::vector<std::unique_ptr<StreamerInfo>> fInfos;
  std::unordered_map<std::string, const StreamerInfo*> fByName;
  std::mutex fMutex;
};
InfoTable& TheInfoTable() {
  static InfoTable* t = new InfoTable;  // never destroyed: used from exit-time closes
  return *t;
}

/// The template arguments of a type name, each whole and trimmed ("vector<pair<A,B> >" gives
/// "pair<A,B>"; "map<int,vector<X> >" gives "int" and "vector<X>"); empty for a plain name.
std::vector<std::string> TemplateArguments(const std::string& t) {
  std::vector<std::string> args;
  size_t open = t.find('<');
  if (open == std::string::npos) return args;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open; i < t.size(); ++i) {
    char c = t[i];
    if (c == '<') {
      if (++depth == 1) start = i + 1;
    } else if ((c == ',' && depth == 1) || (c == '>' && depth-- == 1)) {
      size_t b = t.find_first_not_of(' ', start), e = t.find_last_not_of(' ', i - 1);
      if (b != std::string::npos && b < i && e >= b) args.push_back(t.substr(b, e - b + 1));
      start = i + 1;
      if (depth == 0) break;
    }
  }
  return args;
}
}  // namespace

void RegisterStreamerInfo(StreamerInfo info) {
  if (info.fCheckSum == 0) info.fCheckSum = ComputeCheckSum(info);
  InfoTable& t = TheInfoTable();
  std::lock_guard<std::mutex> lock(t.fMutex);
  if (t.fByName.count(info.fName)) return;
  t.fInfos.push_back(std::make_unique<StreamerInfo>(std::move(info)));
  t.fByName.emplace(t.fInfos.back()->fName, t.fInfos.back().get());
}

const StreamerInfo* FindRegisteredInfo(std::string_view name) {
  InfoTable& t = TheInfoTable();
  std::lock_guard<std::mutex> lock(t.fMutex);
  auto it = t.fByName.find(std::string(name));
  return it == t.fByName.end() ? nullptr : it->second;
}

StreamerElement BaseOf(const std::string& name, const std::string& title) {
  const StreamerInfo* info = FindRegisteredInfo(name);
  if (!info) throw FormatError("base class " + name + " has no registered StreamerInfo");
  return Base(name, info->fClassVersion, info->fCheckSum, title);
}

StreamerInfo MakeInfo(const std::string& name, Int_t version, std::vector<StreamerElement> elements) {
  StreamerInfo info;
  info.fName = name;
  info.fClassVersion = version;
  info.fElements = std::move(elements);
  info.fCheckSum = ComputeCheckSum(info);
  return info;
}

// ---- StreamerInfoSet -----------------------------------------------------------------------

void StreamerInfoSet::Describe(const std::string& name) {
  if (Has(name)) return;
  const StreamerInfo* info = FindRegisteredInfo(name);
  if (!info) {
    if (const ClassCodec* codec = FindCodec(name); codec && codec->fDescribe) Use(*codec);
    return;
  }
  fInfos.push_back(*info);
  for (const StreamerElement& e : info->fElements) {
    // Every class name mentioned by the element's type ("vector<rb::Hit>", "TList*").
    std::string t = e.fClass == "TStreamerBase" ? e.fName : e.fTypeName;
    while (!t.empty() && (t.back() == '*' || t.back() == ' ')) t.pop_back();
    if (t != name) Describe(t);  // the whole name ("TMatrixTBase<double>"), then its parts
    // Template arguments, at any depth, that are classes themselves ("pair<A,B>" of
    // "vector<vector<pair<A,B> > >").
    for (std::vector<std::string> args = TemplateArguments(t); !args.empty();) {
      std::string arg = std::move(args.back());
      args.pop_back();
      for (std::string& inner : TemplateArguments(arg)) args.push_back(std::move(inner));
      if (arg != name) Describe(arg);
    }
    size_t i = 0;
    while (i < t.size()) {
      if (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_') {
        size_t j = i;
        while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_' || t[j] == ':')) ++j;
        std::string word = t.substr(i, j - i);
        if (word != name) Describe(word);
        i = j;
      } else {
        ++i;
      }
    }
  }
}

bool StreamerInfoSet::Has(std::string_view name) const {
  return std::any_of(fInfos.begin(), fInfos.end(), [&](const StreamerInfo& i) { return i.fName == name; });
}

void StreamerInfoSet::Add(StreamerInfo info) {
  if (!Has(info.fName)) fInfos.push_back(std::move(info));
}

void StreamerInfoSet::Use(const ClassCodec& codec) {
  if (std::find(fUsed.begin(), fUsed.end(), &codec) != fUsed.end()) return;
  fUsed.push_back(&codec);
  if (codec.fDescribe) {
    codec.fDescribe(*this);
  } else {
    Describe(codec.fName);
  }
}

// ---- writing and reading the list -------------------------------------------------------

namespace {

void WriteNamed(TBufferFile& b, const std::string& name, const std::string& title) {
  UInt_t c = b.WriteVersion(1);
  b.WriteTObjectPart();
  b.WriteTString(name);
  b.WriteTString(title);
  b.SetByteCount(c);
}

void WriteElement(TBufferFile& b, const StreamerElement& e) {
  UInt_t obj = b.WriteObjectHeader(e.fClass.c_str());
  const bool isBase = e.fClass == "TStreamerBase";
  const bool isSTL = e.fClass == "TStreamerSTL" || e.fClass == "TStreamerSTLstring";
  const bool isCounted = e.fClass == "TStreamerBasicPointer" || e.fClass == "TStreamerLoop";
  UInt_t outer = b.WriteVersion(isBase || e.fClass == "TStreamerSTL" ? 3 : 2);
  UInt_t stl = 0;
  if (e.fClass == "TStreamerSTLstring") stl = b.WriteVersion(3);
  UInt_t elem = b.WriteVersion(4);
  WriteNamed(b, e.fName, e.fTitle);
  b.Write<Int_t>(e.fType);
  b.Write<Int_t>(e.fSize);
  b.Write<Int_t>(e.fArrayLength);
  b.Write<Int_t>(e.fArrayDim);
  b.WriteFastArray(e.fMaxIndex, 5);
  b.WriteTString(e.fTypeName);
  b.SetByteCount(elem);
  if (isBase) b.Write<Int_t>(e.fBaseVersion);
  if (isCounted) {
    b.Write<Int_t>(e.fCountVersion);
    b.WriteTString(e.fCountName);
    b.WriteTString(e.fCountClass);
  }
  if (isSTL) {
    b.Write<Int_t>(e.fSTLtype);
    b.Write<Int_t>(e.fCtype);
  }
  if (stl) b.SetByteCount(stl);
  b.SetByteCount(outer);
  b.SetByteCount(obj);
}

void ReadNamed(TBufferFile& b, std::string& name, std::string& title) {
  UInt_t s, c;
  b.ReadVersion(&s, &c);
  b.ReadTObjectPart();
  name = b.ReadTString();
  title = b.ReadTString();
  b.CheckByteCount(s, c, "TNamed");
}

StreamerElement ReadElement(TBufferFile& b, const std::string& cls) {
  StreamerElement e;
  e.fClass = cls;
  UInt_t s0, c0;
  b.ReadVersion(&s0, &c0);
  UInt_t s1 = 0, c1 = 0;
  if (cls == "TStreamerSTLstring") b.ReadVersion(&s1, &c1);
  UInt_t s2, c2;
  Version_t ev = b.ReadVersion(&s2, &c2);
  ReadNamed(b, e.fName, e.fTitle);
  e.fType = b.Read<Int_t>();
  e.fSize = b.Read<Int_t>();
  e.fArrayLength = b.Read<Int_t>();
  e.fArrayDim = b.Read<Int_t>();
  if (ev == 1) {
    b.ReadFastArray(e.fMaxIndex, static_cast<size_t>(std::clamp(e.fArrayDim, 0, 5)));
  } else {
    b.ReadFastArray(e.fMaxIndex, 5);
  }
  e.fTypeName = b.ReadTString();
  // Newer element versions may carry a range (Double32_t); the byte count tells.
  b.SetBufferOffset(c2 ? s2 + 4 + c2 : b.Length());
  if (cls == "TStreamerBase") {
    if (b.Length() < s0 + 4 + c0) e.fBaseVersion = b.Read<Int_t>();
  } else if (cls == "TStreamerBasicPointer" || cls == "TStreamerLoop") {
    e.fCountVersion = b.Read<Int_t>();
    e.fCountName = b.ReadTString();
    e.fCountClass = b.ReadTString();
  } else if (cls == "TStreamerSTL" || cls == "TStreamerSTLstring") {
    e.fSTLtype = b.Read<Int_t>();
    e.fCtype = b.Read<Int_t>();
  }
  if (s1) b.CheckByteCount(s1, c1, cls.c_str());
  if (c0) b.SetBufferOffset(s0 + 4 + c0);
  return e;
}

}  // namespace

void WriteStreamerInfoList(TBufferFile& b, const std::vector<StreamerInfo>& infos) {
  UInt_t list = b.WriteVersion(5);
  b.WriteTObjectPart();
  b.WriteTString("");
  b.Write<Int_t>(static_cast<Int_t>(infos.size()));
  for (const StreamerInfo& info : infos) {
    UInt_t obj = b.WriteObjectHeader("TStreamerInfo");
    UInt_t si = b.WriteVersion(9);
    WriteNamed(b, info.fName, "");
    b.Write<UInt_t>(info.fCheckSum);
    b.Write<Int_t>(info.fClassVersion);
    UInt_t arr = b.WriteObjectHeader("TObjArray");
    UInt_t arrv = b.WriteVersion(3);
    b.WriteTObjectPart();
    b.WriteTString("");
    b.Write<Int_t>(static_cast<Int_t>(info.fElements.size()));
    b.Write<Int_t>(0);
    for (const StreamerElement& e : info.fElements) WriteElement(b, e);
    b.SetByteCount(arrv);
    b.SetByteCount(arr);
    b.SetByteCount(si);
    b.SetByteCount(obj);
    b.WriteTString("");  // the list entry's option
  }
  b.SetByteCount(list);
}

std::vector<StreamerInfo> ReadStreamerInfoList(TBufferFile& b) {
  std::vector<StreamerInfo> out;
  UInt_t ls, lc;
  b.ReadVersion(&ls, &lc);
  b.ReadTObjectPart();
  b.ReadTString();
  Int_t n = b.Read<Int_t>();
  if (n < 0 || static_cast<size_t>(n) > b.Remaining()) b.Fail("bad StreamerInfo list size " + std::to_string(n));
  for (Int_t i = 0; i < n; ++i) {
    UInt_t os, oc;
    std::string cls = b.ReadObjectHeader(&os, &oc);
    if (cls == "TStreamerInfo") {
      StreamerInfo info;
      UInt_t s, c;
      b.ReadVersion(&s, &c);
      std::string title;
      ReadNamed(b, info.fName, title);
      info.fCheckSum = b.Read<UInt_t>();
      info.fClassVersion = b.Read<Int_t>();
      UInt_t as, ac;
      std::string arrCls = b.ReadObjectHeader(&as, &ac);
      if (arrCls == "TObjArray") {
        UInt_t vs, vc;
        b.ReadVersion(&vs, &vc);
        b.ReadTObjectPart();
        b.ReadTString();
        Int_t ne = b.Read<Int_t>();
        b.Read<Int_t>();  // lower bound
        if (ne < 0 || static_cast<size_t>(ne) > b.Remaining()) b.Fail("bad element count in StreamerInfo of " + info.fName);
        for (Int_t k = 0; k < ne; ++k) {
          UInt_t es, ec;
          std::string ecls = b.ReadObjectHeader(&es, &ec);
          if (ecls.empty()) continue;
          info.fElements.push_back(ReadElement(b, ecls));
          if (ec) b.SetBufferOffset(es + 4 + ec);
        }
        b.CheckByteCount(vs, vc, "TObjArray");
      } else if (!arrCls.empty()) {
        b.Fail("StreamerInfo of " + info.fName + " holds a " + arrCls + " instead of its element array");
      }
      if (ac) b.SetBufferOffset(as + 4 + ac);
      b.CheckByteCount(s, c, "TStreamerInfo");
      out.push_back(std::move(info));
    }
    // Other entries (the list of schema rules) are skipped by their byte count.
    if (oc) {
      b.SetBufferOffset(os + 4 + oc);
    } else if (!cls.empty() && cls != "TStreamerInfo") {
      b.Fail("StreamerInfo list entry of class " + cls + " has no byte count");
    }
    b.ReadTString();  // option
  }
  return out;
}

}  // namespace IO
}  // namespace ROOT
