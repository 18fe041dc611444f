#include "ShowerLID/LIDAssembly.h"

#include <cmath>
#include <fstream>

#include "ShowerLID/NuEEnergyAlg.h"
#include "TTree.h"
#include "Utilities/func/EnvExpansion.h"
#include "cetlib_except/exception.h"

namespace slid {

namespace {

// Hypotheses the best electron is compared with, in the record's order of differences.
constexpr DedxParticleType kOthers[6] = {kPHOTON, kMUON, kPI0, kPROTON, kNEUTRON, kPION};

}  // namespace

int BestElectron(const ShowerLID& lid)
{
  int best = kELECTRON;
  double bestLL = -9999;
  for (DedxParticleType h : kElectronHypotheses) {
    const double ll = double(lid.fPartLongLL.at(h)) + double(lid.fPartTransLL.at(h));
    if (ll > bestLL) {
      bestLL = ll;
      best = h;
    }
  }
  return best;
}

ShowerLID AssembleShowerLID(ParticleIDAlg& pid, NuEEnergyAlg& energy, const ParticleIDAlg::ShowerCol& col,
                            unsigned int iShower, const rb::Vertex& vertex, const rb::Cluster& slice,
                            const art::EventID& evtId, const TVector3& beamDir)
{
  const rb::Shower* shower = col.at(iShower);
  ShowerLID lid(11, 0);
  for (int h = 0; h < kDEDXPARTICLETYPESIZE; ++h) {
    const auto hyp = static_cast<DedxParticleType>(h);
    lid.fPartLongLL[h] = static_cast<float>(pid.DedxLongLL(hyp, shower, col, evtId));
    lid.fPartTransLL[h] = static_cast<float>(pid.DedxTransLL(hyp, shower, col, evtId));
  }
  const int e = BestElectron(lid);
  float diffL[6], diffT[6];
  for (int k = 0; k < 6; ++k) {
    diffL[k] = lid.fPartLongLL.at(e) - lid.fPartLongLL.at(kOthers[k]);
    diffT[k] = lid.fPartTransLL.at(e) - lid.fPartTransLL.at(kOthers[k]);
  }
  lid.SetEGLLL(diffL[0]);
  lid.SetEGLLT(diffT[0]);
  lid.SetEMuLLL(diffL[1]);
  lid.SetEMuLLT(diffT[1]);
  lid.SetEPi0LLL(diffL[2]);
  lid.SetEPi0LLT(diffT[2]);
  lid.SetEPLLL(diffL[3]);
  lid.SetEPLLT(diffT[3]);
  lid.SetENLLL(diffL[4]);
  lid.SetENLLT(diffT[4]);
  lid.SetEPiLLL(diffL[5]);
  lid.SetEPiLLT(diffT[5]);

  lid.SetGap(static_cast<float>(pid.GetGapVertexToShowerStart(shower, vertex.GetXYZ(), evtId)));
  lid.SetPi0mass(static_cast<float>(pid.Pi0Mass(col, iShower, evtId)));
  const double shE = energy.ShowerEnergy(shower, col, evtId);
  const double sumE = energy.ShowerSumEnergy(col, evtId);
  lid.SetShowerEFrac(sumE > 0 ? static_cast<float>(shE / sumE) : 0.f);
  lid.SetCosTheta(static_cast<float>(shower->Dir().Unit().Dot(beamDir.Unit())));
  lid.SetRadius(static_cast<float>(pid.Radius(col, iShower, evtId)));
  lid.SetInverseGLLL(static_cast<float>(pid.DedxInverseLongLL(kPHOTON, shower, col, evtId)));
  lid.SetVertexEnergy(static_cast<float>(energy.VertexEnergy(shower, col, &vertex, &slice, evtId)));
  lid.SetShowerDepEnergy(static_cast<float>(energy.ShowerDepEnergy(shower, col, evtId)));
  lid.SetShowerEnergy(static_cast<float>(shE));
  lid.SetNueEnergy(static_cast<float>(energy.NuEEnergy(col, &slice, static_cast<int>(iShower), evtId)));
  lid.SetHadronicEnergy(static_cast<float>(energy.HadronicEnergy(col, &slice, static_cast<int>(iShower), evtId)));
  // A muon unless the best electron beats the muon by more than 0.2 longitudinally.
  lid.SetIsMuon(!(lid.EMuLLL() > -0.2 && lid.EMuLLT() > -99999));
  return lid;
}

std::vector<double> NetworkInputs(const ShowerLID& lid, bool withE)
{
  std::vector<double> in = {lid.EGLLL(),   lid.EGLLT(), lid.EMuLLL(),  lid.EMuLLT(),        lid.EPi0LLL(), lid.EPi0LLT(),
                            lid.EPLLL(),   lid.EPLLT(), lid.ENLLL(),   lid.ENLLT(),         lid.EPiLLL(),  lid.EPiLLT(),
                            lid.Pi0mass(), lid.ShowerEFrac(), lid.VertexEnergy(), lid.Gap(), lid.CosTheta()};
  if (withE) in.push_back(lid.NueEnergy());
  return in;
}

const std::vector<std::string>& NetworkInputNames(bool withE)
{
  static const std::vector<std::string> shape = {"egLLL", "egLLT", "emuLLL", "emuLLT", "epi0LLL", "epi0LLT",
                                                 "epLLL", "epLLT", "enLLL",  "enLLT",  "epiLLL",  "epiLLT",
                                                 "pi0mass", "shE", "vtxgev", "gap", "costheta"};
  static const std::vector<std::string> shapeE = [] {
    std::vector<std::string> n = shape;
    n.push_back("nuE");
    return n;
  }();
  return withE ? shapeE : shape;
}

std::string NetworkLayout(bool withE)
{
  std::string layout;
  for (const std::string& n : NetworkInputNames(withE)) layout += (layout.empty() ? "@" : ",@") + n;
  return layout + ":22:12:6:type";
}

LIDNetworks::LIDNetworks(const std::string& libraryPath, const std::string& shapeFile, const std::string& shapeEFile)
{
  const std::string dir = util::EnvExpansion(libraryPath);
  // The networks only need their input branches declared; the tree is never filled.
  TTree tree("trainTree_lid", "shower identification inputs", 99);
  tree.SetDirectory(nullptr);
  const std::vector<std::string>& names = NetworkInputNames(true);
  std::vector<double> values(names.size());
  int type = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    tree.Branch(names[i].c_str(), &values[i], (names[i] + "/D").c_str(), 32000);
  tree.Branch("type", &type, "type/I", 32000);
  auto load = [&](bool withE, const std::string& file) {
    // A name that is absolute once expanded stands alone (the committed networks live apart from
    // the library); any other is a name under the library path.
    const std::string name = util::EnvExpansion(file);
    const std::string path = !name.empty() && name.front() == '/' ? name : dir + name;
    auto net = std::make_unique<TMultiLayerPerceptron>(NetworkLayout(withE).c_str(), &tree, "Entry$%2==0", "",
                                                       TNeuron::kSigmoid);
    if (!std::ifstream(path) || !net->LoadWeights(path.c_str()))
      throw cet::exception("FileNotOpen") << "cannot load the network weights " << path << "\n";
    return net;
  };
  fShape = load(false, shapeFile);
  fShapeE = load(true, shapeEFile);
}

double LIDNetworks::Evaluate(const ShowerLID& lid, bool withE) const
{
  std::vector<double> in = NetworkInputs(lid, withE);
  return (withE ? fShapeE : fShape)->Evaluate(0, in.data());
}

}  // namespace slid
