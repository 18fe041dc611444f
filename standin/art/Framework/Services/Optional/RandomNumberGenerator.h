#pragma once
// art::RandomNumberGenerator: per-module CLHEP engines. A module creates its engines in its
// constructor (createEngine); getEngine() returns the engine of the module being run, also when
// a service or helper class asks on its behalf. The same seed gives the same sequence.

#include "art/Framework/Services/Registry/ServiceMacros.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace CLHEP {
  class HepRandomEngine;
}

namespace art {
  class RandomNumberGenerator {
  public:
    using base_engine_t = CLHEP::HepRandomEngine;
    using seed_t = long;
    using label_t = std::string;

    explicit RandomNumberGenerator(fhicl::ParameterSet const&);
    ~RandomNumberGenerator();

    /// The current module's engine `engine_label`; throws LogicError outside a module or when
    /// the module made no such engine.
    base_engine_t& getEngine(label_t const& engine_label = {}) const;

    /// Framework (through createEngine of the module bases): makes engine `engine_label` of
    /// module `moduleLabel`. Kinds: HepJamesRandom, RanecuEngine, MTwistEngine, RanluxEngine,
    /// Ranlux64Engine, DRand48Engine, DualRand, TripleRand, Hurd160Engine, Hurd288Engine,
    /// RanshiEngine, and G4Engine (CLHEP's static engine, seeded and adopted). Throws
    /// Configuration for an unknown kind, LogicError for an engine made twice.
    base_engine_t& createEngine(std::string const& moduleLabel, seed_t seed, std::string const& kind,
                                label_t const& engine_label);

  private:
    struct Engine {
      std::unique_ptr<base_engine_t> owned; // null for G4Engine
      base_engine_t* engine;
    };
    std::map<std::pair<std::string, std::string>, Engine> fEngines;
  };
} // namespace art

DECLARE_ART_SERVICE(art::RandomNumberGenerator, LEGACY)
