// A matching library (full and downsampled events with their summary) and the two head tables
// of the two-stage search. Libraries come from the library file mapped at kLibAddr, or are
// assembled in memory from the library event trees; head tables come from their files at
// kHeadsAddr. File layouts: docs/template-matching.md.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "LEM/func/EventSummary.h"

namespace lem {

inline char* const kLibAddr = reinterpret_cast<char*>(0x100cafe0000L);
inline char* const kHeadsAddr = reinterpret_cast<char*>(0x300cafe0000L);

class Library {
 public:
  /// libPath + "/map.bin" mapped at kLibAddr (preloaded when touchAll, under the library lock).
  static Library* FromMMap(const std::string& libPath, bool touchAll);
  /// The same paged in on demand.
  static Library* FromMMapOnDemand(const std::string& libPath);
  /// Slice splitLibIndex of splitLibFactor of the three library trees in libPath, weighted by
  /// SimpleSurvivalProb (enriched events: 1), downsampled by downsampleFactor.
  static Library* FromTrees(const std::string& libPath, int splitLibIndex, int splitLibFactor, int downsampleFactor);

  // Internal forms: a library file written for `base`, mapped there (tests under the
  // sanitizers, libraries at other addresses).
  static Library* FromMMapAt(const std::string& file, char* base, bool touchAll, const std::string& lockName);
  static Library* FromMMapOnDemandAt(const std::string& file, char* base);
  /// A library owning `events` (weights as given), downsampled by downsampleFactor.
  static Library* FromEvents(std::vector<MatchableEvent> events, int downsampleFactor);

  ~Library();

  const LibrarySummary& Summary() const { return fSummary; }
  unsigned NEvents() const { return fLibSize; }
  const MatchableEvent& Event(int i) const { return fLib[i]; }
  const MatchableEvent& DownsampledEvent(int i) const { return fLibDownsample[i]; }
  const MatchableEvent* Events() const { return fLib; }
  const MatchableEvent* DownsampledEvents() const { return fLibDownsample; }
  /// Length of the mapped file; 0 for a library in memory.
  long MappingSize() const { return fMappingSize; }
  /// The mapped file's name, or "the library in memory", for error messages.
  std::string Name() const;

  /// Oscillation weight of a simulated event.
  static double SimpleSurvivalProb(const EventSummary& evt);

 protected:
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  static Library* OverMapping(char* base, long length, const std::string& file, bool onDemand);

  LibrarySummary fSummary;
  unsigned fLibSize = 0;
  MatchableEvent* fLib = nullptr;
  MatchableEvent* fLibDownsample = nullptr;
  long fMappingSize = 0;
  char* fBase = nullptr;  ///< mapping address (null in memory)
  bool fOwned = false;
  bool fOnDemand = false;
};

class Heads {
 public:
  /// libPath + "/heads_map.bin" at kHeadsAddr (preloaded when touchAll, under the heads lock).
  static Heads* FromMMap(const std::string& libPath, bool touchAll);
  static Heads* FromMMapOnDemand(const std::string& libPath);
  static Heads* FromMMapAt(const std::string& file, char* base, bool touchAll, const std::string& lockName);
  static Heads* FromMMapOnDemandAt(const std::string& file, char* base);
  ~Heads();

  int NHeads() const { return fNHeads; }
  int HeadIdx(int i) const { return fHeadIdxs[i]; }
  int HeadSeqsLen() const { return fHeadSeqsLen; }
  int ChildIdxFor(int head, int child) const { return fHeadSeqs[head][child] >> 2; }
  bool FlipEvenFor(int head, int child) const { return fHeadSeqs[head][child] & 2; }
  bool FlipOddFor(int head, int child) const { return fHeadSeqs[head][child] & 1; }
  /// File and byte offset of entry (head, child), for error messages.
  std::string WhereIs(int head, int child) const;
  std::string WhereIsHead(int head) const;
  /// Every head and child index must be below lib's event count: throws cet::exception "LEM"
  /// naming the file and the offset of the first that is not (reads the whole table).
  void CheckAgainst(const Library& lib) const;

 protected:
  Heads() = default;
  Heads(const Heads&) = delete;
  Heads& operator=(const Heads&) = delete;
  static Heads* OverMapping(char* base, long length, const std::string& file);

  int fNHeads = 0;
  const int* fHeadIdxs = nullptr;
  int fHeadSeqsLen = 0;
  std::vector<const int*> fHeadSeqs;
  long fMappingSize = 0;
  char* fBase = nullptr;
  std::string fFile;
  bool fOnDemand = false;
};
std::ostream& operator<<(std::ostream& os, const Heads& h);

class HeadsTranspose {
 public:
  /// libPath + "/heads_map_transpose.bin" at kHeadsAddr (no preload, no lock).
  static HeadsTranspose* FromMMap(const std::string& libPath);
  static HeadsTranspose* FromMMapOnDemand(const std::string& libPath);
  static HeadsTranspose* FromMMapAt(const std::string& file, char* base);
  ~HeadsTranspose();

  int NHeads() const { return fNHeads; }
  int LibSize() const { return fLibSize; }
  int HeadIdx(int i) const { return fHeadIdxs[i]; }
  /// Per library event in order: a count n, then n head numbers. Checked at opening: every count
  /// in [0, H], head numbers ascending and below H, the lists ending exactly at the end of the file.
  const int* pHeadSeqs() const { return fPSeqs; }
  /// The table must be made for lib: its event count equal to lib's, every head index below it.
  /// Throws cet::exception "LEM" naming the file and the offset at fault (O(H)).
  void CheckAgainst(const Library& lib) const;

 protected:
  HeadsTranspose() = default;
  HeadsTranspose(const HeadsTranspose&) = delete;
  HeadsTranspose& operator=(const HeadsTranspose&) = delete;
  static HeadsTranspose* OverMapping(char* base, long length, const std::string& file);

  int fNHeads = 0;
  int fLibSize = 0;
  const int* fHeadIdxs = nullptr;
  const int* fPSeqs = nullptr;
  long fMappingSize = 0;
  char* fBase = nullptr;
  std::string fFile;
};
std::ostream& operator<<(std::ostream& os, const HeadsTranspose& h);

}  // namespace lem
