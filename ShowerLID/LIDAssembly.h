// Filling the shower-identification records from the identification algorithm and the energy
// estimator, and the inputs and networks of their two outputs. Shared by the record producer and
// the network training-sample writer, so both see the same values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"
#include "RecoBase/Vertex.h"
#include "ShowerLID/ParticleIDAlg.h"
#include "ShowerLID/ShowerLID.h"
#include "TMultiLayerPerceptron.h"

namespace slid {

class NuEEnergyAlg;

/// The electron hypotheses a shower is compared as (inclusive, then the four interaction modes).
inline constexpr DedxParticleType kElectronHypotheses[5] = {kELECTRON, kELECTRONCCQE, kELECTRONCCRES, kELECTRONCCDIS,
                                                            kELECTRONCCCOH};

/// The record of shower `iShower` of the slice's collection `col` without its network outputs:
/// every hypothesis' log-likelihoods, the differences of the best electron hypothesis against
/// photon, muon, neutral pion, proton, neutron and charged pion, the shape variables (the gap to
/// `vertex`, cos θ against `beamDir`), the energies with this shower as the electron, the muon flag.
ShowerLID AssembleShowerLID(ParticleIDAlg& pid, NuEEnergyAlg& energy, const ParticleIDAlg::ShowerCol& col,
                            unsigned int iShower, const rb::Vertex& vertex, const rb::Cluster& slice,
                            const art::EventID& evtId, const TVector3& beamDir);

/// The best electron hypothesis of a record's maps: the largest LLL + LLT, strictly above −9999.
int BestElectron(const ShowerLID& lid);

/// The network inputs: egLLL, egLLT, emuLLL, emuLLT, epi0LLL, epi0LLT, epLLL, epLLT, enLLL, enLLT,
/// epiLLL, epiLLT, pi0mass, shE (the shower's fraction of the slice's shower energy,
/// `ShowerEFrac`, as the builder's input of that name), vtxgev, gap, costheta, and with `withE` nuE.
std::vector<double> NetworkInputs(const ShowerLID& lid, bool withE);
/// The input names in that order (the training tree's branches).
const std::vector<std::string>& NetworkInputNames(bool withE);
/// Layout of the network without (with) the energy input.
std::string NetworkLayout(bool withE);

/// The two networks, built on their layouts and loaded from "<libraryPath><file>", or from "<file>"
/// alone when it is absolute (both environment-expanded); a missing or unreadable weight file
/// throws cet::exception "FileNotOpen" naming it.
class LIDNetworks {
public:
  LIDNetworks(const std::string& libraryPath, const std::string& shapeFile, const std::string& shapeEFile);
  /// Output 0 of the network without (with) the energy input.
  double Evaluate(const ShowerLID& lid, bool withE) const;

private:
  std::unique_ptr<TMultiLayerPerceptron> fShape, fShapeE;
};

}  // namespace slid
