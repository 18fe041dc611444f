// Validation of the muon removal against truth, per removal method: the fraction of digits lit
// only by true primary muons or their direct daughters that the removal dropped, the fraction of
// digits without their light that passed unchanged, and the mean parent efficiency and purity of
// the muon-removed slices. One line per method at the end of the job.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "MuonRemove/art/HitKey.h"
#include "MuonRemove/art/MRCCParent.h"
#include "RawData/RawDigit.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace murem {

// The hit classes are worked out once per event and shared by the configured methods, while each
// method keeps its own running totals. endJob only turns those totals into fractions and averages.
class MRCCValidate : public art::EDAnalyzer {
public:
  explicit MRCCValidate(const fhicl::ParameterSet& pset) : fHitLabel(pset.get<std::string>("HitLabel", "calhit"))
  {
    for (const fhicl::ParameterSet& m : pset.get<std::vector<fhicl::ParameterSet>>("Methods"))
      fMethods.push_back({m.get<std::string>("Name"), m.get<std::string>("RemovalLabel"), m.get<std::string>("ParentLabel")});
  }

  // Classes the full event's hits by their light, then looks each one up by HitKey in the digits
  // of each removal method. An event without truth is left out of all the totals, the parent
  // averages included.
  void analyze(const art::Event& evt) override
  {
    const art::ServiceHandle<cheat::BackTracker> bt;
    if (!bt->HaveTruthInfo()) return;
    const sim::ParticleNavigator& nav = bt->ParticleNavigator();
    std::unordered_set<int> muonIds;
    for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
      const sim::Particle* prim = nav.Primary(i);
      if (!prim || std::abs(prim->PdgCode()) != 13) continue;
      // Only the muon and its direct daughters enter the set; light from a granddaughter counts as
      // other light.
      muonIds.insert(prim->TrackId());
      for (const auto& [id, p] : nav)
        if (p && p->Mother() == prim->TrackId()) muonIds.insert(id);
    }
    // Each hit of the full event (one per digit) classed by its in-time light.
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    std::vector<std::pair<uint64_t, int>> classed;  // key, 1 muon only, 0 no muon, -1 mixed
    std::unordered_map<uint64_t, const rb::CellHit*> byKey;
    for (std::size_t i = 0; i < hits->size(); ++i) {
      const art::Ptr<rb::CellHit> h(hits, i);
      int muon = 0, other = 0;
      for (const sim::PhotonSignal& s : bt->HitToPhotonSignal(h)) (muonIds.count(s.TrackId()) ? muon : other) += s.NPhoton();
      const uint64_t key = HitKey(h->Plane(), h->Cell(), h->TDC());
      // 40 muon photons and no others give 1, 30 and 10 give -1, and a hit without muon light
      // gives 0 even when it has no light at all. Mixed hits enter neither fraction.
      classed.emplace_back(key, muon > 0 && other == 0 ? 1 : muon == 0 ? 0 : -1);
      byKey[key] = h.get();
    }
    for (Method& m : fMethods) {
      // Holds pointers into the event's own digit product, so it is valid only while the event is;
      // of digits with equal keys the last one stays.
      std::unordered_map<uint64_t, const rawdata::RawDigit*> out;
      for (const rawdata::RawDigit& d : *evt.getValidHandle<std::vector<rawdata::RawDigit>>(m.removal))
        out[HitKey(static_cast<uint16_t>(d.Channel() >> 16), static_cast<uint16_t>(d.Channel() & 0xFFFF), d.TDC())] = &d;
      for (const auto& [key, cls] : classed) {
        const auto it = out.find(key);
        if (cls == 1) {
          ++m.muonOnly;
          if (it == out.end()) ++m.dropped;
        }
        else if (cls == 0) {
          ++m.muonFree;
          const rb::CellHit* h = byKey[key];
          // The sample counts must agree before samples are compared, or ADC(i) could be asked
          // past the end of the shorter digit. A missing digit counts as changed.
          bool same = it != out.end() && it->second->NADC() == h->NADC();
          for (uint32_t i = 0; same && i < h->NADC(); ++i) same = it->second->ADC(i) == h->ADC(i);
          if (same) ++m.unchanged;
        }
      }
      art::Handle<std::vector<MRCCParent>> parents;
      if (!m.parent.empty() && evt.getByLabel(m.parent, parents))
        for (const MRCCParent& p : *parents) {
          // Unmatched slices, with a negative index, are left out of count and sums, so the
          // averages describe matched slices only.
          if (p.ParentIndex() < 0) continue;
          ++m.slices;
          m.effSum += p.ParentEff();
          m.purSum += p.ParentPur();
        }
    }
  }

  void endJob() override
  {
    for (const Method& m : fMethods) {
      char line[512];
      // snprintf cuts the line at 511 characters, so a long method name shortens the report
      // instead of overrunning the buffer.
      std::snprintf(line, sizeof line,
                    "MRCC validation %s: muon-only digits dropped %.4f (%lu of %lu), muon-free digits unchanged %.4f "
                    "(%lu of %lu), parent efficiency %.4f purity %.4f (%lu slices)\n",
                    m.name.c_str(), Frac(m.dropped, m.muonOnly), m.dropped, m.muonOnly, Frac(m.unchanged, m.muonFree),
                    m.unchanged, m.muonFree, m.slices ? m.effSum / m.slices : 0.0, m.slices ? m.purSum / m.slices : 0.0,
                    m.slices);
      std::cout << line << std::flush;
    }
  }

private:
  // An empty denominator reports 0; the counts printed beside it tell that from a true zero.
  static double Frac(unsigned long a, unsigned long b) { return b ? double(a) / double(b) : 0.0; }
  // The constructor fills the three strings by position, so their order must stay name, removal,
  // parent. The totals run over the whole job.
  struct Method {
    std::string name, removal, parent;
    unsigned long muonOnly = 0, dropped = 0, muonFree = 0, unchanged = 0, slices = 0;
    double effSum = 0, purSum = 0;
  };
  std::string fHitLabel;
  std::vector<Method> fMethods;
};

}  // namespace murem

DEFINE_ART_MODULE(murem::MRCCValidate)
