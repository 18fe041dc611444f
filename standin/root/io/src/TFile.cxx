#include "TFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "RootIO/Codec.h"
#include "RootIO/Compression.h"
#include "TBufferFile.h"
#include "TKey.h"
#include "TROOT.h"

ClassImp(TFile)

namespace {

TString UpperOption(Option_t* option) {
  TString opt(option ? option : "");
  opt.ToUpper();
  opt = opt.Strip(TString::kBoth);
  return opt;
}

bool FileExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

void CloseAllAtExit() { TFile::CloseAll(kTRUE); }

void RegisterExitHook() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(CloseAllAtExit); });
}

}  // namespace

TFile*& TFile::CurrentFile() {
  thread_local TFile* current = nullptr;
  return current;
}

TFile::TFile() { fFile = this; }

TFile::TFile(const char* name, Option_t* option, const char* ftitle, Int_t compress) {
  fFile = this;
  SetName(name ? name : "");
  SetTitle(ftitle ? ftitle : "");
  fRealName = name ? name : "";
  fOption = UpperOption(option);
  if (fOption.IsNull()) fOption = "READ";
  fCompress = compress <= 0 ? 0 : compress < 100 ? 100 + compress : compress;
  if (fCompress / 100 > 1) {
    // Only zlib is written; keep the requested level.
    fCompress = 100 + fCompress % 100;
  }
  Bool_t create = kFALSE;
  if (fOption == "NEW" || fOption == "CREATE") {
    if (FileExists(name)) {
      Error("TFile", "file %s already exists", name);
      MakeZombie();
      return;
    }
    create = kTRUE;
  } else if (fOption == "RECREATE") {
    create = kTRUE;
  } else if (fOption == "UPDATE") {
    Error("TFile", "option UPDATE is not supported; file %s is not opened", name);
    MakeZombie();
    return;
  } else if (fOption != "READ") {
    fOption = "READ";
  }
  if (!create && !FileExists(name)) {
    Error("TFile", "file %s does not exist", name);
    MakeZombie();
    return;
  }
  fFileHandle = std::fopen(name, create ? "wb+" : "rb");
  if (!fFileHandle) {
    if (create) {
      SysError("TFile", "file %s can not be opened for writing (%s)", name, std::strerror(errno));
    } else {
      SysError("TFile", "file %s can not be opened for reading (%s)", name, std::strerror(errno));
    }
    MakeZombie();
    return;
  }
  std::setvbuf(fFileHandle, nullptr, _IOFBF, 1 << 20);
  fWritable = create;
  try {
    Init(create);
  } catch (const std::exception& e) {
    Error("Init", "%s", e.what());
    std::fclose(fFileHandle);
    fFileHandle = nullptr;
    fWritable = kFALSE;
    MakeZombie();
    return;
  }
  gROOT->GetListOfFiles()->Add(this);
  RegisterExitHook();
  cd();
}

TFile::~TFile() {
  Close();
  if (CurrentFile() == this) CurrentFile() = nullptr;
}

TFile* TFile::Open(const char* name, Option_t* option, const char* ftitle, Int_t compress) {
  auto* f = new TFile(name, option, ftitle, compress);
  if (f->IsZombie()) {
    delete f;
    return nullptr;
  }
  return f;
}

Bool_t TFile::IsOpen() const { return fFileHandle != nullptr && !IsZombie(); }

Long64_t TFile::GetSize() const { return fWritable ? fEND : fFileSize; }

void TFile::ReportError(const char* method, const std::exception& e) const { Error(method, "%s", e.what()); }

// ---- raw record I/O -------------------------------------------------------------------------

void TFile::CheckExtent(Long64_t pos, Long64_t n, const std::string& what) const {
  const Long64_t limit = fWritable ? fEND : fFileSize;
  if (pos < 0 || n < 0 || pos > limit || n > limit - pos) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + ", " + what + ": record at byte " +
                                std::to_string(pos) + " of " + std::to_string(n) + " bytes lies beyond the end of the file (" +
                                std::to_string(limit) + " bytes): the file is truncated or corrupt");
  }
}

void TFile::ReadAt(Long64_t pos, char* out, size_t n, const std::string& what) const {
  if (!fFileHandle) throw ROOT::IO::FormatError(std::string("file ") + GetName() + " is not open");
  const Long64_t limit = fWritable ? fEND : fFileSize;
  if (pos < 0 || pos > limit || Long64_t(n) > limit - pos) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + ", " + what + ": record at byte " +
                                std::to_string(pos) + " of " + std::to_string(n) + " bytes lies beyond the end of the file (" +
                                std::to_string(limit) + " bytes): the file is truncated or corrupt");
  }
  if (fseeko(fFileHandle, pos, SEEK_SET) != 0 || std::fread(out, 1, n, fFileHandle) != n) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + ", " + what + ": read error at byte " + std::to_string(pos));
  }
}

void TFile::WriteAt(Long64_t pos, const char* data, size_t n) {
  if (fseeko(fFileHandle, pos, SEEK_SET) != 0 || std::fwrite(data, 1, n, fFileHandle) != n) {
    SetBit(kWriteError);
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + ": write error at byte " + std::to_string(pos) + " (" +
                                std::strerror(errno) + ")");
  }
}

Long64_t TFile::AppendRecord(const char* data, size_t n) {
  Long64_t pos = fEND;
  WriteAt(pos, data, n);
  fEND += Long64_t(n);
  return pos;
}

void TFile::AddFree(Long64_t first, Long64_t last) {
  if (last >= first) fFree.emplace_back(first, last);
}

Int_t TFile::WriteKeyRecord(TKey* key, const char* data, size_t n, Int_t compress, const char* tail,
                            size_t tailLen) {
  if (n > TBufferFile::kMaxByteCount) {
    throw ROOT::IO::FormatError(std::string("object ") + key->GetName() + " of " + std::to_string(n) +
                                " bytes exceeds ROOT's 1 GB object limit");
  }
  key->SetPosition(fEND, key->GetSeekPdir());
  const Int_t keylen = key->ComputeKeylen() + Int_t(tailLen);
  key->SetKeylen(keylen);
  std::vector<char> zipped;
  const bool isZipped = compress > 0 && n > 256 && ROOT::IO::CompressBlocks(data, n, compress, zipped);
  const char* payload = isZipped ? zipped.data() : data;
  const size_t stored = isZipped ? zipped.size() : n;
  key->SetSizes(Int_t(keylen + stored), Int_t(n));
  TBufferFile header(0);
  key->WriteHeader(header);
  if (tailLen) header.WriteRaw(tail, tailLen);
  WriteAt(fEND, header.Buffer(), header.Length());
  WriteAt(fEND + keylen, payload, stored);
  fEND += keylen + Long64_t(stored);
  return key->GetNbytes();
}

void TFile::UseClass(const ROOT::IO::ClassCodec& codec) { fWriteInfos.Use(codec); }

// ---- header and bookkeeping records --------------------------------------------------------

void TFile::Init(Bool_t create) {
  if (create) {
    fBEGIN = kBEGIN;
    fEND = fBEGIN;
    fSeekDir = fBEGIN;
    fDatimeC = fDatimeM = TKey::Now();
    std::vector<char> zeros(static_cast<size_t>(fBEGIN), 0);
    WriteAt(0, zeros.data(), zeros.size());
    TKey key(GetName(), GetTitle(), "TFile", 1, this);
    key.SetPosition(fBEGIN, 0);
    TBufferFile b(key.ComputeKeylen());
    b.WriteTString(GetName());
    b.WriteTString(GetTitle());
    fNbytesName = key.ComputeKeylen() + Int_t(b.Length());
    WriteDirRecord(b);
    WriteKeyRecord(&key, b.Buffer(), b.Length(), 0);
    // A header now, so that a job that dies before Close leaves a file recognisable as
    // incomplete (it has no key list) rather than garbage.
    WriteHeader();
    std::fflush(fFileHandle);
    fModified = kTRUE;
    return;
  }
  ReadHeader();
}

void TFile::ReadHeader() {
  if (fseeko(fFileHandle, 0, SEEK_END) != 0) throw ROOT::IO::FormatError(std::string("file ") + GetName() + ": cannot seek");
  fFileSize = ftello(fFileHandle);
  char head[64] = {};
  const size_t headLen = static_cast<size_t>(std::min<Long64_t>(fFileSize, sizeof head));
  if (fseeko(fFileHandle, 0, SEEK_SET) != 0 || std::fread(head, 1, headLen, fFileHandle) != headLen) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + ": cannot read the header");
  }
  if (headLen < 4 || std::memcmp(head, "root", 4) != 0) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + " is not a ROOT file (no \"root\" signature)");
  }
  TBufferFile b(head, headLen, 0, std::string("file ") + GetName() + ", file header");
  b.Skip(4);
  Int_t version = b.Read<Int_t>();
  const bool big = version > 1000000;
  fVersion = version % 1000000;
  fBEGIN = b.Read<Int_t>();
  fEND = big ? b.Read<Long64_t>() : b.Read<Int_t>();
  fSeekFree = big ? b.Read<Long64_t>() : b.Read<Int_t>();
  fNbytesFree = b.Read<Int_t>();
  fNfree = b.Read<Int_t>();
  fNbytesName = b.Read<Int_t>();
  b.Read<UChar_t>();  // units
  fCompress = b.Read<Int_t>();
  fSeekInfo = big ? b.Read<Long64_t>() : b.Read<Int_t>();
  fNbytesInfo = b.Read<Int_t>();
  if (fBEGIN < 32 || fBEGIN >= fFileSize || fNbytesName < 10 || fNbytesName > 100000) {
    b.Fail("malformed header (begin " + std::to_string(fBEGIN) + ", name length " + std::to_string(fNbytesName) + ")");
  }
  if (fEND > fFileSize) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() + " is truncated: its header says " +
                                std::to_string(fEND) + " bytes, the file has " + std::to_string(fFileSize));
  }
  // The top directory: key header, file name and title, directory record.
  std::vector<char> top(static_cast<size_t>(std::min<Long64_t>(fNbytesName + 60, fFileSize - fBEGIN)));
  ReadAt(fBEGIN, top.data(), top.size(), "top directory");
  TBufferFile tb(top.data(), top.size(), 0, std::string("file ") + GetName() + ", top directory");
  TKey key;
  key.ReadHeader(tb);
  tb.SetBufferOffset(static_cast<size_t>(fNbytesName));
  ReadDirRecord(tb);
  if (fSeekKeys == 0) {
    throw ROOT::IO::FormatError(std::string("file ") + GetName() +
                                " is incomplete: it was not closed by the program that wrote it (no key list)");
  }
  ReadKeys();
  // Written whole by Write during a job that then died: what it wrote after that is not reachable
  // from the key list, and its trees hold the entries of that write only.
  if (fEND < fFileSize) {
    Warning("Init", "file %s was not closed by the program that wrote it: read as of its last complete write (%lld of its %lld bytes)",
            GetName(), static_cast<long long>(fEND), static_cast<long long>(fFileSize));
  }
}

void TFile::WriteHeader() {
  const bool big = fEND > kStartBigFile || fSeekFree > kStartBigFile || fSeekInfo > kStartBigFile;
  TBufferFile b(0);
  b.WriteRaw("root", 4);
  b.Write<Int_t>(big ? fVersion + 1000000 : fVersion);
  b.Write<Int_t>(static_cast<Int_t>(fBEGIN));
  if (big) {
    b.Write<Long64_t>(fEND);
    b.Write<Long64_t>(fSeekFree);
  } else {
    b.Write<Int_t>(static_cast<Int_t>(fEND));
    b.Write<Int_t>(static_cast<Int_t>(fSeekFree));
  }
  b.Write<Int_t>(fNbytesFree);
  b.Write<Int_t>(fNfree);
  b.Write<Int_t>(fNbytesName);
  b.Write<UChar_t>(big ? 8 : 4);
  b.Write<Int_t>(fCompress);
  if (big) {
    b.Write<Long64_t>(fSeekInfo);
  } else {
    b.Write<Int_t>(static_cast<Int_t>(fSeekInfo));
  }
  b.Write<Int_t>(fNbytesInfo);
  b.Write<Version_t>(1);
  b.WriteRaw(fUUID, 16);
  WriteAt(0, b.Buffer(), b.Length());
}

void TFile::WriteStreamerInfo() {
  if (fSeekInfo) AddFree(fSeekInfo, fSeekInfo + fNbytesInfo - 1);
  TKey key("StreamerInfo", "Doubly linked list", "TList", 1, this);
  key.SetPosition(fEND, fBEGIN);
  TBufferFile b(key.ComputeKeylen());
  ROOT::IO::WriteStreamerInfoList(b, fWriteInfos.All());
  WriteKeyRecord(&key, b.Buffer(), b.Length(), std::max(1, GetCompressionLevel()));
  fSeekInfo = key.GetSeekKey();
  fNbytesInfo = key.GetNbytes();
}

void TFile::WriteFree() {
  if (fSeekFree) AddFree(fSeekFree, fSeekFree + fNbytesFree - 1);
  TKey key(GetName(), GetTitle(), "TFile", 1, this);
  key.SetPosition(fEND, fBEGIN);
  const Int_t keylen = key.ComputeKeylen();
  const Long64_t recordEnd0 = fEND + keylen;
  // The last segment starts at the end of the file, after this very record.
  auto segments = fFree;
  segments.emplace_back(0, 0);
  const bool big = fEND > kStartBigFile - 1000;
  const Int_t each = big ? 18 : 10;
  const Long64_t finalEnd = recordEnd0 + Long64_t(segments.size()) * each;
  segments.back() = {finalEnd, big ? finalEnd + 1000000000LL : 2000000000LL};
  TBufferFile b(keylen);
  for (const auto& [first, last] : segments) {
    if (big) {
      b.Write<Version_t>(1001);
      b.Write<Long64_t>(first);
      b.Write<Long64_t>(last);
    } else {
      b.Write<Version_t>(1);
      b.Write<Int_t>(static_cast<Int_t>(first));
      b.Write<Int_t>(static_cast<Int_t>(last));
    }
  }
  WriteKeyRecord(&key, b.Buffer(), b.Length(), 0);
  fSeekFree = key.GetSeekKey();
  fNbytesFree = key.GetNbytes();
  fNfree = Int_t(segments.size());
}

void TFile::ReadStreamerInfoRecords() {
  fReadInfosLoaded = kTRUE;
  if (!fSeekInfo || fWritable) return;
  TKey key;
  std::vector<char> head(static_cast<size_t>(std::min<Long64_t>(fNbytesInfo, fFileSize - fSeekInfo)));
  ReadAt(fSeekInfo, head.data(), head.size(), "StreamerInfo key");
  TBufferFile hb(head.data(), head.size(), 0, std::string("file ") + GetName() + ", StreamerInfo key");
  key.ReadHeader(hb);
  key.SetMotherDir(this);
  std::vector<char> bytes = key.ReadObjectBytes();
  TBufferFile b(bytes.data(), bytes.size(), key.GetKeylen(), key.Describe());
  fReadInfos = ROOT::IO::ReadStreamerInfoList(b);
}

const std::vector<ROOT::IO::StreamerInfo>& TFile::GetStreamerInfoList() {
  if (!fReadInfosLoaded) {
    try {
      ReadStreamerInfoRecords();
    } catch (const std::exception& e) {
      Error("GetStreamerInfoList", "%s", e.what());
    }
  }
  return fReadInfos;
}

const ROOT::IO::StreamerInfo* TFile::FindStreamerInfo(const char* name) {
  for (const auto& info : GetStreamerInfoList()) {
    if (info.fName == name) return &info;
  }
  return nullptr;
}

// ---- writing and closing -------------------------------------------------------------------

Int_t TFile::Write(const char* name, Int_t opt, Int_t bufsize) {
  if (!IsWritable()) {
    Warning("Write", "file %s not opened in write mode", GetName());
    return 0;
  }
  const Int_t nbytes = TDirectoryFile::Write(name, opt, bufsize);
  // After Write the file on disk is whole, so a job that ends before Close still leaves a
  // readable file of everything written so far.
  WriteWholeFile("Write");
  return nbytes;
}

void TFile::WriteWholeFile(const char* method) {
  try {
    WriteStreamerInfo();
    Save();
    WriteFree();
    WriteHeader();
    WriteDirHeader();
  } catch (const std::exception& e) {
    Error(method, "%s", e.what());
  }
  if (std::fflush(fFileHandle) != 0) {
    SetBit(kWriteError);
    Error(method, "file %s: error flushing to disk (%s)", GetName(), std::strerror(errno));
  }
}

Int_t TFile::Write(const char* name, Int_t opt, Int_t bufsize) const {
  return const_cast<TFile*>(this)->Write(name, opt, bufsize);
}

void TFile::Close(Option_t*) {
  if (fClosed || !fFileHandle) return;
  fClosed = kTRUE;
  if (fWritable) WriteWholeFile("Close");
  // Leave the file's directories before their objects go.
  for (TDirectory* d = gDirectory; d; d = d->GetMotherDir()) {
    if (d == this) {
      gROOT->cd();
      break;
    }
  }
  DeleteAttached();
  DeleteKeys();
  if (std::fclose(fFileHandle) != 0 && fWritable) {
    SetBit(kWriteError);
    Error("Close", "file %s: error writing to disk (%s)", GetName(), std::strerror(errno));
  }
  fFileHandle = nullptr;
  fWritable = kFALSE;
  gROOT->GetListOfFiles()->Remove(this);
  if (CurrentFile() == this) CurrentFile() = nullptr;
}

void TFile::CloseAll(Bool_t warn) {
  TList* files = gROOT->GetListOfFiles();
  while (files->GetSize() > 0) {
    auto* f = dynamic_cast<TFile*>(files->Last());
    if (!f) {
      files->Remove(files->Last());
      continue;
    }
    if (warn && f->fWritable) f->Warning("Close", "file %s was still open at exit; closing it now", f->GetName());
    f->Close();
    files->Remove(f);
  }
}
