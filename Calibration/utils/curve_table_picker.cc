// Copies the rows of well-fitted channels (status 3 of the status page) from a CSV of
// attenuation-fit constants into "filtered.csv", in input order, all columns in definition
// order, nulls as empty fields (docs/calibration.md, "The two programs").
#include <cstdio>
#include <iostream>
#include <string>

#include "Calibration/func/FitTable.h"
#include "Calibration/func/ResponseAlgs.h"

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cout << "Usage: " << argv[0] << " detector consts.csv" << std::endl;
    return 1;
  }
  const std::string det = argv[1];
  if (det != "ROZI" && det != "ND" && det != "FD") {
    std::cerr << "Detector must be ROZI, ND, or FD" << std::endl;
    return 1;
  }
  std::cerr << "Loading" << std::endl;
  calib::FitTable consts;
  if (!consts.Load(calib::kAttenConstsDef, argv[2])) return 1;
  std::cerr << "Done" << std::endl;
  FILE* out = std::fopen("filtered.csv", "w");
  if (!out) {
    std::cerr << "cannot write filtered.csv" << std::endl;
    return 1;
  }
  std::string line;
  for (int i = 0; i < consts.NRow(); ++i) {
    calib::FitTable::Fit fit;
    if (!consts.Read(i, fit) || calib::FitStatus(fit.coeffExp, fit.attenLength, fit.chisq) != 3) continue;
    const onyx::dbi::Row& row = consts.Row(i);
    line.clear();
    for (int c = 0; c < row.NCol(); ++c) {
      if (c) line += ',';
      line += row.Col(c).Value();
    }
    line += '\n';
    std::fputs(line.c_str(), out);
  }
  if (std::fclose(out) != 0) {
    std::cerr << "cannot write filtered.csv" << std::endl;
    return 1;
  }
  std::cout << "Wrote filtered.csv" << std::endl;
  return 0;
}
