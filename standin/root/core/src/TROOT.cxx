#include "TROOT.h"

#include "THashList.h"

ClassImp(TROOT)

TROOT* TROOT::Instance() {
  // Leaked on purpose: objects attached to it may belong to libraries already unloaded at exit.
  static TROOT* const instance = new TROOT;
  return instance;
}

TROOT::TROOT()
    : TDirectory("Rint", "The ROOT of EVERYTHING"), fFiles(new THashList), fFunctions(new THashList), fCanvases(new THashList) {
  fFiles->SetName("Files");
  fFunctions->SetName("Functions");
  fCanvases->SetName("Canvases");
}

TROOT::~TROOT() {
  delete fFiles;
  delete fFunctions;
  delete fCanvases;
}

TObject* TROOT::FindObject(const char* name) const {
  if (TObject* obj = TDirectory::FindObject(name)) return obj;
  for (const TList* list : {fFiles, fFunctions, fCanvases})
    if (TObject* obj = list->FindObject(name)) return obj;
  return nullptr;
}
