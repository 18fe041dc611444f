#include "art/Framework/Services/Optional/RandomNumberGenerator.h"

#include "art/Framework/Core/detail/ModuleContext.h"
#include "canvas/Utilities/Exception.h"

#include "CLHEP/Random/DRand48Engine.h"
#include "CLHEP/Random/DualRand.h"
#include "CLHEP/Random/Hurd160Engine.h"
#include "CLHEP/Random/Hurd288Engine.h"
#include "CLHEP/Random/JamesRandom.h"
#include "CLHEP/Random/MTwistEngine.h"
#include "CLHEP/Random/Random.h"
#include "CLHEP/Random/RanecuEngine.h"
#include "CLHEP/Random/Ranlux64Engine.h"
#include "CLHEP/Random/RanluxEngine.h"
#include "CLHEP/Random/RanshiEngine.h"
#include "CLHEP/Random/TripleRand.h"

namespace art {
  RandomNumberGenerator::RandomNumberGenerator(fhicl::ParameterSet const&) {}
  RandomNumberGenerator::~RandomNumberGenerator() = default;

  namespace {
    std::unique_ptr<CLHEP::HepRandomEngine>
    makeEngine(std::string const& kind)
    {
      if (kind == "HepJamesRandom")
        return std::make_unique<CLHEP::HepJamesRandom>();
      if (kind == "RanecuEngine")
        return std::make_unique<CLHEP::RanecuEngine>();
      if (kind == "MTwistEngine")
        return std::make_unique<CLHEP::MTwistEngine>();
      if (kind == "RanluxEngine")
        return std::make_unique<CLHEP::RanluxEngine>();
      if (kind == "Ranlux64Engine")
        return std::make_unique<CLHEP::Ranlux64Engine>();
      if (kind == "DRand48Engine")
        return std::make_unique<CLHEP::DRand48Engine>();
      if (kind == "DualRand")
        return std::make_unique<CLHEP::DualRand>();
      if (kind == "TripleRand")
        return std::make_unique<CLHEP::TripleRand>();
      if (kind == "Hurd160Engine")
        return std::make_unique<CLHEP::Hurd160Engine>();
      if (kind == "Hurd288Engine")
        return std::make_unique<CLHEP::Hurd288Engine>();
      if (kind == "RanshiEngine")
        return std::make_unique<CLHEP::RanshiEngine>();
      return nullptr;
    }
  } // namespace

  RandomNumberGenerator::base_engine_t&
  RandomNumberGenerator::createEngine(std::string const& moduleLabel, seed_t seed, std::string const& kind,
                                      label_t const& engineLabel)
  {
    auto const key = std::make_pair(moduleLabel, engineLabel);
    if (fEngines.count(key))
      throw Exception(errors::LogicError)
        << "RandomNumberGenerator: module " << moduleLabel << " already has an engine labelled \""
        << engineLabel << "\"\n";
    if (seed < 0 || seed > 900000000L)
      throw Exception(errors::Configuration)
        << "RandomNumberGenerator: seed " << seed << " of module " << moduleLabel
        << " is outside [0, 900000000]\n";
    Engine e;
    if (kind == "G4Engine") {
      e.engine = CLHEP::HepRandom::getTheEngine();
      e.engine->setSeed(seed, 0);
    }
    else {
      e.owned = makeEngine(kind);
      if (!e.owned)
        throw Exception(errors::Configuration)
          << "RandomNumberGenerator: unknown engine kind \"" << kind << "\" requested by module "
          << moduleLabel << '\n';
      e.engine = e.owned.get();
      e.engine->setSeed(seed, 0);
    }
    return *fEngines.emplace(key, std::move(e)).first->second.engine;
  }

  RandomNumberGenerator::base_engine_t&
  RandomNumberGenerator::getEngine(label_t const& engineLabel) const
  {
    ModuleDescription const* md = detail::currentModule();
    if (!md)
      throw Exception(errors::LogicError)
        << "RandomNumberGenerator::getEngine called outside of any module\n";
    auto const it = fEngines.find(std::make_pair(md->moduleLabel(), engineLabel));
    if (it == fEngines.end())
      throw Exception(errors::LogicError)
        << "RandomNumberGenerator::getEngine: module " << md->moduleLabel() << " ("
        << md->moduleName() << ") has no engine labelled \"" << engineLabel
        << "\"; create it with createEngine in the module's constructor\n";
    return *it->second.engine;
  }
} // namespace art

namespace {
  art::detail::ServiceRegistrar const rngRegistrar{"art::RandomNumberGenerator", [] {
    return std::unique_ptr<art::detail::ServiceHelperBase>(
      std::make_unique<art::detail::ServiceHelper<art::RandomNumberGenerator>>());
  }};
}
