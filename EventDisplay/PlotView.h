// evd::PlotView: histograms and graphs stored in the event, in a grid of pads described by
// the plot options' PadDescription strings: pad = item {"+" item}; item = module ["/" object
// ["/" option {"," option}]].
#pragma once

#include <string>
#include <vector>

#include "EventDisplay/QSender.h"
#include "nutools/EventDisplayBase/Canvas.h"

namespace evd {

struct Plot {
  std::string fModule;
  std::string fObject;
  std::vector<std::string> fOptions;
};

struct PlotPad {
  std::vector<Plot> fPlot;
};

class PlotView : public evdb::Canvas {
  EVD_FORWARD_SENDER("evd::PlotView")

 public:
  explicit PlotView(TGMainFrame* mf);
  ~PlotView() override;
  const char* Description() const override { return "Event Plots"; }
  const char* PrintTag() const override { return "plots"; }
  void Draw(const char* opt = nullptr) override;
  /// Appends one pad per description of the plot options.
  void Parse(std::vector<PlotPad>& pads);
  /// Parses one description (the grammar above).
  static PlotPad ParseDescription(std::string description);
  /// The grid (columns, rows) for `npads` pads.
  static void GridSize(size_t npads, int& nx, int& ny);

 private:
  TQObjSender fQObject;
};

/// Appends the non-empty pieces of `s` between characters of `delimiters` to `out`.
void tokenize(const std::string& s, std::vector<std::string>& out, const std::string& delimiters);

}  // namespace evd
