#include "TObjString.h"

#include <cstdio>
#include <typeinfo>

ClassImp(TObjString)

TObject* TObjString::Clone(const char* newname) const {
  if (typeid(*this) != typeid(TObjString)) return TObject::Clone(newname);
  return new TObjString(*this);
}

Bool_t TObjString::IsEqual(const TObject* obj) const {
  auto* other = dynamic_cast<const TObjString*>(obj);
  return other && other->fString == fString;
}

void TObjString::Print(Option_t*) const { std::printf("TObjString = %s\n", fString.Data()); }
