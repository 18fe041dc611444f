// slicing_kdist_knee: reads the per-event k-distance plots that S4DParamCalc wrote (cycles of
// "f2dist" ... "f5dist" in its directory of a histogram file), pools them, and prints for each k
// the pooled k-distance at a few rank fractions, the fraction of hits below a few values and the
// knee of the descending curve (where it levels off after its steepest fall).
// A hit is a core hit of the space-time slicer when its (MinPts - 1)-distance is at most
// Epsilon, so the knee of that curve is where "Epsilon" separates dense hits from noise.
//
//   slicing_kdist_knee <histogram file> [directory, default "tune"] [picture.svg]
// With a picture name it also draws the four pooled curves (log10 of the k-distance) into that
// SVG file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TCanvas.h"
#include "TFile.h"
#include "TH1F.h"

int main(int argc, char** argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <histogram file> [directory]\n", argv[0]);
    return 2;
  }
  const std::string dir = argc > 2 ? argv[2] : "tune";
  std::unique_ptr<TFile> file(TFile::Open(argv[1]));
  if (!file || !file->IsOpen()) {
    std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
    return 1;
  }
  const char* picture = argc > 3 ? argv[3] : nullptr;
  std::vector<std::unique_ptr<TH1F>> curves;
  for (int k = 2; k <= 5; ++k) {
    std::vector<double> all;
    int events = 0;
    for (int cycle = 1;; ++cycle) {
      const std::string name = dir + "/f" + std::to_string(k) + "dist;" + std::to_string(cycle);
      TH1F* h = file->Get<TH1F>(name.c_str());
      if (!h) break;
      ++events;
      for (int b = 1; b <= h->GetNbinsX(); ++b) {
        const double v = h->GetBinContent(b);
        if (v > 0 && v < 1e8) all.push_back(v);  // 0: past the event's hits; 1e8 and up: no partner
      }
    }
    if (all.empty()) {
      std::printf("k=%d: no plots in %s/%s\n", k, argv[1], dir.c_str());
      continue;
    }
    std::sort(all.begin(), all.end(), std::greater<double>());
    const size_t n = all.size();
    std::printf("k=%d: %d events, %zu hits\n  rank fraction:", k, events, n);
    const double fractions[] = {0.01, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.9};
    for (double f : fractions) std::printf(" %.2f=%.3g", f, all[std::min(n - 1, static_cast<size_t>(f * n))]);
    // The curve falls steeply where the noise hits end and the dense hits begin; the knee is
    // where it levels off after that fall: the point farthest from the chord between the
    // steepest fall and the end, on (rank fraction, log10 value).
    const size_t w = std::max<size_t>(1, n / 100);
    size_t fall = 0;
    double steepest = -1;
    for (size_t r = 0; r + w < n; ++r) {
      const double drop = std::log10(all[r]) - std::log10(all[r + w]);
      if (drop > steepest) steepest = drop, fall = r;
    }
    const double x0 = double(fall) / n, y0 = std::log10(all[fall]), x1 = 1, y1 = std::log10(all.back());
    double best = -1;
    size_t knee = fall;
    for (size_t r = fall; r < n; ++r) {
      const double x = double(r) / n, y = std::log10(all[r]);
      const double d = std::fabs((y1 - y0) * (x - x0) - (x1 - x0) * (y - y0));
      if (d > best) best = d, knee = r;
    }
    std::printf("\n  below:");
    for (double t : {0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0})
      std::printf(" %g=%.3f", t, double(all.end() - std::lower_bound(all.begin(), all.end(), t, std::greater<double>())) / n);
    if (picture) {
      const std::string name = "curve" + std::to_string(k);
      const std::string title = "pooled k-distances, descending (k = 2 to 5);rank fraction;log10 k-distance";
      auto curve = std::make_unique<TH1F>(name.c_str(), title.c_str(), 500, 0, 1);
      curve->SetDirectory(nullptr);
      for (int b = 1; b <= 500; ++b) curve->SetBinContent(b, std::log10(std::max(all[std::min(n - 1, size_t((b - 0.5) / 500 * n))], 1e-3)));
      curve->SetLineColor(k);
      curve->SetStats(false);
      curves.push_back(std::move(curve));
    }
    std::printf("\n  steepest fall at rank fraction %.3f (%.3g); knee at %.3f: %.3g\n", double(fall) / n, all[fall],
                double(knee) / n, all[knee]);
  }
  if (picture && !curves.empty()) {
    TCanvas canvas("kdist", "k-distance curves", 800, 500);
    for (size_t c = 0; c < curves.size(); ++c) curves[c]->Draw(c ? "HIST SAME" : "HIST");
    canvas.SaveAs(picture);
  }
  return 0;
}
