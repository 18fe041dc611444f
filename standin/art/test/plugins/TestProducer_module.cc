// TestProducer: puts a std::vector<int> per event (key "values", default [1, 2, 3]) under
// instance "instance" (default ""), and with "runProducts: true" an int run product (run number
// times 10) in beginRun and an int subrun product (events seen) in endSubRun.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"

#include <vector>

namespace arttest {
  class TestProducer : public art::EDProducer {
  public:
    explicit TestProducer(fhicl::ParameterSet const& ps)
      : fValues(ps.get<std::vector<int>>("values", {1, 2, 3}))
      , fInstance(ps.get<std::string>("instance", ""))
      , fRunProducts(ps.get<bool>("runProducts", false))
    {
      produces<std::vector<int>>(fInstance);
      if (fRunProducts) {
        produces<int, art::InRun>();
        produces<int, art::InSubRun>();
      }
    }
    void produce(art::Event& e) override
    {
      e.put(std::make_unique<std::vector<int>>(fValues), fInstance);
      ++fInSubRun;
    }
    void beginRun(art::Run& r) override
    {
      if (fRunProducts)
        r.put(std::make_unique<int>(static_cast<int>(r.run()) * 10));
    }
    void beginSubRun(art::SubRun&) override { fInSubRun = 0; }
    void endSubRun(art::SubRun& s) override
    {
      if (fRunProducts)
        s.put(std::make_unique<int>(fInSubRun));
    }

  private:
    std::vector<int> fValues;
    std::string fInstance;
    bool fRunProducts;
    int fInSubRun = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestProducer)
