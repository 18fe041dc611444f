#include "TDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "THashList.h"
#include "TROOT.h"

ClassImp(TDirectory)

TDirectory*& TDirectory::CurrentDirectory() {
  thread_local TDirectory* current = TROOT::Instance();
  return current;
}

TDirectory::TContext::TContext() : fPrevious(gDirectory) {
  if (fPrevious) fPrevious->Register(this);
}

TDirectory::TContext::TContext(TDirectory* newCurrent) : TContext() {
  if (newCurrent) newCurrent->cd();
}

TDirectory::TContext::~TContext() {
  if (fPrevious) {
    fPrevious->Unregister(this);
    fPrevious->cd();
  } else {
    gROOT->cd();
  }
}

void TDirectory::Unregister(TContext* ctx) {
  fContexts.erase(std::remove(fContexts.begin(), fContexts.end(), ctx), fContexts.end());
}

TDirectory::TDirectory() : fList(new THashList) {}

TDirectory::TDirectory(const char* name, const char* title, Option_t*, TDirectory* mother)
    : TNamed(name, title), fMother(mother), fList(new THashList) {
  if (fMother) fMother->Append(this);
}

TDirectory::~TDirectory() {
  DeleteAttached();
  delete fList;
  fList = nullptr;
  if (fMother && fMother->fList) fMother->Remove(this);
  for (TContext* ctx : fContexts) ctx->fPrevious = nullptr;
  TDirectory*& current = CurrentDirectory();
  if (current == this) current = fMother ? fMother : static_cast<TDirectory*>(gROOT);
}

void TDirectory::DeleteAttached() {
  if (!fList) return;
  // Detach before deleting: the object's destructor calls Remove(this) on us. Last first, so
  // that each removal is at the end of the list.
  while (TObject* obj = fList->Last()) {
    fList->Remove(obj);
    delete obj;
  }
}

Bool_t TDirectory::cd() {
  CurrentDirectory() = this;
  return kTRUE;
}

Bool_t TDirectory::cd(const char* path) {
  if (!path || !*path) return cd();
  TDirectory* dir = GetDirectory(path, kTRUE, "cd");
  return dir ? dir->cd() : kFALSE;
}

void TDirectory::Append(TObject* obj, Bool_t replace) {
  if (!obj || !fList) return;
  if (replace) {
    if (TObject* old = fList->FindObject(obj->GetName()); old && old != obj) {
      Warning("Append", "Replacing existing %s: %s (Potential memory leak).", old->ClassName(), obj->GetName());
      fList->Remove(old);
    }
  }
  if (!fList->Holds(obj)) fList->Add(obj);
}

TObject* TDirectory::Remove(TObject* obj) { return fList ? fList->Remove(obj) : nullptr; }

TObject* TDirectory::Get(const char* namecycle) {
  if (!namecycle || !*namecycle) return nullptr;
  std::string_view text(namecycle);
  text = text.substr(0, text.find(';'));  // in memory there is only one cycle
  const size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return FindObject(std::string(text).c_str());
  TDirectory* dir = slash == 0 ? GetDirectory("/") : GetDirectory(std::string(text.substr(0, slash)).c_str());
  return dir ? dir->Get(std::string(text.substr(slash + 1)).c_str()) : nullptr;
}

TObject* TDirectory::FindObject(const char* name) const { return fList ? fList->FindObject(name) : nullptr; }

TObject* TDirectory::FindObject(const TObject* obj) const { return fList ? fList->FindObject(obj) : nullptr; }

TObject* TDirectory::FindObjectAny(const char* name) const {
  if (TObject* obj = FindObject(name)) return obj;
  if (!fList) return nullptr;
  for (TObject* obj : *fList)
    if (auto* dir = dynamic_cast<TDirectory*>(obj))
      if (TObject* found = dir->FindObjectAny(name)) return found;
  return nullptr;
}

const char* TDirectory::GetPath() const {
  if (!fMother) {
    fPathBuffer = GetName();
    fPathBuffer += ":/";
    return fPathBuffer.Data();
  }
  fPathBuffer = fMother->GetPath();
  if (!fPathBuffer.EndsWith("/")) fPathBuffer += "/";
  fPathBuffer += GetName();
  return fPathBuffer.Data();
}

TDirectory* TDirectory::mkdir(const char* name, const char* title, Bool_t returnExisting) {
  if (!name || !*name) {
    Error("mkdir", "directory name must not be empty");
    return nullptr;
  }
  std::string_view text(name);
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::string first(text.substr(0, slash));
    TDirectory* sub = GetDirectory(first.c_str());
    if (!sub) sub = mkdir(first.c_str(), title);
    return sub ? sub->mkdir(std::string(text.substr(slash + 1)).c_str(), title, returnExisting) : nullptr;
  }
  if (TObject* existing = FindObject(name)) {
    auto* dir = dynamic_cast<TDirectory*>(existing);
    if (returnExisting && dir) return dir;
    Error("mkdir", "An object with name %s exists already", name);
    return nullptr;
  }
  return MakeSubdirectory(name, title && *title ? title : name, returnExisting);
}

TDirectory* TDirectory::MakeSubdirectory(const char* name, const char* title, Bool_t) {
  return new TDirectory(name, title, "", this);
}

TDirectory* TDirectory::GetDirectory(const char* path, Bool_t printError, const char* funcname) {
  if (!path) return nullptr;
  std::string_view rest(path);
  TDirectory* dir = this;
  if (const size_t colon = rest.find(":/"); colon != std::string_view::npos) rest = rest.substr(colon + 1);
  if (!rest.empty() && rest.front() == '/') {
    while (dir->fMother) dir = dir->fMother;
    rest.remove_prefix(1);
  }
  while (dir && !rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string part(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      dir = dir->fMother ? dir->fMother : dir;
      continue;
    }
    dir = dynamic_cast<TDirectory*>(dir->Get(part.c_str()));
  }
  if (!dir && printError) Error(funcname, "Unknown directory %s", path);
  return dir;
}

Int_t TDirectory::WriteTObject(const TObject* obj, const char* name, Option_t*, Int_t) {
  const char* objname = name ? name : (obj ? obj->GetName() : "no name specified");
  Error("WriteTObject", "The current directory (%s) is not associated with a file. The object (%s) has not been written.",
        GetName(), objname);
  return 0;
}

Int_t TDirectory::Write(const char*, Int_t, Int_t) { return 0; }
Int_t TDirectory::Write(const char*, Int_t, Int_t) const { return 0; }

void TDirectory::Close(Option_t*) { DeleteAttached(); }

void TDirectory::Clear(Option_t*) {
  if (fList) fList->Clear();
}

void TDirectory::Delete(const char* namecycle) {
  if (!fList) return;
  std::string_view pattern(namecycle ? namecycle : "");
  pattern = pattern.substr(0, pattern.find(';'));
  if (pattern.empty() || pattern == "*" || pattern == "T*") {
    DeleteAttached();
    return;
  }
  while (TObject* obj = fList->FindObject(std::string(pattern).c_str())) {
    fList->Remove(obj);
    delete obj;
  }
}

void TDirectory::ls(Option_t* option) const {
  std::printf("%s*\t\t%s\t%s\n", ClassName(), GetName(), GetTitle());
  if (fList)
    for (TObject* obj : *fList) obj->ls(option);
}

void TDirectory::Print(Option_t* option) const { ls(option); }
