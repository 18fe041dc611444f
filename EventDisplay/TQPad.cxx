#include "EventDisplay/TQPad.h"

#include <cmath>
#include <cstring>
#include <iostream>

#include "EventDisplay/ColorScaleTable.h"
#include "EventDisplay/RawDataDrawer.h"
#include "EventDisplay/RecoBaseDrawer.h"
#include "EventDisplay/SimulationDrawer.h"
#include "EventDisplayServices/RawDrawingOptions.h"
#include "TBox.h"
#include "TH1F.h"
#include "TPad.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/ColorScale.h"
#include "nutools/EventDisplayBase/EventHolder.h"
#include "nutools/EventDisplayBase/View2D.h"

TQSLOT(evd::TQPad, "RangeChanged()", [](evd::TQPad& p, const TQArgs&) { p.RangeChanged(); });

namespace evd {

namespace {
// One message per process for a pad that cannot book a histogram.
void ReportUnbookable(const char* what) {
  static bool told = false;
  if (told) return;
  told = true;
  std::cerr << "evd::TQPad: " << what << ": the pad stays blank\n";
}
}  // namespace

TQPad::TQPad(const char* name, const char* title, double x1, double y1, double x2, double y2, const char* opt)
    : DrawingPad(name, title, x1, y1, x2, y2), fHisto(nullptr) {
  fPad->cd();
  fPad->SetLogy();
  // Room for the axis labels and titles at their sizes (a fifth of the pad height and more):
  // with the default margins the numbers and the units below the frame fall off the canvas.
  fPad->SetTopMargin(0.11);
  fPad->SetBottomMargin(0.37);
  fPad->SetLeftMargin(0.17);
  fPad->SetRightMargin(0.05);
  fTorQ = opt && std::strcmp(opt, "T") == 0 ? 0 : opt && std::strcmp(opt, "Q") == 0 ? 1 : -1;
  fView = new evdb::View2D;
  fPad->Connect("RangeChanged()", "evd::TQPad", this, "RangeChanged()");
  BookHistogram();
}

TQPad::~TQPad() {
  fPad->Disconnect(nullptr, this);
  fPad->Clear();
  delete fView;
  delete fHisto;
}

void TQPad::BookHistogram() {
  delete fHisto;
  fHisto = nullptr;
  art::ServiceHandle<evd::RawDrawingOptions> opt;
  if (fTorQ < 0) {
    ReportUnbookable("the option is neither \"T\" nor \"Q\"");
    return;
  }
  if (opt->fWhichHits != 0 && opt->fWhichHits != 1) {
    ReportUnbookable("WhichHits is neither 0 (raw) nor 1 (calibrated)");
    return;
  }
  const bool raw = opt->fWhichHits == 0;
  const bool time = fTorQ == 0;
  const float lo = time ? opt->fTimeRange[0] : opt->fADCRange[0];
  const float hi = time ? opt->fTimeRange[1] : opt->fADCRange[1];
  const float size = time ? opt->fTimeBinSize : opt->fADCBinSize;
  const int nbins = size > 0 ? static_cast<int>(std::lround((hi - lo) / size)) : 1;
  const char* hname = time ? (raw ? "fRAWTHisto" : "fCALTHisto") : (raw ? "fRAWQHisto" : "fCALQHisto");
  const char* htitle = time ? ";t (#musec);hits" : raw ? ";q (ADC);hits" : ";q (pe);hits";
  const bool keep = TH1::AddDirectoryStatus();
  TH1::AddDirectory(kFALSE);
  fHisto = new TH1F(hname, htitle, nbins > 0 ? nbins : 1, lo, hi);
  TH1::AddDirectory(keep);
  if (time)
    raw ? ColorScaleTable::MakeRawT(lo, hi) : ColorScaleTable::MakeCalT(lo, hi);
  else
    raw ? ColorScaleTable::MakeRawQ(lo, hi) : ColorScaleTable::MakeCalQ(lo, hi);
  for (TAxis* axis : {fHisto->GetXaxis(), fHisto->GetYaxis()}) {
    axis->SetLabelSize(0.18);
    axis->SetLabelOffset(0.002);
    axis->SetTitleSize(0.20);
  }
  // Five divisions: at this label size ten labels of a time axis run into each other.
  fHisto->GetXaxis()->SetNdivisions(505);
  fHisto->GetXaxis()->SetTitleOffset(0.85);
  fHisto->GetYaxis()->SetTitleOffset(0.23);
}

void TQPad::Draw() {
  if (!fHisto) {
    // Nothing can be booked (an unknown option or hit choice): blank.
    BookHistogram();
    if (!fHisto) {
      fPad->Clear();
      return;
    }
  }
  art::ServiceHandle<evd::RawDrawingOptions> opt;
  if (fTorQ == 0 && opt->fTHistogram == 0) {
    fPad->Clear();
    return;
  }
  const art::Event* evt = evdb::EventHolder::Instance()->GetEvent();
  if (!evt) return;

  // The histogram is rebooked: drop the pad's reference to the old one first.
  fPad->Clear();
  fView->Clear();
  BookHistogram();
  if (!fHisto) return;
  TH1F* th = fTorQ == 0 ? fHisto : nullptr;
  TH1F* qh = fTorQ == 1 ? fHisto : nullptr;
  if (opt->fWhichHits == 0)
    RawDataDraw()->FillTQHisto(*evt, th, qh);
  else
    RecoBaseDraw()->FillTQHisto(*evt, th, qh);

  if (opt->fTimeAutoZoomTruth && fTorQ == 0) {
    double tmin = 0, tmax = 0;
    SimulationDraw()->GetTimeLimits(evt, tmin, tmax);
    fHisto->GetXaxis()->SetRangeUser(tmin / 1000 - 1, tmax / 1000 + 2);
    RangeChanged();
  }

  fPad->Clear();
  fPad->cd();
  double hmax = 0;
  for (int i = 0; i <= fHisto->GetNbinsX() + 1; ++i) hmax = std::max(hmax, fHisto->GetBinContent(i));
  if (hmax > kHistoFloor) {
    fPad->SetLogy(1);
    fHisto->SetMinimum(kHistoFloor);
    fHisto->SetMaximum(2 * hmax);
  } else {
    fHisto->SetMinimum(0);
    fHisto->SetMaximum(1);
    fPad->SetLogy(0);
  }
  if (fTorQ == 1) fPad->SetLogx(1);
  fHisto->Draw();

  const bool raw = opt->fWhichHits == 0;
  const TAxis* ax = fHisto->GetXaxis();
  for (int i = 1; i <= fHisto->GetNbinsX(); ++i) {
    if (i < ax->GetFirst() || i > ax->GetLast()) continue;
    const double content = fHisto->GetBinContent(i);
    const double top = content == 0 ? kColorScaleLevel : content;
    if (!(top > 0)) continue;
    const double centre = ax->GetBinCenter(i);
    int color = -1;
    if (fTorQ == 0 && opt->fColor == 1)
      color = (raw ? ColorScaleTable::RawT() : ColorScaleTable::CalT()).GetColor(centre);
    else if (fTorQ == 1 && opt->fColor == 0)
      color = (raw ? ColorScaleTable::RawQ() : ColorScaleTable::CalQ()).GetColor(centre);
    if (color < 0) continue;
    TBox& b = fView->AddBox(ax->GetBinLowEdge(i), 0, ax->GetBinLowEdge(i) + ax->GetBinWidth(i), top);
    b.SetFillStyle(1001);
    b.SetFillColor(color);
    b.Draw();
  }
  fHisto->Draw("same");
}

void TQPad::RangeChanged() {
  if (!fHisto) return;
  static int ilotlast = -1, ihitlast = -1, iloqlast = -1, ihiqlast = -1;
  const TAxis* ax = fHisto->GetXaxis();
  const int ilo = ax->GetFirst(), ihi = ax->GetLast();
  const double lo = ax->GetBinLowEdge(ilo), hi = ax->GetBinUpEdge(ihi);
  const bool raw = art::ServiceHandle<evd::RawDrawingOptions>()->fWhichHits == 0;
  if (fTorQ == 0) {
    if (ilo == ilotlast && ihi == ihitlast) return;
    raw ? ColorScaleTable::MakeRawT(lo, hi) : ColorScaleTable::MakeCalT(lo, hi);
    ilotlast = ilo;
    ihitlast = ihi;
  } else if (fTorQ == 1) {
    if (ilo == iloqlast && ihi == ihiqlast) return;
    raw ? ColorScaleTable::MakeRawQ(lo, hi) : ColorScaleTable::MakeCalQ(lo, hi);
    iloqlast = ilo;
    ihiqlast = ihi;
  }
}

}  // namespace evd
