// Checks, in a job that read the round-trip file, every product of the writer: each equals, byte
// for byte through its codec, the product made anew from the read products' pointers; stored
// pointers resolve to the read objects; associations and filter lists work after the read. Any
// mismatch throws.
#include <sstream>
#include <string>
#include <typeinfo>

#include "RecoBase/test/io/EdmProducts.h"
#include "RootIO/Codec.h"
#include "Simulation/ParticleNavigator.h"
#include "TBufferFile.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "cetlib_except/exception.h"

namespace edmio {

class EdmChecker : public art::EDAnalyzer {
public:
  explicit EdmChecker(const fhicl::ParameterSet& ps) : fLabel(ps.get<std::string>("WriterLabel")) {}

  void analyze(const art::Event& e) override
  {
    ++fEvents;
    const auto hits = Same<std::vector<rb::CellHit>>(e, Hits());
    Same<std::vector<rawdata::RawDigit>>(e, Digits());
    Same<std::vector<rawdata::RawTrigger>>(e, Triggers());
    const auto slices = Same<std::vector<rb::Cluster>>(e, Slices(hits.id(), *hits));
    const auto prongs = Same<std::vector<rb::Prong>>(e, Prongs(hits.id(), *hits));
    const auto tracks = Same<std::vector<rb::Track>>(e, Tracks(hits.id(), *hits));
    Same<std::vector<rb::Shower>>(e, Showers(hits.id(), *hits));
    const auto vertices = Same<std::vector<rb::Vertex>>(e, Vertices(slices.id(), prongs.id(), tracks.id()));
    Same<std::vector<rb::HoughResult>>(e, Hough());
    Same<std::vector<rb::PID>>(e, {rb::PID(13, 0.8), rb::PID(11, 0.1)});
    Same<std::vector<rb::Energy>>(e, {rb::Energy(1.5f)});
    Same<rb::FilterList<rb::Cluster>>(e, Filter(slices.id()));
    Same<std::vector<simb::MCTruth>>(e, Truth());
    Same<std::vector<simb::MCFlux>>(e, Flux());
    Same<std::vector<simb::GTruth>>(e, GenieTruth());
    const auto particles = Same<std::vector<sim::Particle>>(e, Particles());
    const auto deposits = Same<std::vector<sim::FLSHitList>>(e, Deposits());
    Same<std::vector<sim::PhotonSignal>>(e, Photons());
    Same<std::vector<rwgt::GENIEReweightTable>>(e, Reweight());
    Same<std::vector<sim::FilterFlags>>(e, Flags());

    // Values as the writer made them (the byte comparison cannot tell a dropped member).
    const rb::Cluster& s0 = (*slices)[0];
    Require(s0.NXCell() == 3 && s0.NYCell() == 2 && s0.ID() == 3 && !s0.IsNoise() && (*slices)[1].IsNoise(),
            "slice contents");
    Require(s0.Weight(2) == 0.25 && s0.Weight(0) == 1, "slice weights");
    // Stored pointers resolve to the read hits.
    for (unsigned int i = 0; i < s0.NCell(); ++i) {
      const art::Ptr<rb::CellHit> h = s0.Cell(i);
      Require(h.id() == hits.id() && h.get() == &(*hits)[h.key()], "slice hit pointers resolve");
    }
    const rb::CellHit& h3 = (*hits)[3];
    Require(h3.Plane() == 3 && h3.Cell() == 8 && h3.View() == geo::kX && !h3.GoodTiming() && h3.ID() == 4 &&
              h3.PE() == 42.0f && h3.IsMC() && h3.NADC() == 3 && h3.TDC() == 1920 && h3.Channel() == 3008,
            "hit fields");
    const rb::Track& t = (*tracks)[0];
    Require(t.NTrajectoryPoints() == 3 && t.Stop() == TVector3(7.5, 0, 30) && t.View() == geo::kX &&
              t.Start() == TVector3(5, 0, 10) && t.XCell(1)->Plane() == 3,
            "track trajectory");
    const rb::Vertex& v = (*vertices)[0];
    Require(v.ClustersProngsAndTracks(0) == &t && v.ClustersProngsAndTracks(1) == &(*prongs)[0] &&
              v.ClustersProngsAndTracks(2) == &s0 && v.GetT() == 225,
            "vertex pointers resolve");
    art::FindManyP<rb::Track> sliceTracks(slices, e, fLabel);
    Require(sliceTracks.isValid() && sliceTracks.at(0).size() == 1 && sliceTracks.at(0)[0].get() == &t &&
              sliceTracks.at(1).empty(),
            "slice-track association");
    art::FindManyP<rb::Cluster> vertexSlices(vertices, e, fLabel);
    Require(vertexSlices.isValid() && vertexSlices.at(0).size() == 1 && vertexSlices.at(0)[0].get() == &s0,
            "vertex-slice association read backwards");
    Require(rb::IsFiltered(e, art::Ptr<rb::Cluster>(slices, 1)) && !rb::IsFiltered(e, art::Ptr<rb::Cluster>(slices, 0)), "filter list after the read");

    const auto truth = e.getValidHandle<std::vector<simb::MCTruth>>(fLabel);
    const simb::MCNeutrino& nu = (*truth)[0].GetNeutrino();
    Require((*truth)[0].NeutrinoSet() && nu.Lepton().PdgCode() == 13 && nu.InteractionType() == simb::kCCQE &&
              nu.Target() == 1000060120 && nu.Lepton().Daughter(0) == 5 && nu.Lepton().Gvz() == 3,
            "generator record");
    art::FindManyP<sim::Particle> truthParticles(truth, e, fLabel);
    Require(truthParticles.isValid() && truthParticles.at(0).size() == 3, "truth-particle association");
    sim::ParticleNavigator nav(*particles);
    Require(sim::ParticleHistory(&nav, 3).size() == 3 && nav.EveId(3) == 1 && nav[3]->EndProcess() == "phot" &&
              nav[2]->NumberTrajectoryPoints() == 3 && nav[2]->Daughter(0) == 3,
            "particles after the read");
    const sim::FLSHit& dep = (*deposits)[0].fHits[1];
    std::ostringstream os;
    Require(dep.IsFLSHitReasonable(true, os) && dep.GetCellUniqueId() == 0x12345678Aull && dep.GetNSteps() == 2,
            "deposits after the read");
  }

  void endJob() override { Require(fEvents == 2, "two events read"); }

private:
  template <class T>
  static std::string Bytes(const T& obj)
  {
    const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(typeid(T));
    if (!codec) throw cet::exception("EdmChecker") << "no codec for " << typeid(T).name();
    TBufferFile b;
    codec->fWrite(b, &obj);
    return std::string(b.Buffer(), b.Length());
  }

  template <class T>
  art::ValidHandle<T> Same(const art::Event& e, const T& expected) const
  {
    const art::ValidHandle<T> h = e.getValidHandle<T>(fLabel);
    if (Bytes(*h) != Bytes(expected))
      throw cet::exception("EdmChecker") << "the read " << typeid(T).name() << " differs from the written one";
    return h;
  }

  void Require(bool ok, const char* what) const
  {
    if (!ok) throw cet::exception("EdmChecker") << "check failed: " << what << " (event " << fEvents << ")";
  }

  std::string fLabel;
  int fEvents = 0;
};

}  // namespace edmio

DEFINE_ART_MODULE(edmio::EdmChecker)
