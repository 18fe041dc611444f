// Writes the test records (SeededRecord 0 to 4) into "recTree" as the analysis file lays it out
// (branch "rec", buffer 32000, split 99, zlib level 1), with the invalid-operation trap on, and
// the values an independent reader must find, per leaf branch and entry, as JSON.
// usage: summary_record_file_writer records.root expect.json
//        summary_record_file_writer --read file.root expect.json (the expectation of a file
//        another writer made)
#include <fenv.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RecordWalk.h"
#include "RootIO/Codec.h"
#include "RootIO/StreamerInfo.h"
#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TTree.h"

namespace {

using ROOT::IO::ClassCodec;
using ROOT::IO::MemberCodec;

const unsigned kRecords = 5;

std::string Number(int type, const void* p) {
  char buf[64];
  switch (type) {
    case 18: return *static_cast<const bool*>(p) ? "true" : "false";
    case 2: return std::to_string(*static_cast<const int16_t*>(p));
    case 12: return std::to_string(*static_cast<const uint16_t*>(p));
    case 3: return std::to_string(*static_cast<const int32_t*>(p));
    case 13: return std::to_string(*static_cast<const uint32_t*>(p));
    case 16: {
      const int64_t v = *static_cast<const int64_t*>(p);
      return (v > (1LL << 53) || v < -(1LL << 53)) ? "\"" + std::to_string(v) + "\"" : std::to_string(v);
    }
    case 14:
    case 17: {
      const uint64_t v = *static_cast<const uint64_t*>(p);
      return v > (1ULL << 53) ? "\"" + std::to_string(v) + "\"" : std::to_string(v);
    }
    case 5: {
      const uint32_t bits = *static_cast<const uint32_t*>(p);
      if ((bits & 0x7FFFFFFFu) > 0x7F800000u) return "\"NaN\"";  // never widened: it may signal
      std::snprintf(buf, sizeof buf, "%.17g", double(std::bit_cast<float>(bits)));
      return buf;
    }
    case 8: {
      const uint64_t bits = *static_cast<const uint64_t*>(p);
      if ((bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull) return "\"NaN\"";
      std::snprintf(buf, sizeof buf, "%.17g", std::bit_cast<double>(bits));
      return buf;
    }
  }
  return "null";
}

const ClassCodec& CodecOf(const std::string& cls) { return *ROOT::IO::FindCodec(cls); }
bool IsRecordMember(const MemberCodec& m) { return !m.fClassName.empty() && m.fElementClass.empty(); }

/// The whole object as JSON (members of nested vectors, which stay whole in one branch).
std::string Json(const std::string& cls, const void* obj) {
  std::string s = "{";
  bool first = true;
  for (const MemberCodec& m : CodecOf(cls).fMembers) {
    if (m.fIsBase) continue;
    void* p = m.fAddress(const_cast<void*>(obj));
    s += (first ? "\"" : ",\"") + m.fName + "\":";
    first = false;
    if (!m.fElementClass.empty()) {
      s += "[";
      for (Long64_t i = 0; i < m.fSize(p); ++i) s += (i ? "," : "") + Json(m.fElementClass, m.fElement(p, i));
      s += "]";
    } else if (IsRecordMember(m)) {
      s += Json(m.fClassName, p);
    } else {
      s += Number(m.fType, p);
    }
  }
  return s + "}";
}

using Columns = std::map<std::string, std::vector<std::string>>;  // branch -> value per entry

/// Members of the elements of a split collection: each leaf one branch holding, per entry, the
/// array of the elements' values; record members flattened; nested vectors whole.
void ElementColumns(const std::string& cls, const MemberCodec& vec, void* v, const std::string& branch,
                    Columns& out, size_t entry);

void TopColumns(const std::string& cls, const void* obj, const std::string& prefix, Columns& out, size_t entry) {
  for (const MemberCodec& m : CodecOf(cls).fMembers) {
    if (m.fIsBase) continue;
    void* p = m.fAddress(const_cast<void*>(obj));
    const std::string branch = prefix + "." + m.fName;
    if (!m.fElementClass.empty()) {
      out[branch].resize(entry + 1);
      // Read by itself, the count branch gives the whole collection.
      std::string all = "[";
      for (Long64_t i = 0; i < m.fSize(p); ++i) all += (i ? "," : "") + Json(m.fElementClass, m.fElement(p, i));
      out[branch][entry] = all + "]";
      ElementColumns(m.fElementClass, m, p, branch, out, entry);
    } else if (IsRecordMember(m)) {
      TopColumns(m.fClassName, p, branch, out, entry);
    } else {
      out[branch].resize(entry + 1);
      out[branch][entry] = Number(m.fType, p);
    }
  }
}

void ElementLeaves(const std::string& cls, const std::vector<const void*>& elems, const std::string& branch,
                   Columns& out, size_t entry) {
  for (const MemberCodec& m : CodecOf(cls).fMembers) {
    if (m.fIsBase) continue;
    std::vector<const void*> members;
    for (const void* e : elems) members.push_back(m.fAddress(const_cast<void*>(e)));
    const std::string name = branch + "." + m.fName;
    if (IsRecordMember(m)) {
      ElementLeaves(m.fClassName, members, name, out, entry);
      continue;
    }
    std::string s = "[";
    for (size_t i = 0; i < members.size(); ++i) {
      if (i) s += ",";
      if (!m.fElementClass.empty()) {
        void* p = const_cast<void*>(members[i]);
        s += "[";
        for (Long64_t k = 0; k < m.fSize(p); ++k) s += (k ? "," : "") + Json(m.fElementClass, m.fElement(p, k));
        s += "]";
      } else {
        s += Number(m.fType, members[i]);
      }
    }
    out[name].resize(entry + 1);
    out[name][entry] = s + "]";
  }
}

void ElementColumns(const std::string& cls, const MemberCodec& vec, void* v, const std::string& branch,
                    Columns& out, size_t entry) {
  std::vector<const void*> elems;
  for (Long64_t i = 0; i < vec.fSize(v); ++i) elems.push_back(vec.fElement(v, i));
  ElementLeaves(cls, elems, branch, out, entry);
}

}  // namespace

/// The expectation of an existing file's recTree, read back with the C++ reader.
size_t ReadColumns(const char* fileName, Columns& columns) {
  TFile f(fileName);
  auto* tree = f.IsZombie() ? nullptr : f.Get<TTree>("recTree");
  if (!tree) return 0;
  zev::StandardRecord* rec = nullptr;
  tree->SetBranchAddress("rec", &rec);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    TopColumns("zev::StandardRecord", rec, "rec", columns, static_cast<size_t>(i));
  }
  return static_cast<size_t>(tree->GetEntries());  // the branch owns the record it made
}

int main(int argc, char** argv) {
  const bool readOnly = argc == 4 && std::string(argv[1]) == "--read";
  if (argc != 3 && !readOnly) {
    std::fprintf(stderr, "usage: %s records.root expect.json | --read file.root expect.json\n", argv[0]);
    return 2;
  }
  if (readOnly) {
    // Another writer's file (the summary producer's): only the expectation is written.
    Columns columns;
    const size_t entries = ReadColumns(argv[2], columns);
    if (entries == 0) {
      std::fprintf(stderr, "%s: no records in recTree\n", argv[2]);
      return 1;
    }
    std::ofstream out(argv[3]);
    out << "{\"entries\":" << entries << ",\"branches\":{\n";
    bool first = true;
    for (const auto& [branch, values] : columns) {
      out << (first ? "" : ",\n") << "\"" << branch << "\":[";
      first = false;
      for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << (values[i].empty() ? "null" : values[i]);
      out << "]";
    }
    out << "\n}}\n";
    std::printf("read %zu records and %zu leaf branches\n", entries, columns.size());
    return out ? 0 : 1;
  }
  feenableexcept(FE_INVALID);
  Columns columns;
  {
    TFile f(argv[1], "RECREATE", "", 1);
    auto* tree = new TTree("recTree", "records", 99);
    zev::StandardRecord* rec = nullptr;
    tree->Branch("rec", "zev::StandardRecord", &rec, 32000, 99);
    for (unsigned i = 0; i < kRecords; ++i) {
      rec = new zev::StandardRecord;
      zevtest::SeededRecord(i, rec);
      tree->Fill();
      TopColumns("zev::StandardRecord", rec, "rec", columns, i);
      delete rec;
    }
    rec = nullptr;
    f.Write();
    f.Close();
  }
  std::ofstream out(argv[2]);
  out << "{\"entries\":" << kRecords << ",\"branches\":{\n";
  bool first = true;
  for (const auto& [branch, values] : columns) {
    out << (first ? "" : ",\n") << "\"" << branch << "\":[";
    first = false;
    for (size_t i = 0; i < values.size(); ++i) out << (i ? "," : "") << values[i];
    out << "]";
  }
  out << "\n}}\n";
  std::printf("wrote %u records and %zu leaf branches\n", kRecords, columns.size());
  return out ? 0 : 1;
}
