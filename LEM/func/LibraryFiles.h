// Writing and checking the library file and the two head files (layouts in
// docs/template-matching.md): what the library packer does, as functions that tests and
// benchmarks call too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LEM/func/Library.h"

namespace lem {

/// Writes lib as a library file for mapping at base: header, N full records, N downsampled
/// records, then the hit and particle arrays. repeat > 1 tiles the events (record k N + i is
/// event i; counts and weights scale). Throws cet::exception "LEM" on a write error.
void WriteLibraryFile(const Library& lib, const std::string& path, const char* base, int repeat = 1);

/// Heads of the two-stage search: head library indices and, per head, L child entries
/// (index * 4 + flipEven * 2 + flipOdd), the head first.
struct HeadTables {
  std::vector<int> heads;
  int L = 0;
  std::vector<std::vector<int>> children;
};

/// H heads by farthest-point selection under the normalised energy (the first head drawn from
/// seed), each with its L children of lowest energy and their best mirror. L is clamped to N.
HeadTables ChooseHeads(const Library& lib, int H, int L, uint64_t seed);

void WriteHeadsFile(const HeadTables& t, const std::string& path);
/// The transposed table for a library of nEvents: per event the heads holding it.
void WriteHeadsTransposeFile(const HeadTables& t, int nEvents, const std::string& path);
/// Events named by no head.
int UncoveredEvents(const HeadTables& t, int nEvents);

/// Checks every pointer, count and index of the files in dir (map.bin for base; the head files
/// when present, against each other). Returns "" or the first fault, naming file and offset.
std::string VerifyLibraryDir(const std::string& dir, const char* base);

}  // namespace lem
