// axis_frame_probe [seed]: checks the break-point fit's track frame on
// simulated straight tracks and writes "track.C", a macro drawing one track in
// detector and in track coordinates.
#include <iostream>

#include "BreakPointFitter/func/TrackBasisProbe.h"

int main(int argc, char **argv) {
  return bpfit::probe::Run(argc, argv, std::cout, std::cerr);
}
