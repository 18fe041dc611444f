#include "EventDisplay/PlotView.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "EventDisplayServices/PlotDrawingOptions.h"
#include "TCanvas.h"
#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TProfile.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventDisplayBase/EventHolder.h"

namespace evd {

void tokenize(const std::string& s, std::vector<std::string>& out, const std::string& delimiters) {
  std::string::size_type start = s.find_first_not_of(delimiters, 0);
  while (start != std::string::npos) {
    const std::string::size_type end = s.find_first_of(delimiters, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = s.find_first_not_of(delimiters, end);
  }
}

namespace {

template <class T>
TObject* FindIn(const art::Handle<std::vector<T>>& h, const std::string& name) {
  if (!h.isValid()) return nullptr;
  for (const T& obj : *h)
    if (name == obj.GetName()) return const_cast<T*>(&obj);
  return nullptr;
}

TObject* find_by_name(const std::string& name, const art::Handle<std::vector<TH1F>>& h1f,
                      const art::Handle<std::vector<TH2F>>& h2f, const art::Handle<std::vector<TH1D>>& h1d,
                      const art::Handle<std::vector<TH2D>>& h2d, const art::Handle<std::vector<TProfile>>& prof,
                      const art::Handle<std::vector<TGraph>>& gr, const art::Handle<std::vector<TGraphErrors>>& gre) {
  for (TObject* found : {FindIn(h1f, name), FindIn(h2f, name), FindIn(h1d, name), FindIn(h2d, name),
                         FindIn(prof, name), FindIn(gr, name), FindIn(gre, name)})
    if (found) return found;
  return nullptr;
}

}  // namespace

PlotView::PlotView(TGMainFrame* mf) : evdb::Canvas(mf) {}
PlotView::~PlotView() = default;

PlotPad PlotView::ParseDescription(std::string d) {
  if (d.find(' ') != std::string::npos)
    d.erase(std::remove_if(d.begin(), d.end(), [](unsigned char c) { return std::isspace(c); }), d.end());
  PlotPad pad;
  std::vector<std::string> items;
  tokenize(d, items, "+");
  for (const std::string& item : items) {
    std::vector<std::string> parts;
    tokenize(item, parts, "/");
    Plot p;
    if (parts.size() > 0) p.fModule = parts[0];
    if (parts.size() > 1) p.fObject = parts[1];
    if (parts.size() > 2) tokenize(parts[2], p.fOptions, ",");
    pad.fPlot.push_back(std::move(p));
  }
  return pad;
}

void PlotView::Parse(std::vector<PlotPad>& pads) {
  for (const std::string& d : art::ServiceHandle<evd::PlotDrawingOptions>()->fPadDescription)
    pads.push_back(ParseDescription(d));
}

void PlotView::GridSize(size_t npads, int& nx, int& ny) {
  nx = 1;
  ny = 1;
  while (static_cast<size_t>(nx * ny) < npads) {
    if (nx - ny == 0 || nx - ny == 1) {
      ++nx;
    } else {
      --nx;
      ++ny;
    }
  }
}

void PlotView::Draw(const char*) {
  fCanvas->Clear();
  fCanvas->cd();
  const art::Event* evt = evdb::EventHolder::Instance()->GetEvent();
  std::vector<PlotPad> pads;
  Parse(pads);
  int nx, ny;
  GridSize(pads.size(), nx, ny);
  fCanvas->Divide(nx, ny, 0.01, 0.01, 0);
  for (size_t i = 0; i < pads.size(); ++i) {
    TVirtualPad* sub = fCanvas->cd(static_cast<int>(i) + 1);
    auto* pad = dynamic_cast<TPad*>(sub);
    if (!pad) continue;
    pad->SetMargin(0.1, 0.05, 0.1, 0.05);
    if (!evt) continue;
    for (size_t j = 0; j < pads[i].fPlot.size(); ++j) {
      const Plot& plot = pads[i].fPlot[j];
      const art::InputTag tag(plot.fModule);
      art::Handle<std::vector<TH1F>> h1f;
      art::Handle<std::vector<TH2F>> h2f;
      art::Handle<std::vector<TH1D>> h1d;
      art::Handle<std::vector<TH2D>> h2d;
      art::Handle<std::vector<TProfile>> prof;
      art::Handle<std::vector<TGraph>> gr;
      art::Handle<std::vector<TGraphErrors>> gre;
      evt->getByLabel(tag, h1f);
      evt->getByLabel(tag, h2f);
      evt->getByLabel(tag, h1d);
      evt->getByLabel(tag, h2d);
      evt->getByLabel(tag, prof);
      evt->getByLabel(tag, gr);
      evt->getByLabel(tag, gre);
      TObject* obj = find_by_name(plot.fObject, h1f, h2f, h1d, h2d, prof, gr, gre);
      if (!obj) {
        std::cerr << "find_by_name failed to find " << plot.fModule << "/" << plot.fObject << " in event.\n";
        continue;
      }
      std::string drawopt = j > 0 ? "same" : "";
      for (const std::string& o : plot.fOptions) {
        if (o == "logx") pad->SetLogx(1);
        else if (o == "logy") pad->SetLogy(1);
        else if (o == "logz") pad->SetLogz(1);
        else if (o == "gridx") pad->SetGridx(1);
        else if (o == "gridy") pad->SetGridy(1);
        else if (o.find('=') != std::string::npos) {
          std::vector<std::string> kv;
          tokenize(o, kv, "=");
          static const char* const kKeys[] = {"lstyle", "lwidth", "lcolor", "mstyle", "msize", "mcolor"};
          const std::string key = o.substr(0, o.find('='));
          const bool known = std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
          if (!known) {
            drawopt += "," + o;
            continue;
          }
          if (kv.size() != 2 || std::count(o.begin(), o.end(), '=') != 1) {
            std::cerr << "evd::PlotView: option \"" << o << "\" of " << plot.fModule << "/" << plot.fObject
                      << " is not key=value: ignored\n";
            continue;
          }
          auto* line = dynamic_cast<TAttLine*>(obj);
          auto* marker = dynamic_cast<TAttMarker*>(obj);
          try {
            if (key == "lstyle" && line) line->SetLineStyle(std::stoi(kv[1]));
            else if (key == "lwidth" && line) line->SetLineWidth(std::stoi(kv[1]));
            else if (key == "lcolor" && line) line->SetLineColor(std::stoi(kv[1]));
            else if (key == "mstyle" && marker) marker->SetMarkerStyle(std::stoi(kv[1]));
            else if (key == "msize" && marker) marker->SetMarkerSize(std::stof(kv[1]));
            else if (key == "mcolor" && marker) marker->SetMarkerColor(std::stoi(kv[1]));
          } catch (const std::exception&) {
            std::cerr << "evd::PlotView: option \"" << o << "\" of " << plot.fModule << "/" << plot.fObject
                      << " has no number after '=': ignored\n";
          }
        } else {
          drawopt += "," + o;
        }
      }
      obj->Draw(drawopt.c_str());
    }
  }
  fCanvas->Update();
}

}  // namespace evd
