// FaultLoad: a job that keeps writing, for the tests of what its files look like when the machine
// fails under it. Each event puts a std::vector<int> of "size" values (varying, so that baskets
// do not compress to nothing) and fills a tree and a histogram of the histogram file.
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

#include "TH1F.h"
#include "TTree.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace arttest {
  class FaultLoad : public art::EDProducer {
  public:
    explicit FaultLoad(fhicl::ParameterSet const& ps) : fSize(ps.get<int>("size", 1000))
    {
      produces<std::vector<int>>();
      art::ServiceHandle<art::TFileService> tfs;
      fHist = tfs->make<TH1F>("load", "values", 100, 0., 1e6);
      fTree = tfs->make<TTree>("load", "one entry per event");
      fTree->Branch("values", &fRow);
    }
    void produce(art::Event& e) override
    {
      auto v = std::make_unique<std::vector<int>>(static_cast<std::size_t>(fSize));
      for (int& x : *v) {
        fState = fState * 6364136223846793005ull + 1442695040888963407ull;
        x = static_cast<int>(fState >> 44);
      }
      fRow = *v;
      fHist->Fill(double(v->front()));
      fTree->Fill();
      e.put(std::move(v));
    }

  private:
    int fSize;
    std::uint64_t fState = 1;
    std::vector<int> fRow;
    TH1F* fHist = nullptr;
    TTree* fTree = nullptr;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::FaultLoad)
