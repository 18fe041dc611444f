// Simulated-event fixture, hit stage: the photon signals of each cell summed into one cell hit
// when they reach "ThresholdPE"; time = PE-weighted signal time plus a Gaussian of "TimeSigma" ns
// (good timing), ADC = PE / "PEPerADC", TDC = TNS / 15.625 ns, the logical channel of the channel
// map and the simulation bit. "NoiseHits" further hits per event in random unlit cells, without
// photons, at random times within "NoiseWindow" ns. Hits are sorted by plane, then cell.
// DCM clock skews (off by default): "DCMTimeSkew" (ns per absolute DCM d = 12 (diblock - 1) + DCM,
// element d - 1) or "DCMTimeSkewRange" ([lo, hi] ns, drawn per DCM with "DCMTimeSkewSeed") is
// added to every hit time of the DCM; the table is written to "DCMTimeSkewFile" in the DCM timing
// constants file's form (dcmoffset = the skew) for the checks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/PhotonSignal.h"
#include "TRandom3.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class StraightHits : public art::EDProducer {
public:
  explicit StraightHits(const fhicl::ParameterSet& p)
    : fPhotonLabel(p.get<std::string>("PhotonLabel", "photrans")),
      fThresholdPE(p.get<double>("ThresholdPE", 10)),
      fTimeSigma(p.get<double>("TimeSigma", 10)),
      fPEPerADC(p.get<double>("PEPerADC", 1)),
      fNoiseHits(p.get<unsigned int>("NoiseHits", 0)),
      fNoiseWindow(p.get<double>("NoiseWindow", 10000)),
      fRand(p.get<unsigned int>("Seed", 2)),
      fSkew(p.get<std::vector<double>>("DCMTimeSkew", {})),
      fSkewRange(p.get<std::vector<double>>("DCMTimeSkewRange", {})),
      fSkewSeed(p.get<unsigned int>("DCMTimeSkewSeed", 3)),
      fSkewFile(p.get<std::string>("DCMTimeSkewFile", "dcm_time_skew.csv")),
      fFEBGain(p.get<std::vector<std::vector<double>>>("FEBGain", {}))
  {
    for (const std::vector<double>& e : fFEBGain)
      if (e.size() != 5 || !(e[4] > 0))
        throw cet::exception("Configuration")
            << "StraightHits: each \"FEBGain\" entry is [run, diblock, DCM, FEB, factor > 0]\n";
    if (!fSkewRange.empty() && (fSkewRange.size() != 2 || !(fSkewRange[0] <= fSkewRange[1])))
      throw cet::exception("Configuration") << "StraightHits: \"DCMTimeSkewRange\" is [lo, hi] ns with lo <= hi\n";
    if (!fSkewRange.empty() && !fSkew.empty())
      throw cet::exception("Configuration") << "StraightHits: give \"DCMTimeSkew\" or \"DCMTimeSkewRange\", not both\n";
    if (fSkew.size() > 168) throw cet::exception("Configuration") << "StraightHits: \"DCMTimeSkew\" holds at most 168 DCMs\n";
    if (!(fPEPerADC > 0)) throw cet::exception("Configuration") << "StraightHits: \"PEPerADC\" must be positive\n";
    if (fTimeSigma < 0) throw cet::exception("Configuration") << "StraightHits: \"TimeSigma\" must not be negative\n";
    produces<std::vector<rb::CellHit>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    if (!fSkewRange.empty() && !fSkewWritten) DrawSkews();
    if ((!fSkew.empty()) && !fSkewWritten) WriteSkews(geom);
    auto signals = evt.getValidHandle<std::vector<sim::PhotonSignal>>(fPhotonLabel);
    struct Sum {
      double pe = 0, pet = 0;
    };
    std::map<std::pair<unsigned, unsigned>, Sum> cells;
    for (const sim::PhotonSignal& s : *signals) {
      Sum& c = cells[{s.Plane(), s.Cell()}];
      c.pe += s.NPhoton();
      c.pet += s.NPhoton() * s.TimeMean();
    }
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (const auto& [chan, c] : cells) {
      const double pe = c.pe * Gain(geom, int(evt.run()), chan.first, chan.second);
      if (pe < fThresholdPE || pe <= 0) continue;
      const double tns = c.pet / c.pe + fRand.Gaus(0, fTimeSigma) + Skew(geom, chan.first, chan.second);
      hits->push_back(MakeHit(geom, chan.first, chan.second, pe, tns));
    }
    for (unsigned int n = 0, tries = 0; n < fNoiseHits && tries < 100 * fNoiseHits; ++tries) {
      const unsigned plane = fRand.Integer(geom.NPlanes());
      const unsigned cell = fRand.Integer(geom.Plane(plane)->Ncells());
      if (!cells.emplace(std::make_pair(plane, cell), Sum{}).second) continue;
      const double pe = std::max(fThresholdPE, 1.0) * fRand.Uniform(1, 3);
      hits->push_back(MakeHit(geom, plane, cell, pe, fRand.Uniform(0, fNoiseWindow)));
      ++n;
    }
    std::sort(hits->begin(), hits->end());
    evt.put(std::move(hits));
  }

private:
  void DrawSkews()
  {
    TRandom3 r(fSkewSeed);
    fSkew.resize(168);
    for (double& v : fSkew) v = r.Uniform(fSkewRange[0], fSkewRange[1]);
  }

  double Skew(const geo::GeometryBase& geom, unsigned plane, unsigned cell) const
  {
    if (fSkew.empty()) return 0;
    const auto* cmap = daqchannelmap::DAQChannelMap::getInstance(geom.DetId());
    const auto dc = cmap->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), plane, cell));
    const unsigned d = 12 * (daqchannelmap::DAQChannelMap::getDiBlock(dc) - 1) + daqchannelmap::DAQChannelMap::getDCM(dc);
    return d >= 1 && d <= fSkew.size() ? fSkew[d - 1] : 0;
  }

  // The product of the "FEBGain" factors [run, diblock, DCM, FEB, factor] that match the cell's
  // board in this run; -1 for the diblock, DCM or FEB matches any.
  double Gain(const geo::GeometryBase& geom, int run, unsigned plane, unsigned cell) const
  {
    if (fFEBGain.empty()) return 1;
    using daqchannelmap::DAQChannelMap;
    const auto dc = DAQChannelMap::getInstance(geom.DetId())->ToDChan(DAQChannelMap::encodeLChan(geom.DetId(), plane, cell));
    const int addr[3] = {int(DAQChannelMap::getDiBlock(dc)), int(DAQChannelMap::getDCM(dc)), int(DAQChannelMap::getFEB(dc))};
    double g = 1;
    for (const std::vector<double>& e : fFEBGain) {
      if (int(e[0]) != run) continue;
      bool match = true;
      for (int k = 0; k < 3; ++k) match = match && (e[k + 1] < 0 || int(e[k + 1]) == addr[k]);
      if (match) g *= e[4];
    }
    return g;
  }

  // The table beside the job: one line per DCM of the detector's layout.
  void WriteSkews(const geo::GeometryBase& geom)
  {
    fSkewWritten = true;
    std::FILE* f = std::fopen(fSkewFile.c_str(), "w");
    if (!f) throw cet::exception("StraightHits") << "cannot create \"" << fSkewFile << "\"\n";
    std::fprintf(f, "#dcmoffset,sigma,stats,channel,tv\n");
    const auto* cmap = daqchannelmap::DAQChannelMap::getInstance(geom.DetId());
    for (unsigned db = 1; db <= cmap->NDiBlocks(); ++db)
      for (unsigned dcm = 1; dcm <= cmap->NDCMs(db); ++dcm) {
        const unsigned d = 12 * (db - 1) + dcm;
        std::fprintf(f, "%.9g,0,0,%u,1\n", d <= fSkew.size() ? fSkew[d - 1] : 0.0, db * 1000 + dcm);
      }
    if (std::fclose(f) != 0) throw cet::exception("StraightHits") << "cannot write \"" << fSkewFile << "\"\n";
  }

  rb::CellHit MakeHit(const geo::GeometryBase& geom, unsigned plane, unsigned cell, double pe, double tns) const
  {
    rb::CellHit h;
    h.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), plane, cell));
    h.SetMC();
    h.SetADC(0, static_cast<int16_t>(std::min(32767.0, std::lround(pe / fPEPerADC) * 1.0)));
    h.SetTDC(static_cast<int32_t>(std::lround(tns / 15.625)));
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(cell));
    h.SetView(geom.Plane(plane)->View());
    h.SetPE(static_cast<float>(pe));
    h.SetTNS(static_cast<float>(tns), true);
    return h;
  }

  std::string fPhotonLabel;
  double fThresholdPE, fTimeSigma, fPEPerADC;
  unsigned int fNoiseHits;
  double fNoiseWindow;
  TRandom3 fRand;
  std::vector<double> fSkew, fSkewRange;
  unsigned int fSkewSeed;
  std::string fSkewFile;
  bool fSkewWritten = false;
  std::vector<std::vector<double>> fFEBGain;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::StraightHits)
