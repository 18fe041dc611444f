// TSystem: the operating-system services callers need (environment, path expansion, file
// access checks, directories) through gSystem. Paths are expanded from the environment and
// the home directory only; nothing is passed to a shell.
#pragma once

#include "TNamed.h"
#include "TString.h"

enum EAccessMode { kFileExists = 0, kExecutePermission = 1, kWritePermission = 2, kReadPermission = 4 };

class TSystem : public TNamed {
 public:
  /// The single instance (never destroyed).
  static TSystem* Instance();

  /// The value of environment variable `name`, or nullptr when unset.
  virtual const char* Getenv(const char* name);
  virtual void Setenv(const char* name, const char* value);
  virtual void Unsetenv(const char* name);

  /// Expands a leading "~" and "$VAR", "${VAR}", "$(VAR)" in place. Returns kTRUE on FAILURE
  /// (an unset variable; `path` is then unchanged), kFALSE on success, as ROOT does.
  virtual Bool_t ExpandPathName(TString& path);
  /// The expanded path as a new[] string the caller deletes, or nullptr on failure.
  virtual char* ExpandPathName(const char* path);
  /// Returns kFALSE when `path` CAN be accessed with `mode` (ROOT's inverted convention).
  virtual Bool_t AccessPathName(const char* path, EAccessMode mode = kFileExists);
  virtual Bool_t IsAbsoluteFileName(const char* path);
  /// The part after the last '/'.
  virtual const char* BaseName(const char* path);
  /// Everything before the last '/' ("." when there is none, "/" for top-level names).
  virtual TString GetDirName(const char* path);
  /// GetDirName in a thread-local buffer (valid until the next call on the thread).
  virtual const char* DirName(const char* path);
  /// `dir` + "/" + `name` as a new[] string the caller deletes.
  virtual char* ConcatFileName(const char* dir, const char* name);
  /// Makes `name` = `dir`/`name` and returns it.
  virtual const char* PrependPathName(const char* dir, TString& name);

  virtual const char* WorkingDirectory();
  virtual Bool_t ChangeDirectory(const char* path);
  /// Creates a directory (with its parents when `recursive`); 0 on success, -1 on failure.
  virtual Int_t mkdir(const char* name, Bool_t recursive = kFALSE);
  /// Removes a file or empty directory; 0 on success, -1 on failure.
  virtual Int_t Unlink(const char* name);
  virtual Int_t GetPid();
  virtual const char* HostName();
  /// Sleeps `milliSec` milliseconds.
  virtual void Sleep(UInt_t milliSec);
  /// No event loop: always kFALSE ("not interrupted").
  virtual Bool_t ProcessEvents() { return kFALSE; }

 private:
  TSystem();
  ~TSystem() override = default;

  ClassDefOverride(TSystem, 0)
};

#define gSystem (TSystem::Instance())
