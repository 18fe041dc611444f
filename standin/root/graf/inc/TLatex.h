// TLatex: a text with ROOT's TLatex mark-up. The painter understands this subset:
// #color[c]{...}, #scale[f]{...}, ^{...} (superscript), _{...} (subscript), #bar{...}
// (overline), #rightarrow, #leftarrow and the Greek letters #alpha ... #omega, #Delta,
// #Lambda, #Sigma, #Gamma, #Omega, #Pi, #Phi, #Psi, #Theta, #Xi (and #musec = µs). A text whose
// braces do not balance is drawn as plain text.
#pragma once

#include <string>
#include <vector>

#include "TAttLine.h"
#include "TText.h"

class TLatex : public TText, public TAttLine {
 public:
  TLatex() = default;
  TLatex(Double_t x, Double_t y, const char* text) : TText(x, y, text) {}
  TLatex(const TLatex&) = default;
  TLatex& operator=(const TLatex&) = default;
  ~TLatex() override = default;

  virtual TLatex* DrawLatex(Double_t x, Double_t y, const char* text);

  /// One run of text with its look, as the painter writes it.
  struct Span {
    std::string text;     ///< UTF-8
    Int_t color = -1;     ///< -1: the text colour
    Double_t scale = 1;   ///< relative font size
    Int_t shift = 0;      ///< +1 superscript, -1 subscript (nesting adds)
    Bool_t bar = kFALSE;  ///< overline
    bool operator==(const Span&) const = default;
  };
  /// The spans of `text`; `ok` is false (and one plain span returned) when the mark-up is
  /// malformed (unbalanced braces, a bracket without its closing "]").
  static std::vector<Span> Parse(const char* text, bool& ok);
  /// The text without mark-up (symbols as UTF-8), e.g. for the scene dump.
  static std::string PlainText(const char* text);

  ClassDefOverride(TLatex, 2)
};
