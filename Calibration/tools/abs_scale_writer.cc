// abs_scale_writer: the absolute-scale constants from AbsCalib's histogram file. Fits "window"
// and "window_true" with calib::fitMEU (the analyzer's own fit) and writes one CalibAbsConsts row
// per diblock: "#meu,meu_err,meu_gev,channel,tv" with meu_gev = true MEU / 1000 and tv 1, so
// that the calibrator's scale is meu_gev / meu GeV per PECorr (docs/calibration-response.md).
//
//   abs_scale_writer HIST.root DIR NDIBLOCKS OUT.csv    (DIR: the analyzer's label, e.g. "abs")
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Calibration/func/MEUFit.h"
#include "TFile.h"
#include "TH1D.h"

int main(int argc, char** argv)
{
  if (argc != 5) {
    std::cerr << "Usage: " << argv[0] << " HIST.root DIR NDIBLOCKS OUT.csv" << std::endl;
    return 1;
  }
  const std::string dir = argv[2];
  const int ndiblocks = std::atoi(argv[3]);
  if (ndiblocks < 1) {
    std::cerr << "abs_scale_writer: NDIBLOCKS must be a positive number, not \"" << argv[3] << "\"" << std::endl;
    return 1;
  }
  TFile file(argv[1], "READ");
  if (file.IsZombie()) {
    std::cerr << "abs_scale_writer: cannot open " << argv[1] << std::endl;
    return 1;
  }
  TH1D* window = file.Get<TH1D>((dir + "/window").c_str());
  TH1D* truth = file.Get<TH1D>((dir + "/window_true").c_str());
  if (!window || !truth) {
    std::cerr << "abs_scale_writer: " << argv[1] << " holds no " << dir << "/window and " << dir << "/window_true"
              << std::endl;
    return 1;
  }
  if (window->GetEntries() <= 0 || truth->GetEntries() <= 0) {
    std::cerr << "abs_scale_writer: the windows of " << argv[1] << " are empty" << std::endl;
    return 1;
  }
  double err = 0, trueErr = 0;
  const double meu = calib::fitMEU(window, err, false);
  const double trueMeu = calib::fitMEU(truth, trueErr, true);
  if (!(meu > 0) || !(trueMeu > 0)) {
    std::cerr << "abs_scale_writer: the fits gave MEU " << meu << " and true MEU " << trueMeu << "; nothing written"
              << std::endl;
    return 1;
  }
  FILE* out = std::fopen(argv[4], "w");
  if (!out) {
    std::cerr << "abs_scale_writer: cannot write " << argv[4] << std::endl;
    return 1;
  }
  std::fprintf(out, "#meu,meu_err,meu_gev,channel,tv\n");
  for (int d = 1; d <= ndiblocks; ++d) std::fprintf(out, "%.9g,%.9g,%.9g,%d,1\n", meu, err, trueMeu / 1000, d);
  if (std::fclose(out) != 0) {
    std::cerr << "abs_scale_writer: cannot write " << argv[4] << std::endl;
    return 1;
  }
  std::cout << "MEU = " << meu << " +/-" << err << "(stat) PECorr/cm" << std::endl;
  std::cout << "True MEU = " << trueMeu << " +/-" << trueErr << "(stat) MeV/cm" << std::endl;
  std::cout << "Wrote " << argv[4] << std::endl;
  return 0;
}
