// onyxddt::HitsAna: per slice (one hit list of a flat, grouped or vector-of-lists product) its hit
// counts per view, extents, pulse heights, times after the raw trigger, gaps between neighbours
// and hits in sliding time windows; per event the slice and hit counts; totals at the end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "RawData/RawTrigger.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRAnalysis/func/HitDensity.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace onyxddt {

class HitsAna : public art::EDAnalyzer {
public:
  explicit HitsAna(const fhicl::ParameterSet& pset);
  ~HitsAna() override = default;

  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  std::vector<HitList> HitFormatConsolidation(const art::Event& evt) const;
  void AnalyzeHitLists(std::vector<HitList> lists, uint64_t eventTime);
  void FillHitDensitiesInTDCWindow(std::vector<int32_t> times, int32_t t0, int32_t t1, int32_t window,
                                   int32_t overlap, TH1F* hist) const;
  TH1F* H(const char* name) const { return fH.at(name); }

  std::string _hitsModuleLabel, _hitsInstanceLabel, _hitsFormat, _rawDigitLabel;
  bool _verbose;
  uint32_t _nEvents = 0, _nSlices = 0, _nHits = 0;
  std::map<std::string, TH1F*> fH;
  TH2F* fZvsX = nullptr;
  TH2F* fZvsY = nullptr;
};

namespace {
struct Hist1 {
  const char* name;
  const char* title;
  int bins;
  double lo, hi;
};
// clang-format off
const Hist1 kHists[] = {
  {"CutFlow", ";Cut number;Entries", 21, -0.5, 20.5},
  {"NSlices", ";Number of slices;Entries", 301, -0.5, 300.5},
  {"NSlices_wide", ";Number of slices;Entries", 201, -0.5, 3000.5},
  {"AllNHits", ";Number of hits per event;Entries", 100, 0, 200000},
  {"AllNHitsXZ", ";Number of hits XZ per event;Entries", 100, 0, 100000},
  {"AllNHitsYZ", ";Number of hits YZ per event;Entries", 100, 0, 100000},
  {"NHits", ";Number of hits;Entries", 500, -0.5, 499.5},
  {"NHits_wide", ";Number of hits;Entries", 100, 0, 1000},
  {"NHitsXZ", ";Number of hits XZ;Entries", 500, -0.5, 499.5},
  {"NHitsYZ", ";Number of hits YZ;Entries", 500, -0.5, 499.5},
  {"X", ";X [Cell];Entries", 401, -0.5, 400.5},
  {"Y", ";Y [Cell];Entries", 401, -0.5, 400.5},
  {"XZ", ";X planes Z;Entries", 102, -2.5, 201.5},
  {"YZ", ";Y planes Z;Entries", 102, -2.5, 201.5},
  {"dX", ";dX;Entries", 401, -0.5, 401.0},
  {"dY", ";dY;Entries", 401, -0.5, 401.0},
  {"dZ", ";dZ;Entries", 226, -2.5, 449.5},
  {"dXUnit", ";dX unit vector;Entries", 101, -0.01, 1.01},
  {"dYUnit", ";dY unit vector;Entries", 101, -0.01, 1.01},
  {"dZUnit", ";dZ unit vector;Entries", 101, -0.01, 1.01},
  {"XMin", ";Slice box x-min;Entries", 403, -2.5, 400.5},
  {"XMax", ";Slice box x-max;Entries", 403, -2.5, 400.5},
  {"YMin", ";Slice box y-min;Entries", 403, -2.5, 400.5},
  {"YMax", ";Slice box y-max;Entries", 403, -2.5, 400.5},
  {"ZMin", ";Slice box z-min;Entries", 226, -2.5, 449.5},
  {"ZMax", ";Slice box z-max;Entries", 226, -2.5, 449.5},
  {"ADC", ";ADC;Entries", 256, 0.5, 4096.5},
  {"SumADC", ";Sum ADC;Entries", 100, 0, 50000},
  {"MeanADC", ";Mean ADC;Entries", 256, 0.5, 4096.5},
  {"TDC", ";TDC of each hit in slice;Entries", 1120, -3220, 326400},
  {"TDC_wide", ";TDC of each hit in slice;Entries", 100, -10000, 400000},
  {"dTDC", ";dTDC of hits in slice;Entries", 129, -0.5, 1024.5},
  {"MeanTDC", ";Mean TDC of hits in slice;Entries", 1120, -3220, 326400},
  {"Hit_max_dTDC", ";Maximum dTDC between hits in slice;Entries", 200, -0.5, 199.5},
  {"Hit_max_dX", ";Maximum dX between hits in slice;Entries", 100, -0.5, 99.5},
  {"Hit_max_dY", ";Maximum dY between hits in slice;Entries", 100, -0.5, 99.5},
  {"Hit_max_dZ", ";Maximum dZ between hits in slice;Entries", 100, -0.5, 99.5},
  {"Hit_dTDC", ";dTDC between hits in slice;Entries", 200, -0.5, 199.5},
  {"Hit_dX", ";dX between hits in slice;Entries", 100, -0.5, 99.5},
  {"Hit_dY", ";dY between hits in slice;Entries", 100, -0.5, 99.5},
  {"Hit_dZ", ";dZ between hits in slice;Entries", 100, -0.5, 99.5},
  {"HitDensity_per_50TDC", ";Number of hits per 50 TDC;Entries", 100, -0.5, 499.5},
  {"HitDensity_per_70TDC", ";Number of hits per 70 TDC;Entries", 100, -0.5, 499.5},
  {"HitDensity_per_100TDC", ";Number of hits per 100 TDC;Entries", 100, -0.5, 499.5},
};
// clang-format on

int32_t Low32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

HitsAna::HitsAna(const fhicl::ParameterSet& pset)
  : art::EDAnalyzer(pset),
    _hitsModuleLabel(pset.get<std::string>("HitsModuleLabel")),
    _hitsInstanceLabel(pset.get<std::string>("HitsInstanceLabel")),
    _hitsFormat(pset.get<std::string>("HitsFormat")),
    _rawDigitLabel(pset.get<std::string>("RawDigitLabel")),
    _verbose(pset.get<bool>("Verbose"))
{
  std::cout << "--- onyxddt::HitsAna instantiate  " << std::endl
            << "\t HitsModuleLabel:               " << _hitsModuleLabel << std::endl
            << "\t HitsInstanceLabel:             " << _hitsInstanceLabel << std::endl
            << "\t HitsFormat:                    " << _hitsFormat << std::endl
            << "\t RawDigitLabel:                 " << _rawDigitLabel << std::endl
            << "\t Verbose:                       " << (_verbose ? 1 : 0) << std::endl;
  if (_hitsFormat != "HitList" && _hitsFormat != "Grouped" && _hitsFormat != "Vector")
    throw cet::exception("Configuration") << "HitsAna: \"HitsFormat\" is \"" << _hitsFormat
                                          << "\"; allowed values are \"HitList\", \"Grouped\" and \"Vector\"\n";
  art::ServiceHandle<art::TFileService> tfs;
  for (const Hist1& h : kHists) fH[h.name] = tfs->make<TH1F>(h.name, h.title, h.bins, h.lo, h.hi);
  fZvsX = tfs->make<TH2F>("NHitsZ_vs_X", ";Z [plane];X [Cell];Entries", 226, -2.5, 449.5, 403, -2.5, 400.5);
  fZvsY = tfs->make<TH2F>("NHitsZ_vs_Y", ";Z [plane];Y [Cell];Entries", 226, -2.5, 449.5, 403, -2.5, 400.5);
}

std::vector<HitList> HitsAna::HitFormatConsolidation(const art::Event& evt) const
{
  const art::InputTag tag(_hitsModuleLabel, _hitsInstanceLabel);
  std::vector<HitList> lists;
  if (_hitsFormat == "HitList") {
    if (_verbose) std::cout << "\tgetting single hit list" << std::endl;
    const auto hits = evt.getValidHandle<HitList>(tag);
    if (_verbose) std::cout << "\tgot " << hits->size() << " hits\n";
    lists.push_back(*hits);
  }
  else if (_hitsFormat == "Grouped") {
    if (_verbose) std::cout << "\tgetting grouped hit list" << std::endl;
    const auto grouped = evt.getValidHandle<GroupedHitList<onyxddt::TDC>>(tag);
    if (_verbose) std::cout << "\tgot " << grouped->n_groups() << " groups\n";
    for (uint32_t g = 0; g < grouped->n_groups(); ++g) lists.push_back(grouped->get(g));
  }
  else {
    if (_verbose) std::cout << "\tgetting vector of hit lists" << std::endl;
    const auto vec = evt.getValidHandle<std::vector<HitList>>(tag);
    if (_verbose) std::cout << "\tgot " << vec->size() << " hit lists\n";
    lists = *vec;
  }
  return lists;
}

void HitsAna::analyze(const art::Event& evt)
{
  if (_verbose) std::cout << "--- onyxddt::HitsAna analyze. Event: " << evt.event() << std::endl;
  ++_nEvents;
  std::vector<HitList> lists = HitFormatConsolidation(evt);
  const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>(_rawDigitLabel);
  const uint64_t eventTime = triggers->at(0).fTriggerTimingMarker_TimeStart;
  AnalyzeHitLists(std::move(lists), eventTime);
}

void HitsAna::AnalyzeHitLists(std::vector<HitList> lists, uint64_t eventTime)
{
  if (_verbose) std::cout << "\tAnalysing hit lists\n" << "\tconsolidated data into " << lists.size() << " hit lists\n";
  const int32_t eventLow = Low32(eventTime);
  uint32_t allHits = 0, allX = 0, allY = 0;
  std::vector<int32_t> times;
  HitList xs, ys;
  for (HitList& slice : lists) {
    ++_nSlices;
    uint32_t nX = 0, nY = 0;
    uint32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    // 64-bit sums: a full window holds enough hits to pass 2^31 (about 1.2e5 hits at mean time).
    int64_t adcSum = 0, tSum = 0;
    int32_t tMin = 0, tMax = 0;
    bool first = true, firstX = true, firstY = true;
    times.clear();
    xs.clear();
    ys.clear();
    for (const DAQHit& h : slice) {
      ++_nHits;
      ++allHits;
      const uint32_t plane = h.Plane().val, cell = h.Cell().val;
      H("ADC")->Fill(h.ADC().val);
      adcSum += h.ADC().val;
      const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(Low32(h.TDC().val)) - static_cast<uint32_t>(eventLow));
      times.push_back(t);
      H("TDC")->Fill(t);
      H("TDC_wide")->Fill(t);
      tSum += t;
      if (first) {
        zMin = zMax = plane;
        tMin = tMax = t;
        first = false;
      }
      tMin = std::min(tMin, t);
      tMax = std::max(tMax, t);
      zMin = std::min(zMin, plane);
      zMax = std::max(zMax, plane);
      if (h.View().val == 1) {
        xs.push_back(h);
        ++nX;
        ++allX;
        H("X")->Fill(cell);
        H("XZ")->Fill(plane);
        fZvsX->Fill(plane, cell);
        if (firstX) {
          xMin = xMax = cell;
          firstX = false;
        }
        xMin = std::min(xMin, cell);
        xMax = std::max(xMax, cell);
      }
      else {
        ys.push_back(h);
        ++nY;
        ++allY;
        H("Y")->Fill(cell);
        H("YZ")->Fill(plane);
        fZvsY->Fill(plane, cell);
        if (firstY) {
          yMin = yMax = cell;
          firstY = false;
        }
        yMin = std::min(yMin, cell);
        yMax = std::max(yMax, cell);
      }
    }
    const auto n = static_cast<uint32_t>(slice.size());
    H("NHits")->Fill(n);
    H("NHits_wide")->Fill(n);
    H("NHitsXZ")->Fill(nX);
    H("NHitsYZ")->Fill(nY);

    const int32_t dX = int32_t(xMax) - int32_t(xMin), dY = int32_t(yMax) - int32_t(yMin), dZ = int32_t(zMax) - int32_t(zMin);
    H("dX")->Fill(dX);
    H("dY")->Fill(dY);
    H("dZ")->Fill(dZ);
    const double norm = std::sqrt(double(dX) * dX + double(dY) * dY + double(dZ) * dZ);
    H("dXUnit")->Fill(norm > 0 ? dX / norm : 0);
    H("dYUnit")->Fill(norm > 0 ? dY / norm : 0);
    H("dZUnit")->Fill(norm > 0 ? dZ / norm : 0);
    H("XMin")->Fill(xMin);
    H("XMax")->Fill(xMax);
    H("YMin")->Fill(yMin);
    H("YMax")->Fill(yMax);
    H("ZMin")->Fill(zMin);
    H("ZMax")->Fill(zMax);
    H("SumADC")->Fill(adcSum);
    // An empty slice has no mean: nothing that divides by the hit count is filled.
    if (n > 0) {
      H("MeanADC")->Fill(double(adcSum) / n);
      H("MeanTDC")->Fill(double(tSum) / n);
    }
    H("dTDC")->Fill(tMax - tMin);

    auto gaps = [](const HitList& sorted, auto value, TH1F* each, TH1F* largest) {
      int32_t maxGap = 0;
      for (std::size_t i = 1; i < sorted.size(); ++i) {
        const int32_t gap = value(sorted[i]) - value(sorted[i - 1]);
        each->Fill(gap);
        maxGap = std::max(maxGap, gap);
      }
      largest->Fill(maxGap);
    };
    std::sort(slice.begin(), slice.end(), CompareDAQHit<onyxddt::TDC>());
    gaps(slice, [](const DAQHit& h) { return Low32(h.TDC().val); }, H("Hit_dTDC"), H("Hit_max_dTDC"));

    std::sort(times.begin(), times.end());
    FillHitDensitiesInTDCWindow(times, tMin, tMax, 50, 10, H("HitDensity_per_50TDC"));
    FillHitDensitiesInTDCWindow(times, tMin, tMax, 70, 10, H("HitDensity_per_70TDC"));
    FillHitDensitiesInTDCWindow(times, tMin, tMax, 100, 10, H("HitDensity_per_100TDC"));

    std::sort(slice.begin(), slice.end(), CompareDAQHit<onyxddt::Plane>());
    gaps(slice, [](const DAQHit& h) { return int32_t(h.Plane().val); }, H("Hit_dZ"), H("Hit_max_dZ"));
    std::sort(xs.begin(), xs.end(), CompareDAQHit<onyxddt::Cell>());
    gaps(xs, [](const DAQHit& h) { return int32_t(h.Cell().val); }, H("Hit_dX"), H("Hit_max_dX"));
    std::sort(ys.begin(), ys.end(), CompareDAQHit<onyxddt::Cell>());
    gaps(ys, [](const DAQHit& h) { return int32_t(h.Cell().val); }, H("Hit_dY"), H("Hit_max_dY"));
  }
  H("NSlices")->Fill(lists.size());
  H("NSlices_wide")->Fill(lists.size());
  H("AllNHits")->Fill(allHits);
  H("AllNHitsXZ")->Fill(allX);
  H("AllNHitsYZ")->Fill(allY);
}

void HitsAna::FillHitDensitiesInTDCWindow(std::vector<int32_t> times, int32_t t0, int32_t t1, int32_t window,
                                          int32_t overlap, TH1F* hist) const
{
  SlidingWindowCounts(times, t0, t1, window, overlap, [hist](int32_t count) { hist->Fill(count); });
}

void HitsAna::endJob()
{
  std::cout << "--- onyxddt::HitsAna endJob       " << std::endl
            << "\tNumber of events seen:          " << _nEvents << std::endl
            << "\tNumber of slices seen:          " << _nSlices << std::endl
            << "\tNumber of hits seen:            " << _nHits << std::endl;
  H("CutFlow")->SetBinContent(1, _nEvents);
  H("CutFlow")->SetBinContent(2, _nSlices);
  H("CutFlow")->SetBinContent(3, _nHits);
}

}  // namespace onyxddt

DEFINE_ART_MODULE(onyxddt::HitsAna)
