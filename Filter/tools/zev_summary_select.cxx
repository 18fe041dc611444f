// Applies a summary-variable expression to the records of an analysis summary file and prints,
// per event (in file order), whether one of its records passes: "Run r, Subrun s, Event e: pass"
// or ": fail". Only the variables that the summary-variable filter and the summary producer
// compute alike are known here (header identity, slice hit counts, track and vertex counts, the
// variable-score record); another table name is an error. Used to cross-check the filter.
//   zev_summary_select summary.root "expression"
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Filter/func/SelectionExpression.h"
#include "StandardRecord/StandardRecord.h"
#include "TFile.h"
#include "TFormula.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

using Getter = std::function<double(const zev::StandardRecord&)>;

const std::map<std::string, Getter>& Getters() {
  static const std::map<std::string, Getter> g = {
      {"rec.hdr.run", [](const zev::StandardRecord& r) { return r.hdr.run; }},
      {"rec.hdr.subrun", [](const zev::StandardRecord& r) { return r.hdr.subrun; }},
      {"rec.hdr.evt", [](const zev::StandardRecord& r) { return r.hdr.evt; }},
      {"rec.hdr.subevt", [](const zev::StandardRecord& r) { return r.hdr.subevt; }},
      {"rec.slc.nhit", [](const zev::StandardRecord& r) { return r.slc.nhit; }},
      {"rec.slc.ncalhit", [](const zev::StandardRecord& r) { return r.slc.ncalhit; }},
      {"rec.slc.nmiphit", [](const zev::StandardRecord& r) { return r.slc.nmiphit; }},
      {"rec.trk.nkalman", [](const zev::StandardRecord& r) { return static_cast<double>(r.trk.nkalman); }},
      {"rec.trk.ndiscrete", [](const zev::StandardRecord& r) { return static_cast<double>(r.trk.ndiscrete); }},
      {"rec.trk.ndiscrete2d", [](const zev::StandardRecord& r) { return static_cast<double>(r.trk.ndiscrete2d); }},
      {"rec.trk.ncosmic", [](const zev::StandardRecord& r) { return static_cast<double>(r.trk.ncosmic); }},
      {"rec.vtx.nelastic", [](const zev::StandardRecord& r) { return static_cast<double>(r.vtx.nelastic); }},
      {"rec.sel.rvp.pid", [](const zev::StandardRecord& r) { return r.sel.rvp.pid; }},
      {"rec.sel.rvp.ncell", [](const zev::StandardRecord& r) { return r.sel.rvp.ncell; }},
  };
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zev_summary_select summary.root \"expression\"\n");
    return 2;
  }
  try {
    const filter::SummaryTranslation t = filter::TranslateSummaryExpression(argv[2]);
    std::vector<Getter> get;
    for (const auto& v : t.exprVars) {
      const auto it = Getters().find(v);
      if (it == Getters().end()) {
        std::fprintf(stderr, "zev_summary_select: %s is not compared with the summary file\n", v.c_str());
        return 2;
      }
      get.push_back(it->second);
    }
    const auto formula = filter::CompileSelection(t.text, argv[2], "zev_summary_select");
    std::unique_ptr<TFile> f(TFile::Open(argv[1]));
    TTree* tree = f ? f->Get<TTree>("recTree") : nullptr;
    if (tree == nullptr) {
      std::fprintf(stderr, "zev_summary_select: no recTree in %s\n", argv[1]);
      return 2;
    }
    zev::StandardRecord* rec = nullptr;
    if (tree->SetBranchAddress("rec", &rec) != 0) return 2;
    std::vector<std::tuple<unsigned, unsigned, unsigned>> order;
    std::map<std::tuple<unsigned, unsigned, unsigned>, bool> pass;
    std::vector<double> p(get.size());
    for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
      tree->GetEntry(i);
      const auto id = std::make_tuple(rec->hdr.run, rec->hdr.subrun, rec->hdr.evt);
      if (!pass.count(id)) order.push_back(id), pass[id] = false;
      for (std::size_t k = 0; k < get.size(); ++k) p[k] = get[k](*rec);
      const double r = formula->EvalPar(nullptr, p.data());
      if (std::isnan(r) || r != 0) pass[id] = true;
    }
    for (const auto& id : order)
      std::printf("Run %u, Subrun %u, Event %u: %s\n", std::get<0>(id), std::get<1>(id), std::get<2>(id),
                  pass[id] ? "pass" : "fail");
  } catch (const cet::exception& e) {
    std::fprintf(stderr, "zev_summary_select: %s", e.what());
    return 2;
  }
  return 0;
}
