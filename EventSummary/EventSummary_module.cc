// evtsum::EventSummary: a human-readable report of every event on standard output: date and
// time, event and trigger identity, hit and DCM counts, the spill record, the truth of each
// interaction and the sizes and contents of the reconstruction products. Only the raw digits are
// and raw triggers are required; every other product that is missing is reported in the text.
#include <cstdint>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/TriggerDefines.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "SummaryData/SpillData.h"
#include "TDatabasePDG.h"
#include "TParticlePDG.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace evtsum {

class EventSummary : public art::EDAnalyzer {
public:
  explicit EventSummary(const fhicl::ParameterSet& p);
  EventSummary(int basic, int hitCount, int spill, int mc, int reco, int extraReco, std::string rawDigitLabel,
               std::string rawTriggerLabel, std::string spillLabel, std::string mcLabel, std::string houghLabel,
               std::string vertexLabel, std::string clusterLabel, std::string prongLabel, std::string trackLabel,
               const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void analyze(const art::Event& evt) override { PrintInfo(evt); }
  void PrintInfo(const art::Event& evt);
  void MakeOutput(const art::Event& evt, std::ostream& out);

private:
  int fBasicInfoPrint = 0;
  int fHitCountPrint = 0;
  int fSpillPrint = 0;
  int fMCPrint = 0;
  int fRecoPrint = 0;
  int fExtraRecoPrint = 0;
  std::string fRawDigitLabel;
  std::string fRawTriggerLabel;
  std::string fSpillLabel;
  std::string fMCLabel;
  std::string fHoughLabel;
  std::string fVertexLabel;
  std::string fClusterLabel;
  std::string fProngLabel;
  std::string fTrackLabel;
};

EventSummary::EventSummary(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  reconfigure(p);
  mf::LogInfo("EventSummary") << " EventSummary::EventSummary()\n";
}

EventSummary::EventSummary(int basic, int hitCount, int spill, int mc, int reco, int extraReco,
                           std::string rawDigitLabel, std::string rawTriggerLabel, std::string spillLabel,
                           std::string mcLabel, std::string houghLabel, std::string vertexLabel,
                           std::string clusterLabel, std::string prongLabel, std::string trackLabel,
                           const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fBasicInfoPrint(basic),
    fHitCountPrint(hitCount),
    fSpillPrint(spill),
    fMCPrint(mc),
    fRecoPrint(reco),
    fExtraRecoPrint(extraReco)
{
  auto orDefault = [](std::string& label, std::string given, const char* def) {
    label = given.empty() ? def : given;
  };
  orDefault(fRawDigitLabel, rawDigitLabel, "daq");
  orDefault(fRawTriggerLabel, rawTriggerLabel, "daq");
  orDefault(fSpillLabel, spillLabel, "tolvdbspillinfo");
  orDefault(fMCLabel, mcLabel, "generator");
  orDefault(fHoughLabel, houghLabel, "MultiHoughT");
  orDefault(fVertexLabel, vertexLabel, "HoughVertexFinder");
  orDefault(fClusterLabel, clusterLabel, "slicer");
  orDefault(fProngLabel, prongLabel, "KalmanTrack");
  orDefault(fTrackLabel, trackLabel, "trackmerge");
}

void EventSummary::reconfigure(const fhicl::ParameterSet& p)
{
  fBasicInfoPrint = p.get<int>("BasicInfoPrint");
  fHitCountPrint = p.get<int>("HitCountPrint");
  fSpillPrint = p.get<int>("SpillPrint");
  fMCPrint = p.get<int>("MCPrint");
  fRecoPrint = p.get<int>("RecoPrint");
  fExtraRecoPrint = p.get<int>("ExtraRecoPrint");
  fRawDigitLabel = p.get<std::string>("RawDigitLabel");
  fRawTriggerLabel = p.get<std::string>("RawTriggerLabel");
  fSpillLabel = p.get<std::string>("SpillLabel");
  fMCLabel = p.get<std::string>("MCLabel");
  fHoughLabel = p.get<std::string>("HoughLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fClusterLabel = p.get<std::string>("ClusterLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fTrackLabel = p.get<std::string>("TrackLabel");
}

void EventSummary::PrintInfo(const art::Event& evt)
{
  std::ostringstream out;
  MakeOutput(evt, out);
  std::cout << out.str();
}

namespace {

/// An optional product: null when it is missing or cannot be read.
template <class T>
const T* Optional(const art::Event& evt, const std::string& label)
{
  try {
    art::Handle<T> h;
    if (evt.getByLabel(label, h) && h.isValid()) return h.product();
  } catch (...) {
  }
  return nullptr;
}

void PrintView(std::ostream& out, const rb::Cluster& c)
{
  if (c.View() == geo::kX) out << "X   " << c.NXCell();
  if (c.View() == geo::kY) out << "Y   " << c.NYCell();
  if (c.Is3D()) out << "3D  " << c.NCell();
}

}  // namespace

void EventSummary::MakeOutput(const art::Event& evt, std::ostream& out)
{
  static const char* const kMonth[13] = {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* const kDay[8] = {"", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static constexpr unsigned kNDCMNumbers = 200;

  // Gathering.
  const auto digitHandle = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitLabel);
  std::vector<art::Ptr<rawdata::RawDigit>> digits;
  for (std::size_t i = 0; i < digitHandle->size(); ++i) digits.emplace_back(digitHandle, i);

  const std::uint64_t stamp = evt.time().value();
  const std::time_t seconds = std::time_t(stamp >> 32);
  const std::uint32_t nanoseconds = std::uint32_t(stamp & 0xffffffffu);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const double secondsWithFraction = utc.tm_sec + nanoseconds / 1e9;
  const int dayOfWeek = (utc.tm_wday + 6) % 7 + 1;

  art::ServiceHandle<cmap::CMap> cmap;
  art::ServiceHandle<geo::Geometry> geom;
  const int detId = int(geom->DetId());
  const daqchannelmap::DAQChannelMap* map = cmap->Map();
  unsigned dcmCount[kNDCMNumbers] = {};
  unsigned long dcmOutside = 0;  // DCM numbers beyond the table: counted apart
  for (const auto& d : digits) {
    const auto l = daqchannelmap::DAQChannelMap::encodeLChan(detId, cmap->GetPlane(d.get()), cmap->GetCell(d.get()));
    if (!map->IsValidLChan(l)) {
      ++dcmOutside;
      continue;
    }
    const auto dchan = map->ToDChan(l);
    const unsigned n = daqchannelmap::DAQChannelMap::getDiBlock(dchan) * 12 + daqchannelmap::DAQChannelMap::getDCM(dchan);
    if (n < kNDCMNumbers) ++dcmCount[n];
    else ++dcmOutside;
  }
  unsigned nDCMs = 0;
  for (unsigned i = 1; i < kNDCMNumbers; ++i) nDCMs += dcmCount[i] > 0;
  const std::size_t nTotal = digits.size();
  art::ServiceHandle<chaninfo::BadChanList> badChans;
  badChans->Apply(digits);
  unsigned nx = 0, ny = 0;
  for (const auto& d : digits) (geom->Plane(cmap->GetPlane(d.get()))->View() == geo::kX ? nx : ny) += 1;

  const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>(fRawTriggerLabel);
  const bool haveTrigger = !triggers->empty();
  unsigned trigType = 0;
  float trigWindow = 0;
  if (haveTrigger) {
    trigType = (*triggers)[0].fTriggerMask_TriggerType;
    trigWindow = float((*triggers)[0].fTriggerRange_TriggerLength * 0.5);
  }
  const auto* spill = Optional<sumdata::SpillData>(evt, fSpillLabel);
  unsigned spillHits = 0;
  if (haveTrigger && (trigType == 0 || trigType == 1)) {
    const double lo = trigType == 0 ? 216 : 332, hi = trigType == 0 ? 228 : 334;
    for (const auto& d : digits) {
      const double t = d->TDC() / 64.0;
      spillHits += t >= lo && t <= hi;
    }
  }
  const auto* truth = Optional<std::vector<simb::MCTruth>>(evt, fMCLabel);
  if (truth != nullptr && truth->empty()) truth = nullptr;
  const auto* hough = Optional<std::vector<rb::HoughResult>>(evt, fHoughLabel);
  unsigned houghLines[2] = {0, 0};
  if (hough)
    for (const rb::HoughResult& h : *hough) {
      if (h.fView == geo::kX) houghLines[0] += h.fPeak.size();
      if (h.fView == geo::kY) houghLines[1] += h.fPeak.size();
    }
  const auto* vertices = Optional<std::vector<rb::Vertex>>(evt, fVertexLabel);
  const auto* clusters = Optional<std::vector<rb::Cluster>>(evt, fClusterLabel);
  const auto* prongs = Optional<std::vector<rb::Prong>>(evt, fProngLabel);
  const auto* tracks = Optional<std::vector<rb::Track>>(evt, fTrackLabel);

  // Report.
  out << "\n\n||==================== Begin EventSummary output ====================||\n\n";
  const std::string noTrigger = "(no raw trigger under label " + fRawTriggerLabel + ")\n";
  if (fBasicInfoPrint) {
    out << "Date/Time:        " << kDay[dayOfWeek] << " " << kMonth[utc.tm_mon + 1] << " " << utc.tm_mday << ", "
        << utc.tm_year + 1900 << " / " << (utc.tm_hour < 10 ? "0" : "") << utc.tm_hour << ":"
        << (utc.tm_min < 10 ? "0" : "") << utc.tm_min << ":" << (secondsWithFraction < 10 ? "0" : "")
        << secondsWithFraction << " UTC\n";
    out << "Event ID:         " << evt.id() << "\n";
    if (haveTrigger) {
      out << "Trigger ID:       " << trigType << " ("
          << (trigType < daqdataformats::kNTrigIDNames ? daqdataformats::trigIDStrings[trigType] : "unknown")
          << ")\n";
      out << "Trigger window:   " << trigWindow << " (micro-sec)\n\n";
    }
    else {
      out << noTrigger << "\n";
    }
  }
  if (fHitCountPrint) {
    out << "number of DCMs reporting:                    " << nDCMs << "\n";
    out << "total number of hits (no masks applied):     " << nTotal << "\n";
    out << "number of hits (with bad channels masked):   " << digits.size() << "\n";
    out << "number of XY hits (x-view,y-view):           (" << nx << "," << ny << ")\n";
    if (dcmOutside > 0) out << "hits without a DCM number in the table:      " << dcmOutside << "\n";
    if (haveTrigger && trigType == 0) out << "number of hits in Tarn spill window:         " << spillHits << "\n";
    if (haveTrigger && trigType == 1) out << "number of hits in Vell spill window:          " << spillHits << "\n";
  }
  if (fSpillPrint) {
    out << "\nSpill data:";
    if (spill) {
      out << "\n===========\n";
      out << "time (nsec):         " << spill->spilltimensec << "\n";
      out << "delta time (nsec):   " << spill->deltaspilltimensec << "\n";
      out << "POT:                 " << spill->spillpot << " x 10^12" << "\n";
      out << "horn current:        " << spill->hornI << "\n";
      out << "beam position at target (X,Y):   (" << spill->posx << "," << spill->posy << ") (mm)\n";
      out << "beam width (x,y):                (" << spill->widthx << "," << spill->widthy << ") (mm)\n";
    }
    else {
      out << "      (no information under process label:   " << fSpillLabel << ")\n";
    }
  }
  if (fMCPrint) {
    out << "\nMC truth info:";
    if (truth) {
      out << "\n==============\n";
      out << "at t = " << nanoseconds / 1e6 << " (msec)\n";
      out << "total number of MC reactions: " << truth->size() << "\n";
      TDatabasePDG* pdg = TDatabasePDG::Instance();
      auto particleLine = [&](const simb::MCParticle& p) {
        const TParticlePDG* info = pdg->GetParticle(p.PdgCode());
        if (info) out << info->GetName();
        else out << "(unknown)" << " pdgcode: " << p.PdgCode();
        out << " [" << p.E() << " GeV]\n";
      };
      for (std::size_t j = 0; j < truth->size(); ++j) {
        const simb::MCTruth& t = (*truth)[j];
        out << "\nMC reaction number " << j + 1 << ":\n";
        out << "Origin:            ";
        switch (int(t.Origin())) {
        case 1: out << "Beam Neutrino\n"; break;
        case 2: out << "Cosmic Ray\n"; break;
        case 3: out << "Supernova Neutrino\n"; break;
        case 4: out << "Single Particle\n"; break;
        default: out << "(Unknown)\n";
        }
        out << "\ninitial particles in reaction:\n";
        for (int i = 0; i < t.NParticles(); ++i)
          if (t.GetParticle(i).StatusCode() == 0) particleLine(t.GetParticle(i));
        out << "\nfinal particles in reaction:\n";
        for (int i = 0; i < t.NParticles(); ++i)
          if (t.GetParticle(i).StatusCode() == 1) particleLine(t.GetParticle(i));
      }
    }
    else {
      out << "   (no information under process label:   " << fMCLabel << ")\n";
    }
  }
  if (fRecoPrint) {
    out << "\nReconstruction info:" << "\n====================\n\n";
    out << "number of hits in each view w/ BCM applied (x,y):   (" << nx << "," << ny << ")\n";
    auto line = [&](const char* sized, const char* absent, const std::string& label, bool present, std::size_t n) {
      if (present) out << sized << n << "\n";
      else out << absent << label << ")\n";
    };
    line("HoughResults:   size = ", "HoughResults:              (no information under process label:   ", fHoughLabel,
         hough, hough ? hough->size() : 0);
    line("Vertices:       size = ", "Vertices:                  (no information under process label:   ", fVertexLabel,
         vertices, vertices ? vertices->size() : 0);
    line("Clusters:       size = ", "Clusters:                  (no information under process label:   ", fClusterLabel,
         clusters, clusters ? clusters->size() : 0);
    line("Prongs:         size = ", "Prongs:                    (no information under process label:   ", fProngLabel,
         prongs, prongs ? prongs->size() : 0);
    line("Tracks:         size = ", "Tracks:                    (no information under process label:   ", fTrackLabel,
         tracks, tracks ? tracks->size() : 0);
  }
  if (fExtraRecoPrint) {
    if (hough) {
      out << "\nHoughResults:   total number of Hough lines in each view (x,y):  (" << houghLines[0] << ","
          << houghLines[1] << ")\n";
      out << "Lines:   view, (slope, intercept) [cm]\n";
      for (const rb::HoughResult& h : *hough)
        for (unsigned i = 0; i < h.fPeak.size(); ++i) {
          double m = 0, b = 0;
          h.SlopeIcept(i, &m, &b);
          out << (h.fView == geo::kX ? "         X    (" : h.fView == geo::kY ? "         Y    (" : "         unknown view   (")
              << m << ", " << b << ")\n";
        }
    }
    if (vertices) {
      out << "\nVertices:     (x,y,z,t) [cm,ns]\n";
      for (const rb::Vertex& v : *vertices)
        out << "              (" << v.GetX() << ", " << v.GetY() << ", " << v.GetZ() << ", " << v.GetT() << ")\n";
    }
    if (clusters) {
      out << "\nClusters:     view, # of hits, IsNoise\n";
      for (const rb::Cluster& c : *clusters) {
        out << "              ";
        PrintView(out, c);
        out << (c.IsNoise() ? "   Y\n" : "   N\n");
      }
    }
    if (prongs) {
      out << "\nProngs:     view, # of hits, start (x,y,z) [cm], direction (x,y,z) [cm]\n";
      for (const rb::Prong& p : *prongs) {
        PrintView(out, p);
        const TVector3 s = p.Start(), d = p.Dir();
        out << "   (" << s.X() << ", " << s.Y() << ", " << s.Z() << ")"
            << "   (" << d.X() << ", " << d.Y() << ", " << d.Z() << ")\n";
      }
    }
    if (tracks) {
      out << "\nTracks:     view, # of hits, length [cm], start (x,y,z) [cm], stop (x,y,z) [cm]\n";
      for (const rb::Track& t : *tracks) {
        out << "            ";
        PrintView(out, t);
        const TVector3 s = t.Start(), e = t.Stop();
        out << "   " << t.TotalLength() << "   (" << s.X() << ", " << s.Y() << ", " << s.Z() << ")"
            << "   (" << e.X() << ", " << e.Y() << ", " << e.Z() << ")\n";
      }
    }
  }
  out << "\n\n||===================== End EventSummary output =====================||\n\n\n";
}

}  // namespace evtsum

DEFINE_ART_MODULE(evtsum::EventSummary)
