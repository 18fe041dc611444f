#pragma once
// art::EDAnalyzer: base of modules that read products and put nothing.

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/detail/ModuleBase.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class EDAnalyzer : public detail::ModuleBase {
  public:
    EDAnalyzer() = default;
    explicit EDAnalyzer(fhicl::ParameterSet const&) {}
    ~EDAnalyzer() override;

    virtual void analyze(Event const&) = 0;
    virtual void beginJob();
    virtual void endJob();
    virtual void reconfigure(fhicl::ParameterSet const&);
    virtual void beginRun(Run const&);
    virtual void endRun(Run const&);
    virtual void beginSubRun(SubRun const&);
    virtual void endSubRun(SubRun const&);
    virtual void respondToOpenInputFile(FileBlock const&);
    virtual void respondToCloseInputFile(FileBlock const&);

    CLHEP::HepRandomEngine&
    createEngine(long seed, std::string const& kind = "HepJamesRandom", std::string const& label = {})
    {
      return makeEngine(seed, kind, label);
    }
  };
} // namespace art
