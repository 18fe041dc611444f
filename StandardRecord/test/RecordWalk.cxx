#include "RecordWalk.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "RootIO/Codec.h"
#include "StandardRecord/StandardRecord.h"
#include "RootIO/StreamerInfo.h"

#ifndef ZEV_RECORD_SCHEMA
#error "ZEV_RECORD_SCHEMA (the schema file's path) must be defined"
#endif

namespace zevtest {

using ROOT::IO::ClassCodec;
using ROOT::IO::MemberCodec;

std::vector<SchemaClass> LoadSchema() {
  const std::string path = ZEV_RECORD_SCHEMA;
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::vector<SchemaClass> schema;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (line.rfind("class ", 0) == 0) {
      std::istringstream words(line.substr(6));
      SchemaClass c;
      words >> c.name;
      for (std::string t; words >> t;) c.traits.insert(t);
      schema.push_back(c);
      continue;
    }
    if (line[0] != '\t' || schema.empty()) throw std::runtime_error(where + "neither a class nor a field line");
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 4) throw std::runtime_error(where + "a field line needs 4 tab-separated cells");
    schema.back().fields.push_back({cells[0], cells[1], cells[2], cells[3]});
  }
  return schema;
}

const SchemaClass& FindClass(const std::vector<SchemaClass>& schema, const std::string& name) {
  for (const SchemaClass& c : schema)
    if (c.name == name) return c;
  throw std::runtime_error("schema has no class " + name);
}

namespace {

const ClassCodec& CodecOf(const std::string& cls) {
  const ClassCodec* codec = ROOT::IO::FindCodec(cls);
  if (!codec || codec->fMembers.empty()) throw std::runtime_error("no member table for class " + cls);
  return *codec;
}

bool IsRecordMember(const MemberCodec& m) { return !m.fClassName.empty() && m.fElementClass.empty(); }

uint64_t ReadBits(const void* p, int size) {
  uint64_t v = 0;
  std::memcpy(&v, p, size_t(size));
  return v;
}

void Walk(const std::string& cls, const void* obj, const std::string& prefix, std::vector<Leaf>& out) {
  for (const MemberCodec& m : CodecOf(cls).fMembers) {
    if (m.fIsBase) continue;
    void* p = m.fAddress(const_cast<void*>(obj));
    const std::string path = prefix + m.fName;
    if (!m.fElementClass.empty()) {
      const Long64_t n = m.fSize(p);
      out.push_back({path, kVectorSize, uint64_t(n)});
      for (Long64_t i = 0; i < n; ++i)
        Walk(m.fElementClass, m.fElement(p, i), path + "[" + std::to_string(i) + "].", out);
    } else if (IsRecordMember(m)) {
      Walk(m.fClassName, p, path + ".", out);
    } else {
      out.push_back({path, m.fType, ReadBits(p, m.fFixedSize)});
    }
  }
}

/// Enumerations (views, detectors) take only their own codes.
bool IsEnum(const std::string& cls, const MemberCodec& m) {
  const ROOT::IO::StreamerInfo* info = ROOT::IO::FindRegisteredInfo(cls);
  return info && size_t(m.fElementIndex) < info->fElements.size() &&
         info->fElements[size_t(m.fElementIndex)].fTypeName.rfind("zev::_", 0) == 0;
}

uint64_t Hash(unsigned seed, const std::string& path) {
  uint64_t h = 1469598103934665603ull ^ (uint64_t(seed) * 0x9E3779B97F4A7C15ull);
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  return h ^ (h >> 29);
}

void FillWalk(const std::string& cls, void* obj, unsigned seed, bool keepNaN, const std::string& prefix) {
  for (const MemberCodec& m : CodecOf(cls).fMembers) {
    if (m.fIsBase) continue;
    void* p = m.fAddress(obj);
    const std::string path = prefix + m.fName;
    const uint64_t h = Hash(seed, path);
    if (!m.fElementClass.empty()) {
      const Long64_t n = Long64_t(1 + h % 2);
      m.fResize(p, n);
      for (Long64_t i = 0; i < n; ++i)
        FillWalk(m.fElementClass, m.fElement(p, i), seed, keepNaN, path + "[" + std::to_string(i) + "].");
      continue;
    }
    if (IsRecordMember(m)) {
      FillWalk(m.fClassName, p, seed, keepNaN, path + ".");
      continue;
    }
    const bool floating = m.fType == 5 || m.fType == 8;
    if (floating && keepNaN && h % 5 == 0) continue;
    const uint64_t small = 1 + (h >> 8) % 100;
    uint64_t bits = small;
    if (m.fType == 5) bits = std::bit_cast<uint32_t>(float(1 + (h >> 8) % 4000) / 3.f);
    else if (m.fType == 8) bits = std::bit_cast<uint64_t>(0.25 * double(1 + (h >> 8) % 4000) + 1e-3);
    else if (m.fType == 18) bits = 1;
    else if (IsEnum(cls, m)) bits = 1 + h % 2;
    std::memcpy(p, &bits, size_t(m.fFixedSize));
  }
}

}  // namespace

std::vector<Leaf> Leaves(const std::string& cls, const void* obj, const std::string& prefix) {
  std::vector<Leaf> out;
  Walk(cls, obj, prefix, out);
  return out;
}

void Fill(const std::string& cls, void* obj, unsigned seed, bool keepNaN) { FillWalk(cls, obj, seed, keepNaN, ""); }

void SeededRecord(unsigned i, void* p) {
  auto& rec = *static_cast<zev::StandardRecord*>(p);
  rec = zev::StandardRecord();
  if (i == 0) return;
  Fill("zev::StandardRecord", &rec, i, i % 2 == 0);
  rec.trk.fillSizes();
  rec.shw.fillSizes();
  rec.vtx.fillSizes();
  rec.me.fillSizes();
  rec.energy.fillSizes();
  rec.sel.remid.fillSizes();
  rec.sel.elecid.fillSizes();
}

std::vector<std::string> Differences(const std::vector<Leaf>& a, const std::vector<Leaf>& b) {
  std::map<std::string, std::pair<const Leaf*, const Leaf*>> byPath;
  for (const Leaf& l : a) byPath[l.path].first = &l;
  for (const Leaf& l : b) byPath[l.path].second = &l;
  std::vector<std::string> out;
  for (const auto& [path, pair] : byPath)
    if (!pair.first || !pair.second || !(*pair.first == *pair.second)) out.push_back(path);
  return out;
}

uint64_t ValueBits(int type, const std::string& value) {
  if (type == 5) {
    if (value == "sNaN") return 0x7FA00000u;
    return std::bit_cast<uint32_t>(std::stof(value));
  }
  if (type == 8) {
    if (value == "sNaN") return 0x7FF4000000000000ull;
    return std::bit_cast<uint64_t>(std::stod(value));
  }
  if (value == "true") return 1;
  if (value == "false") return 0;
  size_t used = 0;
  uint64_t bits = 0;
  if (!value.empty() && value[0] == '-') bits = uint64_t(std::stoll(value, &used));
  else bits = std::stoull(value, &used);
  if (used != value.size()) throw std::runtime_error("not a value: " + value);
  // Narrow to the field's width, as the field stores it.
  switch (type) {
    case 2: case 12: return bits & 0xFFFFu;
    case 3: case 13: return bits & 0xFFFFFFFFu;
    default: return bits;
  }
}

int BasicCode(const std::string& t) {
  static const std::map<std::string, int> codes = {
      {"bool", 18},          {"short", 2},  {"unsigned short", 12}, {"int", 3},         {"unsigned int", 13},
      {"long long", 16},     {"size_t", 14}, {"unsigned long", 14}, {"float", 5},       {"double", 8},
      {"zev::Det_t", 3},     {"zev::View_t", 3}};
  auto it = codes.find(t);
  return it == codes.end() ? 0 : it->second;
}

}  // namespace zevtest
