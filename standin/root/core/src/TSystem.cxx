#include "TSystem.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

ClassImp(TSystem)

namespace {

char* NewCString(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

TSystem* TSystem::Instance() {
  static TSystem* const instance = new TSystem;
  return instance;
}

TSystem::TSystem() : TNamed("Unix", "Unix System") {}

const char* TSystem::Getenv(const char* name) { return name ? std::getenv(name) : nullptr; }

void TSystem::Setenv(const char* name, const char* value) {
  if (name && *name) ::setenv(name, value ? value : "", 1);
}

void TSystem::Unsetenv(const char* name) {
  if (name && *name) ::unsetenv(name);
}

Bool_t TSystem::ExpandPathName(TString& path) {
  const std::string in = path.Data();
  std::string out;
  size_t i = 0;
  if (!in.empty() && in[0] == '~' && (in.size() == 1 || in[1] == '/')) {
    const char* home = std::getenv("HOME");
    if (!home) {
      Error("ExpandPathName", "input: %s, output: HOME is not set", in.c_str());
      return kTRUE;
    }
    out = home;
    i = 1;
  }
  while (i < in.size()) {
    if (in[i] != '$' || i + 1 >= in.size()) {
      out += in[i++];
      continue;
    }
    std::string name;
    const char open = in[i + 1];
    if (open == '{' || open == '(') {
      const char close = open == '{' ? '}' : ')';
      const size_t end = in.find(close, i + 2);
      if (end == std::string::npos) {
        Error("ExpandPathName", "input: %s, output: unbalanced %c", in.c_str(), open);
        return kTRUE;
      }
      name = in.substr(i + 2, end - i - 2);
      i = end + 1;
    } else {
      size_t end = i + 1;
      while (end < in.size() && IsNameChar(in[end])) ++end;
      if (end == i + 1) {  // a lone '$' stays as it is
        out += in[i++];
        continue;
      }
      name = in.substr(i + 1, end - i - 1);
      i = end;
    }
    const char* value = std::getenv(name.c_str());
    if (!value) {
      Error("ExpandPathName", "input: %s, output: environment variable %s is not set", in.c_str(), name.c_str());
      return kTRUE;
    }
    out += value;
  }
  path = out;
  return kFALSE;
}

char* TSystem::ExpandPathName(const char* path) {
  TString p(path);
  if (ExpandPathName(p)) return nullptr;
  return NewCString(p.Data());
}

Bool_t TSystem::AccessPathName(const char* path, EAccessMode mode) {
  if (!path) return kTRUE;
  TString p(path);
  if (ExpandPathName(p)) return kTRUE;
  int how = F_OK;
  if (mode & kExecutePermission) how |= X_OK;
  if (mode & kWritePermission) how |= W_OK;
  if (mode & kReadPermission) how |= R_OK;
  return ::access(p.Data(), how) != 0;
}

Bool_t TSystem::IsAbsoluteFileName(const char* path) { return path && path[0] == '/'; }

const char* TSystem::BaseName(const char* path) {
  if (!path) return "";
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

TString TSystem::GetDirName(const char* path) {
  if (!path || !*path) return ".";
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return TString(p.substr(0, slash));
}

const char* TSystem::DirName(const char* path) {
  thread_local char buffer[PATH_MAX];  // trivially destructible: usable from static destructors
  std::snprintf(buffer, sizeof buffer, "%s", GetDirName(path).Data());
  return buffer;
}

char* TSystem::ConcatFileName(const char* dir, const char* name) {
  std::string out = dir ? dir : "";
  if (!out.empty() && out.back() != '/') out += '/';
  out += name ? name : "";
  return NewCString(out);
}

const char* TSystem::PrependPathName(const char* dir, TString& name) {
  char* joined = ConcatFileName(dir, name.Data());
  name = joined;
  delete[] joined;
  return name.Data();
}

const char* TSystem::WorkingDirectory() {
  thread_local char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) buffer[0] = '\0';
  return buffer;
}

Bool_t TSystem::ChangeDirectory(const char* path) { return path && ::chdir(path) == 0; }

Int_t TSystem::mkdir(const char* name, Bool_t recursive) {
  if (!name || !*name) return -1;
  std::error_code ec;
  if (recursive) {
    std::filesystem::create_directories(name, ec);
    return ec ? -1 : 0;
  }
  return std::filesystem::create_directory(name, ec) && !ec ? 0 : -1;
}

Int_t TSystem::Unlink(const char* name) {
  std::error_code ec;
  return name && std::filesystem::remove(name, ec) && !ec ? 0 : -1;
}

Int_t TSystem::GetPid() { return static_cast<Int_t>(::getpid()); }

const char* TSystem::HostName() {
  thread_local char buffer[256];
  if (::gethostname(buffer, sizeof buffer) != 0) std::strcpy(buffer, "localhost");
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

void TSystem::Sleep(UInt_t milliSec) { std::this_thread::sleep_for(std::chrono::milliseconds(milliSec)); }
