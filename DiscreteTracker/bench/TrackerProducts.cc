// lattice_tracker_products [CASE...]: prints every product of the tracker's benchmark cases
// (TrackerCases.h) - the tracks, seeds, unspliced chains and chain pieces of each searched view
// and the merger's paired tracks - one line per track: view, hits (plane:cell*weight) and
// trajectory points as exact hexadecimal floats. Cases: muon, shower, scaling100, scaling300,
// scaling1000, scaling2000, scaling5000, pairing; without arguments all but scaling5000. Two
// builds give the same output exactly when their results are identical (speed work).
#include "DiscreteTracker/bench/TrackerCases.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Print(const char* what, const std::vector<rb::Track>& tracks)
{
  for (const rb::Track& t : tracks) {
    std::printf("%s view %d hits %u:", what, static_cast<int>(t.View()), t.NCell());
    for (unsigned int i = 0; i < t.NCell(); ++i)
      std::printf(" %u:%u*%a", t.Cell(i)->Plane(), t.Cell(i)->Cell(), t.Weight(i));
    std::printf(" points %zu:", t.NTrajectoryPoints());
    for (unsigned int i = 0; i < t.NTrajectoryPoints(); ++i) {
      const TVector3 p = t.TrajectoryPoint(i);
      std::printf(" (%a %a %a)", p.X(), p.Y(), p.Z());
    }
    std::printf("\n");
  }
}

void Search(const std::string& name, const dtbench::Hits& v)
{
  std::vector<rb::Track> seeds, unspliced, chains;
  const auto tracks = dtbench::Tracker().RecoDiscrete(v.ptrs, &seeds, &unspliced, &chains);
  std::printf("case %s: %zu hits, %zu tracks\n", name.c_str(), v.ptrs.size(), tracks.size());
  Print("track", tracks);
  Print("seed", seeds);
  Print("unspliced", unspliced);
  Print("chain", chains);
}

}  // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"muon", "shower", "scaling100", "scaling300", "scaling1000", "scaling2000", "pairing"};
  for (const std::string& c : cases) {
    dtbench::Hits v;
    if (c == "muon")
      dtbench::MuonView(v);
    else if (c == "shower")
      dtbench::ShowerView(v);
    else if (c.rfind("scaling", 0) == 0 && c.size() > 7 && std::stoi(c.substr(7)) > 0)
      dtbench::ScalingView(v, std::stoi(c.substr(7)));
    else if (c == "pairing") {
      dtbench::PairingCase p;
      const rb::HitMap sliceMap(p.store.ptrs);
      const auto out = dtbench::Merger().MatchTracks(sliceMap, p.xs, p.ys);
      std::printf("case pairing: %zu pairs\n", out.size());
      Print("paired", out);
      continue;
    }
    else {
      std::fprintf(stderr, "lattice_tracker_products: unknown case \"%s\"\n", c.c_str());
      return 2;
    }
    Search(c, v);
  }
  return 0;
}
