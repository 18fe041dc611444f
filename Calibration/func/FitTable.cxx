#include "Calibration/func/FitTable.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <unordered_map>
#include <iostream>
#include <stdexcept>

namespace calib {

bool FitTable::Load(const std::string& def, const std::string& csv, bool fitColumns)
{
  fPath = csv;
  try {
    fTable = std::make_unique<onyx::dbi::Table>(def);
  } catch (const std::exception& e) {
    std::cerr << "cannot load " << csv << ": " << e.what() << std::endl;
    return false;
  }
  std::ifstream in(csv);
  if (!in || !fTable->LoadFromCSV(csv)) {
    std::cerr << "cannot load " << csv << std::endl;
    return false;
  }
  // The reader orders rows by validity time and channel; the line whose text a row's values
  // join to gives back its place in the file (most files are in that order already).
  std::vector<std::pair<int, std::string>> lines;  // (line number, text) of the data lines
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || (line == 1 && text[0] == '#')) continue;
    lines.emplace_back(line, text);
  }
  const auto joined = [&](int r) {
    const onyx::dbi::Row& row = *fTable->GetRow(r);
    text.clear();
    for (int c = 0; c < row.NCol(); ++c) {
      if (c) text += ',';
      text += row.Col(c).Value();
    }
    return text;
  };
  const int nrow = fTable->NRow();
  bool inOrder = int(lines.size()) == nrow;
  for (int r = 0; inOrder && r < nrow; ++r) inOrder = joined(r) == lines[r].second;
  if (inOrder) {
    for (int r = 0; r < nrow; ++r) {
      fOrder.push_back(r);
      fLines.push_back(lines[r].first);
    }
  } else {
    std::unordered_map<std::string, std::deque<int>> lineOf;
    for (const auto& [line, t] : lines) lineOf[t].push_back(line);
    std::vector<std::pair<int, int>> placed;  // (line, table row)
    for (int r = 0; r < nrow; ++r) {
      auto it = lineOf.find(joined(r));
      int line = 0;
      if (it != lineOf.end() && !it->second.empty()) {
        line = it->second.front();
        it->second.pop_front();
      }
      placed.emplace_back(line, r);
    }
    const bool allPlaced = std::none_of(placed.begin(), placed.end(), [](const auto& p) { return p.first == 0; });
    if (allPlaced) std::sort(placed.begin(), placed.end());
    for (std::size_t k = 0; k < placed.size(); ++k) {
      fOrder.push_back(placed[k].second);
      fLines.push_back(allPlaced ? placed[k].first : int(k) + 1);
    }
  }
  if (!fitColumns) return true;
  fChannel = fTable->GetColIndex("channel");
  fCoeffExp = fTable->GetColIndex("coeff_exp");
  fAttenLength = fTable->GetColIndex("atten_length");
  fChisq = fTable->GetColIndex("chisq");
  if (fChannel < 0 || fCoeffExp < 0 || fAttenLength < 0 || fChisq < 0) {
    std::cerr << "cannot load " << csv << ": the table lacks a column of channel, coeff_exp, atten_length, chisq"
              << std::endl;
    return false;
  }
  return true;
}

bool FitTable::Read(int i, Fit& fit) const
{
  const onyx::dbi::Row* row = &Row(i);
  const auto fail = [&](const char* column) {
    std::cerr << "skipped line " << Line(i) << " of " << fPath << ": column \"" << column << "\" cannot be read"
              << std::endl;
    return false;
  };
  if (!row->Col(fChannel).Get(fit.channel)) return fail("channel");
  if (!row->Col(fCoeffExp).Get(fit.coeffExp)) return fail("coeff_exp");
  if (!row->Col(fAttenLength).Get(fit.attenLength)) return fail("atten_length");
  if (!row->Col(fChisq).Get(fit.chisq)) return fail("chisq");
  return true;
}

}  // namespace calib
