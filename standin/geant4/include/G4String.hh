// G4String: a std::string with the few helpers callers of the transport interface use.
#pragma once

#include <string>

class G4String : public std::string {
 public:
  G4String() = default;
  G4String(const char* s) : std::string(s ? s : "") {}
  G4String(const std::string& s) : std::string(s) {}
  G4String(std::string&& s) : std::string(std::move(s)) {}
  G4String(size_t n, char c) : std::string(n, c) {}

  /// True when `s` occurs in the string.
  bool contains(const std::string& s) const { return find(s) != npos; }
  bool contains(char c) const { return find(c) != npos; }
};
