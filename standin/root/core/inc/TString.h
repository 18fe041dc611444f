// TString: ROOT's string class (a thin value wrapper over std::string) and the global
// Form()/Printf() helpers.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "RtypesCore.h"

class TString {
 public:
  enum ECaseCompare { kExact, kIgnoreCase };
  enum EStripType { kLeading = 0x1, kTrailing = 0x2, kBoth = 0x3 };

  TString() = default;
  /// Copies a C string; nullptr gives the empty string.
  TString(const char* s) : fData(s ? s : "") {}
  /// The first `n` characters of `s`.
  TString(const char* s, Ssiz_t n) : fData(s ? std::string(s, static_cast<size_t>(n)) : std::string()) {}
  TString(const std::string& s) : fData(s) {}
  TString(std::string&& s) : fData(std::move(s)) {}
  explicit TString(std::string_view s) : fData(s) {}
  /// `n` copies of `c`.
  TString(char c, Ssiz_t n = 1) : fData(static_cast<size_t>(n < 0 ? 0 : n), c) {}
  /// An empty string with room for `capacity` characters.
  explicit TString(Ssiz_t capacity) { fData.reserve(static_cast<size_t>(capacity < 0 ? 0 : capacity)); }

  /// The characters, NUL-terminated; valid until the string changes.
  const char* Data() const { return fData.c_str(); }
  operator const char*() const { return fData.c_str(); }
  /// Characters, not counting the terminating NUL.
  Ssiz_t Length() const { return static_cast<Ssiz_t>(fData.size()); }
  Bool_t IsNull() const { return fData.empty(); }
  /// True when the string is empty or holds only spaces and tabs.
  Bool_t IsWhitespace() const;
  /// The underlying standard string.
  const std::string& GetStdString() const { return fData; }

  char& operator[](Ssiz_t i) { return fData[static_cast<size_t>(i)]; }
  char operator[](Ssiz_t i) const { return fData[static_cast<size_t>(i)]; }
  char& operator()(Ssiz_t i) { return fData[static_cast<size_t>(i)]; }
  char operator()(Ssiz_t i) const { return fData[static_cast<size_t>(i)]; }
  /// The substring of `len` characters from `start` (clipped to the string).
  TString operator()(Ssiz_t start, Ssiz_t len) const;

  TString& operator=(const char* s) { fData = s ? s : ""; return *this; }
  TString& operator=(const std::string& s) { fData = s; return *this; }
  TString& operator=(char c) { fData.assign(1, c); return *this; }
  TString& operator+=(const char* s) { if (s) fData += s; return *this; }
  TString& operator+=(const TString& s) { fData += s.fData; return *this; }
  TString& operator+=(const std::string& s) { fData += s; return *this; }
  TString& operator+=(char c) { fData += c; return *this; }
  /// Appends the decimal text of a number (as ROOT).
  TString& operator+=(Int_t i);
  TString& operator+=(UInt_t i);
  TString& operator+=(Long_t i);
  TString& operator+=(ULong_t i);
  TString& operator+=(Long64_t i);
  TString& operator+=(ULong64_t i);
  /// Appends the number as "%g" prints it.
  TString& operator+=(Double_t d);

  TString& Append(const char* s) { return *this += s; }
  TString& Append(const TString& s) { return *this += s; }
  TString& Append(char c, Ssiz_t n = 1) { if (n > 0) fData.append(static_cast<size_t>(n), c); return *this; }
  TString& Prepend(const char* s) { if (s) fData.insert(0, s); return *this; }
  TString& Insert(Ssiz_t pos, const char* s);
  /// Removes everything from `pos` on.
  TString& Remove(Ssiz_t pos);
  /// Removes `n` characters from `pos`.
  TString& Remove(Ssiz_t pos, Ssiz_t n);
  /// Replaces `n` characters from `pos` by `s`.
  TString& Replace(Ssiz_t pos, Ssiz_t n, const char* s);
  /// Replaces every occurrence of `s1` by `s2` (left to right, not rescanning the insert).
  TString& ReplaceAll(const char* s1, const char* s2);
  TString& ReplaceAll(const TString& s1, const TString& s2) { return ReplaceAll(s1.Data(), s2.Data()); }
  TString& ReplaceAll(const TString& s1, const char* s2) { return ReplaceAll(s1.Data(), s2); }
  TString& ReplaceAll(const char* s1, const TString& s2) { return ReplaceAll(s1, s2.Data()); }
  /// A copy without leading and/or trailing `c`.
  TString Strip(EStripType s = kTrailing, char c = ' ') const;
  void ToLower();
  void ToUpper();
  void Resize(Ssiz_t n) { fData.resize(static_cast<size_t>(n < 0 ? 0 : n), ' '); }
  void Clear() { fData.clear(); }

  /// Position of the first `pat` at or after `start`, or kNPOS.
  Ssiz_t Index(const char* pat, Ssiz_t start = 0, ECaseCompare cmp = kExact) const;
  Ssiz_t Index(const TString& pat, Ssiz_t start = 0, ECaseCompare cmp = kExact) const {
    return Index(pat.Data(), start, cmp);
  }
  Ssiz_t Index(char c, Ssiz_t start = 0) const;
  Ssiz_t First(char c) const { return Index(c, 0); }
  Ssiz_t Last(char c) const;
  Bool_t Contains(const char* pat, ECaseCompare cmp = kExact) const { return Index(pat, 0, cmp) != kNPOS; }
  Bool_t Contains(const TString& pat, ECaseCompare cmp = kExact) const { return Index(pat.Data(), 0, cmp) != kNPOS; }
  Bool_t Contains(char c) const { return Index(c, 0) != kNPOS; }
  Bool_t BeginsWith(const char* s, ECaseCompare cmp = kExact) const;
  Bool_t BeginsWith(const TString& s, ECaseCompare cmp = kExact) const { return BeginsWith(s.Data(), cmp); }
  Bool_t EndsWith(const char* s, ECaseCompare cmp = kExact) const;
  Bool_t EndsWith(const TString& s, ECaseCompare cmp = kExact) const { return EndsWith(s.Data(), cmp); }
  /// <0, 0, >0 as strcmp (or case-insensitively).
  int CompareTo(const char* s, ECaseCompare cmp = kExact) const;
  int CompareTo(const TString& s, ECaseCompare cmp = kExact) const { return CompareTo(s.Data(), cmp); }
  Bool_t EqualTo(const char* s, ECaseCompare cmp = kExact) const { return CompareTo(s, cmp) == 0; }
  /// Number of occurrences of the character `c`.
  Int_t CountChar(Int_t c) const;

  /// Leading integer (as strtol; 0 when there is none).
  Int_t Atoi() const;
  Long64_t Atoll() const;
  /// Leading floating-point number (as strtod; 0 when there is none).
  Double_t Atof() const;
  /// True when non-empty and only digits (surrounding blanks allowed).
  Bool_t IsDigit() const;
  /// True when the whole string (blanks aside) is a floating-point number.
  Bool_t IsFloat() const;
  Bool_t IsDec() const { return IsDigit(); }

  /// Replaces the contents by the printf-style formatted text.
  void Form(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  /// A new string from the printf-style formatted text.
  static TString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

  UInt_t Hash() const { return static_cast<UInt_t>(std::hash<std::string>()(fData)); }

 private:
  std::string fData;
};

inline TString operator+(const TString& a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, const char* b) { TString r(a); r += b; return r; }
inline TString operator+(const char* a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, char b) { TString r(a); r += b; return r; }
inline TString operator+(char a, const TString& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, const std::string& b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, Int_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, UInt_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, Long_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, ULong_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, Long64_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, ULong64_t b) { TString r(a); r += b; return r; }
inline TString operator+(const TString& a, Double_t b) { TString r(a); r += b; return r; }
inline TString operator+(const std::string& a, const TString& b) { TString r(a); r += b; return r; }

inline bool operator==(const TString& a, const TString& b) { return a.GetStdString() == b.GetStdString(); }
inline bool operator==(const TString& a, const char* b) { return a.CompareTo(b) == 0; }
inline bool operator==(const char* a, const TString& b) { return b.CompareTo(a) == 0; }
inline bool operator==(const TString& a, const std::string& b) { return a.GetStdString() == b; }
inline bool operator==(const std::string& a, const TString& b) { return a == b.GetStdString(); }
inline bool operator!=(const TString& a, const TString& b) { return !(a == b); }
inline bool operator!=(const TString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const TString& b) { return !(a == b); }
inline bool operator!=(const TString& a, const std::string& b) { return !(a == b); }
inline bool operator!=(const std::string& a, const TString& b) { return !(a == b); }
inline bool operator<(const TString& a, const TString& b) { return a.GetStdString() < b.GetStdString(); }
inline bool operator<(const TString& a, const char* b) { return a.CompareTo(b) < 0; }
inline bool operator<(const char* a, const TString& b) { return b.CompareTo(a) > 0; }
inline bool operator>(const TString& a, const TString& b) { return b < a; }
inline bool operator<=(const TString& a, const TString& b) { return !(b < a); }
inline bool operator>=(const TString& a, const TString& b) { return !(a < b); }

std::ostream& operator<<(std::ostream& os, const TString& s);

/// printf-style text in one of a ring of thread-local buffers: valid until the 16th later
/// call on the same thread.
const char* Form(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
/// Prints the printf-style text and a newline on stdout.
void Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

namespace std {
template <>
struct hash<TString> {
  size_t operator()(const TString& s) const noexcept { return hash<std::string>()(s.GetStdString()); }
};
}  // namespace std
