// TKey: the header of one record in a ROOT file (an object, a directory, a key list, a
// basket). It names the record (class, name, title, cycle), says where it is and how long it
// is compressed and uncompressed, and reads the object back.
#pragma once

#include <string>
#include <vector>

#include "TNamed.h"
#include "TString.h"

class TBufferFile;
class TDirectory;
class TDirectoryFile;
class TFile;

namespace ROOT {
namespace IO {
struct ClassCodec;
}
}  // namespace ROOT

class TKey : public TNamed {
 public:
  TKey() = default;
  /// A key of `motherDir` (not yet positioned).
  TKey(const char* name, const char* title, const char* classname, Short_t cycle, TDirectoryFile* motherDir);
  ~TKey() override = default;

  const char* GetClassName() const { return fClassName.Data(); }
  Short_t GetCycle() const { return fCycle; }
  Long64_t GetSeekKey() const { return fSeekKey; }
  Long64_t GetSeekPdir() const { return fSeekPdir; }
  Int_t GetNbytes() const { return fNbytes; }
  Int_t GetObjlen() const { return fObjlen; }
  Int_t GetKeylen() const { return fKeylen; }
  /// Bytes the key header took when read (ROOT 5 recorded some directory keys 4 bytes short).
  Int_t GetHeaderLength() const { return fHeaderLength; }
  Short_t GetVersion() const { return fVersion; }
  /// ROOT's packed date and time of writing.
  UInt_t GetDatime() const { return fDatime; }
  TDirectoryFile* GetMotherDir() const { return fMotherDir; }
  /// True when the record's seeks need 64 bits (key version > 1000).
  Bool_t IsBig() const { return fVersion > 1000; }

  /// Reads the object (a TObject of the stored class). The caller owns it unless the class
  /// attaches itself to the key's directory (histograms, trees, directories). nullptr, with
  /// an error line, when the record cannot be read.
  TObject* ReadObj();
  /// Reads the object as any registered class; `codec` receives its codec. Throws
  /// ROOT::IO::FormatError on a bad record.
  void* ReadObjectAny(const ROOT::IO::ClassCodec** codec);
  /// The object's uncompressed bytes. Throws ROOT::IO::FormatError on a bad record.
  std::vector<char> ReadObjectBytes() const;
  /// Where these bytes come from, for error messages: "file f.root, key 'h' (TH1F)".
  std::string Describe() const;

  // ---- record layout (used by the file layer) ----
  /// The header length for the current name/title/class and seek width.
  Int_t ComputeKeylen() const;
  void WriteHeader(TBufferFile& b) const;
  /// Reads a key header; throws ROOT::IO::FormatError on a malformed one.
  void ReadHeader(TBufferFile& b);

  void SetMotherDir(TDirectoryFile* dir) { fMotherDir = dir; }
  /// Positions the key; `forceBig` selects the 64-bit header form regardless (baskets).
  void SetPosition(Long64_t seekKey, Long64_t seekPdir, Bool_t forceBig = kFALSE);
  void SetSizes(Int_t nbytes, Int_t objlen) {
    fNbytes = nbytes;
    fObjlen = objlen;
  }
  void SetKeylen(Int_t keylen) { fKeylen = keylen; }
  void SetCycle(Short_t cycle) { fCycle = cycle; }
  void SetDatime(UInt_t datime) { fDatime = datime; }
  void SetClassName(const char* name) { fClassName = name; }

  /// ROOT's packed date/time of now (local time).
  static UInt_t Now();

 private:
  Short_t fVersion = 4;
  Int_t fNbytes = 0;
  Int_t fObjlen = 0;
  UInt_t fDatime = 0;
  Int_t fKeylen = 0;
  Int_t fHeaderLength = 0;
  Short_t fCycle = 1;
  Long64_t fSeekKey = 0;
  Long64_t fSeekPdir = 0;
  TString fClassName;
  TDirectoryFile* fMotherDir = nullptr;

  ClassDefOverride(TKey, 4)
};
