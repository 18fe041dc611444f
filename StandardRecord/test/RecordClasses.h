// Every record class once, for tests that need the C++ types: ZEV_RECORD_CLASSES(X) calls
// X(SRHeader) and so on, in the schema's order.
#pragma once

#include "StandardRecord/StandardRecord.h"
#include "StandardRecord/SRShowerLID.h"
#include "StandardRecord/SRVertex.h"
#include "StandardRecord/SRLid.h"
#include "StandardRecord/SRTruth.h"
#include "StandardRecord/SRQWEnergy.h"

#define ZEV_RECORD_CLASSES(X) \
  X(StandardRecord) \
  X(SRHeader) \
  X(SRSpill) \
  X(SRSlice) \
  X(SRParentBranch) \
  X(SRMRCCParent) \
  X(SRTrackBranch) \
  X(SRTrack) \
  X(SRProng) \
  X(SRShowerBranch) \
  X(SRShower) \
  X(SRQWShower) \
  X(SRShowerLID) \
  X(SRVertexBranch) \
  X(SRElastic) \
  X(SRVertex) \
  X(SRMichelE) \
  X(SRTrkME) \
  X(SRSlcME) \
  X(SRIDBranch) \
  X(SRRemid) \
  X(SRMuId) \
  X(SRQepid) \
  X(SRELid) \
  X(SRSLid) \
  X(SRLid) \
  X(SRLem) \
  X(SRNuePresel) \
  X(SRRvp) \
  X(SRCosRej) \
  X(SRNueCosRej) \
  X(SRContain) \
  X(SRVeto) \
  X(SRTruthBranch) \
  X(SRGlobalTruth) \
  X(SRNeutrino) \
  X(SRBeam) \
  X(SRTrueParticle) \
  X(SRTrueMichelE) \
  X(SRCosmic) \
  X(SRTruth) \
  X(SRGenerator) \
  X(SRGenParticle) \
  X(SRGenieWeights) \
  X(SREnergyBranch) \
  X(SREnergy) \
  X(SRNumuEnergy) \
  X(SRSLidEnergy) \
  X(SRQWEnergy) \
  X(SRSandbox) \
  X(SRNueSandbox) \
  X(SRQWEid) \
  X(SRNumuSandbox)
