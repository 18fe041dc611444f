#include "TLeaf.h"

#include <cstring>

#include "TBranch.h"

ClassImp(TLeaf)

TLeaf::TLeaf(TBranch* branch, const char* name, const char* title, char type, Int_t len)
    : TNamed(name, title), fLen(len), fLenType(SizeOfType(type)), fTypeCode(type), fBranch(branch) {
  fIsUnsigned = type == 'b' || type == 's' || type == 'i' || type == 'l';
  if (type == 'C') fLenType = 1;
}

Int_t TLeaf::SizeOfType(char type) {
  switch (type) {
    case 'B': case 'b': case 'O': case 'C': return 1;
    case 'S': case 's': return 2;
    case 'I': case 'i': case 'F': return 4;
    case 'L': case 'l': case 'D': return 8;
    default: return 0;
  }
}

const char* TLeaf::GetLeafClassName() const {
  if (fIsElement) return "TLeafElement";
  switch (fTypeCode) {
    case 'B': case 'b': return "TLeafB";
    case 'S': case 's': return "TLeafS";
    case 'I': case 'i': return "TLeafI";
    case 'L': case 'l': return "TLeafL";
    case 'F': return "TLeafF";
    case 'D': return "TLeafD";
    case 'O': return "TLeafO";
    case 'C': return "TLeafC";
    default: return "TLeafI";
  }
}

char TLeaf::TypeCodeOfClass(const char* cls, Bool_t isUnsigned) {
  struct Entry {
    const char* fClass;
    char fSigned, fUnsigned;
  };
  static const Entry kTable[] = {{"TLeafB", 'B', 'b'}, {"TLeafS", 'S', 's'}, {"TLeafI", 'I', 'i'},
                                 {"TLeafL", 'L', 'l'}, {"TLeafF", 'F', 'F'}, {"TLeafD", 'D', 'D'},
                                 {"TLeafO", 'O', 'O'}, {"TLeafC", 'C', 'C'}, {"TLeafElement", 'E', 'E'}};
  for (const Entry& e : kTable) {
    if (std::strcmp(e.fClass, cls) == 0) return isUnsigned ? e.fUnsigned : e.fSigned;
  }
  return 0;
}

Long64_t TLeaf::ReadCounter(const void* address) const {
  if (!address) return 0;
  const char* p = static_cast<const char*>(address);
  switch (fTypeCode) {
    case 'B': { int8_t v; std::memcpy(&v, p, 1); return v; }
    case 'b': { uint8_t v; std::memcpy(&v, p, 1); return v; }
    case 'S': { int16_t v; std::memcpy(&v, p, 2); return v; }
    case 's': { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case 'I': { int32_t v; std::memcpy(&v, p, 4); return v; }
    case 'i': { uint32_t v; std::memcpy(&v, p, 4); return v; }
    case 'L': case 'l': { int64_t v; std::memcpy(&v, p, 8); return v; }
    default: return 0;
  }
}
