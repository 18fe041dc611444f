#include "TNamed.h"

#include <cstdio>
#include <typeinfo>

ClassImp(TNamed)

TObject* TNamed::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TNamed)) return TObject::Clone(newname);
  auto* copy = new TNamed(*this);
  if (newname && *newname) copy->SetName(newname);
  return copy;
}

void TNamed::Copy(TObject& obj) const {
  TObject::Copy(obj);
  if (auto* named = dynamic_cast<TNamed*>(&obj)) {
    named->fName = fName;
    named->fTitle = fTitle;
  }
}

void TNamed::Clear(Option_t*) {
  fName.Clear();
  fTitle.Clear();
}

void TNamed::Print(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
void TNamed::ls(Option_t*) const { std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle()); }
