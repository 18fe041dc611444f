// TFormula: recursive-descent compiler to a postfix stack program, and its evaluator.
//
// Grammar, lowest precedence first (all binary operators left-associative except power):
//   or    := and   { "||" and }
//   and   := eq    { "&&" eq }
//   eq    := rel   { ("==" | "!=") rel }
//   rel   := add   { ("<" | "<=" | ">" | ">=") add }
//   add   := mul   { ("+" | "-") mul }
//   mul   := unary { ("*" | "/" | "%") unary }
//   unary := ("+" | "-" | "!") unary | power
//   power := primary [ ("^" | "**") unary ]          (right-associative; -2^2 = -4)
//   primary := number | "[" k "]" | variable | constant | function "(" args ")"
//            | predefined [ "(" k ")" ] | "(" or ")"
#include "TFormula.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "TError.h"
#include "TMath.h"

ClassImp(TFormula)

namespace {

enum Op : std::uint8_t {
  kOpConst,
  kOpParam,
  kOpVar,
  kOpNeg,
  kOpNot,
  kOpAdd,
  kOpSub,
  kOpMul,
  kOpDiv,
  kOpMod,
  kOpPow,
  kOpLT,
  kOpLE,
  kOpGT,
  kOpGE,
  kOpEQ,
  kOpNE,
  kOpAnd,
  kOpOr,
  kOpFunc1,
  kOpFunc2,
  kOpGaus,    // fArg = argument count 1..4
  kOpLandau,  // fArg = argument count 1..4
};

// The evaluation stack lives on the C++ stack; deeper expressions are refused at compile time.
constexpr int kMaxStack = 128;

using Func1 = double (*)(double);
using Func2 = double (*)(double, double);

double Fabs(double a) { return std::fabs(a); }
double Min2(double a, double b) { return a < b ? a : b; }
double Max2(double a, double b) { return a > b ? a : b; }
double ClampedACos(double a) { return TMath::ACos(a); }
double ClampedASin(double a) { return TMath::ASin(a); }

struct Func1Entry {
  const char* fName;
  Func1 fFunc;
};
struct Func2Entry {
  const char* fName;
  Func2 fFunc;
};

const Func1Entry kFunc1[] = {
    {"sqrt", static_cast<Func1>(std::sqrt)},   {"exp", static_cast<Func1>(std::exp)},
    {"log", static_cast<Func1>(std::log)},     {"log10", static_cast<Func1>(std::log10)},
    {"abs", Fabs},                             {"fabs", Fabs},
    {"sin", static_cast<Func1>(std::sin)},     {"cos", static_cast<Func1>(std::cos)},
    {"tan", static_cast<Func1>(std::tan)},     {"asin", static_cast<Func1>(std::asin)},
    {"acos", static_cast<Func1>(std::acos)},   {"atan", static_cast<Func1>(std::atan)},
    {"floor", static_cast<Func1>(std::floor)}, {"ceil", static_cast<Func1>(std::ceil)},
    {"sinh", static_cast<Func1>(std::sinh)},   {"cosh", static_cast<Func1>(std::cosh)},
    {"tanh", static_cast<Func1>(std::tanh)},   {"erf", static_cast<Func1>(std::erf)},
    {"erfc", static_cast<Func1>(std::erfc)},   {"TMath::Exp", static_cast<Func1>(std::exp)},
    {"TMath::Sqrt", static_cast<Func1>(std::sqrt)}, {"TMath::Abs", Fabs},
    {"TMath::Log", static_cast<Func1>(std::log)},   {"TMath::Log10", static_cast<Func1>(std::log10)},
    {"TMath::Sin", static_cast<Func1>(std::sin)},   {"TMath::Cos", static_cast<Func1>(std::cos)},
    {"TMath::Tan", static_cast<Func1>(std::tan)},   {"TMath::ATan", static_cast<Func1>(std::atan)},
    {"TMath::ACos", ClampedACos},                   {"TMath::ASin", ClampedASin},
    {"TMath::Erf", static_cast<Func1>(std::erf)},   {"TMath::Erfc", static_cast<Func1>(std::erfc)},
    {"TMath::Floor", static_cast<Func1>(std::floor)}, {"TMath::Ceil", static_cast<Func1>(std::ceil)},
};

const Func2Entry kFunc2[] = {
    {"pow", static_cast<Func2>(std::pow)},     {"atan2", static_cast<Func2>(std::atan2)},
    {"min", Min2},                             {"max", Max2},
    {"fmod", static_cast<Func2>(std::fmod)},   {"TMath::Power", static_cast<Func2>(std::pow)},
    {"TMath::ATan2", static_cast<Func2>(std::atan2)}, {"TMath::Min", Min2},
    {"TMath::Max", Max2},                      {"TMath::Hypot", static_cast<Func2>(std::hypot)},
};

struct ConstEntry {
  const char* fName;
  double fValue;
};
// ROOT 6 names; physical constants of one letter (c, g, h, k, r) are left out on purpose so
// that a stray letter in a selection text is reported instead of silently meaning a constant.
const ConstEntry kConstants[] = {
    {"pi", M_PI},
    {"e", M_E},
    {"sqrt2", M_SQRT2},
    {"ln10", M_LN10},
    {"infinity", std::numeric_limits<double>::infinity()},
    {"true", 1.0},
    {"false", 0.0},
};

// Predefined functions: the text they stand for, with parameters counted from 0.
struct PredefinedEntry {
  const char* fName;
  const char* fExpansion;
  int fNpar;
  const char* fParNames[3];
};
const PredefinedEntry kPredefined[] = {
    {"gaus", "[0]*exp(-0.5*((x-[1])/[2])*((x-[1])/[2]))", 3, {"Constant", "Mean", "Sigma"}},
    {"landau", "[0]*TMath::Landau(x,[1],[2])", 3, {"Constant", "MPV", "Sigma"}},
    {"expo", "exp([0]+[1]*x)", 2, {"Constant", "Slope", nullptr}},
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Degree N when `name` is "pol0" ... "pol9", else -1.
int PolynomialDegree(const std::string& name) {
  if (name.size() == 4 && name.compare(0, 3, "pol") == 0 && std::isdigit(static_cast<unsigned char>(name[3])))
    return name[3] - '0';
  return -1;
}

// The text for messages: long texts are cut after 200 characters.
std::string Quoted(const TString& text) {
  std::string s = text.Data();
  if (s.size() > 200) s = s.substr(0, 200) + "...";
  return s;
}

}  // namespace

// The compiler: parses one text and appends instructions to the formula's program.
class TFormulaCompiler {
 public:
  TFormulaCompiler(const std::string& text, std::vector<TFormula::Instr>& program, int paramOffset,
                   int& maxParam, int& ndim)
      : fText(text), fProgram(program), fParamOffset(paramOffset), fMaxParam(maxParam), fNdim(ndim) {}

  // Parses the whole text; false with fError/fErrorPos set on failure.
  bool CompileAll() {
    if (!ParseOr()) return false;
    SkipSpace();
    if (fPos != fText.size()) return Fail("unexpected text");
    return true;
  }

  int MaxDepth() const { return fMaxDepth; }
  const std::string& ErrorText() const { return fError; }
  size_t ErrorPos() const { return fErrorPos; }

 private:
  bool Fail(const std::string& what) {
    if (fError.empty()) {
      fError = what;
      fErrorPos = fPos;
    }
    return false;
  }
  void SkipSpace() {
    while (fPos < fText.size() && std::isspace(static_cast<unsigned char>(fText[fPos]))) ++fPos;
  }
  bool Peek(const char* tok) {
    SkipSpace();
    return fText.compare(fPos, std::strlen(tok), tok) == 0;
  }
  bool Accept(const char* tok) {
    if (!Peek(tok)) return false;
    fPos += std::strlen(tok);
    return true;
  }
  void Emit(Op op, int delta, std::uint8_t arg = 0, int index = 0, double value = 0) {
    fProgram.push_back(TFormula::Instr{op, arg, index, value});
    fDepth += delta;
    if (fDepth > fMaxDepth) fMaxDepth = fDepth;
  }

  // Bounds the recursion of the parser on deeply nested (or hostile) texts.
  struct NestGuard {
    explicit NestGuard(TFormulaCompiler& c) : fC(c) { ++fC.fNest; }
    ~NestGuard() { --fC.fNest; }
    TFormulaCompiler& fC;
  };

  bool ParseOr() {
    NestGuard guard(*this);
    if (fNest > kMaxNesting) return Fail("expression too deeply nested");
    if (!ParseAnd()) return false;
    while (Accept("||")) {
      if (!ParseAnd()) return false;
      Emit(kOpOr, -1);
    }
    return true;
  }
  bool ParseAnd() {
    if (!ParseEq()) return false;
    while (Accept("&&")) {
      if (!ParseEq()) return false;
      Emit(kOpAnd, -1);
    }
    return true;
  }
  bool ParseEq() {
    if (!ParseRel()) return false;
    for (;;) {
      Op op;
      if (Accept("==")) op = kOpEQ;
      else if (Accept("!=")) op = kOpNE;
      else return true;
      if (!ParseRel()) return false;
      Emit(op, -1);
    }
  }
  bool ParseRel() {
    if (!ParseAdd()) return false;
    for (;;) {
      Op op;
      if (Accept("<=")) op = kOpLE;
      else if (Accept(">=")) op = kOpGE;
      else if (Accept("<")) op = kOpLT;
      else if (Accept(">")) op = kOpGT;
      else return true;
      if (!ParseAdd()) return false;
      Emit(op, -1);
    }
  }
  bool ParseAdd() {
    if (!ParseMul()) return false;
    for (;;) {
      Op op;
      if (Accept("+")) op = kOpAdd;
      else if (Accept("-")) op = kOpSub;
      else return true;
      if (!ParseMul()) return false;
      Emit(op, -1);
    }
  }
  bool ParseMul() {
    if (!ParseUnary()) return false;
    for (;;) {
      Op op;
      if (Peek("**")) return true;  // power, handled below the unary level
      if (Accept("*")) op = kOpMul;
      else if (Accept("/")) op = kOpDiv;
      else if (Accept("%")) op = kOpMod;
      else return true;
      if (!ParseUnary()) return false;
      Emit(op, -1);
    }
  }
  bool ParseUnary() {
    NestGuard guard(*this);
    if (fNest > kMaxNesting) return Fail("expression too deeply nested");
    if (Accept("+")) return ParseUnary();
    if (Accept("-")) {
      if (!ParseUnary()) return false;
      Emit(kOpNeg, 0);
      return true;
    }
    if (Peek("!") && !Peek("!=")) {
      ++fPos;
      if (!ParseUnary()) return false;
      Emit(kOpNot, 0);
      return true;
    }
    return ParsePower();
  }
  bool ParsePower() {
    if (!ParsePrimary()) return false;
    if (Accept("^") || Accept("**")) {
      if (!ParseUnary()) return false;
      Emit(kOpPow, -1);
    }
    return true;
  }

  bool ParseNumber() {
    const char* begin = fText.c_str() + fPos;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin) return Fail("bad number");
    fPos += static_cast<size_t>(end - begin);
    if (fPos < fText.size() && IsIdentStart(fText[fPos])) return Fail("bad number");
    Emit(kOpConst, +1, 0, 0, v);
    return true;
  }

  bool ParseParam() {
    ++fPos;  // '['
    SkipSpace();
    size_t start = fPos;
    while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos;
    if (fPos == start) return Fail("parameter index expected after '['");
    if (fPos - start > 6) return Fail("parameter index too large");
    int k = std::atoi(fText.c_str() + start) + fParamOffset;
    SkipSpace();
    if (fPos >= fText.size() || fText[fPos] != ']') return Fail("']' expected");
    ++fPos;
    if (k > fMaxParam) fMaxParam = k;
    Emit(kOpParam, +1, 0, k);
    return true;
  }

  // Parses "(" arg {"," arg} ")" and returns the argument count (or -1).
  int ParseArgs() {
    if (!Accept("(")) {
      Fail("'(' expected");
      return -1;
    }
    int n = 0;
    if (Accept(")")) return 0;
    do {
      if (!ParseOr()) return -1;
      ++n;
    } while (Accept(","));
    if (!Accept(")")) {
      Fail("')' or ',' expected");
      return -1;
    }
    return n;
  }

  bool ParseIdentifier() {
    size_t start = fPos;
    for (;;) {
      while (fPos < fText.size() && IsIdentChar(fText[fPos])) ++fPos;
      if (fText.compare(fPos, 2, "::") == 0 && fPos + 2 < fText.size() && IsIdentStart(fText[fPos + 2])) {
        fPos += 2;
        continue;
      }
      break;
    }
    const std::string name = fText.substr(start, fPos - start);
    SkipSpace();
    const bool call = fPos < fText.size() && fText[fPos] == '(';

    if (!call) {
      static const char* const kVars[] = {"x", "y", "z", "t"};
      for (int i = 0; i < 4; ++i) {
        if (name == kVars[i]) {
          if (i + 1 > fNdim) fNdim = i + 1;
          Emit(kOpVar, +1, 0, i);
          return true;
        }
      }
      for (const auto& c : kConstants) {
        if (name == c.fName) {
          Emit(kOpConst, +1, 0, 0, c.fValue);
          return true;
        }
      }
    }
    if (name == "TMath::Pi" || name == "TMath::E" || name == "TMath::TwoPi" || name == "TMath::Sqrt2") {
      const size_t at = fPos;
      if (ParseArgs() != 0) {
        fPos = at;
        return Fail("TMath constant takes no arguments");
      }
      double v = name == "TMath::Pi" ? M_PI : name == "TMath::E" ? M_E : name == "TMath::TwoPi" ? 2 * M_PI : M_SQRT2;
      Emit(kOpConst, +1, 0, 0, v);
      return true;
    }
    if (ParsePredefined(name, call, start)) return true;
    if (!fError.empty()) return false;
    if (!call) {
      fPos = start;
      return Fail("unknown name \"" + name + "\"");
    }
    for (size_t i = 0; i < std::size(kFunc1); ++i) {
      if (name == kFunc1[i].fName) return ParseCall(name, start, 1, 1, kOpFunc1, static_cast<std::uint8_t>(i));
    }
    for (size_t i = 0; i < std::size(kFunc2); ++i) {
      if (name == kFunc2[i].fName) return ParseCall(name, start, 2, 2, kOpFunc2, static_cast<std::uint8_t>(i));
    }
    if (name == "TMath::Gaus") return ParseCall(name, start, 1, 4, kOpGaus, 0);
    if (name == "TMath::Landau") return ParseCall(name, start, 1, 4, kOpLandau, 0);
    fPos = start;
    return Fail("unknown function \"" + name + "\"");
  }

  bool ParseCall(const std::string& name, size_t start, int minArgs, int maxArgs, Op op, std::uint8_t id) {
    const int depthBefore = fDepth;
    int n = ParseArgs();
    if (n < 0) return false;
    if (n < minArgs || n > maxArgs) {
      fPos = start;
      return Fail("wrong number of arguments to \"" + name + "\"");
    }
    fDepth = depthBefore;
    if (op == kOpGaus || op == kOpLandau) {
      Emit(op, +1, static_cast<std::uint8_t>(n));
    } else {
      Emit(op, +1, id);
    }
    return true;
  }

  // gaus, landau, expo, polN, optionally followed by "(k)": the first parameter index.
  bool ParsePredefined(const std::string& name, bool call, size_t start) {
    const PredefinedEntry* entry = nullptr;
    for (const auto& p : kPredefined) {
      if (name == p.fName) entry = &p;
    }
    const int degree = PolynomialDegree(name);
    if (!entry && degree < 0) return false;
    int first = fMaxParam + 1;  // bare name: the next free parameters
    if (call) {
      ++fPos;  // '('
      SkipSpace();
      size_t at = fPos;
      while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos;
      if (fPos == at) {
        fPos = start;
        return Fail("parameter index expected in \"" + name + "(k)\"");
      }
      first = std::atoi(fText.c_str() + at);
      SkipSpace();
      if (fPos >= fText.size() || fText[fPos] != ')') return Fail("')' expected");
      ++fPos;
    }
    first += fParamOffset;
    std::string expansion;
    if (entry) {
      expansion = entry->fExpansion;
    } else {
      expansion = "[0]";
      for (int i = 1; i <= degree; ++i) {
        expansion += "+[" + std::to_string(i) + "]*x";
        for (int j = 1; j < i; ++j) expansion += "*x";
      }
    }
    TFormulaCompiler sub(expansion, fProgram, first, fMaxParam, fNdim);
    sub.fDepth = fDepth;
    sub.fMaxDepth = fMaxDepth;
    sub.fNest = fNest;
    if (!sub.CompileAll()) return Fail("internal error in \"" + name + "\"");
    fDepth = sub.fDepth;
    fMaxDepth = sub.fMaxDepth;
    return true;
  }

  bool ParsePrimary() {
    SkipSpace();
    if (fPos >= fText.size()) return Fail("unexpected end of expression");
    const char c = fText[fPos];
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return ParseNumber();
    if (c == '[') return ParseParam();
    if (IsIdentStart(c)) return ParseIdentifier();
    if (c == '(') {
      ++fPos;
      if (!ParseOr()) return false;
      if (!Accept(")")) return Fail("')' expected");
      return true;
    }
    return Fail(std::string("unexpected character '") + c + "'");
  }

  const std::string& fText;
  std::vector<TFormula::Instr>& fProgram;
  int fParamOffset;
  int& fMaxParam;
  int& fNdim;
  static constexpr int kMaxNesting = 500;
  size_t fPos = 0;
  int fNest = 0;
  int fDepth = 0;
  int fMaxDepth = 0;
  std::string fError;
  size_t fErrorPos = 0;
};

TFormula::TFormula(const char* name, const char* formula) : TNamed(name, formula), fFormula(formula) {
  Compile();
}

Int_t TFormula::Compile(const char* expression) {
  if (expression && *expression) {
    fFormula = expression;
    fTitle = expression;
  }
  std::string text = fFormula.Data();
  // Trim so that the predefined whole-formula test sees the bare name.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t lead = 0;
  while (lead < text.size() && std::isspace(static_cast<unsigned char>(text[lead]))) ++lead;
  text.erase(0, lead);

  fProgram.clear();
  fValid = kFALSE;
  fNdim = 0;
  fMaxStack = 0;
  fPolDegree = -1;
  fPredefined = "";
  int maxParam = -1;
  int ndim = 0;
  TFormulaCompiler compiler(text, fProgram, 0, maxParam, ndim);
  bool ok = true;
  if (text.empty()) {
    ::Error("TFormula::Compile", "empty expression");
    ok = false;
  } else if (!compiler.CompileAll()) {
    ::Error("TFormula::Compile", "%s at position %zu in \"%s\"", compiler.ErrorText().c_str(),
            compiler.ErrorPos() + lead + 1, Quoted(fFormula).c_str());
    ok = false;
  } else if (compiler.MaxDepth() > kMaxStack) {
    ::Error("TFormula::Compile", "expression too deeply nested in \"%s\"", Quoted(fFormula).c_str());
    ok = false;
  }
  if (!ok) {
    fProgram.clear();
    return 1;
  }
  fValid = kTRUE;
  fNdim = ndim;
  fMaxStack = compiler.MaxDepth();
  const size_t npar = static_cast<size_t>(maxParam + 1);
  fParams.resize(npar, 0.0);
  fParNames.resize(npar);
  for (size_t i = 0; i < npar; ++i) {
    if (fParNames[i].IsNull()) fParNames[i] = TString::Format("p%zu", i);
  }
  fPolDegree = PolynomialDegree(text);
  if (fPolDegree >= 0) {
    fPredefined = text.c_str();
  } else {
    for (const auto& p : kPredefined) {
      if (text == p.fName) {
        fPredefined = p.fName;
        for (int i = 0; i < p.fNpar; ++i) fParNames[static_cast<size_t>(i)] = p.fParNames[i];
      }
    }
  }
  return 0;
}

Double_t TFormula::Run(const Double_t* x, const Double_t* p) const {
  double stack[kMaxStack];
  int sp = -1;
  for (const Instr& in : fProgram) {
    switch (in.fOp) {
      case kOpConst: stack[++sp] = in.fValue; break;
      case kOpParam: stack[++sp] = p[in.fIndex]; break;
      case kOpVar: stack[++sp] = x[in.fIndex]; break;
      case kOpNeg: stack[sp] = -stack[sp]; break;
      case kOpNot: stack[sp] = stack[sp] != 0 ? 0.0 : 1.0; break;  // NaN counts as true
      case kOpAdd: --sp; stack[sp] += stack[sp + 1]; break;
      case kOpSub: --sp; stack[sp] -= stack[sp + 1]; break;
      case kOpMul: --sp; stack[sp] *= stack[sp + 1]; break;
      case kOpDiv: --sp; stack[sp] /= stack[sp + 1]; break;
      case kOpMod: --sp; stack[sp] = std::fmod(stack[sp], stack[sp + 1]); break;
      case kOpPow: --sp; stack[sp] = std::pow(stack[sp], stack[sp + 1]); break;
      // Comparisons with NaN are false (0), != included. The quiet comparisons raise no
      // invalid-operation flag, so a job with that trap enabled survives a NaN operand.
      case kOpLT: --sp; stack[sp] = std::isless(stack[sp], stack[sp + 1]) ? 1.0 : 0.0; break;
      case kOpLE: --sp; stack[sp] = std::islessequal(stack[sp], stack[sp + 1]) ? 1.0 : 0.0; break;
      case kOpGT: --sp; stack[sp] = std::isgreater(stack[sp], stack[sp + 1]) ? 1.0 : 0.0; break;
      case kOpGE: --sp; stack[sp] = std::isgreaterequal(stack[sp], stack[sp + 1]) ? 1.0 : 0.0; break;
      case kOpEQ: --sp; stack[sp] = stack[sp] == stack[sp + 1] ? 1.0 : 0.0; break;
      case kOpNE:
        --sp;
        stack[sp] = std::islessgreater(stack[sp], stack[sp + 1]) ? 1.0 : 0.0;
        break;
      case kOpAnd: --sp; stack[sp] = (stack[sp] != 0 && stack[sp + 1] != 0) ? 1.0 : 0.0; break;
      case kOpOr: --sp; stack[sp] = (stack[sp] != 0 || stack[sp + 1] != 0) ? 1.0 : 0.0; break;
      case kOpFunc1: stack[sp] = kFunc1[in.fArg].fFunc(stack[sp]); break;
      case kOpFunc2: --sp; stack[sp] = kFunc2[in.fArg].fFunc(stack[sp], stack[sp + 1]); break;
      case kOpGaus:
      case kOpLandau: {
        const int n = in.fArg;
        sp -= n - 1;
        const double* a = &stack[sp];
        const double mean = n > 1 ? a[1] : 0.0;
        const double sigma = n > 2 ? a[2] : 1.0;
        const bool norm = n > 3 && a[3] != 0;
        stack[sp] = in.fOp == kOpGaus ? TMath::Gaus(a[0], mean, sigma, norm) : TMath::Landau(a[0], mean, sigma, norm);
        break;
      }
    }
  }
  return sp == 0 ? stack[0] : 0.0;
}

Double_t TFormula::EvalPar(const Double_t* x, const Double_t* params) const {
  if (!fValid) {
    ::Error("TFormula::EvalPar", "formula \"%s\" is invalid and cannot be evaluated", Quoted(fFormula).c_str());
    return 0;
  }
  if (fNdim > 0 && !x) {
    ::Error("TFormula::EvalPar", "formula \"%s\" uses variables but no values were given", Quoted(fFormula).c_str());
    return 0;
  }
  return Run(x, params ? params : fParams.data());
}

Double_t TFormula::Eval(Double_t x, Double_t y, Double_t z, Double_t t) const {
  const Double_t xx[4] = {x, y, z, t};
  return EvalPar(xx, nullptr);
}

Double_t TFormula::GetParameter(Int_t i) const {
  if (i < 0 || i >= GetNpar()) {
    ::Error("TFormula::GetParameter", "parameter %d out of range [0, %d)", i, GetNpar());
    return 0;
  }
  return fParams[static_cast<size_t>(i)];
}

Double_t TFormula::GetParameter(const char* name) const {
  const Int_t i = GetParNumber(name);
  if (i < 0) {
    ::Error("TFormula::GetParameter", "no parameter called \"%s\"", name ? name : "");
    return 0;
  }
  return fParams[static_cast<size_t>(i)];
}

void TFormula::GetParameters(Double_t* params) const {
  for (size_t i = 0; i < fParams.size(); ++i) params[i] = fParams[i];
}

void TFormula::SetParameter(Int_t i, Double_t value) {
  if (i < 0 || i >= GetNpar()) {
    ::Error("TFormula::SetParameter", "parameter %d out of range [0, %d)", i, GetNpar());
    return;
  }
  fParams[static_cast<size_t>(i)] = value;
}

void TFormula::SetParameter(const char* name, Double_t value) {
  const Int_t i = GetParNumber(name);
  if (i < 0) {
    ::Error("TFormula::SetParameter", "no parameter called \"%s\"", name ? name : "");
    return;
  }
  fParams[static_cast<size_t>(i)] = value;
}

void TFormula::SetParameters(const Double_t* params) {
  if (!params) return;
  for (size_t i = 0; i < fParams.size(); ++i) fParams[i] = params[i];
}

void TFormula::SetParameters(Double_t p0, Double_t p1, Double_t p2, Double_t p3, Double_t p4, Double_t p5,
                             Double_t p6, Double_t p7, Double_t p8, Double_t p9, Double_t p10) {
  const Double_t p[11] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
  for (size_t i = 0; i < fParams.size() && i < 11; ++i) fParams[i] = p[i];
}

const char* TFormula::GetParName(Int_t i) const {
  if (i < 0 || i >= GetNpar()) return "";
  return fParNames[static_cast<size_t>(i)].Data();
}

Int_t TFormula::GetParNumber(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < fParNames.size(); ++i) {
    if (fParNames[i] == name) return static_cast<Int_t>(i);
  }
  return -1;
}

void TFormula::SetParName(Int_t i, const char* name) {
  if (i < 0 || i >= GetNpar()) {
    ::Error("TFormula::SetParName", "parameter %d out of range [0, %d)", i, GetNpar());
    return;
  }
  fParNames[static_cast<size_t>(i)] = name ? name : "";
}

void TFormula::SetParNames(const char* n0, const char* n1, const char* n2, const char* n3, const char* n4,
                           const char* n5, const char* n6, const char* n7, const char* n8, const char* n9,
                           const char* n10) {
  const char* n[11] = {n0, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10};
  for (size_t i = 0; i < fParNames.size() && i < 11; ++i) fParNames[i] = n[i] ? n[i] : "";
}

TString TFormula::GetExpFormula(Option_t* option) const {
  TString opt = option ? option : "";
  opt.ToLower();
  if (!opt.Contains("p")) return fFormula;
  // Replace each "[k]" by the value of parameter k.
  TString out;
  const char* s = fFormula.Data();
  for (size_t i = 0; s[i];) {
    if (s[i] == '[') {
      size_t j = i + 1;
      while (std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      if (j > i + 1 && s[j] == ']') {
        const size_t k = static_cast<size_t>(std::atoi(s + i + 1));
        if (k < fParams.size()) {
          out += TString::Format("%g", fParams[k]);
          i = j + 1;
          continue;
        }
      }
    }
    out += s[i];
    ++i;
  }
  return out;
}

TObject* TFormula::Clone(const char* newname) const {
  auto* f = new TFormula(*this);
  if (newname && *newname) f->SetName(newname);
  return f;
}

void TFormula::Copy(TObject& obj) const {
  if (auto* f = dynamic_cast<TFormula*>(&obj)) *f = *this;
}

void TFormula::Print(Option_t*) const {
  std::printf(" %20s : %s Ndim= %d, Npar= %d\n", GetName(), fFormula.Data(), fNdim, GetNpar());
  for (Int_t i = 0; i < GetNpar(); ++i) std::printf(" Par %3d  %20s = %g\n", i, GetParName(i), fParams[static_cast<size_t>(i)]);
}
