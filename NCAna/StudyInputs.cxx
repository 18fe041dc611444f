/*
 * Turns framework products into plain vectors, a slice index or a copied record for the study
 * modules. The free functions keep no state and work only on what the caller passes in. Classifier
 * does keep state, because its reader holds pointers into its own input array: Book comes first,
 * then the caller fills Inputs, then Evaluate scores what the slots hold.
 */
#include "NCAna/StudyInputs.h"

#include <iostream>
#include <stdexcept>

#include "RecVarPID/func/RvpVariables.h"
#include "SummaryData/POTSum.h"
#include "TH1F.h"
#include "TMVA/Reader.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"

namespace ncs {

std::vector<art::Ptr<rb::Prong>> VertexProngs(const art::Event& evt, const art::Ptr<rb::Vertex>& vertex,
                                              const std::string& label, const std::string& inst3D,
                                              const std::string& inst2D)
{
  // The association finder is built over this one-element list, so index 0 in the helper below is
  // the requested vertex.
  const std::vector<art::Ptr<rb::Vertex>> one{vertex};
  std::vector<art::Ptr<rb::Prong>> out;
  auto add = [&](const art::InputTag& tag) {
    const art::FindManyP<rb::Prong> fm(one, evt, tag);
    const auto& list = fm.at(0);
    out.insert(out.end(), list.begin(), list.end());
  };
  if (inst3D.empty() && inst2D.empty())
    add(art::InputTag(label));
  else {
    add(art::InputTag(label, inst3D));
    add(art::InputTag(label, inst2D));
  }
  return out;
}

// Because most starts at 0 and the test is strict, a slice without cells cannot win: cell counts
// 0, 40, 40 give index 1.
int LargestSlice(const std::vector<rb::Cluster>& slices)
{
  int chosen = -1;
  unsigned int most = 0;
  for (std::size_t i = 0; i < slices.size(); ++i)
    if (!slices[i].IsNoise() && slices[i].NCell() > most) {
      most = slices[i].NCell();
      chosen = int(i);
    }
  return chosen;
}

void AddSubRunPOT(const art::SubRun& sr, const std::string& label, double& total)
{
  const auto pot = sr.getValidHandle<sumdata::POTSum>(label);
  total += pot->totgoodpot;
  std::cout << "POT in subrun " << sr.subRun() << " = " << pot->totgoodpot << std::endl;
}

void WriteTotalPOT(double total)
{
  art::ServiceHandle<art::TFileService> tfs;
  TH1F* h = tfs->make<TH1F>("hTotalPOT", ";; POT", 1, 0, 1);
  // 0.5 lies in the middle of the only bin, so the weight makes its content the total.
  h->Fill(0.5, total);
}

std::vector<rvp::RvpTrack> RvpTracks(const std::vector<art::Ptr<rb::Track>>& tracks)
{
  std::vector<rvp::RvpTrack> out;
  out.reserve(tracks.size());
  for (const art::Ptr<rb::Track>& t : tracks) out.push_back(rvp::MakeRvpTrack(*t));
  return out;
}

art::PtrVector<rb::CellHit> AllHits(const art::Event& evt, const std::string& label)
{
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(label);
  art::PtrVector<rb::CellHit> out;
  out.reserve(hits->size());
  for (std::size_t i = 0; i < hits->size(); ++i) out.push_back(art::Ptr<rb::CellHit>(hits, i));
  return out;
}

simb::MCFlux FluxOf(const art::Event& evt, const art::Ptr<simb::MCTruth>& truth, const std::string& label,
                    bool& found)
{
  const std::vector<art::Ptr<simb::MCTruth>> one{truth};
  const art::FindManyP<simb::MCFlux> fm(one, evt, label);
  // Two associated records count as not found, just as none does, so the caller must check found
  // before using the result.
  found = fm.isValid() && fm.at(0).size() == 1;
  return found ? *fm.at(0).front() : simb::MCFlux();
}

Classifier::Classifier() = default;
// Defined here, where TMVA::Reader is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
Classifier::~Classifier() = default;

void Classifier::Book(const std::vector<std::string>& names, const std::string& file, const std::string& module)
{
  if (names.size() > fInputs.size()) throw std::logic_error("Classifier: too many inputs");
  fReader = std::make_unique<TMVA::Reader>("", false);
  // The reader keeps the address of each slot, so this object must stay where it is after booking;
  // names[i] reads Inputs()[i].
  for (std::size_t i = 0; i < names.size(); ++i) fReader->AddVariable(names[i], &fInputs[i]);
  try {
    // A null result is turned into an exception, so both kinds of failure leave through the
    // handler below with the file name.
    if (!fReader->BookMVA("BDT method", file)) throw std::runtime_error("the reader refused it");
  }
  catch (const std::exception& e) {
    throw cet::exception(module) << "cannot book the " << names.size() << "-input classifier from the weights file \""
                                 << file << "\" (opened from the job's working directory): " << e.what() << "\n";
  }
}

float Classifier::Evaluate() { return float(fReader->EvaluateMVA("BDT method")); }

std::vector<std::string> InputNames(int n) { return {rvp::kRvpInputNames.begin(), rvp::kRvpInputNames.begin() + n}; }

}  // namespace ncs
