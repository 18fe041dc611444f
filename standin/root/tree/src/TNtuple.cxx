#include "TNtuple.h"

#include <string>

ClassImp(TNtuple)

TNtuple::TNtuple() = default;

TNtuple::TNtuple(const char* name, const char* title, const char* varlist, Int_t bufsize) : TTree(name, title) {
  std::string list(varlist ? varlist : "");
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t colon = list.find(':', pos);
    std::string v = list.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    if (!v.empty()) names.push_back(v);
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  fNvar = Int_t(names.size());
  fArgs.assign(names.size(), 0.f);
  for (size_t i = 0; i < names.size(); ++i) {
    TTree::Branch(names[i].c_str(), &fArgs[i], (names[i] + "/F").c_str(), bufsize);
  }
}

void TNtuple::BindColumns() {
  fArgs.assign(size_t(fNvar), 0.f);
  for (size_t i = 0; i < fBranches.size() && i < fArgs.size(); ++i) fBranches[i]->SetAddress(&fArgs[i]);
}

Int_t TNtuple::Fill(const Float_t* x) {
  for (Int_t i = 0; i < fNvar; ++i) fArgs[size_t(i)] = x[i];
  return TTree::Fill();
}

Int_t TNtuple::Fill(Double_t x0, Double_t x1, Double_t x2, Double_t x3, Double_t x4, Double_t x5, Double_t x6,
                    Double_t x7, Double_t x8, Double_t x9, Double_t x10, Double_t x11, Double_t x12, Double_t x13,
                    Double_t x14) {
  const Double_t x[15] = {x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11, x12, x13, x14};
  for (Int_t i = 0; i < fNvar; ++i) fArgs[size_t(i)] = i < 15 ? Float_t(x[i]) : 0.f;
  return TTree::Fill();
}
