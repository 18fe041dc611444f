// evd::Style: a particle's display name (TLatex), colour, line width and style by PDG code.
#pragma once

#include <string>

class TAttLine;

namespace evd {

class Style {
public:
  /// The TLatex name; codes without a name of their own give "X_{<code>}" written into one
  /// static 256-character buffer that the next such call overwrites.
  static const char* LatexName(int pdg);
  static int ColorFromPDG(int pdg);
  static int LineWidthFromPDG(int pdg);
  static int LineStyleFromPDG(int pdg);
  /// Colour, then style, then width of `line` from the line table.
  static void FromPDG(TAttLine& line, int pdg);
};

/// The listed nuclei (PDG code 100ZZZAAA0): mass number and element symbol, or null.
struct Nucleus {
  int code;
  int a;
  const char* symbol;
};
const Nucleus* FindNucleus(int pdg);

}  // namespace evd
