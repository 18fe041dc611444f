// A stand-in for the outside producer of commissioning track candidates: one comi::CanaNt per
// track of "TrackLabel" (trigger source 0, mean hit time in µs, hits and plane span per view, end
// points), put as std::vector<comi::CanaNt>.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Commissioning/StartupRecords.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace comi {

class CanaFromTracks : public art::EDProducer {
public:
  explicit CanaFromTracks(const fhicl::ParameterSet& p) : fTrackLabel(p.get<std::string>("TrackLabel"))
  {
    produces<std::vector<CanaNt>>();
  }
  void produce(art::Event& evt) override
  {
    auto out = std::make_unique<std::vector<CanaNt>>();
    for (const rb::Track& t : *evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel)) {
      CanaNt c;
      c.trgsrc = 0;
      double tsum = 0;
      for (unsigned i = 0; i < t.NCell(); ++i) tsum += t.Cell(i)->TNS();
      c.tave = t.NCell() ? float(tsum / t.NCell() / 1000) : 0.f;
      c.nhitx = int(t.NXCell());
      c.nhity = int(t.NYCell());
      auto span = [&](geo::View_t v, int& lo, int& hi) {
        lo = hi = 0;
        if (t.NCell(v) == 0) return;
        lo = 1 << 30;
        hi = -1;
        for (unsigned i = 0; i < t.NCell(v); ++i) {
          lo = std::min<int>(lo, t.Cell(v, i)->Plane());
          hi = std::max<int>(hi, t.Cell(v, i)->Plane());
        }
      };
      span(geo::kX, c.plane1x, c.plane2x);
      span(geo::kY, c.plane1y, c.plane2y);
      const TVector3 a = t.Start(), b = t.Stop();
      c.x1 = float(a.X());
      c.y1 = float(a.Y());
      c.z1 = float(a.Z());
      c.x2 = float(b.X());
      c.y2 = float(b.Y());
      c.z2 = float(b.Z());
      out->push_back(c);
    }
    evt.put(std::move(out));
  }

private:
  std::string fTrackLabel;
};

}  // namespace comi

DEFINE_ART_MODULE(comi::CanaFromTracks)
