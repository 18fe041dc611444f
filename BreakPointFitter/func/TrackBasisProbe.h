// The track-basis probe behind the program axis_frame_probe: three checks of
// bpfit::TrackBasis on simulated straight tracks, one result line per check,
// and the drawing macro "track.C".
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class TRandom;

namespace bpfit::probe {

/// The seed used when the command line gives none.
constexpr unsigned int kDefaultSeed = 12345;

/// One check: draws from the program's generator, writes its failure messages
/// to err.
using Check = std::function<bool(TRandom &rng, std::ostream &err)>;

bool TestFindAxis(TRandom &rng, std::ostream &err);
bool TestMakeBasis(TRandom &rng, std::ostream &err);
bool TestDetToTrk(TRandom &rng, std::ostream &err);
/// Writes the macro of one random 50-point track to `path` (created or
/// truncated); false when the file cannot be written.
bool MakeVisualization(TRandom &rng, const std::string &path);

struct Checks {
  Check findAxis = TestFindAxis;
  Check makeBasis = TestMakeBasis;
  Check detToTrk = TestDetToTrk;
};

/// The program: seed from argv[1] (decimal, not validated: text that is no
/// number gives 0, which makes the generator pick a unique seed), the three
/// checks in order, the macro. Returns the exit status: 0 when every check
/// passed, 1 otherwise.
int Run(int argc, const char *const *argv, std::ostream &out, std::ostream &err,
        const Checks &checks = Checks(),
        const std::string &macroPath = "track.C");

} // namespace bpfit::probe
