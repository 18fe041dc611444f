// What the neutral-current study modules read from the event beside the slices: the largest slice,
// the prongs of a vertex, every hit of the event, the flux record of an interaction, the exposure
// of the subruns, and a classifier that each module instance owns (its own reader and input
// slots, booked in its own beginJob).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecVarPID/RvpFill.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/SubRun.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace TMVA {
class Reader;
}

namespace ncs {

/// The prongs of one vertex: with both instance names empty the association under label alone,
/// else the association (label, inst3D) followed by (label, inst2D), joined in that order. A
/// missing association ends the job with the framework's error.
std::vector<art::Ptr<rb::Prong>> VertexProngs(const art::Event& evt, const art::Ptr<rb::Vertex>& vertex,
                                              const std::string& label, const std::string& inst3D,
                                              const std::string& inst2D);

/// The non-noise slice with the most cells (the first of equals); -1 when none has a cell.
int LargestSlice(const std::vector<rb::Cluster>& slices);

/// Adds a simulated subrun's good protons on target (its "POTSum" under label) to total and
/// prints the subrun's figure.
void AddSubRunPOT(const art::SubRun& sr, const std::string& label, double& total);

/// Writes the one-bin "hTotalPOT" histogram holding total into the module's output directory.
void WriteTotalPOT(double total);

/// The identifier's view of a slice's tracks, in association order.
std::vector<rvp::RvpTrack> RvpTracks(const std::vector<art::Ptr<rb::Track>>& tracks);

/// Every hit of the event's hit list, in collection order.
art::PtrVector<rb::CellHit> AllHits(const art::Event& evt, const std::string& label);

/// The flux record of one interaction: a copy when exactly one is associated, else the default
/// record (found false).
simb::MCFlux FluxOf(const art::Event& evt, const art::Ptr<simb::MCTruth>& truth, const std::string& label,
                    bool& found);

/// A boosted-decision-tree method "BDT method" on up to fifteen float inputs.
class Classifier {
public:
  Classifier();
  ~Classifier();
  /// Binds the names to this instance's slots and books the weights file (opened by that name);
  /// a file that cannot be booked ends the job naming it.
  void Book(const std::vector<std::string>& names, const std::string& file, const std::string& module);
  std::array<float, 15>& Inputs() { return fInputs; }
  float Evaluate();

private:
  std::unique_ptr<TMVA::Reader> fReader;
  std::array<float, 15> fInputs{};
};

/// The classifier input names: the first n of the identifier's fifteen.
std::vector<std::string> InputNames(int n);

}  // namespace ncs
