// Test analyzer: per event, the electron-neutrino selection's records reached from the slices
// through their associations (either direction), every pointer resolved; the Michel clusters'
// parents and slices resolved or null. One summary line per event and at the end.
#include <iostream>
#include <string>
#include <vector>

#include "MichelEFilter/MichelECluster.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "NueSandbox/NueSandObj.h"
#include "Preselection/Veto.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/PID.h"
#include "RecoBase/Track.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace presel {

// Broken links between records throw and stop the check, whereas values that merely disagree with
// the slice lower a count in the summary line. Nothing is put into the event.
class NueSelCheck : public art::EDAnalyzer {
public:
  explicit NueSelCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fSlicer(p.get<std::string>("SlicerLabel")), fPresel(p.get<std::string>("PreselLabel")),
      fVeto(p.get<std::string>("VetoLabel")), fSandbox(p.get<std::string>("SandboxLabel")),
      fRvp(p.get<std::string>("RvpLabel")), fMichel(p.get<std::string>("MichelLabel")),
      fSliceMEF(p.get<std::string>("SliceMEFLabel"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel(fSlicer, slices);
    // Each finder is indexed like slices: at(i) lists the records associated with slice i, and is
    // empty if there are none.
    const art::FindManyP<rb::PID> pid(slices, evt, fPresel);
    const art::FindManyP<Veto> veto(slices, evt, fVeto);
    const art::FindManyP<nuesand::NueSandObj> sand(slices, evt, fSandbox);
    // The regression tracks share the sandbox label; the element type tells the two lookups apart.
    const art::FindManyP<rb::Track> regr(slices, evt, fSandbox);
    const art::FindManyP<rvp::RVP> rvp(slices, evt, fRvp);
    const art::FindManyP<me::SliceMEFCluster> mef(slices, evt, fSliceMEF);
    int nPass = 0, nKeep = 0, nSand = 0, nRegr = 0, nRvp = 0, nMef = 0;
    for (std::size_t i = 0; i < slices->size(); ++i) {
      // Only a value of exactly 1 counts as preselected.
      for (const auto& p : pid.at(i)) nPass += p->Value() == 1;
      for (const auto& v : veto.at(i)) {
        nKeep += v->Keep();
        // The veto skips the slices the preselection listed: a vetoed slice passed it.
        if (pid.at(i).empty() || pid.at(i).front()->Value() != 1 || v->NCell() != (*slices)[i].NCell())
          throw cet::exception("NueSelCheck") << "slice " << i << " has a veto record but failed the preselection\n";
      }
      // The stored mean must equal the slice's exactly, so a record tied to the wrong slice shows
      // up as fewer sandboxes than expected.
      for (const auto& s : sand.at(i)) nSand += s->fSliceMean.Z() == (*slices)[i].MeanXYZ().Z();
      nRegr += int(regr.at(i).size());
      for (const auto& r : rvp.at(i)) nRvp += r->NCells() == (*slices)[i].NCell();
      for (const auto& c : mef.at(i)) nMef += c->NCell() > 0;
    }

    art::Handle<std::vector<me::MichelECluster>> michel;
    evt.getByLabel(fMichel, michel);
    // At most one track and one slice are expected per cluster, hence FindOneP, which yields a
    // null pointer when there is none.
    const art::FindOneP<rb::Track> mTrack(michel, evt, fMichel);
    const art::FindOneP<rb::Cluster> mSlice(michel, evt, fMichel);
    int nParent = 0, nNullSlice = 0;
    for (std::size_t i = 0; i < michel->size(); ++i) {
      const me::MichelECluster& c = (*michel)[i];
      // The parent is reached in two ways, by the cluster's own pointer and by the association,
      // and both must lead to a track of the same cell count. The null tests come first, so
      // neither pointer is dereferenced while null.
      if (c.ParentTrack().isNull() || mTrack.at(i).isNull() || c.ParentTrack()->NCell() != mTrack.at(i)->NCell())
        throw cet::exception("NueSelCheck") << "Michel cluster " << i << ": parent track does not resolve\n";
      ++nParent;
      // A cluster without a slice is allowed and is counted apart.
      if (mSlice.at(i).isNull()) ++nNullSlice;
    }
    std::cout << "NueSelCheck: event " << evt.id().event() << " slices " << slices->size() << " preselected " << nPass
              << " kept " << nKeep << " sandboxes " << nSand << " regression tracks " << nRegr << " rvp " << nRvp
              << " michel " << nParent << " (null slice " << nNullSlice << ") slicemef " << nMef << "\n";
    // Reached only when no check threw, so the totals cover events that passed.
    fTotalPass += nPass;
    fTotalRvp += nRvp;
    ++fEvents;
  }

  void endJob() override
  {
    std::cout << "NueSelCheck: " << fEvents << " events, " << fTotalPass << " preselected, " << fTotalRvp
              << " rvp records\n";
  }

private:
  std::string fSlicer, fPresel, fVeto, fSandbox, fRvp, fMichel, fSliceMEF;
  int fEvents = 0, fTotalPass = 0, fTotalRvp = 0;
};

}  // namespace presel

DEFINE_ART_MODULE(presel::NueSelCheck)
