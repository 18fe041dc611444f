// Writes split.root (split records with bases, member objects, counted arrays and a split
// collection of such records) and the values JSROOT must read from every leaf branch.
#include <functional>
#include <string>
#include <vector>

#include "../../io/test/JsrootExpect.h"
#include "SplitRecordsFill.h"
#include "TFile.h"
#include "TTree.h"

namespace {

using splittest::Event;
using splittest::Part;

std::string Num(double v) { return JsonNumber(v); }

template <class T>
std::string Values(const T* p, int n) {
  std::string o = "[";
  for (int i = 0; i < n; ++i) o += (i ? "," : "") + Num(double(p[i]));
  return o + "]";
}

// One JSON value per element of the collection.
std::string PerPart(const Event& e, const std::function<std::string(const Part&)>& f) {
  std::string o = "[";
  for (size_t i = 0; i < e.parts.size(); ++i) o += (i ? "," : "") + f(e.parts[i]);
  return o + "]";
}

struct Column {
  const char* fBranch;
  std::function<std::string(const Event&)> fValue;
};

}  // namespace

int main() {
  const int entries = 6;
  const std::vector<Column> columns = {
      {"ev.splittest::Base.id", [](const Event& e) { return Num(e.id); }},
      {"ev.splittest::Base.weight", [](const Event& e) { return Num(e.weight); }},
      // Members of a member object's base are found through the object: JSROOT looks branches
      // up by name prefix, and ROOT leaves the base's name out of these members' names.
      {"ev.mid", [](const Event& e) {
         return "{\"id\":" + Num(e.mid.id) + ",\"weight\":" + Num(e.mid.weight) + ",\"energy\":" + Num(e.mid.energy) + "}";
       }},
      {"ev.mid.energy", [](const Event& e) { return Num(e.mid.energy); }},
      {"ev.vtx.fY", [](const Event& e) { return Num(e.vtx.Y()); }},
      {"ev.n", [](const Event& e) { return Num(e.n); }},
      {"ev.counted", [](const Event& e) { return Values(e.counted, e.n); }},
      {"ev.arr", [](const Event& e) { return Values(e.arr, 3); }},
      {"ev.parts.id", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.id); }); }},
      {"ev.parts.weight", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.weight); }); }},
      {"ev.parts.energy", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.energy); }); }},
      {"ev.parts.start.fX", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.start.X()); }); }},
      {"ev.parts.start.fY", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.start.Y()); }); }},
      {"ev.parts.p4.fP.fX", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.p4.Px()); }); }},
      {"ev.parts.p4.fP.fY", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.p4.Py()); }); }},
      {"ev.parts.p4.fE", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.p4.E()); }); }},
      {"ev.parts.best.pe", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.best.pe); }); }},
      {"ev.parts.best.plane", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.best.plane); }); }},
      {"ev.parts.xy", [](const Event& e) { return PerPart(e, [](const Part& p) { return Values(p.xy, 2); }); }},
      {"ev.parts.nadc", [](const Event& e) { return PerPart(e, [](const Part& p) { return Num(p.nadc); }); }},
      {"ev.parts.adc", [](const Event& e) { return PerPart(e, [](const Part& p) { return Values(p.adc, p.nadc); }); }},
      {"ev.parts.hits", [](const Event& e) {
         return PerPart(e, [](const Part& p) {
           std::string o = "[";
           for (int h = 0; h < p.nhits; ++h) {
             o += (h ? "," : "") + std::string("{\"pe\":") + Num(p.hits[h].pe) + ",\"plane\":" + Num(p.hits[h].plane) + "}";
           }
           return o + "]";
         });
       }},
      {"ev.parts.dedx", [](const Event& e) { return PerPart(e, [](const Part& p) { return JsonArray(p.dedx); }); }},
      {"ev.parts.tag", [](const Event& e) { return PerPart(e, [](const Part& p) { return JsonString(p.tag); }); }},
  };
  std::vector<std::string> json(columns.size(), "[");
  {
    TFile f("split.root", "RECREATE");
    auto* t = new TTree("t", "split records");
    auto* e = new Event;
    t->Branch("ev", "splittest::Event", &e, 32000, 99);
    for (int i = 0; i < entries; ++i) {
      splittest::FillEvent(*e, i);
      t->Fill();
      for (size_t c = 0; c < columns.size(); ++c) json[c] += (i ? "," : "") + columns[c].fValue(*e);
    }
    t->Write();
    delete e;
  }
  Expectation x;
  Expectation::Tree& tree = x.TreeAt("t", entries);
  for (size_t c = 0; c < columns.size(); ++c) tree.Raw(columns[c].fBranch, json[c] + "]");
  x.Save("split.expect.json");
  return 0;
}
