#include "RootIO/Codec.h"

#include <deque>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace ROOT {
namespace IO {
namespace {

struct Registry {
  std::deque<ClassCodec> fCodecs;  // stable addresses
  std::unordered_map<std::string, const ClassCodec*> fByName;
  std::unordered_map<std::type_index, const ClassCodec*> fByType;
  std::mutex fMutex;
};

// Never destroyed: codecs are looked up from static destructors (files closed at exit).
Registry& TheRegistry() {
  static Registry* r = new Registry;
  return *r;
}

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
}

}  // namespace

std::string NormalizeClassName(std::string_view in) {
  std::string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in.compare(i, 5, "std::") == 0 && (i == 0 || !IsIdentChar(in[i - 1]))) {
      i += 4;
      continue;
    }
    char c = in[i];
    if (c == ' ' || c == '\t') {
      // Keep one blank only between two identifier characters ("unsigned int").
      size_t j = i;
      while (j < in.size() && (in[j] == ' ' || in[j] == '\t')) ++j;
      if (!s.empty() && IsIdentChar(s.back()) && j < in.size() && IsIdentChar(in[j])) s += ' ';
      i = j - 1;
      continue;
    }
    if (c == '>' && !s.empty() && s.back() == '>') s += ' ';
    s += c;
  }
  return s;
}

const ClassCodec& RegisterCodec(const ClassCodec& codec) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.fMutex);
  std::string name = NormalizeClassName(codec.fName);
  auto it = r.fByName.find(name);
  if (it != r.fByName.end()) return *it->second;
  r.fCodecs.push_back(codec);
  ClassCodec& stored = r.fCodecs.back();
  stored.fName = name;
  r.fByName.emplace(name, &stored);
  if (stored.fType) r.fByType.emplace(std::type_index(*stored.fType), &stored);
  return stored;
}

const ClassCodec* FindCodec(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.fMutex);
  auto it = r.fByName.find(std::string(name));
  if (it != r.fByName.end()) return it->second;
  it = r.fByName.find(NormalizeClassName(name));
  return it == r.fByName.end() ? nullptr : it->second;
}

const ClassCodec* FindCodec(const std::type_info& type) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.fMutex);
  auto it = r.fByType.find(std::type_index(type));
  return it == r.fByType.end() ? nullptr : it->second;
}

bool AddCodecAlias(const std::string& alias, const std::string& name) {
  const ClassCodec* codec = FindCodec(name);
  if (!codec) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.fMutex);
  r.fByName.emplace(alias, codec);
  return true;
}

std::vector<const ClassCodec*> AllCodecs() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.fMutex);
  std::vector<const ClassCodec*> out;
  for (const ClassCodec& c : r.fCodecs) out.push_back(&c);
  return out;
}

}  // namespace IO
}  // namespace ROOT
