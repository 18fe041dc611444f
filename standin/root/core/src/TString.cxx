#include "TString.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <strings.h>

namespace {

std::string VFormat(const char* fmt, std::va_list ap) {
  if (!fmt) return {};
  std::va_list copy;
  va_copy(copy, ap);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  return out;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualChars(const char* a, const char* b, size_t n, TString::ECaseCompare cmp) {
  if (cmp == TString::kExact) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

Bool_t TString::IsWhitespace() const {
  return std::all_of(fData.begin(), fData.end(), [](char c) { return c == ' ' || c == '\t'; });
}

TString TString::operator()(Ssiz_t start, Ssiz_t len) const {
  if (start < 0 || start >= Length() || len <= 0) return TString();
  return TString(fData.substr(static_cast<size_t>(start), static_cast<size_t>(len)));
}

TString& TString::operator+=(Int_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(UInt_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(Long_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(ULong_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(Long64_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(ULong64_t i) { fData += std::to_string(i); return *this; }
TString& TString::operator+=(Double_t d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", d);
  fData += buf;
  return *this;
}

TString& TString::Insert(Ssiz_t pos, const char* s) {
  if (s && pos >= 0 && pos <= Length()) fData.insert(static_cast<size_t>(pos), s);
  return *this;
}

TString& TString::Remove(Ssiz_t pos) {
  if (pos >= 0 && pos < Length()) fData.erase(static_cast<size_t>(pos));
  return *this;
}

TString& TString::Remove(Ssiz_t pos, Ssiz_t n) {
  if (pos >= 0 && pos < Length() && n > 0) fData.erase(static_cast<size_t>(pos), static_cast<size_t>(n));
  return *this;
}

TString& TString::Replace(Ssiz_t pos, Ssiz_t n, const char* s) {
  if (pos >= 0 && pos <= Length() && n >= 0)
    fData.replace(static_cast<size_t>(pos), static_cast<size_t>(n), s ? s : "");
  return *this;
}

TString& TString::ReplaceAll(const char* s1, const char* s2) {
  if (!s1 || !*s1) return *this;
  const std::string from(s1), to(s2 ? s2 : "");
  std::string out;
  size_t start = 0;
  for (size_t at; (at = fData.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(fData, start, at - start);
    out += to;
  }
  if (start == 0) return *this;
  out.append(fData, start, std::string::npos);
  fData.swap(out);
  return *this;
}

TString TString::Strip(EStripType s, char c) const {
  size_t begin = 0, end = fData.size();
  if (s & kLeading)
    while (begin < end && fData[begin] == c) ++begin;
  if (s & kTrailing)
    while (end > begin && fData[end - 1] == c) --end;
  return TString(fData.substr(begin, end - begin));
}

void TString::ToLower() {
  for (char& c : fData) c = Lower(c);
}

void TString::ToUpper() {
  for (char& c : fData) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

Ssiz_t TString::Index(const char* pat, Ssiz_t start, ECaseCompare cmp) const {
  if (!pat || start < 0) return kNPOS;
  const size_t n = std::strlen(pat);
  if (static_cast<size_t>(start) + n > fData.size()) return kNPOS;
  if (cmp == kExact) {
    size_t at = fData.find(pat, static_cast<size_t>(start), n);
    return at == std::string::npos ? kNPOS : static_cast<Ssiz_t>(at);
  }
  for (size_t i = static_cast<size_t>(start); i + n <= fData.size(); ++i)
    if (EqualChars(fData.data() + i, pat, n, cmp)) return static_cast<Ssiz_t>(i);
  return kNPOS;
}

Ssiz_t TString::Index(char c, Ssiz_t start) const {
  if (start < 0) return kNPOS;
  size_t at = fData.find(c, static_cast<size_t>(start));
  return at == std::string::npos ? kNPOS : static_cast<Ssiz_t>(at);
}

Ssiz_t TString::Last(char c) const {
  size_t at = fData.rfind(c);
  return at == std::string::npos ? kNPOS : static_cast<Ssiz_t>(at);
}

Bool_t TString::BeginsWith(const char* s, ECaseCompare cmp) const {
  if (!s) return kFALSE;
  const size_t n = std::strlen(s);
  return n <= fData.size() && EqualChars(fData.data(), s, n, cmp);
}

Bool_t TString::EndsWith(const char* s, ECaseCompare cmp) const {
  if (!s) return kFALSE;
  const size_t n = std::strlen(s);
  return n <= fData.size() && EqualChars(fData.data() + fData.size() - n, s, n, cmp);
}

int TString::CompareTo(const char* s, ECaseCompare cmp) const {
  if (!s) s = "";
  return cmp == kExact ? std::strcmp(fData.c_str(), s) : strcasecmp(fData.c_str(), s);
}

Int_t TString::CountChar(Int_t c) const {
  return static_cast<Int_t>(std::count(fData.begin(), fData.end(), static_cast<char>(c)));
}

Int_t TString::Atoi() const { return static_cast<Int_t>(std::strtol(fData.c_str(), nullptr, 10)); }
Long64_t TString::Atoll() const { return std::strtoll(fData.c_str(), nullptr, 10); }
Double_t TString::Atof() const { return std::strtod(fData.c_str(), nullptr); }

Bool_t TString::IsDigit() const {
  bool any = false;
  for (char c : fData) {
    if (c == ' ' || c == '\t') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) return kFALSE;
    any = true;
  }
  return any;
}

Bool_t TString::IsFloat() const {
  TString t = Strip(kBoth);
  if (t.IsNull()) return kFALSE;
  char* end = nullptr;
  std::strtod(t.Data(), &end);
  return end && *end == '\0';
}

void TString::Form(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  fData = VFormat(fmt, ap);
  va_end(ap);
}

TString TString::Format(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  TString out(VFormat(fmt, ap));
  va_end(ap);
  return out;
}

std::ostream& operator<<(std::ostream& os, const TString& s) { return os << s.GetStdString(); }

namespace {
// The ring of Form() results. Thread-local, but Form may still be called from static
// destructors after the thread's ring is gone: then a never-destroyed fallback ring serves.
struct FormRing {
  std::array<std::string, 16> fSlots;
  size_t fNext = 0;
  ~FormRing() { fGone = true; }
  static thread_local bool fGone;
};
thread_local bool FormRing::fGone = false;

std::string& NextFormSlot() {
  thread_local FormRing ring;
  static FormRing* const fallback = new FormRing;
  FormRing& r = FormRing::fGone ? *fallback : ring;
  std::string& slot = r.fSlots[r.fNext];
  r.fNext = (r.fNext + 1) % r.fSlots.size();
  return slot;
}
}  // namespace

const char* Form(const char* fmt, ...) {
  std::string& slot = NextFormSlot();
  std::va_list ap;
  va_start(ap, fmt);
  slot = VFormat(fmt, ap);
  va_end(ap);
  return slot.c_str();
}

void Printf(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  std::string line = VFormat(fmt, ap);
  va_end(ap);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}
