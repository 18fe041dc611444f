// om::IPC: a process's channel to the online monitor's shared-memory block of one four-character
// handle. A client attaches to an existing block; a server creates the block, writes its frame
// and publishes histograms into it. Histogram requests copy a published histogram out of the
// block under its lock.
#pragma once

#include <string>

#include "MonitorToolbox/BlockLayout.h"

class TH1;
class TH1F;
class TH2F;

namespace om {

inline constexpr int kIPC_SERVER = 1;
inline constexpr int kIPC_CLIENT = 2;
inline constexpr unsigned kHdlSz = 5;

class IPC {
public:
  /// Attaches (kIPC_CLIENT) to, or creates (kIPC_SERVER), the block of `handle`: exactly four
  /// characters of [A-Za-z0-9], anything else refused before any system call. A client finds no
  /// block, or one shorter than the frame, with `block` null, `status` 0 and `error` saying why.
  IPC(int mode, const char* handle);
  ~IPC();
  IPC(const IPC&) = delete;
  IPC& operator=(const IPC&) = delete;

  /// Re-initialises the block's lock (a holder that died or hung leaves it taken).
  void ResetAllLocks();
  /// A copy of the published histogram of that name, detached from every directory and owned by
  /// the caller, or null when there is none of that dimension (or no block). A block whose name
  /// count, used-float count or entry points outside its areas throws cet::exception "IPC"
  /// naming the block and the offset of the damaged word.
  TH1F* RequestTH1F(const char* name);
  TH2F* RequestTH2F(const char* name);

  /// Server side: publishes a histogram (1-D or 2-D) under its name, replacing one of that name;
  /// false when the block is full or the name does not fit; a damaged block's counts throw as in
  /// the requests.
  bool Publish(const TH1& h);

  /// The shared-memory object name of a handle: "/onyx_om_" + $ONYX_OM_PREFIX + handle.
  static std::string ObjectName(const char* handle);
  static bool ValidHandle(const char* handle);

  Block* block = nullptr;  ///< the mapped block, or null
  int status = 0;          ///< non-zero when mapped: the locks may be reset
  std::string error;       ///< why there is no block

private:
  template <class H>
  H* Request(const char* name, uint32_t kind);
  void CheckCounts() const;
  [[noreturn]] void Damaged(std::size_t offset, const std::string& what) const;

  int fMode;
  char fHandle[kHdlSz] = {};
  std::string fName;  ///< the shared-memory object's name
};

}  // namespace om
