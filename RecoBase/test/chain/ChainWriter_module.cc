// Job A of the chain: puts hits, slices pointing into them, a slice-hit association made while
// the slices are being built, filter flags, the test-only products, and the run and subrun
// records (the detector description text, an int, the exposure).
#include <cstring>
#include <new>

#include "RecoBase/test/chain/ChainProducts.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "canvas/Persistency/Common/Assns.h"

namespace chaintest {

class ChainWriter : public art::EDProducer {
public:
  explicit ChainWriter(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rb::Cluster>>();
    produces<art::Assns<rb::Cluster, rb::CellHit>>();
    produces<std::vector<sim::FilterFlags>>();
    produces<NtRow>();
    produces<std::vector<int>>("asWritten");
    produces<std::vector<ChainTrack>>();
    produces<std::map<int, Mean>>();
    produces<std::vector<std::vector<float>>>();
    produces<Sentinels>();
    produces<int, art::InRun>();
    produces<sumdata::RunData, art::InRun>();
    produces<sumdata::POTSum, art::InSubRun>();
    TrapInvalidOperations();
  }

  void beginRun(art::Run& r) override
  {
    r.put(std::make_unique<int>(RunNumberProduct(r.run())));
    r.put(std::make_unique<sumdata::RunData>(onyxdaq::cnv::kFARDET, "chain-fardet", GdmlText()));
  }

  void endSubRun(art::SubRun& s) override { s.put(std::make_unique<sumdata::POTSum>(Exposure(s.subRun()))); }

  void produce(art::Event& e) override
  {
    const art::ProductID hitsID = getProductID<std::vector<rb::CellHit>>(e);
    const std::vector<rb::CellHit> hits = edmio::Hits();
    auto slices = std::make_unique<std::vector<rb::Cluster>>(edmio::Slices(hitsID, hits));
    auto sliceHits = std::make_unique<art::Assns<rb::Cluster, rb::CellHit>>();
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const art::PtrVector<rb::CellHit> all = (*slices)[i].AllCells();
      // Each slice's hits in reverse, so that pair order differs from the PtrVector's.
      for (std::size_t k = all.size(); k-- > 0;)
        if (!util::CreateAssn(*this, e, *slices, all[k], *sliceHits, i))
          throw cet::exception("ChainWriter") << "CreateAssn failed for slice " << i;
    }
    e.put(std::make_unique<std::vector<ChainTrack>>(Tracks(hitsID, hits)));
    e.put(std::make_unique<std::vector<rb::CellHit>>(hits));
    e.put(std::move(slices));
    e.put(std::move(sliceHits));
    e.put(std::make_unique<std::vector<sim::FilterFlags>>(edmio::Flags()));
    PutRow(e);
    e.put(std::make_unique<std::map<int, Mean>>(PlaneMeans()));
    e.put(std::make_unique<std::vector<std::vector<float>>>(Waveforms()));
    e.put(std::make_unique<Sentinels>(MakeSentinels()));
  }

private:
  /// The row is built in storage that holds a per-event pattern, so the members the constructor
  /// leaves alone hold known values; "asWritten" records every member's bytes as put.
  void PutRow(art::Event& e)
  {
    void* mem = ::operator new(sizeof(NtRow));
    int* words = static_cast<int*>(mem);
    for (std::size_t i = 0; i < sizeof(NtRow) / sizeof(int); ++i) words[i] = int(0x5A5A0000u + e.event() * 16 + i);
    std::unique_ptr<NtRow> row(new (mem) NtRow);
    row->fRun = int(e.run());
    row->fEvent = int(e.event());
    row->fNHits = int(edmio::kNHits);
    auto asWritten = std::make_unique<std::vector<int>>();
    for (const NtField& f : kNtFields) {
      int v;
      std::memcpy(&v, &((*row).*f.fMember), sizeof v);
      asWritten->push_back(v);
    }
    e.put(std::move(row));
    e.put(std::move(asWritten), "asWritten");
  }
};

}  // namespace chaintest

DEFINE_ART_MODULE(chaintest::ChainWriter)
