// TestChecker: checks, in a job that reads an event file, what the writing job (process
// "writerProcess") stored: the label "shadowed" resolves to this process's product by default
// and to the writer's with the process named; getManyByType lists the writer's products first;
// the stored Ptrs of "linker" resolve to the writer's "shadowed" values; FindManyP follows the
// stored association in both directions. Any mismatch throws.

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "cetlib_except/exception.h"

#include <vector>

namespace arttest {
  class TestChecker : public art::EDAnalyzer {
  public:
    explicit TestChecker(fhicl::ParameterSet const& ps)
      : fWriter(ps.get<std::string>("writerProcess")), fShadowed(ps.get<std::string>("shadowed")),
        fLinker(ps.get<std::string>("linker")), fExpect(ps.get<int>("expectEvents"))
    {}
    void analyze(art::Event const& e) override
    {
      ++fSeen;
      auto const mine = e.getValidHandle<std::vector<int>>(fShadowed);
      auto const theirs = e.getValidHandle<std::vector<int>>(art::InputTag(fShadowed, "", fWriter));
      require(mine.provenance()->processName() == e.processName(), "the latest process wins");
      require(theirs.provenance()->processName() == fWriter, "a named process is matched exactly");
      std::vector<art::Handle<std::vector<int>>> all;
      e.getManyByType(all);
      require(all.size() >= 2 && all.front().provenance()->processName() == fWriter &&
                all.back().provenance()->processName() == e.processName(),
              "getManyByType lists the older process first");

      auto const ptrs = e.getValidHandle<std::vector<art::Ptr<int>>>(fLinker);
      require(ptrs->size() == theirs->size(), "one stored Ptr per element");
      for (std::size_t i = 0; i < ptrs->size(); ++i)
        require((*ptrs)[i].id() == theirs.id() && *(*ptrs)[i] == (*theirs)[i], "stored Ptrs resolve to the values");

      auto const linked = e.getValidHandle<std::vector<float>>(fLinker);
      art::FindManyP<int> const forward(linked, e, fLinker);
      art::FindManyP<float> const backward(theirs, e, fLinker); // the stored Assns<float,int>, reversed
      require(forward.isValid() && backward.isValid(), "the stored association is found both ways");
      for (std::size_t i = 0; i < linked->size(); ++i) {
        require(forward.at(i).size() == 1 && *forward.at(i)[0] == (*theirs)[i], "forward partner");
        require(backward.at(i).size() == 1 && *backward.at(i)[0] == (*linked)[i], "backward partner");
      }
    }
    void endJob() override { require(fSeen == fExpect, "number of events read"); }

  private:
    void require(bool ok, char const* what) const
    {
      if (!ok)
        throw cet::exception("TestChecker") << "check failed: " << what << " (event " << fSeen << ")\n";
    }
    std::string fWriter, fShadowed, fLinker;
    int fExpect;
    int fSeen = 0;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::TestChecker)
