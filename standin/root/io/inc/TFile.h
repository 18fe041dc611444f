// TFile: a ROOT file on disk and its top directory. Reading checks the header and every record
// it touches (a truncated, foreign or never-closed file becomes a zombie with an error line
// naming the file); writing appends records and, at Close, writes the directories' key lists,
// the StreamerInfo list, the free-segment list and the header. Files over 2 GB use 64-bit
// seeks. Compression is zlib; the default setting 1 means zlib level 1.
//
// Every open file is listed in gROOT->GetListOfFiles(); files still open at process exit are
// closed (with a warning) so that their contents reach the disk.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RootIO/StreamerInfo.h"
#include "TDirectoryFile.h"

class TFile : public TDirectoryFile {
 public:
  /// File version written in the header (the ROOT release whose format is followed).
  static constexpr Int_t kFileVersion = 61404;
  static constexpr Int_t kBEGIN = 100;
  /// Seeks beyond this need the 64-bit record layouts.
  static constexpr Long64_t kStartBigFile = 2000000000;
  /// Set once a write to the file has failed (a full disk, a file size limit): what is on disk
  /// from then on is not the file's content. ROOT's bit of the same name.
  enum EStatusBits { kWriteError = BIT(14) };

  TFile();
  /// Opens `name`. `option` (case-insensitive): "" or "READ"; "RECREATE" (create or
  /// truncate); "NEW"/"CREATE" (fail when it exists). "UPDATE" is refused. On failure the
  /// object is a zombie (IsZombie()) and an error line names the file.
  TFile(const char* name, Option_t* option = "", const char* ftitle = "", Int_t compress = 1);
  /// Closes the file.
  ~TFile() override;

  /// A new TFile, or nullptr when it cannot be opened (the caller owns it).
  static TFile* Open(const char* name, Option_t* option = "", const char* ftitle = "", Int_t compress = 1);
  /// The current file (the file of the current directory when it was made current).
  static TFile*& CurrentFile();

  Bool_t IsOpen() const;
  Bool_t IsWritable() const override { return fWritable && IsOpen(); }
  /// Writes what is still in memory (when writable), then the file's bookkeeping records, and
  /// releases the file. Deletes the objects attached to its directories.
  void Close(Option_t* option = "") override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
  TFile* GetFile() const override { return const_cast<TFile*>(this); }

  Option_t* GetOption() const { return fOption.Data(); }
  Int_t GetCompressionSettings() const { return fCompress; }
  Int_t GetCompressionLevel() const { return fCompress % 100; }
  void SetCompressionLevel(Int_t level) { fCompress = 100 + level; }
  Long64_t GetEND() const { return fEND; }
  Long64_t GetSize() const;
  Int_t GetVersion() const { return fVersion; }

  /// The StreamerInfo records read from this file (empty for a new file).
  const std::vector<ROOT::IO::StreamerInfo>& GetStreamerInfoList();
  /// The record of class `name` in this file, or nullptr.
  const ROOT::IO::StreamerInfo* FindStreamerInfo(const char* name);

  // ---- record I/O used by directories, keys and trees ----
  /// Appends `n` bytes at the end of the file; returns their position. Throws FormatError on
  /// a write error.
  Long64_t AppendRecord(const char* data, size_t n);
  /// The position the next appended record will get.
  Long64_t NextRecordPosition() const { return fEND; }
  /// Writes `n` bytes at `pos` (rewriting a record in place).
  void WriteAt(Long64_t pos, const char* data, size_t n);
  /// Reads `n` bytes at `pos`; throws FormatError (naming the file and `what`) when the file
  /// is shorter.
  void ReadAt(Long64_t pos, char* out, size_t n, const std::string& what) const;
  /// Throws FormatError (naming `what`) unless `n` bytes at `pos` lie inside the file: checked
  /// before buffers are sized from lengths read in the file.
  void CheckExtent(Long64_t pos, Long64_t n, const std::string& what) const;
  /// Frees the bytes of a replaced record.
  void AddFree(Long64_t first, Long64_t last);
  /// Writes a complete key record (header + object bytes, compressed when worthwhile) for
  /// `key` at the end of the file; sets its position and sizes. `data` holds the object's
  /// uncompressed bytes (`n` of them); `tail` (`tailLen` bytes) is written after the key
  /// header and counts as part of it (the basket fields). Returns the record's total size.
  Int_t WriteKeyRecord(TKey* key, const char* data, size_t n, Int_t compress, const char* tail = nullptr,
                       size_t tailLen = 0);
  /// Lists `codec` (and the classes it uses) in the StreamerInfo the file will write.
  void UseClass(const ROOT::IO::ClassCodec& codec);
  /// Marks the file as holding unsaved changes.
  void SetModified() { fModified = kTRUE; }
  /// Reports a record error ROOT-style; used where the public API returns null/zero.
  void ReportError(const char* method, const std::exception& e) const;

  /// Closes every open file (used at process exit).
  static void CloseAll(Bool_t warn);

 private:
  void Init(Bool_t create);
  void WriteHeader();
  void WriteStreamerInfo();
  void WriteFree();
  /// Writes what makes the file on disk whole: key lists, StreamerInfo, free segments, header.
  void WriteWholeFile(const char* method);
  void ReadHeader();
  void ReadStreamerInfoRecords();

  std::FILE* fFileHandle = nullptr;
  TString fOption;
  TString fRealName;
  Bool_t fWritable = kFALSE;
  Int_t fVersion = kFileVersion;
  Int_t fCompress = 101;
  Long64_t fBEGIN = kBEGIN;
  Long64_t fEND = 0;
  Long64_t fSeekFree = 0;
  Int_t fNbytesFree = 0;
  Int_t fNfree = 0;
  Long64_t fSeekInfo = 0;
  Int_t fNbytesInfo = 0;
  Long64_t fFileSize = 0;
  std::vector<std::pair<Long64_t, Long64_t>> fFree;
  ROOT::IO::StreamerInfoSet fWriteInfos;
  std::vector<ROOT::IO::StreamerInfo> fReadInfos;
  Bool_t fReadInfosLoaded = kFALSE;
  Bool_t fClosed = kFALSE;

  ClassDefOverride(TFile, 8)
};

#define gFile (TFile::CurrentFile())
