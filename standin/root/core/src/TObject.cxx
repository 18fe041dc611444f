#include "TObject.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "TDirectory.h"
#include "TString.h"
#include "VariadicMessage.h"

ClassImp(TObject)

namespace {
std::atomic<TObject::AppendPadHook_t> gAppendPadHook{nullptr};
std::atomic<TObject::CloneHook_t> gCloneHook{nullptr};
}  // namespace

void TObject::SetAppendPadHook(AppendPadHook_t hook) { gAppendPadHook = hook; }
void TObject::SetCloneHook(CloneHook_t hook) { gCloneHook = hook; }

TObject& TObject::operator=(const TObject& other) {
  if (this != &other) {
    fUniqueID = other.fUniqueID;
    fBits = other.fBits & ~UInt_t(kIsReferenced);
  }
  return *this;
}

TObject::~TObject() { fBits &= ~UInt_t(kNotDeleted); }

const char* TObject::GetName() const { return ClassName(); }
const char* TObject::GetTitle() const { return ""; }

TObject* TObject::Clone(const char* newname) const {
  if (CloneHook_t hook = gCloneHook.load()) return hook(this, newname);
  Error("Clone", "no copy available for an object of class %s", ClassName());
  return nullptr;
}

void TObject::Copy(TObject& object) const {
  object.fUniqueID = fUniqueID;
  object.fBits = fBits & ~UInt_t(kIsReferenced);
}

void TObject::Print(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
void TObject::ls(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
void TObject::Clear(Option_t*) {}
void TObject::Delete(Option_t*) {}
TObject* TObject::FindObject(const char*) const { return nullptr; }
TObject* TObject::FindObject(const TObject*) const { return nullptr; }
ULong_t TObject::Hash() const { return reinterpret_cast<ULong_t>(this) >> 3; }

void TObject::Draw(Option_t* option) { AppendPad(option); }

void TObject::AppendPad(Option_t* option) {
  if (AppendPadHook_t hook = gAppendPadHook.load()) hook(this, option);
}

void TObject::Paint(Option_t*) {}
void TObject::ExecuteEvent(Int_t, Int_t, Int_t) {}
Int_t TObject::DistancetoPrimitive(Int_t, Int_t) { return 999999; }

Int_t TObject::Write(const char* name, Int_t option, Int_t bufsize) {
  return static_cast<const TObject*>(this)->Write(name, option, bufsize);
}

Int_t TObject::Write(const char* name, Int_t option, Int_t bufsize) const {
  TString opt;
  if (option & kSingleKey) opt += "SingleKey";
  if (option & kOverwrite) opt += "OverWrite";
  if (option & kWriteDelete) opt += "WriteDelete";
  if (TDirectory* dir = gDirectory) return dir->WriteTObject(this, name, opt.Data(), bufsize);
  Error("Write", "The current directory (gDirectory) is null. The object (%s) has not been written.",
        name ? name : GetName());
  return 0;
}

void TObject::DoError(Int_t level, const char* method, const char* fmt, std::va_list ap) const {
  std::string location = ClassName();
  if (method && *method) {
    location += "::";
    location += method;
  }
  ::ErrorHandler(level, location.c_str(), fmt, ap);
}

ROOT_DEFINE_VARIADIC_MESSAGE_(TObject::Info, const, DoError, kInfo)
ROOT_DEFINE_VARIADIC_MESSAGE_(TObject::Warning, const, DoError, kWarning)
ROOT_DEFINE_VARIADIC_MESSAGE_(TObject::Error, const, DoError, kError)
ROOT_DEFINE_VARIADIC_MESSAGE_(TObject::SysError, const, DoError, kSysError)
ROOT_DEFINE_VARIADIC_MESSAGE_(TObject::Fatal, const, DoError, kFatal)
