// Files at fixed addresses: whole-file read-only mappings (optionally preloaded under two lock
// files shared by the jobs of a machine) and on-demand mappings paged in 10 MiB chunks by a
// SIGSEGV handler, under an optional memory limit.
//
// Every fixed range goes through one process-wide registry: a range is never mapped over memory
// this code does not own (MAP_FIXED_NOREPLACE), the same file at the same address is shared,
// and another file at an address with live users is refused.
#pragma once

#include <string>

namespace lem {

class EventSummary;

constexpr long kPageSize = 10485760;  ///< on-demand chunk (10 MiB)
constexpr const char* kLibLockName = "/tmp/lem_preload_lib.lock";
constexpr const char* kHeadsLockName = "/tmp/lem_preload_heads.lock";

/// Maps the whole file read-only at exactly addr and returns its length. With touchAll, reads
/// one byte per 4 KiB page (progress lines, then "Fully loaded: "), coordinated with other jobs
/// through lockName and lockName + ".done" when lockName is not empty. The same file already at
/// addr is reused (one more user). Throws cet::exception "LEM" when the file cannot be opened
/// ("f"), the range is occupied ("ret != (void*)-1", with the occupying /proc/self/maps lines),
/// or another file with live users sits at addr.
long MMapFileAtAddress(const std::string& fname, void* addr, bool touchAll, const std::string& lockName);

/// One user of the fixed mapping at addr is done. With unmap, a mapping left without users is
/// unmapped; otherwise it stays in place for the rest of the process (and may be replaced).
void ReleaseFixedMapping(const void* addr, bool unmap);

/// Registers fname for on-demand paging at base (a multiple of 4096): the whole range is
/// reserved PROT_NONE and the SIGSEGV handler maps a chunk at its first touch. The same
/// (file, base) again is a no-op; an overlapping range is refused (cet::exception "LEM").
void CreateOnDemandMapping(const std::string& fname, const char* base);

/// Bounds the mapped on-demand chunks to limit_mb * 2^20 bytes (0: no limit); the oldest
/// chunk is evicted first.
void SetOnDemandMemoryLimit(long limit_mb);
/// The current limit in bytes.
long long OnDemandMemoryLimit();
/// Number of on-demand chunks mapped now.
long OnDemandMappedChunks();
/// True when the chunk holding addr is mapped now (addr inside an on-demand range).
bool OnDemandChunkMapped(const void* addr);

/// Length of the fixed range (whole-file or on-demand) holding p, with its base and file; 0
/// when p lies in none.
long FixedRangeOf(const void* p, const char** base, std::string* file);

/// A record lying in a fixed range must have its hit and particle arrays inside that range:
/// throws cet::exception "LEM" naming the file and the record's offset otherwise. Records
/// outside every fixed range (libraries built in memory) pass.
void CheckRecordArrays(const EventSummary& ev);

}  // namespace lem
