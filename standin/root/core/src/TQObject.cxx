#include "TQObject.h"

#include <algorithm>
#include <map>

#include "TError.h"
#include "TList.h"
#include "TObjString.h"

namespace {
std::map<std::pair<std::string, std::string>, TQSlotTable::Call>& Table() {
  static std::map<std::pair<std::string, std::string>, TQSlotTable::Call> table;
  return table;
}
}  // namespace

std::string TQSlotTable::Normalise(const char* signature) {
  std::string s;
  for (const char* c = signature ? signature : ""; *c; ++c)
    if (*c != ' ' && *c != '\t') s += *c;
  // Map ROOT's type names to the plain ones, as whole words.
  static const std::pair<const char*, const char*> kTypes[] = {
      {"Int_t", "int"}, {"UInt_t", "unsigned int"}, {"Long_t", "long"}, {"Double_t", "double"},
      {"Float_t", "float"}, {"Bool_t", "bool"}, {"Char_t", "char"}};
  for (auto [from, to] : kTypes) {
    std::string f = from;
    for (size_t pos = s.find(f); pos != std::string::npos; pos = s.find(f, pos)) {
      bool startOk = pos == 0 || !(isalnum(static_cast<unsigned char>(s[pos - 1])) || s[pos - 1] == '_');
      bool endOk = pos + f.size() >= s.size() ||
                   !(isalnum(static_cast<unsigned char>(s[pos + f.size()])) || s[pos + f.size()] == '_');
      if (startOk && endOk) {
        s.replace(pos, f.size(), to);
        pos += std::string(to).size();
      } else {
        pos += f.size();
      }
    }
  }
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

bool TQSlotTable::Register(const char* className, const char* signature, Call call) {
  Table()[{className, Normalise(signature)}] = std::move(call);
  return true;
}

const TQSlotTable::Call* TQSlotTable::Find(const char* className, const char* signature) {
  auto it = Table().find({className ? className : "", Normalise(signature)});
  return it == Table().end() ? nullptr : &it->second;
}

Long_t TQArgLong(const TQArgs& args, size_t i) {
  if (i >= args.size()) return 0;
  if (auto* l = std::get_if<Long_t>(&args[i])) return *l;
  if (auto* d = std::get_if<Double_t>(&args[i])) return static_cast<Long_t>(*d);
  return reinterpret_cast<Long_t>(std::get<const char*>(args[i]));
}
Double_t TQArgDouble(const TQArgs& args, size_t i) {
  if (i >= args.size()) return 0;
  if (auto* d = std::get_if<Double_t>(&args[i])) return *d;
  if (auto* l = std::get_if<Long_t>(&args[i])) return static_cast<Double_t>(*l);
  return 0;
}
const char* TQArgText(const TQArgs& args, size_t i) {
  if (i >= args.size()) return "";
  if (auto* t = std::get_if<const char*>(&args[i])) return *t ? *t : "";
  return "";
}

TQObject::~TQObject() {
  if (fSignalNames) {
    fSignalNames->Delete();
    delete fSignalNames;
  }
}

Bool_t TQObject::Connect(const char* signal, const char* receiverClass, void* receiver, const char* slot) {
  const TQSlotTable::Call* call = TQSlotTable::Find(receiverClass, slot);
  if (!call) {
    ::Error("TQObject::Connect", "slot %s does not exist in class %s", slot ? slot : "(null)",
            receiverClass ? receiverClass : "(null)");
    return kFALSE;
  }
  fConnections.push_back({TQSlotTable::Normalise(signal), TQSlotTable::Normalise(slot), receiver, *call});
  return kTRUE;
}

Bool_t TQObject::Disconnect(const char* signal, void* receiver, const char* slot) {
  std::string sig = signal ? TQSlotTable::Normalise(signal) : "";
  std::string sl = slot ? TQSlotTable::Normalise(slot) : "";
  size_t before = fConnections.size();
  std::erase_if(fConnections, [&](const Connection& c) {
    return (!signal || c.signal == sig) && (!receiver || c.receiver == receiver) && (!slot || c.slot == sl);
  });
  return fConnections.size() != before;
}

void TQObject::Reorder(const char* signal, const char* slot, bool front) {
  std::string sig = TQSlotTable::Normalise(signal);
  std::string sl = slot ? TQSlotTable::Normalise(slot) : "";
  auto matches = [&](const Connection& c) { return c.signal == sig && (!slot || c.slot == sl); };
  if (front)
    std::stable_partition(fConnections.begin(), fConnections.end(), matches);
  else
    std::stable_partition(fConnections.begin(), fConnections.end(), [&](const Connection& c) { return !matches(c); });
}

void TQObject::HighPriority(const char* signal, const char* slot) { Reorder(signal, slot, true); }
void TQObject::LowPriority(const char* signal, const char* slot) { Reorder(signal, slot, false); }

void TQObject::Emit(const char* signal, const Long_t* params) {
  std::string sig = TQSlotTable::Normalise(signal);
  size_t open = sig.find('('), close = sig.rfind(')');
  TQArgs args;
  if (params && open != std::string::npos && close != std::string::npos && close > open + 1) {
    size_t n = 1 + std::count(sig.begin() + open, sig.begin() + close, ',');
    for (size_t i = 0; i < n; ++i) args.emplace_back(params[i]);
  }
  EmitArgs(signal, args);
}

void TQObject::EmitArgs(const char* signal, const TQArgs& args) {
  std::string sig = TQSlotTable::Normalise(signal);
  // Copy first: a slot may connect or disconnect while the signal runs.
  std::vector<Connection> calls;
  for (const Connection& c : fConnections)
    if (c.signal == sig) calls.push_back(c);
  for (const Connection& c : calls) c.call(c.receiver, args);
}

TList* TQObject::GetListOfSignals() const {
  if (!fSignalNames) fSignalNames = new TList;
  fSignalNames->Delete();
  std::vector<std::string> seen;
  for (const Connection& c : fConnections)
    if (std::find(seen.begin(), seen.end(), c.signal) == seen.end()) {
      seen.push_back(c.signal);
      fSignalNames->Add(new TObjString(c.signal.c_str()));
    }
  return fSignalNames;
}

Int_t TQObject::NumberOfConnections(const char* signal) const {
  if (!signal) return static_cast<Int_t>(fConnections.size());
  std::string sig = TQSlotTable::Normalise(signal);
  return static_cast<Int_t>(std::count_if(fConnections.begin(), fConnections.end(),
                                          [&](const Connection& c) { return c.signal == sig; }));
}
