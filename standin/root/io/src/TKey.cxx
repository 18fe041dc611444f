#include "TKey.h"

#include <ctime>
#include <memory>

#include "RootIO/Codec.h"
#include "RootIO/Compression.h"
#include "TBufferFile.h"
#include "TDirectoryFile.h"
#include "TFile.h"

ClassImp(TKey)

namespace {
Int_t TStringSize(const TString& s) { return (s.Length() < 255 ? 1 : 5) + s.Length(); }
}  // namespace

TKey::TKey(const char* name, const char* title, const char* classname, Short_t cycle, TDirectoryFile* motherDir)
    : TNamed(name, title), fDatime(Now()), fCycle(cycle), fClassName(classname), fMotherDir(motherDir) {}

UInt_t TKey::Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  const UInt_t year = static_cast<UInt_t>(tm.tm_year + 1900);
  return (year - 1995) << 26 | UInt_t(tm.tm_mon + 1) << 22 | UInt_t(tm.tm_mday) << 17 | UInt_t(tm.tm_hour) << 12 |
         UInt_t(tm.tm_min) << 6 | UInt_t(tm.tm_sec);
}

void TKey::SetPosition(Long64_t seekKey, Long64_t seekPdir, Bool_t forceBig) {
  fSeekKey = seekKey;
  fSeekPdir = seekPdir;
  fVersion = (forceBig || fVersion > 1000 || seekKey > TFile::kStartBigFile || seekPdir > TFile::kStartBigFile) ? 1004 : 4;
}

Int_t TKey::ComputeKeylen() const {
  const Int_t seeks = IsBig() ? 16 : 8;
  return 4 + 2 + 4 + 4 + 2 + 2 + seeks + TStringSize(fClassName) + TStringSize(fName) + TStringSize(fTitle);
}

void TKey::WriteHeader(TBufferFile& b) const {
  b.Write<Int_t>(fNbytes);
  b.Write<Version_t>(fVersion);
  b.Write<Int_t>(fObjlen);
  b.Write<UInt_t>(fDatime);
  b.Write<Short_t>(static_cast<Short_t>(fKeylen));
  b.Write<Short_t>(fCycle);
  if (IsBig()) {
    b.Write<Long64_t>(fSeekKey);
    b.Write<Long64_t>(fSeekPdir);
  } else {
    b.Write<Int_t>(static_cast<Int_t>(fSeekKey));
    b.Write<Int_t>(static_cast<Int_t>(fSeekPdir));
  }
  b.WriteTString(fClassName.GetStdString());
  b.WriteTString(fName.GetStdString());
  b.WriteTString(fTitle.GetStdString());
}

void TKey::ReadHeader(TBufferFile& b) {
  const size_t start = b.Length();
  fNbytes = b.Read<Int_t>();
  fVersion = b.Read<Version_t>();
  fObjlen = b.Read<Int_t>();
  fDatime = b.Read<UInt_t>();
  fKeylen = b.Read<Short_t>();
  fCycle = b.Read<Short_t>();
  if (fVersion > 1000) {
    fSeekKey = b.Read<Long64_t>();
    fSeekPdir = b.Read<Long64_t>();
  } else {
    fSeekKey = b.Read<Int_t>();
    fSeekPdir = b.Read<Int_t>();
  }
  fClassName = b.ReadTString();
  fName = b.ReadTString();
  fTitle = b.ReadTString();
  fHeaderLength = Int_t(b.Length() - start);
  // ROOT 5 wrote some subdirectory keys with a key length 4 bytes short of their header; ROOT
  // reads them, so do we (the directory record says where it really starts).
  const bool shortDirectoryKey = fHeaderLength == fKeylen + 4 && (fClassName == "TDirectory" || fClassName == "TDirectoryFile");
  if (fKeylen <= 0 || fNbytes < fKeylen || fObjlen < 0 || fSeekKey < 0 || fSeekPdir < 0 ||
      (fHeaderLength > fKeylen && !shortDirectoryKey)) {
    b.Fail("malformed key header of '" + std::string(fName.Data()) + "' (" + fClassName.Data() + ")");
  }
}

std::string TKey::Describe() const {
  std::string file = fMotherDir && fMotherDir->GetFile() ? fMotherDir->GetFile()->GetName() : "?";
  return "file " + file + ", key '" + fName.Data() + ";" + std::to_string(fCycle) + "' (" + fClassName.Data() +
         ") at byte " + std::to_string(fSeekKey);
}

std::vector<char> TKey::ReadObjectBytes() const {
  TFile* file = fMotherDir ? fMotherDir->GetFile() : nullptr;
  if (!file) throw ROOT::IO::FormatError(Describe() + ": key has no file");
  const Int_t stored = fNbytes - fKeylen;
  file->CheckExtent(fSeekKey, fNbytes, Describe());
  // zlib cannot expand more than about 1000:1; a larger claim is a corrupt header.
  if (fObjlen > Int_t(TBufferFile::kMaxByteCount) || (fObjlen > stored && Long64_t(fObjlen) > Long64_t(stored) * 1100 + 64)) {
    throw ROOT::IO::FormatError(Describe() + ": implausible object length " + std::to_string(fObjlen));
  }
  std::vector<char> raw(static_cast<size_t>(stored));
  file->ReadAt(fSeekKey + fKeylen, raw.data(), raw.size(), Describe());
  if (fObjlen <= stored) {
    raw.resize(static_cast<size_t>(fObjlen));
    return raw;
  }
  std::vector<char> out(static_cast<size_t>(fObjlen));
  ROOT::IO::DecompressBlocks(raw.data(), raw.size(), out.data(), out.size(), Describe());
  return out;
}

void* TKey::ReadObjectAny(const ROOT::IO::ClassCodec** codecOut) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(fClassName.Data());
  if (!codec || !codec->fRead || !codec->fNew) {
    throw ROOT::IO::FormatError(Describe() + ": no streamer for class " + fClassName.Data());
  }
  std::vector<char> bytes = ReadObjectBytes();
  TBufferFile b(bytes.data(), bytes.size(), fKeylen, Describe());
  if (TFile* file = fMotherDir ? fMotherDir->GetFile() : nullptr) b.SetFileInfos(&file->GetStreamerInfoList());
  void* obj = codec->fNew();
  try {
    codec->fRead(b, obj);
  } catch (...) {
    codec->fDelete(obj);
    throw;
  }
  if (codecOut) *codecOut = codec;
  return obj;
}

TObject* TKey::ReadObj() {
  try {
    const ROOT::IO::ClassCodec* codec = nullptr;
    void* obj = ReadObjectAny(&codec);
    if (!codec->IsTObject()) {
      codec->fDelete(obj);
      Error("ReadObj", "%s: class %s is not a TObject; use GetObjectChecked", Describe().c_str(), GetClassName());
      return nullptr;
    }
    if (codec->fAttach && fMotherDir) codec->fAttach(obj, fMotherDir);
    return codec->fAsTObject(obj);
  } catch (const std::exception& e) {
    Error("ReadObj", "%s", e.what());
    return nullptr;
  }
}
