#include "TGDMLParse.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TGeoBBox.h"
#include "TGeoElement.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoMatrix.h"
#include "TGeoMedium.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "XmlElementTree.h"

namespace {

// Any failure: the message already names the line and element.
struct GdmlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// XML to a small element tree (with line numbers).

using Element = ROOT::Internal::XmlTree::Element;

constexpr int kMaxNesting = 64;

std::unique_ptr<Element> ParseXml(const std::string& text) {
  try {
    return ROOT::Internal::XmlTree::Parse(text, "gdml", {kMaxNesting, "GDML text", false});
  } catch (const ROOT::Internal::XmlTree::XmlTreeError& e) {
    throw GdmlError(e.what());
  }
}

// ---------------------------------------------------------------------------
// Numbers: decimal literals and arithmetic of named constants, units and a few functions.

class Expression {
 public:
  Expression(const std::string& text, const std::unordered_map<std::string, double>& names)
      : fText(text), fNames(names) {}

  /// The value; throws std::invalid_argument when the text is not a well-formed expression.
  double Evaluate() {
    const double v = Sum();
    Skip();
    if (fPos != fText.size() || !std::isfinite(v)) throw std::invalid_argument("malformed");
    return v;
  }

 private:
  void Skip() {
    while (fPos < fText.size() && std::isspace(static_cast<unsigned char>(fText[fPos]))) ++fPos;
  }
  bool Accept(char c) {
    Skip();
    if (fPos < fText.size() && fText[fPos] == c) {
      ++fPos;
      return true;
    }
    return false;
  }
  double Sum() {
    double v = Product();
    for (;;) {
      if (Accept('+')) v += Product();
      else if (Accept('-')) v -= Product();
      else return v;
    }
  }
  double Product() {
    double v = Power();
    for (;;) {
      if (Accept('*')) v *= Power();
      else if (Accept('/')) v /= Power();
      else return v;
    }
  }
  // Bounds the recursion of nested parentheses, signs and powers.
  struct DepthGuard {
    explicit DepthGuard(int& depth) : fDepthRef(depth) {
      if (++fDepthRef > 200) throw std::invalid_argument("nested too deep");
    }
    ~DepthGuard() { --fDepthRef; }
    int& fDepthRef;
  };

  double Power() {
    DepthGuard guard(fDepth);
    const double base = Unary();
    if (Accept('^')) return std::pow(base, Power());
    return base;
  }
  double Unary() {
    DepthGuard guard(fDepth);
    if (Accept('-')) return -Unary();
    if (Accept('+')) return Unary();
    return Primary();
  }
  double Primary() {
    DepthGuard guard(fDepth);
    Skip();
    double v;
    if (Accept('(')) {
      v = Sum();
      if (!Accept(')')) throw std::invalid_argument("no )");
    } else if (fPos < fText.size() && (std::isdigit(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '.')) {
      v = Number();
    } else if (fPos < fText.size() && (std::isalpha(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '_')) {
      const size_t start = fPos;
      while (fPos < fText.size() && (std::isalnum(static_cast<unsigned char>(fText[fPos])) || fText[fPos] == '_')) ++fPos;
      const std::string name = fText.substr(start, fPos - start);
      if (Accept('(')) {
        const double arg = Sum();
        if (!Accept(')')) throw std::invalid_argument("no )");
        v = Function(name, arg);
      } else {
        auto it = fNames.find(name);
        if (it == fNames.end()) throw std::invalid_argument("unknown name " + name);
        v = it->second;
      }
    } else {
      throw std::invalid_argument("unexpected");
    }
    return v;
  }
  double Number() {
    // digits [. digits] [e|E [+|-] digits], at least one digit in the mantissa.
    const size_t start = fPos;
    size_t digits = 0;
    while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos, ++digits;
    if (fPos < fText.size() && fText[fPos] == '.') {
      ++fPos;
      while (fPos < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fPos]))) ++fPos, ++digits;
    }
    if (digits == 0) throw std::invalid_argument("no digits");
    if (fPos < fText.size() && (fText[fPos] == 'e' || fText[fPos] == 'E')) {
      size_t p = fPos + 1;
      if (p < fText.size() && (fText[p] == '+' || fText[p] == '-')) ++p;
      const size_t expStart = p;
      while (p < fText.size() && std::isdigit(static_cast<unsigned char>(fText[p]))) ++p;
      if (p == expStart) throw std::invalid_argument("bad exponent");
      fPos = p;
    }
    return std::strtod(fText.substr(start, fPos - start).c_str(), nullptr);
  }
  static double Function(const std::string& name, double x) {
    if (name == "sin") return std::sin(x);
    if (name == "cos") return std::cos(x);
    if (name == "tan") return std::tan(x);
    if (name == "sqrt") return std::sqrt(x);
    if (name == "exp") return std::exp(x);
    if (name == "log") return std::log(x);
    if (name == "abs" || name == "fabs") return std::abs(x);
    throw std::invalid_argument("unknown function " + name);
  }

  const std::string& fText;
  const std::unordered_map<std::string, double>& fNames;
  size_t fPos = 0;
  int fDepth = 0;
};

// ---------------------------------------------------------------------------
// GDML to geometry.

// Unit values in the units expressions use (mm, rad, g, eV based).
const std::unordered_map<std::string, double>& BuiltInNames() {
  static const std::unordered_map<std::string, double> names = {
      {"pi", M_PI}, {"twopi", 2 * M_PI}, {"halfpi", M_PI / 2},
      {"nm", 1e-6}, {"um", 1e-3}, {"mm", 1.}, {"cm", 10.}, {"m", 1000.}, {"km", 1e6},
      {"rad", 1.}, {"radian", 1.}, {"mrad", 1e-3}, {"deg", M_PI / 180}, {"degree", M_PI / 180},
  };
  return names;
}

struct Vector3 {
  double v[3] = {0, 0, 0};
};

class Reader {
 public:
  explicit Reader(TGeoManager& geom) : fGeom(geom), fNames(BuiltInNames()) {}

  void Read(const Element& root) {
    if (root.name != "gdml") Fail(root, "unknown element <" + root.name + ">, expected <gdml>");
    bool haveWorld = false;
    for (const auto& section : root.children) {
      const Element& s = *section;
      if (s.name == "define") ForEach(s, &Reader::Define);
      else if (s.name == "materials") ForEach(s, &Reader::Material);
      else if (s.name == "solids") ForEach(s, &Reader::Solid);
      else if (s.name == "structure") ForEach(s, &Reader::Structure);
      else if (s.name == "setup") {
        if (!haveWorld) Setup(s);
        haveWorld = true;
      } else if (s.name == "userinfo") {
        continue;  // free-form annotations, not geometry
      } else {
        Fail(s, "unknown element <" + s.name + ">");
      }
    }
    if (!haveWorld) Fail(root, "no <setup> naming the world volume");
  }

 private:
  using Handler = void (Reader::*)(const Element&);
  void ForEach(const Element& parent, Handler handler) {
    for (const auto& child : parent.children) (this->*handler)(*child);
  }

  [[noreturn]] static void Fail(const Element& e, const std::string& text) {
    throw GdmlError("line " + std::to_string(e.line) + ": " + text);
  }

  const std::string& Required(const Element& e, const char* key) const {
    const std::string* v = e.Attribute(key);
    if (!v) Fail(e, "<" + e.name + "> lacks attribute " + key);
    return *v;
  }

  std::string Name(const Element& e) const { return Required(e, "name"); }

  double Number(const Element& e, const char* key, const std::string& text) const {
    try {
      return Expression(text, fNames).Evaluate();
    } catch (const std::invalid_argument&) {
      const std::string shown = text.size() > 80 ? text.substr(0, 80) + "..." : text;
      Fail(e, "malformed number \"" + shown + "\" in attribute " + key + " of <" + e.name + ">");
    }
  }

  /// Attribute as a number (required unless a default is given).
  double Value(const Element& e, const char* key) const { return Number(e, key, Required(e, key)); }
  double Value(const Element& e, const char* key, double def) const {
    const std::string* v = e.Attribute(key);
    return v ? Number(e, key, *v) : def;
  }

  double Unit(const Element& e, const char* key, const char* def, const std::map<std::string, double>& units) const {
    const std::string* v = e.Attribute(key);
    const std::string unit = v ? *v : def;
    auto it = units.find(unit);
    if (it == units.end()) Fail(e, "unknown unit \"" + unit + "\" in attribute " + key + " of <" + e.name + ">");
    return it->second;
  }

  // Factors to cm, degrees, g/cm3, g/mole, eV.
  double LengthUnit(const Element& e, const char* key) const {
    static const std::map<std::string, double> u = {{"nm", 1e-7}, {"um", 1e-4}, {"mm", 0.1},
                                                    {"cm", 1.},   {"m", 100.},  {"km", 1e5}};
    return Unit(e, key, "mm", u);
  }
  double AngleUnit(const Element& e, const char* key) const {
    static const std::map<std::string, double> u = {
        {"rad", 180. / M_PI}, {"radian", 180. / M_PI}, {"mrad", 0.18 / M_PI}, {"deg", 1.}, {"degree", 1.}};
    return Unit(e, key, "rad", u);
  }

  void Unique(const Element& e, std::map<std::string, int>& seen, const std::string& name, const char* what) {
    if (!seen.emplace(name, e.line).second) Fail(e, std::string("duplicate ") + what + " '" + name + "'");
  }

  // --- <define> ---
  void Define(const Element& e) {
    if (e.name == "constant" || e.name == "variable") {
      const std::string name = Name(e);
      Unique(e, fDefined, name, "definition");
      fNames[name] = Value(e, "value");
    } else if (e.name == "quantity") {
      const std::string name = Name(e);
      Unique(e, fDefined, name, "definition");
      const std::string* unit = e.Attribute("unit");
      double factor = 1.;
      if (unit) {
        auto it = BuiltInNames().find(*unit);
        if (it == BuiltInNames().end()) Fail(e, "unknown unit \"" + *unit + "\" in attribute unit of <quantity>");
        factor = it->second;
      }
      fNames[name] = Value(e, "value") * factor;
    } else if (e.name == "position") {
      const std::string name = Name(e);
      Unique(e, fDefined, name, "definition");
      fPositions[name] = Position(e);
    } else if (e.name == "rotation") {
      const std::string name = Name(e);
      Unique(e, fDefined, name, "definition");
      fRotations[name] = Rotation(e);
    } else {
      Fail(e, "unknown element <" + e.name + "> in <define>");
    }
  }

  // Positions and rotations name their unit "unit"; "lunit"/"aunit" are accepted as well.
  static const char* UnitKey(const Element& e, const char* alternative) {
    return !e.Attribute("unit") && e.Attribute(alternative) ? alternative : "unit";
  }

  Vector3 Position(const Element& e) const {
    const double f = LengthUnit(e, UnitKey(e, "lunit"));
    Vector3 p;
    p.v[0] = Value(e, "x", 0) * f;
    p.v[1] = Value(e, "y", 0) * f;
    p.v[2] = Value(e, "z", 0) * f;
    return p;
  }

  Vector3 Rotation(const Element& e) const {
    const double f = AngleUnit(e, UnitKey(e, "aunit"));
    Vector3 r;
    r.v[0] = Value(e, "x", 0) * f;
    r.v[1] = Value(e, "y", 0) * f;
    r.v[2] = Value(e, "z", 0) * f;
    return r;
  }

  // --- <materials> ---
  void Material(const Element& e) {
    if (e.name == "element") {
      ElementDefinition(e);
    } else if (e.name == "material") {
      MaterialDefinition(e);
    } else if (e.name == "isotope") {
      Fail(e, "unsupported element <isotope>: define elements by Z and <atom>");
    } else {
      Fail(e, "unknown element <" + e.name + "> in <materials>");
    }
  }

  double AtomValue(const Element& atom) const {
    static const std::map<std::string, double> u = {{"g/mole", 1.}, {"g/mol", 1.}, {"kg/mole", 1000.}};
    const double a = Value(atom, "value") * Unit(atom, "unit", "g/mole", u);
    if (!(a > 0)) Fail(atom, "non-positive molar mass in <atom>");
    return a;
  }

  void ElementDefinition(const Element& e) {
    const std::string name = Name(e);
    Unique(e, fElementNames, name, "element");
    const double z = Value(e, "Z");
    const Element* atom = nullptr;
    for (const auto& c : e.children) {
      if (c->name == "atom" && !atom) atom = c.get();
      else Fail(*c, "unknown element <" + c->name + "> in <element> " + name);
    }
    if (!atom) Fail(e, "element " + name + " has no <atom>");
    if (!(z >= 1 && z < 200) || z != std::floor(z)) Fail(e, "element " + name + " has an invalid Z");
    const std::string* formula = e.Attribute("formula");
    auto* el = new TGeoElement(name.c_str(), formula ? formula->c_str() : name.c_str(), static_cast<Int_t>(z), AtomValue(*atom));
    fGeom.AddElement(el);
    fElements[name] = el;
  }

  void MaterialDefinition(const Element& e) {
    const std::string name = Name(e);
    Unique(e, fMaterialNames, name, "material");
    double density = -1, mee = -1, a = -1;
    std::vector<std::pair<const Element*, double>> composite, fraction;
    for (const auto& cp : e.children) {
      const Element& c = *cp;
      if (c.name == "D") {
        static const std::map<std::string, double> u = {{"g/cm3", 1.}, {"mg/cm3", 1e-3}, {"kg/m3", 1e-3}};
        density = Value(c, "value") * Unit(c, "unit", "g/cm3", u);
      } else if (c.name == "MEE") {
        static const std::map<std::string, double> u = {{"eV", 1.}, {"keV", 1e3}, {"MeV", 1e6}};
        mee = Value(c, "value") * Unit(c, "unit", "eV", u);
      } else if (c.name == "atom") {
        a = AtomValue(c);
      } else if (c.name == "composite") {
        composite.emplace_back(&c, Value(c, "n"));
      } else if (c.name == "fraction") {
        fraction.emplace_back(&c, Value(c, "n"));
      } else if (c.name == "T" || c.name == "P") {
        continue;  // temperature and pressure play no part here
      } else {
        Fail(c, "unknown element <" + c.name + "> in <material> " + name);
      }
    }
    if (!(density > 0)) Fail(e, "material " + name + " has no positive density <D>");
    TGeoMaterial* mat;
    if (a > 0) {
      if (!composite.empty() || !fraction.empty()) Fail(e, "material " + name + " mixes <atom> with a composition");
      const double z = Value(e, "Z");
      mat = new TGeoMaterial(name.c_str(), a, z, density);
    } else {
      if (composite.empty() == fraction.empty()) {
        Fail(e, "material " + name + " needs either <composite> or <fraction> parts");
      }
      auto* mix = new TGeoMixture(name.c_str(), 0, density);
      std::unique_ptr<TGeoMixture> guard(mix);
      if (!composite.empty()) {
        // Atom counts to mass fractions.
        for (const auto& [c, n] : composite) {
          TGeoElement* el = ElementRef(*c);
          if (!(n > 0)) Fail(*c, "non-positive atom count in <composite>");
          mix->AddElement(el, n * el->GetA());
        }
      } else {
        double sum = 0;
        for (const auto& [c, w] : fraction) {
          if (!(w > 0)) Fail(*c, "non-positive fraction in <fraction>");
          sum += w;
          AddFraction(*mix, *c, w);
        }
        if (std::abs(sum - 1.) > 0.01) Fail(e, "fractions of material " + name + " sum to " + std::to_string(sum));
      }
      if (mee > 0) mix->SetMeanExcitationEnergy(mee);
      mix->ComputeDerivedQuantities();
      mat = guard.release();
    }
    if (mee > 0) mat->SetMeanExcitationEnergy(mee);
    fGeom.AddMaterial(mat);
    auto* medium = new TGeoMedium(name.c_str(), mat->GetIndex() + 1, mat);
    fGeom.AddMedium(medium);
    fMedia[name] = medium;
  }

  TGeoElement* ElementRef(const Element& c) const {
    const std::string& ref = Required(c, "ref");
    auto it = fElements.find(ref);
    if (it == fElements.end()) Fail(c, "unknown element reference '" + ref + "'");
    return it->second;
  }

  // A fraction may name an element or an earlier mixture (whose elements are spread).
  void AddFraction(TGeoMixture& mix, const Element& c, double w) const {
    const std::string& ref = Required(c, "ref");
    if (auto it = fElements.find(ref); it != fElements.end()) {
      mix.AddElement(it->second, w);
      return;
    }
    auto mt = fMedia.find(ref);
    if (mt == fMedia.end()) Fail(c, "unknown element or material reference '" + ref + "'");
    const auto* part = dynamic_cast<const TGeoMixture*>(mt->second->GetMaterial());
    if (!part) Fail(c, "material '" + ref + "' used as a fraction is not made of elements");
    for (Int_t i = 0; i < part->GetNelements(); ++i) mix.AddElement(part->GetElement(i), w * part->GetWmixt()[i]);
  }

  // --- <solids> ---
  void Solid(const Element& e) {
    if (e.name != "box") Fail(e, "unsupported solid <" + e.name + ">: only <box> is supported");
    const std::string name = Name(e);
    Unique(e, fSolidNames, name, "solid");
    const double f = LengthUnit(e, "lunit");
    const double x = Value(e, "x") * f, y = Value(e, "y") * f, z = Value(e, "z") * f;
    if (!(x > 0 && y > 0 && z > 0)) Fail(e, "box " + name + " has a non-positive size");
    auto* box = new TGeoBBox(name.c_str(), x / 2, y / 2, z / 2);
    fGeom.AddShape(box);
    fSolids[name] = box;
  }

  // --- <structure> ---
  void Structure(const Element& e) {
    if (e.name != "volume") Fail(e, "unknown element <" + e.name + "> in <structure>");
    const std::string name = Name(e);
    if (fVolumes.count(name)) Fail(e, "duplicate volume '" + name + "'");
    TGeoMedium* medium = nullptr;
    TGeoBBox* solid = nullptr;
    std::vector<const Element*> placements;
    for (const auto& cp : e.children) {
      const Element& c = *cp;
      if (c.name == "materialref") {
        const std::string& ref = Required(c, "ref");
        auto it = fMedia.find(ref);
        if (it == fMedia.end()) Fail(c, "unknown material '" + ref + "'");
        medium = it->second;
      } else if (c.name == "solidref") {
        const std::string& ref = Required(c, "ref");
        auto it = fSolids.find(ref);
        if (it == fSolids.end()) Fail(c, "unknown solid '" + ref + "'");
        solid = it->second;
      } else if (c.name == "physvol") {
        placements.push_back(&c);
      } else if (c.name == "auxiliary") {
        continue;  // tool-specific annotations
      } else {
        Fail(c, "unknown element <" + c.name + "> in <volume> " + name);
      }
    }
    if (!medium) Fail(e, "volume " + name + " has no <materialref>");
    if (!solid) Fail(e, "volume " + name + " has no <solidref>");
    auto* vol = new TGeoVolume(name.c_str(), solid, medium);
    fGeom.AddVolume(vol);
    fVolumes[name] = vol;
    std::unordered_map<const TGeoVolume*, int> siblings;
    for (const Element* p : placements) Place(*vol, *p, siblings);
  }

  void Place(TGeoVolume& mother, const Element& e, std::unordered_map<const TGeoVolume*, int>& siblings) {
    TGeoVolume* daughter = nullptr;
    Vector3 position, rotation;
    for (const auto& cp : e.children) {
      const Element& c = *cp;
      if (c.name == "volumeref") {
        const std::string& ref = Required(c, "ref");
        auto it = fVolumes.find(ref);
        if (it == fVolumes.end()) Fail(c, "unknown volume '" + ref + "' (volumes must be defined before use)");
        daughter = it->second;
      } else if (c.name == "position") {
        position = Position(c);
      } else if (c.name == "positionref") {
        const std::string& ref = Required(c, "ref");
        auto it = fPositions.find(ref);
        if (it == fPositions.end()) Fail(c, "unknown position '" + ref + "'");
        position = it->second;
      } else if (c.name == "rotation") {
        rotation = Rotation(c);
      } else if (c.name == "rotationref") {
        const std::string& ref = Required(c, "ref");
        auto it = fRotations.find(ref);
        if (it == fRotations.end()) Fail(c, "unknown rotation '" + ref + "'");
        rotation = it->second;
      } else {
        Fail(c, "unknown element <" + c.name + "> in <physvol>");
      }
    }
    if (!daughter) Fail(e, "<physvol> has no <volumeref>");
    int copy = siblings[daughter]++;  // without copynumber: index among same-volume siblings
    if (const std::string* text = e.Attribute("copynumber")) {
      const double v = Number(e, "copynumber", *text);
      if (v != std::floor(v) || v < 0 || v > 2147483647.) {
        Fail(e, "malformed number \"" + *text + "\" in attribute copynumber of <physvol>");
      }
      copy = static_cast<int>(v);
    }
    // A GDML rotation turns the frame: the daughter's local-to-mother rotation is the
    // inverse of Rz(z) Ry(y) Rx(x).
    TGeoRotation rot;
    rot.RotateX(rotation.v[0]);
    rot.RotateY(rotation.v[1]);
    rot.RotateZ(rotation.v[2]);
    TGeoRotation inverse = rot.Inverse();
    Double_t m[9];
    std::memcpy(m, inverse.GetRotationMatrix(), sizeof m);
    for (double& x : m) {
      // Right angles give exact matrices (cos 90 deg is 6e-17 in floating point).
      if (std::abs(x) < 1e-15) x = 0;
      else if (std::abs(x - 1) < 1e-15) x = 1;
      else if (std::abs(x + 1) < 1e-15) x = -1;
    }
    TGeoHMatrix matrix;
    matrix.SetRotation(m);
    matrix.SetTranslation(position.v);
    mother.AddNode(daughter, copy, &matrix);
  }

  // --- <setup> ---
  void Setup(const Element& e) {
    const Element* world = nullptr;
    for (const auto& c : e.children) {
      if (c->name == "world" && !world) world = c.get();
      else Fail(*c, "unknown element <" + c->name + "> in <setup>");
    }
    if (!world) Fail(e, "<setup> has no <world>");
    const std::string& ref = Required(*world, "ref");
    auto it = fVolumes.find(ref);
    if (it == fVolumes.end()) Fail(*world, "unknown world volume '" + ref + "'");
    fGeom.SetTopVolume(it->second);
  }

  TGeoManager& fGeom;
  std::unordered_map<std::string, double> fNames;
  std::map<std::string, int> fDefined, fElementNames, fMaterialNames, fSolidNames;
  std::unordered_map<std::string, Vector3> fPositions, fRotations;
  std::unordered_map<std::string, TGeoElement*> fElements;
  std::unordered_map<std::string, TGeoMedium*> fMedia;
  std::unordered_map<std::string, TGeoBBox*> fSolids;
  std::unordered_map<std::string, TGeoVolume*> fVolumes;
};

}  // namespace

std::unique_ptr<TGeoManager> TGDMLParse::ParseText(const std::string& text, const std::string& source,
                                                   std::string& error) {
  if (text.size() > kMaxBytes) {
    error = source + ": GDML text of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
            std::to_string(kMaxBytes) + " bytes";
    return nullptr;
  }
  auto geom = std::make_unique<TGeoManager>("GDMLImport", "Geometry imported from GDML");
  try {
    std::unique_ptr<Element> root = ParseXml(text);
    Reader(*geom).Read(*root);
  } catch (const GdmlError& e) {
    error = source + " " + e.what();
    return nullptr;
  }
  if (!geom->CloseGeometry()) {
    error = source + ": the geometry cannot be closed (see the message above)";
    return nullptr;
  }
  return geom;
}

std::unique_ptr<TGeoManager> TGDMLParse::ParseFile(const std::string& filename, std::string& error) {
  struct stat st;
  if (::stat(filename.c_str(), &st) != 0) {
    error = filename + ": cannot open: " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = filename + ": not a regular file";
    return nullptr;
  }
  if (static_cast<size_t>(st.st_size) > kMaxBytes) {
    error = filename + ": GDML file of " + std::to_string(st.st_size) + " bytes exceeds the limit of " +
            std::to_string(kMaxBytes) + " bytes";
    return nullptr;
  }
  std::ifstream in(filename, std::ios::binary);
  if (!in) {
    error = filename + ": cannot open";
    return nullptr;
  }
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in) {
    error = filename + ": read error";
    return nullptr;
  }
  return ParseText(text, filename, error);
}

TGeoManager* TGeoManager::Import(const char* filename, const char*, Option_t*) {
  if (!filename || !*filename) {
    ::Error("TGeoManager::Import", "no file name given");
    return nullptr;
  }
  if (GetVerboseLevel() > 0) ::Info("TGeoManager::Import", "Reading geometry from file: %s", filename);
  std::string error;
  std::unique_ptr<TGeoManager> geom = TGDMLParse::ParseFile(filename, error);
  if (!geom) {
    ::Error("TGeoManager::Import", "%s", error.c_str());
    return nullptr;
  }
  TGeoManager* current = geom.release();
  current->MakeCurrent();
  return current;
}
