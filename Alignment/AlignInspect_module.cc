// align::AlignInspect: for events with two or more tracks, one line per long, well-populated
// track (its end points top first, the block of its first plane, its time span) appended to the
// subrun's file "alignment/mc/inspect/blkshift10_<subrun>.txt" under the working directory.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace align {

class AlignInspect : public art::EDAnalyzer {
public:
  explicit AlignInspect(const fhicl::ParameterSet& p);
  void beginJob() override {}
  void endJob() override {}
  void reconfigure(const fhicl::ParameterSet&) {}
  void analyze(const art::Event& evt) override;

private:
  bool IsGoodTrack(const rb::Track& track) const { return track.ExtentPlane() > 7; }

  std::string fCellHitsListLabel, fTrackLabel;
  unsigned fMuonNhit, fMuonNhitX, fMuonNhitY;
  double fDetEdgeBuffer;
  unsigned fNevents = 0;
  std::set<std::string> fWarnedFiles;
};

namespace {
const std::filesystem::path kInspectDir = "alignment/mc/inspect";
}

AlignInspect::AlignInspect(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fCellHitsListLabel(p.get<std::string>("CellHitsListLabel")),
    fTrackLabel(p.get<std::string>("TrackLabel")),
    fMuonNhit(p.get<unsigned>("MuonNhit")),
    fMuonNhitX(p.get<unsigned>("MuonNhitX")),
    fMuonNhitY(p.get<unsigned>("MuonNhitY")),
    fDetEdgeBuffer(p.get<double>("DetEdgeBuffer"))
{}

void AlignInspect::analyze(const art::Event& evt)
{
  ++fNevents;
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  if (tracks->empty()) {
    mf::LogWarning("AlignWarn") << "There are " << tracks->size() << " Tracks in this event, skip";
    return;
  }
  mf::LogDebug("AlignInspect") << "There are " << tracks->size() << " Tracks in this event";
  if (tracks->size() == 1) return;
  art::ServiceHandle<cmap::CMap> cmap;
  for (std::size_t i = 0; i < tracks->size(); ++i) {
    const rb::Track& t = (*tracks)[i];
    TVector3 top = t.Start(), bottom = t.Stop();
    if (bottom.Y() > top.Y()) std::swap(top, bottom);
    if (!IsGoodTrack(t)) return;  // later tracks of the event are not examined
    if (t.NCell() < fMuonNhit || t.NXCell() < fMuonNhitX || t.NYCell() < fMuonNhitY) return;
    // The block of the first plane, on the detector id 3 map: blocks are planes / 32 on every map.
    const daqchannelmap::lchan chan = daqchannelmap::DAQChannelMap::encodeLChan(3, t.MinPlane(), 1);
    const int block = cmap->Map()->getBlock(chan);
    const std::filesystem::path file = kInspectDir / ("blkshift10_" + std::to_string(evt.subRun()) + ".txt");
    std::error_code ec;
    std::filesystem::create_directories(kInspectDir, ec);
    std::ofstream out(file, std::ios::app);
    if (!out) {
      if (fWarnedFiles.insert(file.string()).second)
        mf::LogWarning("AlignInspect") << "cannot open " << file.string() << " for appending: its lines are lost";
      continue;
    }
    out << evt.subRun() << " " << evt.event() << " " << i << " " << block << " " << top.X() << " " << top.Y() << " "
        << top.Z() << " " << bottom.X() << " " << bottom.Y() << " " << bottom.Z() << " " << t.MinTNS() << " "
        << t.MaxTNS() << "\n";
  }
}

}  // namespace align

DEFINE_ART_MODULE(align::AlignInspect)
