#include "BreakPointFitter/func/BPException.h"

#include <iostream>
#include <sstream>

namespace bpfit {

BPException::BPException(const char *file, int line, int flag, double value)
    : fFile(file), fLine(line), fFlag(flag), fValue(value) {
  std::ostringstream text;
  text << "BPException " << fFile << ":" << fLine << " " << FlagName(fFlag)
       << " (" << fFlag << ") value " << fValue;
  fWhat = text.str();
}

void BPException::Print() const { std::cerr << fWhat << std::endl; }

const char *BPException::FlagName(int flag) {
  switch (flag) {
  case kBAD_KE:
    return "kBAD_KE";
  case kBAD_RADL:
    return "kBAD_RADL";
  case kNn:
    return "kNn";
  case kINDEX:
    return "kINDEX";
  case kNAN:
    return "kNAN";
  case kSIGX:
    return "kSIGX";
  case kSIGSJ:
    return "kSIGSJ";
  case kBAD_P:
    return "kBAD_P";
  case kBAD_BETA:
    return "kBAD_BETA";
  default:
    return "kUNKNOWN";
  }
}

} // namespace bpfit
