#include "EventDisplay/XZYZProjectionsView.h"

#include <cmath>

#include "Buttons.h"
#include "EventDisplay/HeaderPad.h"
#include "EventDisplay/SliceButtonBar.h"
#include "EventDisplay/TQPad.h"
#include "EventDisplay/TZProjPad.h"
#include "TCanvas.h"
#include "TPad.h"

TQSLOT(evd::XZYZProjectionsView, "RangeChanged()",
       [](evd::XZYZProjectionsView& v, const TQArgs&) { v.RangeChanged(); });
TQSLOT(evd::XZYZProjectionsView, "AspectRatio(int,int,int,TObject*)",
       [](evd::XZYZProjectionsView& v, const TQArgs& a) {
         v.AspectRatio(static_cast<int>(TQArgLong(a, 0)), static_cast<int>(TQArgLong(a, 1)),
                       static_cast<int>(TQArgLong(a, 2)), TQArgPtr<TObject>(a, 3));
       });

namespace evd {

Refresher gRefresher;

Bool_t Refresher::Notify() {
  if (gPad) gPad->Update();
  TurnOff();
  return kFALSE;
}

XZYZProjectionsView::XZYZProjectionsView(TGMainFrame* mf) : evdb::Canvas(mf) {
  fX0 = 0;
  fX1 = 0.135;
  fX3 = 1;
  fX2 = (fX1 + fX3) / 2;
  fY0 = 0;
  fY1 = 0.14;
  fY2 = 0.17;
  fY4 = 1;
  fY3 = (fY2 + fY4) / 2;

  fCanvas->cd();
  fHeaderPad = new HeaderPad("fHeaderPad", "Header", fX0, fY0, fX1, fY2, "");
  fHeaderPad->Draw("");
  fCanvas->cd();
  fRawT = new TQPad("fTPad", "Hit Times", fX1, fY0, fX2, fY1, "T");
  fRawT->Draw();
  fCanvas->cd();
  fRawQ = new TQPad("fQPad", "Hit Charges", fX2, fY0, fX3, fY1, "Q");
  fRawQ->Draw();
  fCanvas->cd();
  fMC = new MCBriefPad("fMCPad", "MC Info.", fX1, fY1, fX3, fY2, "");
  fMC->Draw();
  fCanvas->cd();
  fXview = new TZProjPad("fXView", "xz view", fX0, fY3, fX3, fY4, "x");
  fXview->Draw(nullptr);
  fCanvas->cd();
  fYview = new TZProjPad("fYView", "yz view", fX0, fY2, fX3, fY3, "y");
  fYview->Draw(nullptr);

  fXview->Pad()->Connect("RangeChanged()", "evd::XZYZProjectionsView", this, "RangeChanged()");
  fYview->Pad()->Connect("RangeChanged()", "evd::XZYZProjectionsView", this, "RangeChanged()");

  // The slice bar goes above the canvas and stretches over its width.
  fFrame->RemoveFrame(fEmbCanvas);
  fSliceButtonBar = new SliceButtonBar(fFrame);
  fBarHints = new TGLayoutHints(kLHintsTop | kLHintsExpandX, 0, 0, 1, 0);
  fFrame->AddFrame(fSliceButtonBar, fBarHints);
  fFrame->AddFrame(fEmbCanvas, fLayout);

  fCanvas->Connect("ProcessedEvent(Int_t,Int_t,Int_t,TObject*)", "evd::XZYZProjectionsView", this,
                   "AspectRatio(int,int,int,TObject*)");
  fCanvas->Update();
}

XZYZProjectionsView::~XZYZProjectionsView() {
  fCanvas->Disconnect(nullptr, this);
  gRefresher.TurnOff();
  fFrame->RemoveFrame(fSliceButtonBar);
  delete fRawT;
  fRawT = nullptr;
  delete fRawQ;
  fRawQ = nullptr;
  delete fMC;
  fMC = nullptr;
  delete fXview;
  fXview = nullptr;
  delete fYview;
  fYview = nullptr;
  delete fSliceButtonBar;
  fSliceButtonBar = nullptr;
  delete fHeaderPad;
  fHeaderPad = nullptr;
  delete fBarHints;
}

void XZYZProjectionsView::Draw(const char* opt) {
  fCanvas->cd();
  fHeaderPad->Draw("");
  fRawT->Draw();
  fRawQ->Draw();
  fMC->Draw();
  fXview->Draw(opt);
  fYview->Draw(opt);
  fSliceButtonBar->Update();
  SetAspectRatio();
  fCanvas->Update();
}

void XZYZProjectionsView::SetAspectRatio() {
  static double lastnx = 0, lastny = 0;
  TH2F* hx = fXview->GetHisto();
  TH2F* hy = fYview->GetHisto();
  if (!hx || !hy) return;
  const double nx = hx->GetYaxis()->GetXmax() - hx->GetYaxis()->GetXmin();
  const double ny = hy->GetYaxis()->GetXmax() - hy->GetYaxis()->GetXmin();
  if (nx == lastnx && ny == lastny) return;
  if (std::fabs(nx - lastnx) < 0.001 && std::fabs(ny - lastny) < 0.001) return;
  lastnx = nx;
  lastny = ny;
  fY3 = (fY2 * nx + fY4 * ny) / (nx + ny);
  fXview->Pad()->SetPad(fX0, fY3, fX3, fY4);
  fYview->Pad()->SetPad(fX0, fY2, fX3, fY3);
  const double sfx = (fY3 - fY2) / (fY4 - fY2);
  const double sfy = (fY4 - fY3) / (fY4 - fY2);
  struct AxisText {
    TAxis* axis;
    double scale, titleOffset;
    bool labelOffset;
  };
  const AxisText settings[] = {{hx->GetXaxis(), sfx, 0.8, true},
                               {hx->GetYaxis(), sfx, 0.65 * sfy, false},
                               {hy->GetXaxis(), sfy, 0.8, true},
                               {hy->GetYaxis(), sfy, 0.65 * sfx, false}};
  for (const AxisText& s : settings) {
    s.axis->SetTickLength(0.01);
    s.axis->SetTitleSize(0.15 * s.scale);
    s.axis->SetTitleOffset(s.titleOffset);
    s.axis->SetLabelSize(0.12 * s.scale);
    if (s.labelOffset) s.axis->SetLabelOffset(0.025 * s.scale);
  }
}

void XZYZProjectionsView::RangeChanged() {
  static int ilolast = -1, ihilast = -1;
  int a, b, c, d;
  fXview->GetZrange(&a, &b);
  fYview->GetZrange(&c, &d);
  const bool xchanged = a != ilolast || b != ihilast;
  const bool ychanged = c != ilolast || d != ihilast;
  if (xchanged) {
    fYview->SetZrange(a, b);
    fYview->Pad()->Modified();
    ilolast = a;
    ihilast = b;
  }
  if (ychanged) {
    fXview->SetZrange(c, d);
    fXview->Pad()->Modified();
    ilolast = c;
    ihilast = d;
  }
  if (xchanged || ychanged) gRefresher.Start(0, kTRUE);
}

std::vector<float> XZYZProjectionsView::GetRightAxesRange(int pix, float cm, float min, float max, float boundmin,
                                                          float boundmax, int tpix, float tcm) {
  const float zoom = pix * tcm / tpix - cm;
  float lo = min - zoom / 2, hi = max + zoom / 2;
  if (lo < boundmin) {
    hi += boundmin - lo;
    lo = boundmin;
  }
  if (hi > boundmax) {
    lo -= hi - boundmax;
    hi = boundmax;
  }
  return {lo, hi};
}

void XZYZProjectionsView::AspectRatio(int event, int key, int, TObject*) {
  if (event != kKeyPress || key != 61) return;
  if (!fXview->GetHisto() || !fYview->GetHisto()) return;
  float xlo, xhi, ylo, yhi, zlo, zhi;
  fXview->GetWrangeCm(&xlo, &xhi);
  fYview->GetWrangeCm(&ylo, &yhi);
  fXview->GetZrangeCm(&zlo, &zhi);
  const float xcm = xhi - xlo, ycm = yhi - ylo, zcm = zhi - zlo;
  const int xpix = static_cast<int>(fXview->Pad()->GetHNDC() * fCanvas->GetWh());
  const int ypix = static_cast<int>(fYview->Pad()->GetHNDC() * fCanvas->GetWh());
  const int zpix = static_cast<int>(fXview->Pad()->GetWNDC() * fCanvas->GetWw());
  const float xpixcm = xpix / xcm, ypixcm = ypix / ycm, zpixcm = zpix / zcm;
  float zbmin, zbmax, xbmin, xbmax, ybmin, ybmax;
  fXview->GetZBoundCm(&zbmin, &zbmax);
  fXview->GetWBoundCm(&xbmin, &xbmax);
  fYview->GetWBoundCm(&ybmin, &ybmax);
  auto newZ = [&](int tpix, float tcm) {
    std::vector<float> r = GetRightAxesRange(zpix, zcm, zlo, zhi, zbmin, zbmax, tpix, tcm);
    fXview->SetZrangeCm(r[0], r[1]);
    fYview->SetZrangeCm(r[0], r[1]);
    fXview->Pad()->Modified();
    fYview->Pad()->Modified();
  };
  auto newX = [&](int tpix, float tcm) {
    std::vector<float> r = GetRightAxesRange(xpix, xcm, xlo, xhi, xbmin, xbmax, tpix, tcm);
    fXview->SetWrangeCm(r[0], r[1]);
    fXview->Pad()->Modified();
  };
  auto newY = [&](int tpix, float tcm) {
    std::vector<float> r = GetRightAxesRange(ypix, ycm, ylo, yhi, ybmin, ybmax, tpix, tcm);
    fYview->SetWrangeCm(r[0], r[1]);
    fYview->Pad()->Modified();
  };
  if (ypixcm > xpixcm && zpixcm > xpixcm) {
    newZ(xpix, xcm);
    newY(xpix, xcm);
  } else if (xpixcm > ypixcm && zpixcm > ypixcm) {
    newZ(ypix, ycm);
    newX(ypix, ycm);
  } else if (ypixcm > zpixcm && xpixcm > zpixcm) {
    newX(zpix, zcm);
    newY(zpix, zcm);
  } else if (ypixcm == xpixcm && zpixcm > ypixcm) {
    newZ(ypix, ycm);
  } else if (zpixcm == xpixcm && ypixcm > zpixcm) {
    newY(zpix, zcm);
  } else if (zpixcm == ypixcm && xpixcm > zpixcm) {
    newX(zpix, zcm);
  }
  fCanvas->Update();
}

}  // namespace evd
