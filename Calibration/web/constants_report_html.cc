// The calibration status page's data: for every plane and cell of a detector, whether the
// channel has attenuation constants and how good its fit is, written as the JavaScript array
// "states.<detector>.js" (docs/calibration.md, "The two programs").
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Calibration/func/FitTable.h"
#include "Calibration/func/ResponseAlgs.h"

namespace {
// Exclusive bounds: plane 895 and cell 383 are the last that fit, and kPlanes is also the row
// stride of the flat grid in main.
constexpr int kPlanes = 896;
constexpr int kCells = 384;
}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::cout << "Usage: " << argv[0] << " detector consts.csv points.csv" << std::endl;
    return 1;
  }
  const std::string det = argv[1];
  if (det != "ROZI" && det != "ND" && det != "FD") {
    std::cerr << "Detector must be ROZI, ND, or FD" << std::endl;
    return 1;
  }
  calib::FitTable consts, points;
  if (!consts.Load(calib::kAttenConstsDef, argv[2])) return 1;
  std::cerr << "Loading" << std::endl;
  if (!points.Load(calib::kAttenPointsDef, argv[3], false)) return 1;
  std::cerr << "Done" << std::endl;

  // A channel without a readable row inside the bounds keeps its initial 0.
  std::vector<int> grid(std::size_t(kPlanes) * kCells, 0);  // [cell][plane]
  for (int i = 0; i < consts.NRow(); ++i) {
    calib::FitTable::Fit fit;
    if (!consts.Read(i, fit)) continue;
    // Undoes the plane x 1000 + cell encoding: channel 12034 is plane 12, cell 34. A per-view
    // fallback row such as 1001005 gives plane 1001 and is skipped below. Division truncates
    // toward zero, so channel -5 gives plane 0 and cell -5, which only the cell < 0 test catches.
    const int plane = fit.channel / 1000, cell = fit.channel % 1000;
    if (plane < 0 || plane >= kPlanes || cell < 0 || cell >= kCells) {
      std::cerr << "skipped line " << consts.Line(i) << " of " << consts.Path() << ": channel " << fit.channel
                << " is outside the " << kPlanes << " x " << kCells << " grid" << std::endl;
      continue;
    }
    // If a channel has several rows, the last one read wins.
    grid[std::size_t(cell) * kPlanes + plane] = calib::FitStatus(fit.coeffExp, fit.attenLength, fit.chisq);
  }

  const std::string name = "states." + det + ".js";
  FILE* out = std::fopen(name.c_str(), "w");
  if (!out) {
    std::cerr << "cannot write " << name << std::endl;
    return 1;
  }
  std::fprintf(out, "states['%s'] = [\n", det.c_str());
  std::string line;
  for (int c = 0; c < kCells; ++c) {
    line.assign(1, '[');
    for (int p = 0; p < kPlanes; ++p) {
      if (p) line.push_back(',');
      // Adding to '0' yields a single digit, so this needs a status from 0 to 9.
      line.push_back(char('0' + grid[std::size_t(c) * kPlanes + p]));
    }
    line.append(c + 1 < kCells ? "],\n" : "]\n");
    std::fputs(line.c_str(), out);
  }
  std::fputs("];\n", out);
  // Buffered output may reach the disk only at this call, so a full disk can first show up in its
  // result.
  if (std::fclose(out) != 0) {
    std::cerr << "cannot write " << name << std::endl;
    return 1;
  }
  std::cout << "Wrote " << name << std::endl;
  return 0;
}
