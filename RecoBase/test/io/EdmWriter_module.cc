// Puts every data-model product of the round trip, with pointers and associations among them.
#include "RecoBase/test/io/EdmProducts.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"

namespace edmio {

class EdmWriter : public art::EDProducer {
public:
  explicit EdmWriter(const fhicl::ParameterSet&)
  {
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rawdata::RawTrigger>>();
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Prong>>();
    produces<std::vector<rb::Track>>();
    produces<std::vector<rb::Shower>>();
    produces<std::vector<rb::Vertex>>();
    produces<std::vector<rb::HoughResult>>();
    produces<std::vector<rb::PID>>();
    produces<std::vector<rb::Energy>>();
    produces<rb::FilterList<rb::Cluster>>();
    produces<art::Assns<rb::Cluster, rb::Track>>();
    produces<art::Assns<rb::Cluster, rb::Vertex>>();
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<simb::MCFlux>>();
    produces<std::vector<simb::GTruth>>();
    produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
    produces<std::vector<sim::Particle>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<std::vector<sim::PhotonSignal>>();
    produces<std::vector<rwgt::GENIEReweightTable>>();
    produces<std::vector<sim::FilterFlags>>();
    produces<art::Assns<simb::MCTruth, sim::Particle>>();
  }

  void produce(art::Event& e) override
  {
    const art::ProductID hits = getProductID<std::vector<rb::CellHit>>(e);
    const art::ProductID slices = getProductID<std::vector<rb::Cluster>>(e);
    const art::ProductID prongs = getProductID<std::vector<rb::Prong>>(e);
    const art::ProductID tracks = getProductID<std::vector<rb::Track>>(e);
    const art::ProductID vertices = getProductID<std::vector<rb::Vertex>>(e);
    const art::ProductID truth = getProductID<std::vector<simb::MCTruth>>(e);
    const art::ProductID flux = getProductID<std::vector<simb::MCFlux>>(e);
    const art::ProductID particles = getProductID<std::vector<sim::Particle>>(e);

    e.put(std::make_unique<std::vector<rawdata::RawDigit>>(Digits()));
    e.put(std::make_unique<std::vector<rawdata::RawTrigger>>(Triggers()));
    const std::vector<rb::CellHit> h = Hits();
    e.put(std::make_unique<std::vector<rb::CellHit>>(h));
    e.put(std::make_unique<std::vector<rb::Cluster>>(Slices(hits, h)));
    e.put(std::make_unique<std::vector<rb::Prong>>(Prongs(hits, h)));
    e.put(std::make_unique<std::vector<rb::Track>>(Tracks(hits, h)));
    e.put(std::make_unique<std::vector<rb::Shower>>(Showers(hits, h)));
    e.put(std::make_unique<std::vector<rb::Vertex>>(Vertices(slices, prongs, tracks)));
    e.put(std::make_unique<std::vector<rb::HoughResult>>(Hough()));
    e.put(std::make_unique<std::vector<rb::PID>>(std::vector<rb::PID>{rb::PID(13, 0.8), rb::PID(11, 0.1)}));
    e.put(std::make_unique<std::vector<rb::Energy>>(std::vector<rb::Energy>{rb::Energy(1.5f)}));
    e.put(std::make_unique<rb::FilterList<rb::Cluster>>(Filter(slices)));
    auto sliceTrack = std::make_unique<art::Assns<rb::Cluster, rb::Track>>();
    sliceTrack->addSingle(PtrOf<rb::Cluster>(slices, 0), PtrOf<rb::Track>(tracks, 0));
    e.put(std::move(sliceTrack));
    auto sliceVertex = std::make_unique<art::Assns<rb::Cluster, rb::Vertex>>();
    sliceVertex->addSingle(PtrOf<rb::Cluster>(slices, 0), PtrOf<rb::Vertex>(vertices, 0));
    e.put(std::move(sliceVertex));

    e.put(std::make_unique<std::vector<simb::MCTruth>>(Truth()));
    e.put(std::make_unique<std::vector<simb::MCFlux>>(Flux()));
    e.put(std::make_unique<std::vector<simb::GTruth>>(GenieTruth()));
    auto truthFlux = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
    truthFlux->addSingle(PtrOf<simb::MCTruth>(truth, 0), PtrOf<simb::MCFlux>(flux, 0));
    e.put(std::move(truthFlux));
    e.put(std::make_unique<std::vector<sim::Particle>>(Particles()));
    e.put(std::make_unique<std::vector<sim::FLSHitList>>(Deposits()));
    e.put(std::make_unique<std::vector<sim::PhotonSignal>>(Photons()));
    e.put(std::make_unique<std::vector<rwgt::GENIEReweightTable>>(Reweight()));
    e.put(std::make_unique<std::vector<sim::FilterFlags>>(Flags()));
    auto truthParticles = std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>();
    for (std::size_t i = 0; i < 3; ++i)
      truthParticles->addSingle(PtrOf<simb::MCTruth>(truth, 0), PtrOf<sim::Particle>(particles, i));
    e.put(std::move(truthParticles));
  }
};

}  // namespace edmio

DEFINE_ART_MODULE(edmio::EdmWriter)
