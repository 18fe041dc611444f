// A tiny JSON builder for the expectations that test/jsroot/verify.mjs checks.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::string JsonString(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += char(c);
    }
  }
  return o + "\"";
}

inline std::string JsonNumber(double v) {
  if (std::isnan(v)) return "\"NaN\"";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

template <class T>
std::string JsonArray(const std::vector<T>& v) {
  std::string o = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) o += ",";
    if constexpr (std::is_arithmetic_v<T>) {
      o += JsonNumber(double(v[i]));
    } else {
      o += v[i];  // already JSON
    }
  }
  return o + "]";
}

class Expectation {
 public:
  struct Obj {
    std::string fPath, fClass;
    std::vector<std::pair<std::string, std::string>> fFields;
    Obj& Num(const std::string& f, double v) { fFields.emplace_back(f, JsonNumber(v)); return *this; }
    Obj& Str(const std::string& f, const std::string& v) { fFields.emplace_back(f, JsonString(v)); return *this; }
    template <class T>
    Obj& Arr(const std::string& f, const std::vector<T>& v) { fFields.emplace_back(f, JsonArray(v)); return *this; }
  };
  struct Tree {
    std::string fPath;
    long fEntries = 0;
    std::vector<std::pair<std::string, std::string>> fBranches;
    template <class T>
    Tree& Branch(const std::string& b, const std::vector<T>& values) { fBranches.emplace_back(b, JsonArray(values)); return *this; }
    Tree& Raw(const std::string& b, const std::string& json) { fBranches.emplace_back(b, json); return *this; }
  };

  void Key(const std::string& dir, const std::string& name, int cycle, const std::string& cls) {
    fKeys[dir].push_back("[" + JsonString(name) + "," + std::to_string(cycle) + "," + JsonString(cls) + "]");
  }
  Obj& Object(const std::string& path, const std::string& cls) {
    fObjects.push_back({path, cls, {}});
    return fObjects.back();
  }
  Tree& TreeAt(const std::string& path, long entries) {
    fTrees.push_back({path, entries, {}});
    return fTrees.back();
  }
  void Save(const std::string& file) const {
    std::ofstream o(file);
    o << "{\"keys\":{";
    bool first = true;
    for (const auto& [dir, keys] : fKeys) {
      o << (first ? "" : ",") << JsonString(dir) << ":[";
      for (size_t i = 0; i < keys.size(); ++i) o << (i ? "," : "") << keys[i];
      o << "]";
      first = false;
    }
    o << "},\"objects\":[";
    for (size_t i = 0; i < fObjects.size(); ++i) {
      const Obj& ob = fObjects[i];
      o << (i ? "," : "") << "{\"path\":" << JsonString(ob.fPath) << ",\"class\":" << JsonString(ob.fClass)
        << ",\"fields\":{";
      for (size_t k = 0; k < ob.fFields.size(); ++k)
        o << (k ? "," : "") << JsonString(ob.fFields[k].first) << ":" << ob.fFields[k].second;
      o << "}}";
    }
    o << "],\"trees\":[";
    for (size_t i = 0; i < fTrees.size(); ++i) {
      const Tree& t = fTrees[i];
      o << (i ? "," : "") << "{\"path\":" << JsonString(t.fPath) << ",\"entries\":" << t.fEntries << ",\"branches\":{";
      for (size_t k = 0; k < t.fBranches.size(); ++k)
        o << (k ? "," : "") << JsonString(t.fBranches[k].first) << ":" << t.fBranches[k].second;
      o << "}}";
    }
    o << "]}\n";
  }

 private:
  std::map<std::string, std::vector<std::string>> fKeys;
  std::vector<Obj> fObjects;
  std::vector<Tree> fTrees;
};
