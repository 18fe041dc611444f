// TDirectoryFile: a directory stored in a ROOT file. Objects are written as keys (a second
// write of the same name gets the next cycle; TObject::kOverwrite replaces it); the key list
// and the directory record are written when the directory is saved or the file closed.
// Objects read with Get() that belong to a directory (histograms, trees, subdirectories)
// attach to it and are deleted when it closes; others belong to the caller.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "TDirectory.h"

class TBufferFile;
class TKey;

namespace ROOT {
namespace IO {
struct ClassCodec;
}
}  // namespace ROOT

class TDirectoryFile : public TDirectory {
 public:
  TDirectoryFile();
  /// A new subdirectory of `mother` (a file directory of a writable file); written at once.
  TDirectoryFile(const char* name, const char* title, Option_t* classname, TDirectory* mother);
  /// Deletes attached objects and keys (the file must have saved the directory before).
  ~TDirectoryFile() override;

  Bool_t cd() override;
  Bool_t cd(const char* path) override { return TDirectory::cd(path); }

  /// The object at `namecycle` ("name", "name;2", "dir/sub/name"): an attached object of that
  /// name when no cycle is given, else read from the highest (or given) cycle. nullptr when
  /// absent or unreadable (an unreadable record prints an error naming file and key).
  TObject* Get(const char* namecycle) override;
  template <class T>
  T* Get(const char* namecycle) {
    return dynamic_cast<T*>(Get(namecycle));
  }
  /// Reads the object at `namecycle` as class `classname` (any registered class, TObject or
  /// not); nullptr when absent or of another class. The caller owns the result.
  void* GetObjectChecked(const char* namecycle, const char* classname);

  /// Writes `obj` as a key under `name` (its name when null). Options: "OverWrite" replaces
  /// the highest cycle, "WriteDelete" also frees it. Returns the bytes written, 0 on error.
  Int_t WriteTObject(const TObject* obj, const char* name = nullptr, Option_t* option = "", Int_t bufsize = 0) override;
  /// Writes any registered class (`classname` as ROOT spells it). Returns the bytes written,
  /// 0 on error (unknown class, read-only file).
  Int_t WriteObjectAny(const void* obj, const char* classname, const char* name, Option_t* option = "",
                       Int_t bufsize = 0);
  /// Writes every attached object (subdirectories recursively) and saves the directory.
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) override;
  Int_t Write(const char* name = nullptr, Int_t opt = 0, Int_t bufsize = 0) const override;
  /// Saves (when writable) and deletes the attached objects and subdirectories.
  void Close(Option_t* option = "") override;
  /// Writes the key list and the directory record (subdirectories first).
  virtual void Save();

  TList* GetListOfKeys() const override { return fKeys; }
  TFile* GetFile() const override { return fFile; }
  Bool_t IsWritable() const override;
  /// The key of `keyname` ("name" or "name;cycle"; highest cycle without one), or nullptr.
  TKey* FindKey(const char* keyname) const;
  /// Every cycle of `name`, highest first.
  std::vector<TKey*> FindKeys(const char* name) const;

  Long64_t GetSeekDir() const { return fSeekDir; }
  Long64_t GetSeekKeys() const { return fSeekKeys; }
  Int_t GetNbytesName() const { return fNbytesName; }

  // ---- used by the file layer and by trees ----
  /// Writes an object record and adds its key: `write` streams the object into a buffer whose
  /// tags are shifted by the key length. Returns the new key (owned by this directory).
  TKey* WriteRecord(const ROOT::IO::ClassCodec& codec, const void* obj, const char* name, const char* title,
                    Option_t* option);
  /// Called when an attached object is deleted elsewhere. Adds a key read from disk.
  void AppendKey(TKey* key);
  /// Reads this directory's record and key list from the file (reading mode).
  /// `headerLength`: the bytes its key header took when read, when more than `nbytesName`.
  void ReadFromFile(Long64_t seekDir, Int_t nbytesName, TFile* file, TDirectory* mother, Int_t headerLength = 0);

 protected:
  /// A new file subdirectory, unless a key already holds `name` (returned with
  /// `returnExisting` when it is a directory) or the file is read-only.
  TDirectory* MakeSubdirectory(const char* name, const char* title, Bool_t returnExisting) override;
  friend class TFile;
  friend class TKey;
  void WriteDirHeader();
  void WriteKeys();
  void ReadKeys();
  void ReadDirRecord(TBufferFile& b);
  void WriteDirRecord(TBufferFile& b) const;
  void RemoveKey(TKey* key);
  void DeleteKeys();

  TFile* fFile = nullptr;
  TList* fKeys = nullptr;  ///< keys in writing order (owned)
  std::unordered_map<std::string, std::vector<TKey*>> fKeyIndex;  ///< name -> cycles
  UInt_t fDatimeC = 0;
  UInt_t fDatimeM = 0;
  Int_t fNbytesKeys = 0;
  Int_t fNbytesName = 0;
  Long64_t fSeekDir = 0;
  Long64_t fSeekParent = 0;
  Long64_t fSeekKeys = 0;
  unsigned char fUUID[16] = {};
  Bool_t fModified = kFALSE;

  ClassDefOverride(TDirectoryFile, 5)
};
