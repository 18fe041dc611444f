#include "TBufferFile.h"

#include "RootIO/Codec.h"
#include "TObject.h"

TBufferFile::TBufferFile(Int_t displacement) : fMode(kWrite), fDisplacement(displacement) {
  fData.resize(256);
}

TBufferFile::TBufferFile(const char* data, size_t len, Int_t displacement, std::string context)
    : fMode(kRead), fDisplacement(displacement), fRead(data), fSize(len), fContext(std::move(context)) {}

void TBufferFile::SetBufferOffset(size_t pos) {
  if (fMode == kRead && pos > fSize) Fail("offset " + std::to_string(pos) + " beyond the record");
  if (fMode == kWrite && pos > fData.size()) fData.resize(pos);
  fPos = pos;
}

std::vector<char> TBufferFile::Release() {
  fData.resize(fPos);
  std::vector<char> out;
  out.swap(fData);
  fPos = 0;
  fData.resize(256);
  fWrittenObjects.clear();
  fWrittenClasses.clear();
  return out;
}

void TBufferFile::ResetForWrite(Int_t displacement) {
  fPos = 0;
  fDisplacement = displacement;
  fWrittenObjects.clear();
  fWrittenClasses.clear();
}

void TBufferFile::GrowSlow(size_t n) {
  size_t want = fPos + n;
  size_t cap = fData.size() < 256 ? 256 : fData.size();
  while (cap < want) cap *= 2;
  fData.resize(cap);
}

void TBufferFile::Fail(const std::string& what) const {
  std::string msg = fContext.empty() ? std::string("ROOT record") : fContext;
  msg += ", offset " + std::to_string(fPos) + ": " + what;
  throw ROOT::IO::FormatError(msg);
}

void TBufferFile::WriteTString(std::string_view s) {
  if (s.size() < 255) {
    Write<UChar_t>(static_cast<UChar_t>(s.size()));
  } else {
    if (s.size() > 0x7FFFFFFF) throw ROOT::IO::FormatError("string of " + std::to_string(s.size()) + " bytes is too long for a ROOT file");
    Write<UChar_t>(255);
    Write<Int_t>(static_cast<Int_t>(s.size()));
  }
  WriteRaw(s.data(), s.size());
}

void TBufferFile::WriteCString(std::string_view s) {
  WriteRaw(s.data(), s.size());
  Write<Char_t>(0);
}

UInt_t TBufferFile::WriteVersion(Version_t version) {
  UInt_t start = static_cast<UInt_t>(fPos);
  Write<UInt_t>(0);
  Write<Version_t>(version);
  return start;
}

void TBufferFile::SetByteCount(UInt_t start) {
  size_t count = fPos - start - sizeof(UInt_t);
  if (count > kMaxByteCount) {
    throw ROOT::IO::FormatError("object of " + std::to_string(count) + " bytes exceeds ROOT's 1 GB object limit");
  }
  PutBig(fData.data() + start, static_cast<UInt_t>(count) | kByteCountMask);
}

void TBufferFile::WriteClassTag(const char* name) {
  auto it = fWrittenClasses.find(name);
  if (it != fWrittenClasses.end()) {
    Write<UInt_t>(it->second | kClassMask);
    return;
  }
  UInt_t tag = static_cast<UInt_t>(fPos) + kMapOffset + fDisplacement;
  Write<UInt_t>(kNewClassTag);
  WriteCString(name);
  fWrittenClasses.emplace(name, tag);
}

void TBufferFile::WriteObjectAny(const void* obj, const ROOT::IO::ClassCodec& codec) {
  if (!obj) {
    Write<UInt_t>(0);
    return;
  }
  auto it = fWrittenObjects.find(obj);
  if (it != fWrittenObjects.end()) {
    Write<UInt_t>(it->second);
    return;
  }
  UInt_t start = static_cast<UInt_t>(fPos);
  Write<UInt_t>(0);
  fWrittenObjects.emplace(obj, start + kMapOffset + fDisplacement);
  WriteClassTag(codec.fName.c_str());
  codec.fWrite(*this, obj);
  SetByteCount(start);
}

void TBufferFile::WriteObject(const TObject* obj) {
  if (!obj) {
    Write<UInt_t>(0);
    return;
  }
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(typeid(*obj));
  if (!codec) throw ROOT::IO::FormatError(std::string("no streamer for class ") + obj->ClassName());
  // Codecs work on the most derived object; TObject is the primary base of every ROOT class.
  WriteObjectAny(dynamic_cast<const void*>(obj), *codec);
}

std::string TBufferFile::ReadTString() {
  UInt_t n = Read<UChar_t>();
  if (n == 255) {
    Int_t big = Read<Int_t>();
    if (big < 0) Fail("negative string length");
    n = static_cast<UInt_t>(big);
  }
  Need(n);
  std::string s(fRead + fPos, n);
  fPos += n;
  return s;
}

std::string TBufferFile::ReadCString() {
  const char* begin = fRead + fPos;
  const void* nul = std::memchr(begin, 0, fSize - fPos);
  if (!nul) Fail("unterminated class name");
  size_t n = static_cast<const char*>(nul) - begin;
  std::string s(begin, n);
  fPos += n + 1;
  return s;
}

Version_t TBufferFile::ReadVersion(UInt_t* start, UInt_t* bcnt) {
  UInt_t pos = static_cast<UInt_t>(fPos);
  UInt_t first = Read<UInt_t>();
  if (first & kByteCountMask) {
    UInt_t count = first & ~kByteCountMask;
    if (count < 2 || count > fSize - pos - 4) Fail("byte count " + std::to_string(count) + " runs past the record");
    if (start) *start = pos;
    if (bcnt) *bcnt = count;
    return Read<Version_t>();
  }
  // No byte count: the version is the first two bytes.
  fPos = pos;
  if (start) *start = pos;
  if (bcnt) *bcnt = 0;
  return Read<Version_t>();
}

void TBufferFile::CheckByteCount(UInt_t start, UInt_t bcnt, const char* classname) {
  if (bcnt == 0) return;
  size_t end = size_t(start) + 4 + bcnt;
  if (end != fPos) {
    Fail(std::string("object of class ") + classname + " used " + std::to_string(fPos - start - 4) +
         " bytes but its byte count says " + std::to_string(bcnt));
  }
}

std::string TBufferFile::ReadClassTag() {
  UInt_t pos = static_cast<UInt_t>(fPos);
  UInt_t tag = Read<UInt_t>();
  if (tag == kNewClassTag) {
    std::string name = ReadCString();
    fReadClasses[pos + kMapOffset + fDisplacement] = name;
    return name;
  }
  if (!(tag & kClassMask)) Fail("expected a class tag");
  auto it = fReadClasses.find(tag & ~kClassMask);
  if (it == fReadClasses.end()) Fail("class tag " + std::to_string(tag & ~kClassMask) + " refers to no class");
  return it->second;
}

void* TBufferFile::ReadObjectAny(const ROOT::IO::ClassCodec** codecOut) {
  if (codecOut) *codecOut = nullptr;
  UInt_t start = static_cast<UInt_t>(fPos);
  UInt_t first = Read<UInt_t>();
  if (first == 0) return nullptr;
  UInt_t bcnt = 0;
  if ((first & kByteCountMask) && first != kNewClassTag) {
    bcnt = first & ~kByteCountMask;
    if (bcnt < 4 || bcnt > fSize - start - 4) Fail("byte count " + std::to_string(bcnt) + " runs past the record");
  } else {
    fPos = start;  // a bare tag
  }
  UInt_t tagPos = static_cast<UInt_t>(fPos);
  UInt_t tag = Read<UInt_t>();
  if (tag != kNewClassTag && !(tag & kClassMask)) {
    // Back-reference to an object already read from this buffer.
    auto it = fReadObjects.find(tag);
    if (it == fReadObjects.end()) Fail("object reference " + std::to_string(tag) + " points to no object");
    if (codecOut) *codecOut = it->second.fCodec;
    return it->second.fObject;
  }
  fPos = tagPos;
  std::string name = ReadClassTag();
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(name);
  if (!codec || !codec->fRead || !codec->fNew) Fail("no streamer for class " + name);
  void* obj = codec->fNew();
  if (!obj) Fail("class " + name + " cannot be created");
  fReadObjects[start + kMapOffset + fDisplacement] = {obj, codec};
  try {
    codec->fRead(*this, obj);
    if (bcnt) CheckByteCount(start, bcnt, name.c_str());
  } catch (...) {
    fReadObjects.erase(start + kMapOffset + fDisplacement);
    codec->fDelete(obj);
    throw;
  }
  if (codecOut) *codecOut = codec;
  return obj;
}

TObject* TBufferFile::ReadObject() {
  const ROOT::IO::ClassCodec* codec = nullptr;
  void* obj = ReadObjectAny(&codec);
  if (!obj) return nullptr;
  if (!codec->IsTObject()) {
    Fail("class " + codec->fName + " is not a TObject");
  }
  return codec->fAsTObject(obj);
}

UInt_t TBufferFile::WriteObjectHeader(const char* className) {
  UInt_t start = static_cast<UInt_t>(fPos);
  Write<UInt_t>(0);
  WriteClassTag(className);
  return start;
}

void TBufferFile::WriteTObjectPart(UInt_t uniqueID, UInt_t bits) {
  // ROOT stores the in-memory flags "on heap" and "not deleted" with the user bits; the
  // "referenced" bit would add a process-id word, which this layer never writes.
  Write<Version_t>(1);
  Write<UInt_t>(uniqueID);
  Write<UInt_t>((bits & 0x00ffffefu) | 0x03000000u);
}

std::string TBufferFile::ReadObjectHeader(UInt_t* start, UInt_t* bcnt) {
  UInt_t pos = static_cast<UInt_t>(fPos);
  UInt_t first = Read<UInt_t>();
  *start = pos;
  *bcnt = 0;
  if (first == 0) return std::string();
  if ((first & kByteCountMask) && first != kNewClassTag) {
    UInt_t count = first & ~kByteCountMask;
    if (count < 4 || count > fSize - pos - 4) Fail("byte count " + std::to_string(count) + " runs past the record");
    *bcnt = count;
  } else {
    fPos = pos;
  }
  return ReadClassTag();
}

UInt_t TBufferFile::ReadTObjectPart(UInt_t* uniqueID) {
  Version_t v = Read<Version_t>();
  if (v & 0x4000) {
    // A TObject with a byte count (very old files): skip the count's second half.
    fPos -= 2;
    UInt_t start, bcnt;
    ReadVersion(&start, &bcnt);
  }
  UInt_t uid = Read<UInt_t>();
  UInt_t bits = Read<UInt_t>();
  if (bits & 0x10) Read<UShort_t>();  // process id of a referenced object
  if (uniqueID) *uniqueID = uid;
  return bits;
}

UInt_t TBufferFile::WriteObjectBegin(const void* obj, const char* className) {
  auto it = fWrittenObjects.find(obj);
  if (it != fWrittenObjects.end()) {
    Write<UInt_t>(it->second);
    return kWroteReference;
  }
  UInt_t start = static_cast<UInt_t>(fPos);
  Write<UInt_t>(0);
  fWrittenObjects.emplace(obj, start + kMapOffset + fDisplacement);
  WriteClassTag(className);
  return start;
}

std::string TBufferFile::ReadObjectBegin(UInt_t& start, UInt_t& bcnt, void*& ref) {
  ref = nullptr;
  start = static_cast<UInt_t>(fPos);
  bcnt = 0;
  UInt_t first = Read<UInt_t>();
  if (first == 0) return std::string();
  if ((first & kByteCountMask) && first != kNewClassTag) {
    bcnt = first & ~kByteCountMask;
    if (bcnt < 4 || bcnt > fSize - start - 4) Fail("byte count " + std::to_string(bcnt) + " runs past the record");
  } else {
    fPos = start;
  }
  UInt_t tagPos = static_cast<UInt_t>(fPos);
  UInt_t tag = Read<UInt_t>();
  if (tag != kNewClassTag && !(tag & kClassMask)) {
    auto it = fReadObjects.find(tag);
    if (it == fReadObjects.end()) Fail("object reference " + std::to_string(tag) + " points to no object");
    ref = it->second.fObject;
    return std::string();
  }
  fPos = tagPos;
  return ReadClassTag();
}

void TBufferFile::MapObject(UInt_t start, void* obj, const ROOT::IO::ClassCodec* codec) {
  fReadObjects[start + kMapOffset + fDisplacement] = {obj, codec};
}
