// The TLatex subset the painters understand: a recursive reader over the mark-up that turns
// it into runs of text with colour, scale, vertical shift and overline.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "TLatex.h"

namespace {

const std::map<std::string, std::string>& Symbols() {
  static const std::map<std::string, std::string> symbols = {
      {"alpha", "α"},   {"beta", "β"},   {"gamma", "γ"},   {"delta", "δ"},   {"epsilon", "ε"}, {"eta", "η"},
      {"theta", "θ"},   {"kappa", "κ"},  {"lambda", "λ"},  {"mu", "μ"},      {"nu", "ν"},      {"xi", "ξ"},
      {"pi", "π"},      {"rho", "ρ"},    {"sigma", "σ"},   {"tau", "τ"},     {"phi", "φ"},     {"chi", "χ"},
      {"psi", "ψ"},     {"omega", "ω"},  {"Gamma", "Γ"},   {"Delta", "Δ"},   {"Theta", "Θ"},   {"Lambda", "Λ"},
      {"Xi", "Ξ"},      {"Pi", "Π"},     {"Sigma", "Σ"},   {"Phi", "Φ"},     {"Psi", "Ψ"},     {"Omega", "Ω"},
      {"rightarrow", "→"}, {"leftarrow", "←"}, {"musec", "μs"}, {"pm", "±"}, {"times", "×"}, {"circ", "°"}};
  return symbols;
}

// The recursion shares one cursor, fText, while each level gets its own copy of the look, so
// colour, scale, shift and bar end with the group that set them. A false result passes straight up
// through the levels and leaves the cursor and the collected spans half way.
class Reader {
 public:
  explicit Reader(const char* text) : fText(text), fEnd(text + std::strlen(text)) {}

  // Reads to the end (or to the closing brace of a group when `inGroup`).
  bool Read(TLatex::Span look, std::vector<TLatex::Span>& out, bool inGroup) {
    while (fText < fEnd) {
      const char c = *fText;
      if (c == '}') {
        if (!inGroup) return false;
        ++fText;
        return true;
      }
      if (c == '{') {
        ++fText;
        if (!Read(look, out, true)) return false;
      } else if ((c == '^' || c == '_') && fText + 1 < fEnd && fText[1] == '{') {
        fText += 2;
        TLatex::Span inner = look;
        // Nested scripts add up: in "x^{a^{b}}" the a gets shift 1 and scale 0.7, the b shift 2
        // and scale 0.49. A ^ or _ without a brace after it falls through to plain text.
        inner.shift += c == '^' ? 1 : -1;
        inner.scale *= 0.7;
        if (!Read(inner, out, true)) return false;
      } else if (c == '#' && fText + 1 < fEnd && std::isalpha(static_cast<unsigned char>(fText[1]))) {
        const char* start = ++fText;
        while (fText < fEnd && std::isalpha(static_cast<unsigned char>(*fText))) ++fText;
        std::string word(start, fText);
        if (!Command(word, look, out)) return false;
      } else {
        // Goes byte by byte; the bytes of a UTF-8 character share one look, so Append joins them
        // again in one span.
        Append(look, std::string(1, c), out);
        ++fText;
      }
    }
    // Running out of text is an error inside a group, since its closing brace was not found.
    return !inGroup;
  }

 private:
  bool Command(std::string word, TLatex::Span look, std::vector<TLatex::Span>& out) {
    if (word == "color" || word == "scale") {
      std::string arg;
      if (!Bracket(arg) || fText >= fEnd || *fText != '{') return false;
      ++fText;
      TLatex::Span inner = look;
      char* end = nullptr;
      if (word == "color") {
        inner.color = static_cast<Int_t>(std::strtol(arg.c_str(), &end, 10));
      } else {
        inner.scale *= std::strtod(arg.c_str(), &end);
      }
      // strtol and strtod leave end at the start of the argument when they find no number, so
      // "#color[]{x}" is refused.
      if (end == arg.c_str()) return false;
      return Read(inner, out, true);
    }
    if (word == "bar") {
      if (fText >= fEnd || *fText != '{') return false;
      ++fText;
      TLatex::Span inner = look;
      inner.bar = kTRUE;
      return Read(inner, out, true);
    }
    // The longest known symbol that starts the word ("#musec" before "#mu"); the rest is text.
    for (size_t n = word.size(); n > 0; --n) {
      auto it = Symbols().find(word.substr(0, n));
      if (it != Symbols().end()) {
        Append(look, it->second + word.substr(n), out);
        return true;
      }
    }
    // An unknown word is no error: it stays in the text with its # restored.
    Append(look, "#" + word, out);
    return true;
  }

  // Moves the cursor only on success and stops at the first ], so an argument cannot hold a ]
  // itself.
  bool Bracket(std::string& arg) {
    if (fText >= fEnd || *fText != '[') return false;
    const char* close = static_cast<const char*>(std::memchr(fText, ']', fEnd - fText));
    if (!close) return false;
    arg.assign(fText + 1, close);
    fText = close + 1;
    return true;
  }

  static void Append(const TLatex::Span& look, const std::string& text, std::vector<TLatex::Span>& out) {
    if (!out.empty()) {
      TLatex::Span& last = out.back();
      // Plain characters arrive one at a time; joining equal looks turns "abc" into one span
      // instead of three.
      if (last.color == look.color && last.scale == look.scale && last.shift == look.shift && last.bar == look.bar) {
        last.text += text;
        return;
      }
    }
    TLatex::Span span = look;
    span.text = text;
    out.push_back(span);
  }

  const char* fText;
  const char* fEnd;
};

}  // namespace

std::vector<TLatex::Span> TLatex::Parse(const char* text, bool& ok) {
  std::vector<Span> out;
  Reader reader(text ? text : "");
  ok = reader.Read(Span{}, out, false);
  if (!ok) {
    // Drops the spans read before the error, so the caller gets the whole input as one span with
    // the default look, not a mixture.
    out.assign(1, Span{});
    out[0].text = text ? text : "";
  }
  return out;
}

std::string TLatex::PlainText(const char* text) {
  bool ok = true;
  std::string plain;
  for (const Span& s : Parse(text, ok)) plain += s.text;
  return plain;
}
