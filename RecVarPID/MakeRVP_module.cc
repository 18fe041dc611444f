// The reconstructed-variable electron identifier: per slice that is neither noise nor empty, the
// fifteen inputs (RecVarPID/func/RvpVariables.h) and the outputs of the fifteen- and the
// twelve-input classifiers, stored as one rvp::RVP (pdg 12) associated with the slice.
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "RecVarPID/RVP.h"
#include "RecVarPID/func/RvpVariables.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "TMVA/Reader.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/EnvExpansion.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace rvp {

class MakeRVP : public art::EDProducer {
public:
  explicit MakeRVP(const fhicl::ParameterSet& p);
  void produce(art::Event& evt) override;

private:
  void Book(TMVA::Reader& reader, int nInputs, const std::string& file);

  std::string fSlicerLabel, fTrackLabel, fVertexLabel, fProngLabel, fProng3DInstance, fProng2DInstance;
  std::array<float, 15> fInputs{};
  std::unique_ptr<TMVA::Reader> fReader15, fReader12;
};

MakeRVP::MakeRVP(const fhicl::ParameterSet& p)
  : fSlicerLabel(p.get<std::string>("SlicerLabel")), fTrackLabel(p.get<std::string>("TrackLabel")),
    fVertexLabel(p.get<std::string>("VertexLabel")), fProngLabel(p.get<std::string>("ProngLabel")),
    fProng3DInstance(p.get<std::string>("Prong3DInstance")), fProng2DInstance(p.get<std::string>("Prong2DInstance"))
{
  const std::string dir = util::EnvExpansion(p.get<std::string>("WeightsDir"));
  fReader15 = std::make_unique<TMVA::Reader>("");
  fReader12 = std::make_unique<TMVA::Reader>("");
  Book(*fReader15, 15, dir + p.get<std::string>("Weights15"));
  Book(*fReader12, 12, dir + p.get<std::string>("Weights12"));
  produces<std::vector<RVP>>();
  produces<art::Assns<RVP, rb::Cluster>>();
}

void MakeRVP::Book(TMVA::Reader& reader, int nInputs, const std::string& file)
{
  for (int i = 0; i < nInputs; ++i) reader.AddVariable(kRvpInputNames[i], &fInputs[i]);
  try {
    if (!reader.BookMVA("BDT method", file.c_str())) throw std::runtime_error("the reader refused it");
  }
  catch (const std::exception& e) {
    throw cet::exception("MakeRVP") << "cannot book the " << nInputs << "-input classifier from \"" << file
                                    << "\": " << e.what() << "\n";
  }
}

void MakeRVP::produce(art::Event& evt)
{
  auto records = std::make_unique<std::vector<RVP>>();
  auto assns = std::make_unique<art::Assns<RVP, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSlicerLabel, slices);
  const std::vector<rb::Cluster>& slcs = *slices;
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fTrackLabel);
  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  const art::FindManyP<rb::Prong> fmProng3D(slices, evt, art::InputTag(fProngLabel, fProng3DInstance));
  const art::FindManyP<rb::Prong> fmProng2D(slices, evt, art::InputTag(fProngLabel, fProng2DInstance));
  art::ServiceHandle<calib::Calibrator> cal;

  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    if (slice.IsNoise() || slice.NCell() == 0) continue;

    RvpSlice in;
    in.nCells = slice.NCell();
    in.minPlane = slice.MinPlane(geo::kXorY);
    in.nPlanes = slice.ExtentPlane(geo::kXorY);
    const double wx = slice.NXCell() ? slice.W(slice.XCell(0).get()) : 0;
    const double wy = slice.NYCell() ? slice.W(slice.YCell(0).get()) : 0;
    in.hits.reserve(slice.NCell());
    for (unsigned int k = 0; k < slice.NCell(); ++k) {
      const art::Ptr<rb::CellHit> h = slice.Cell(k);
      const bool isX = h->View() == geo::kX;
      const rb::RecoHit rh = cal->MakeRecoHit(*h, isX ? wx : wy);
      RvpHit hit;
      hit.plane = h->Plane();
      hit.isX = isX;
      hit.calibrated = rh.IsCalibrated();
      if (hit.calibrated) {
        hit.x = rh.X();
        hit.y = rh.Y();
        hit.z = rh.Z();
        hit.gev = rh.GeV();
        hit.peCorr = rh.PECorr();
      }
      in.hits.push_back(hit);
    }
    if (fmTrack.isValid())
      for (const art::Ptr<rb::Track>& t : fmTrack.at(i))
        if (t->TotalLength() > in.longestTrackLength) {
          in.longestTrackLength = t->TotalLength();
          in.longestTrackCells = t->NCell();
        }

    in.hasVertex = fmVertex.isValid() && !fmVertex.at(i).empty();
    if (in.hasVertex) {
      for (const art::FindManyP<rb::Prong>* fm : {&fmProng3D, &fmProng2D}) {
        if (!fm->isValid()) continue;
        for (const art::Ptr<rb::Prong>& p : fm->at(i)) {
          RvpProng pr;
          pr.noise = p->IsNoise();
          pr.is3D = p->Is3D();
          pr.inXView = p->View() == geo::kX;
          const double pwx = p->NXCell() ? p->W(p->XCell(0).get()) : 0;
          const double pwy = p->NYCell() ? p->W(p->YCell(0).get()) : 0;
          for (unsigned int k = 0; k < p->NCell(); ++k) {
            const art::Ptr<rb::CellHit> h = p->Cell(k);
            const bool isX = h->View() == geo::kX;
            const rb::RecoHit rh = cal->MakeRecoHit(*h, isX ? pwx : pwy);
            if (!rh.IsCalibrated()) continue;
            pr.energy += rh.GeV();
            (isX ? pr.energyX : pr.energyY) += rh.GeV();
          }
          in.prongs.push_back(pr);
        }
      }
    }

    fInputs = ComputeRvpInputs(in);
    const float out15 = fReader15->EvaluateMVA("BDT method");
    const float out12 = fReader12->EvaluateMVA("BDT method");
    const std::array<float, 15>& v = fInputs;
    records->emplace_back(12, unsigned(v[0]), v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], int(v[10]), v[11],
                          out15, int(v[12]), v[13], v[14], out12);
    util::CreateAssn(*this, evt, *records, art::Ptr<rb::Cluster>(slices, i), *assns);
  }

  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace rvp

DEFINE_ART_MODULE(rvp::MakeRVP)
