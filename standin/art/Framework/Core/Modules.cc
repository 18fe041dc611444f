#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleType.h"
#include "art/Framework/Core/OutputModule.h"

// The default hooks do nothing; modules override what they need.
namespace art {
  std::string
  to_string(ModuleType t)
  {
    switch (t) {
      case ModuleType::ANALYZER:
        return "analyzer";
      case ModuleType::FILTER:
        return "filter";
      case ModuleType::PRODUCER:
        return "producer";
      case ModuleType::OUTPUT:
        return "output";
      case ModuleType::NON_ART:
        break;
    }
    return "non-art";
  }

  EDProducer::~EDProducer() = default;
  void EDProducer::beginJob() {}
  void EDProducer::endJob() {}
  void EDProducer::reconfigure(fhicl::ParameterSet const&) {}
  void EDProducer::beginRun(Run&) {}
  void EDProducer::endRun(Run&) {}
  void EDProducer::beginSubRun(SubRun&) {}
  void EDProducer::endSubRun(SubRun&) {}
  void EDProducer::respondToOpenInputFile(FileBlock const&) {}
  void EDProducer::respondToCloseInputFile(FileBlock const&) {}

  EDFilter::~EDFilter() = default;
  void EDFilter::beginJob() {}
  void EDFilter::endJob() {}
  void EDFilter::reconfigure(fhicl::ParameterSet const&) {}
  bool EDFilter::beginRun(Run&) { return true; }
  bool EDFilter::endRun(Run&) { return true; }
  bool EDFilter::beginSubRun(SubRun&) { return true; }
  bool EDFilter::endSubRun(SubRun&) { return true; }
  void EDFilter::respondToOpenInputFile(FileBlock const&) {}
  void EDFilter::respondToCloseInputFile(FileBlock const&) {}

  EDAnalyzer::~EDAnalyzer() = default;
  void EDAnalyzer::beginJob() {}
  void EDAnalyzer::endJob() {}
  void EDAnalyzer::reconfigure(fhicl::ParameterSet const&) {}
  void EDAnalyzer::beginRun(Run const&) {}
  void EDAnalyzer::endRun(Run const&) {}
  void EDAnalyzer::beginSubRun(SubRun const&) {}
  void EDAnalyzer::endSubRun(SubRun const&) {}
  void EDAnalyzer::respondToOpenInputFile(FileBlock const&) {}
  void EDAnalyzer::respondToCloseInputFile(FileBlock const&) {}

  OutputModule::~OutputModule() = default;
  void OutputModule::beginJob() {}
  void OutputModule::endJob() {}
  void OutputModule::respondToOpenInputFile(FileBlock const&) {}
  void OutputModule::respondToCloseInputFile(FileBlock const&) {}
  void OutputModule::closeAfterFailure() {}
} // namespace art
