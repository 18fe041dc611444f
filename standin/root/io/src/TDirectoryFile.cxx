#include "TDirectoryFile.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>

#include "RootIO/Codec.h"
#include "TBufferFile.h"
#include "TFile.h"
#include "TKey.h"
#include "TROOT.h"

ClassImp(TDirectoryFile)

namespace {

constexpr Int_t kDirRecordSize = 60;

bool IsDirectoryClass(const char* cls) {
  return std::strcmp(cls, "TDirectory") == 0 || std::strcmp(cls, "TDirectoryFile") == 0;
}

bool HasOption(Option_t* option, const char* what) { return option && TString(option).Contains(what, TString::kIgnoreCase); }

// "name;3" -> ("name", 3); "name" -> ("name", -1).
std::pair<std::string, int> SplitCycle(std::string_view text) {
  const size_t semi = text.find(';');
  if (semi == std::string_view::npos) return {std::string(text), -1};
  int cycle = -1;
  std::string_view digits = text.substr(semi + 1);
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    cycle = std::stoi(std::string(digits.substr(0, 6)));
  }
  return {std::string(text.substr(0, semi)), cycle};
}

void FillUUID(unsigned char* uuid) {
  static std::mt19937_64 gen{std::random_device{}()};
  for (int i = 0; i < 16; i += 8) {
    uint64_t v = gen();
    std::memcpy(uuid + i, &v, 8);
  }
}

}  // namespace

TDirectoryFile::TDirectoryFile() : fKeys(new TList) { FillUUID(fUUID); }

TDirectoryFile::TDirectoryFile(const char* name, const char* title, Option_t* classname, TDirectory* mother)
    : TDirectory(name, title, classname, mother), fKeys(new TList) {
  FillUUID(fUUID);
  auto* motherDir = dynamic_cast<TDirectoryFile*>(mother);
  fFile = mother ? mother->GetFile() : nullptr;
  if (!motherDir || !fFile || !fFile->IsWritable()) {
    Error("TDirectoryFile", "directory %s can only be created in a writable file", name);
    return;
  }
  fDatimeC = fDatimeM = TKey::Now();
  fSeekParent = motherDir->GetSeekDir();
  auto* key = new TKey(name, title, "TDirectory", 1, motherDir);
  key->SetPosition(fFile->NextRecordPosition(), motherDir->GetSeekDir());
  fSeekDir = key->GetSeekKey();
  fNbytesName = key->ComputeKeylen();
  TBufferFile b(fNbytesName);
  WriteDirRecord(b);
  fFile->WriteKeyRecord(key, b.Buffer(), b.Length(), 0);
  motherDir->AppendKey(key);
  motherDir->fModified = kTRUE;
  fModified = kTRUE;
}

TDirectoryFile::~TDirectoryFile() {
  DeleteAttached();
  DeleteKeys();
  delete fKeys;
  fKeys = nullptr;
}

void TDirectoryFile::DeleteKeys() {
  if (!fKeys) return;
  fKeyIndex.clear();
  fKeys->SetOwner(kTRUE);
  fKeys->Delete();
}

Bool_t TDirectoryFile::cd() {
  TDirectory::cd();
  if (fFile) TFile::CurrentFile() = fFile;
  return kTRUE;
}

Bool_t TDirectoryFile::IsWritable() const { return fFile && fFile != this ? fFile->IsWritable() : kFALSE; }

void TDirectoryFile::AppendKey(TKey* key) {
  key->SetMotherDir(this);
  fKeys->Add(key);
  auto& cycles = fKeyIndex[key->GetName()];
  cycles.push_back(key);
  std::sort(cycles.begin(), cycles.end(), [](TKey* a, TKey* b) { return a->GetCycle() > b->GetCycle(); });
}

void TDirectoryFile::RemoveKey(TKey* key) {
  fKeys->Remove(key);
  auto it = fKeyIndex.find(key->GetName());
  if (it != fKeyIndex.end()) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), key), v.end());
    if (v.empty()) fKeyIndex.erase(it);
  }
}

std::vector<TKey*> TDirectoryFile::FindKeys(const char* name) const {
  auto it = fKeyIndex.find(name ? name : "");
  return it == fKeyIndex.end() ? std::vector<TKey*>() : it->second;
}

TKey* TDirectoryFile::FindKey(const char* keyname) const {
  if (!keyname) return nullptr;
  auto [name, cycle] = SplitCycle(keyname);
  auto it = fKeyIndex.find(name);
  if (it == fKeyIndex.end()) return nullptr;
  if (cycle < 0) return it->second.front();
  for (TKey* k : it->second) {
    if (k->GetCycle() == cycle) return k;
  }
  return nullptr;
}

TObject* TDirectoryFile::Get(const char* namecycle) {
  if (!namecycle || !*namecycle) return nullptr;
  std::string_view text(namecycle);
  const size_t slash = text.substr(0, text.find(';')).rfind('/');
  if (slash != std::string_view::npos) {
    std::string dirPath(text.substr(0, slash));
    TDirectory* dir = dirPath.empty() ? GetDirectory("/") : GetDirectory(dirPath.c_str());
    return dir ? dir->Get(std::string(text.substr(slash + 1)).c_str()) : nullptr;
  }
  auto [name, cycle] = SplitCycle(text);
  if (cycle < 0) {
    if (TObject* obj = FindObject(name.c_str())) return obj;
  }
  TKey* key = FindKey(namecycle);
  if (!key) return nullptr;
  if (IsDirectoryClass(key->GetClassName())) {
    if (auto* dir = dynamic_cast<TDirectoryFile*>(FindObject(name.c_str()))) return dir;
    auto* dir = new TDirectoryFile();
    dir->SetName(key->GetName());
    dir->SetTitle(key->GetTitle());
    try {
      dir->ReadFromFile(key->GetSeekKey(), key->GetKeylen(), fFile, this, key->GetHeaderLength());
    } catch (const std::exception& e) {
      delete dir;
      if (fFile) fFile->ReportError("Get", e);
      return nullptr;
    }
    return dir;
  }
  return key->ReadObj();
}

void* TDirectoryFile::GetObjectChecked(const char* namecycle, const char* classname) {
  std::string_view text(namecycle ? namecycle : "");
  const size_t slash = text.substr(0, text.find(';')).rfind('/');
  TDirectoryFile* dir = this;
  if (slash != std::string_view::npos) {
    dir = dynamic_cast<TDirectoryFile*>(GetDirectory(std::string(text.substr(0, slash)).c_str()));
    text = text.substr(slash + 1);
  }
  TKey* key = dir ? dir->FindKey(std::string(text).c_str()) : nullptr;
  if (!key) return nullptr;
  if (classname && ROOT::IO::NormalizeClassName(key->GetClassName()) != ROOT::IO::NormalizeClassName(classname)) {
    return nullptr;
  }
  try {
    return key->ReadObjectAny(nullptr);
  } catch (const std::exception& e) {
    if (fFile) fFile->ReportError("GetObjectChecked", e);
    return nullptr;
  }
}

TDirectory* TDirectoryFile::MakeSubdirectory(const char* name, const char* title, Bool_t returnExisting) {
  if (TKey* key = FindKey(name)) {
    if (returnExisting && IsDirectoryClass(key->GetClassName())) return dynamic_cast<TDirectory*>(Get(name));
    Error("mkdir", "An object with name %s exists already", name);
    return nullptr;
  }
  if (!IsWritable()) {
    Error("mkdir", "file %s is not writable; directory %s not created", fFile ? fFile->GetName() : "?", name);
    return nullptr;
  }
  return new TDirectoryFile(name, title, "", this);
}

TKey* TDirectoryFile::WriteRecord(const ROOT::IO::ClassCodec& codec, const void* obj, const char* name,
                                  const char* title, Option_t* option) {
  std::vector<TKey*> cycles = FindKeys(name);
  Short_t cycle = cycles.empty() ? 1 : Short_t(cycles.front()->GetCycle() + 1);
  TKey* replaced = nullptr;
  if (!cycles.empty() && (HasOption(option, "OverWrite") || HasOption(option, "WriteDelete"))) {
    replaced = cycles.front();
    if (HasOption(option, "OverWrite")) cycle = replaced->GetCycle();
  }
  auto key = std::make_unique<TKey>(name, title, codec.fName.c_str(), cycle, this);
  key->SetPosition(fFile->NextRecordPosition(), fSeekDir);
  TBufferFile b(key->ComputeKeylen());
  codec.fWrite(b, obj);
  fFile->UseClass(codec);
  fFile->WriteKeyRecord(key.get(), b.Buffer(), b.Length(), fFile->GetCompressionLevel());
  if (replaced) {
    fFile->AddFree(replaced->GetSeekKey(), replaced->GetSeekKey() + replaced->GetNbytes() - 1);
    RemoveKey(replaced);
    delete replaced;
  }
  TKey* k = key.release();
  AppendKey(k);
  fModified = kTRUE;
  fFile->SetModified();
  return k;
}

Int_t TDirectoryFile::WriteTObject(const TObject* obj, const char* name, Option_t* option, Int_t) {
  if (!obj) return 0;
  const char* keyname = name && *name ? name : obj->GetName();
  if (!IsWritable()) {
    Error("WriteTObject", "Directory %s of file %s is not writable. The object (%s) has not been written.", GetName(),
          fFile ? fFile->GetName() : "?", keyname);
    return 0;
  }
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(typeid(*obj));
  if (!codec || !codec->fWrite) {
    Error("WriteTObject", "class %s has no streamer. The object (%s) has not been written.", obj->ClassName(), keyname);
    return 0;
  }
  try {
    return WriteRecord(*codec, dynamic_cast<const void*>(obj), keyname, obj->GetTitle(), option)->GetNbytes();
  } catch (const std::exception& e) {
    Error("WriteTObject", "object %s not written: %s", keyname, e.what());
    return 0;
  }
}

Int_t TDirectoryFile::WriteObjectAny(const void* obj, const char* classname, const char* name, Option_t* option, Int_t) {
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(classname ? classname : "");
  if (!codec || !codec->fWrite) {
    Error("WriteObjectAny", "class %s has no streamer. The object (%s) has not been written.", classname, name);
    return 0;
  }
  if (!IsWritable()) {
    Error("WriteObjectAny", "Directory %s is not writable. The object (%s) has not been written.", GetName(), name);
    return 0;
  }
  try {
    return WriteRecord(*codec, obj, name, "", option)->GetNbytes();
  } catch (const std::exception& e) {
    Error("WriteObjectAny", "object %s not written: %s", name, e.what());
    return 0;
  }
}

Int_t TDirectoryFile::Write(const char*, Int_t opt, Int_t bufsize) {
  if (!IsWritable()) return 0;
  TDirectory::TContext ctx(this);
  Int_t nbytes = 0;
  // Copy: writing a tree may attach nothing new, but be safe against list changes.
  std::vector<TObject*> objects;
  for (TObject* obj : *fList) objects.push_back(obj);
  for (TObject* obj : objects) {
    if (auto* dir = dynamic_cast<TDirectoryFile*>(obj)) {
      nbytes += dir->Write(nullptr, opt, bufsize);
    } else {
      nbytes += obj->Write(nullptr, opt, bufsize);
    }
  }
  Save();
  return nbytes;
}

Int_t TDirectoryFile::Write(const char* name, Int_t opt, Int_t bufsize) const {
  return const_cast<TDirectoryFile*>(this)->Write(name, opt, bufsize);
}

void TDirectoryFile::Save() {
  if (!fFile || !fFile->IsWritable()) return;
  for (TObject* obj : *fList) {
    if (auto* dir = dynamic_cast<TDirectoryFile*>(obj)) dir->Save();
  }
  if (!fModified && fSeekKeys) return;
  WriteKeys();
  WriteDirHeader();
  fModified = kFALSE;
}

void TDirectoryFile::Close(Option_t*) {
  if (fFile && fFile->IsWritable()) Save();
  DeleteAttached();
}

void TDirectoryFile::WriteDirRecord(TBufferFile& b) const {
  const bool big = fSeekDir > TFile::kStartBigFile || fSeekParent > TFile::kStartBigFile ||
                   fSeekKeys > TFile::kStartBigFile;
  b.Write<Version_t>(big ? 1005 : 5);
  b.Write<UInt_t>(fDatimeC);
  b.Write<UInt_t>(fDatimeM);
  b.Write<Int_t>(fNbytesKeys);
  b.Write<Int_t>(fNbytesName);
  if (big) {
    b.Write<Long64_t>(fSeekDir);
    b.Write<Long64_t>(fSeekParent);
    b.Write<Long64_t>(fSeekKeys);
  } else {
    b.Write<Int_t>(static_cast<Int_t>(fSeekDir));
    b.Write<Int_t>(static_cast<Int_t>(fSeekParent));
    b.Write<Int_t>(static_cast<Int_t>(fSeekKeys));
  }
  b.Write<Version_t>(1);
  b.WriteRaw(fUUID, 16);
  if (!big) {
    for (int i = 0; i < 3; ++i) b.Write<Int_t>(0);  // room for the 64-bit layout
  }
}

void TDirectoryFile::ReadDirRecord(TBufferFile& b) {
  Version_t v = b.Read<Version_t>();
  fDatimeC = b.Read<UInt_t>();
  fDatimeM = b.Read<UInt_t>();
  fNbytesKeys = b.Read<Int_t>();
  fNbytesName = b.Read<Int_t>();
  if (v > 1000) {
    fSeekDir = b.Read<Long64_t>();
    fSeekParent = b.Read<Long64_t>();
    fSeekKeys = b.Read<Long64_t>();
  } else {
    fSeekDir = b.Read<Int_t>();
    fSeekParent = b.Read<Int_t>();
    fSeekKeys = b.Read<Int_t>();
  }
  if (fNbytesKeys < 0 || fNbytesName < 0 || fSeekKeys < 0) b.Fail("malformed directory record");
}

void TDirectoryFile::WriteDirHeader() {
  fDatimeM = TKey::Now();
  TBufferFile b(0);
  WriteDirRecord(b);
  fFile->WriteAt(fSeekDir + fNbytesName, b.Buffer(), b.Length());
}

void TDirectoryFile::WriteKeys() {
  if (fSeekKeys) fFile->AddFree(fSeekKeys, fSeekKeys + fNbytesKeys - 1);
  TKey header(GetName(), GetTitle(), fFile == this ? "TFile" : "TDirectory", 1, this);
  header.SetPosition(fFile->NextRecordPosition(), fSeekDir);
  TBufferFile b(header.ComputeKeylen());
  b.Write<Int_t>(fKeys->GetSize());
  for (TObject* obj : *fKeys) static_cast<TKey*>(obj)->WriteHeader(b);
  fFile->WriteKeyRecord(&header, b.Buffer(), b.Length(), 0);
  fSeekKeys = header.GetSeekKey();
  fNbytesKeys = header.GetNbytes();
}

void TDirectoryFile::ReadKeys() {
  if (fSeekKeys == 0) return;
  fFile->CheckExtent(fSeekKeys, fNbytesKeys, std::string("key list of directory ") + GetName());
  std::vector<char> data(static_cast<size_t>(fNbytesKeys));
  const std::string what = std::string("key list of directory ") + GetName();
  fFile->ReadAt(fSeekKeys, data.data(), data.size(), what);
  TBufferFile b(data.data(), data.size(), 0, std::string("file ") + fFile->GetName() + ", " + what);
  TKey header;
  header.ReadHeader(b);
  b.SetBufferOffset(static_cast<size_t>(header.GetKeylen()));
  Int_t nkeys = b.Read<Int_t>();
  if (nkeys < 0 || size_t(nkeys) > b.Remaining() / 26) b.Fail("bad number of keys " + std::to_string(nkeys));
  for (Int_t i = 0; i < nkeys; ++i) {
    auto key = std::make_unique<TKey>();
    key->SetMotherDir(this);
    key->ReadHeader(b);
    AppendKey(key.release());
  }
}

void TDirectoryFile::ReadFromFile(Long64_t seekDir, Int_t nbytesName, TFile* file, TDirectory* mother, Int_t headerLength) {
  fFile = file;
  std::vector<char> rec(kDirRecordSize);
  const std::string what = std::string("directory record of ") + GetName();
  file->ReadAt(seekDir + nbytesName, rec.data(), rec.size(), what);
  TBufferFile b(rec.data(), rec.size(), 0, std::string("file ") + file->GetName() + ", " + what);
  ReadDirRecord(b);
  if (fSeekDir != seekDir && headerLength > nbytesName) {
    // A key length recorded short (ROOT 5): the record follows the header as read. Its own
    // seek must then name this key, or the record is not a directory's.
    file->ReadAt(seekDir + headerLength, rec.data(), rec.size(), what);
    TBufferFile again(rec.data(), rec.size(), 0, std::string("file ") + file->GetName() + ", " + what);
    ReadDirRecord(again);
    if (fSeekDir != seekDir) again.Fail("directory record does not point back at its key");
  }
  ReadKeys();
  if (mother && mother != this) {
    fMother = mother;
    mother->Append(this);
  }
}
