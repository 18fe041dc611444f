// Test producer: one collection of each ROOT product type the plot view reads, named as the
// display's plot jobs ask for them (evhist, qvst, qvst2, prof, ...), filled from the event number.
#include <memory>
#include <vector>

#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TH2F.h"
#include "TProfile.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

class PlotFixture : public art::EDProducer {
 public:
  explicit PlotFixture(const fhicl::ParameterSet& p) : art::EDProducer(p) {
    produces<std::vector<TH1F>>();
    produces<std::vector<TH2F>>();
    produces<std::vector<TH1D>>();
    produces<std::vector<TH2D>>();
    produces<std::vector<TProfile>>();
    produces<std::vector<TGraph>>();
    produces<std::vector<TGraphErrors>>();
  }
  void produce(art::Event& evt) override {
    const bool keep = TH1::AddDirectoryStatus();
    TH1::AddDirectory(kFALSE);
    const double n = evt.event();
    auto h1f = std::make_unique<std::vector<TH1F>>();
    h1f->emplace_back("evhist", "event histogram;x;entries", 20, 0, 20);
    for (int i = 0; i < 20; ++i) h1f->back().Fill(i, 1 + (i * static_cast<int>(n)) % 7);
    auto h2f = std::make_unique<std::vector<TH2F>>();
    h2f->emplace_back("qvst", "q vs t;t;q", 10, 0, 10, 10, 0, 10);
    h2f->back().Fill(n, n);
    auto h1d = std::make_unique<std::vector<TH1D>>();
    h1d->emplace_back("qvst2", "second;x;entries", 10, 0, 10);
    h1d->back().Fill(n);
    auto h2d = std::make_unique<std::vector<TH2D>>();
    h2d->emplace_back("map", "map", 4, 0, 4, 4, 0, 4);
    auto prof = std::make_unique<std::vector<TProfile>>();
    prof->emplace_back("prof", "profile;x;y", 10, 0, 10);
    for (int i = 0; i < 10; ++i) prof->back().Fill(i, i * n);
    auto gr = std::make_unique<std::vector<TGraph>>();
    gr->emplace_back(3);
    gr->back().SetName("graph");
    for (int i = 0; i < 3; ++i) gr->back().SetPoint(i, i, i * n);
    auto gre = std::make_unique<std::vector<TGraphErrors>>();
    gre->emplace_back(2);
    gre->back().SetName("graphe");
    TH1::AddDirectory(keep);
    evt.put(std::move(h1f));
    evt.put(std::move(h2f));
    evt.put(std::move(h1d));
    evt.put(std::move(h2d));
    evt.put(std::move(prof));
    evt.put(std::move(gr));
    evt.put(std::move(gre));
  }
};

DEFINE_ART_MODULE(PlotFixture)
