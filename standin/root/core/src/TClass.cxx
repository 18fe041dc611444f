#include "TClass.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <typeindex>

namespace {

struct Registry {
  std::mutex fMutex;
  std::map<std::string, TClass*, std::less<>> fByName;
  std::map<std::type_index, TClass*> fByType;
};

// Never destroyed: descriptions are used from static destructors of other libraries.
Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

}  // namespace

TClass* TClass::Register(const char* name, Version_t version, const std::type_info& type,
                         NewFunc_t newFunc, NewObjectFunc_t newObject, ThrowFunc_t thrower,
                         CatchFunc_t catcher) {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.fMutex);
  auto found = reg.fByName.find(name);
  if (found != reg.fByName.end()) return found->second;
  auto* cl = new TClass;
  cl->fName = name;
  cl->fVersion = version;
  cl->fTypeInfo = &type;
  cl->fNew = newFunc;
  cl->fNewObject = newObject;
  cl->fThrow = thrower;
  cl->fCatch = catcher;
  reg.fByName.emplace(name, cl);
  reg.fByType.emplace(std::type_index(type), cl);
  return cl;
}

TClass* TClass::GetClass(const char* name) {
  if (!name) return nullptr;
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.fMutex);
  auto found = reg.fByName.find(std::string_view(name));
  return found == reg.fByName.end() ? nullptr : found->second;
}

TClass* TClass::GetClass(const std::type_info& type) {
  Registry& reg = TheRegistry();
  std::lock_guard<std::mutex> lock(reg.fMutex);
  auto found = reg.fByType.find(std::type_index(type));
  return found == reg.fByType.end() ? nullptr : found->second;
}

Bool_t TClass::InheritsFrom(const TClass* cl) const {
  if (!cl) return kFALSE;
  if (cl == this) return kTRUE;
  return cl->fCatch(fThrow);
}

Bool_t TClass::InheritsFrom(const char* classname) const {
  if (classname && std::strcmp(classname, fName) == 0) return kTRUE;
  return InheritsFrom(GetClass(classname));
}
