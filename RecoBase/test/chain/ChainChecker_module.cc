// Job C of the chain, over job B's file (which holds job A's products too): the shadowed label
// gives B's hits by default and A's with the process named; getManyByType lists A before B;
// every stored pointer of A (PtrVectors, plain Ptr vectors, the association) resolves to A's
// hits, not B's; read values equal the written ones byte for byte, signalling NaNs and
// uninitialised members included; the input file is named before the first beginRun and the
// run record was seen by the RunWatcher service before each beginRun. A mismatch throws,
// naming what differs.
#include <cstring>
#include <sstream>
#include <string>
#include <typeinfo>

#include "RecoBase/test/chain/ChainProducts.h"
#include "RecoBase/test/chain/RunWatcher.h"
#include "RootIO/Codec.h"
#include "TBufferFile.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"

namespace chaintest {

namespace {

/// The object as its codec streams it: equal strings mean bit-exact equal members.
template <class T>
std::string Bytes(const T& obj)
{
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(typeid(T));
  if (!codec) throw cet::exception("ChainChecker") << "no codec for " << typeid(T).name();
  TBufferFile b;
  codec->fWrite(b, &obj);
  return std::string(b.Buffer(), b.Length());
}

/// Empty when `read` streams as `written` does, else where they part.
template <class T>
std::string Difference(const T& read, const T& written)
{
  const std::string a = Bytes(read), b = Bytes(written);
  if (a == b) return {};
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::ostringstream os;
  os << "from byte " << at << " (" << a.size() << " bytes read, " << b.size() << " written)";
  return os.str();
}

template <class V>
bool SameBits(const V& a, const V& b)
{
  return std::memcmp(&a, &b, sizeof(V)) == 0;
}

}  // namespace

class ChainChecker : public art::EDAnalyzer {
public:
  explicit ChainChecker(const fhicl::ParameterSet& ps)
    : fInputFile(ps.get<std::string>("InputFile")),
      fWriter(ps.get<std::string>("WriterProcess")),
      fRePutter(ps.get<std::string>("RePutProcess"))
  {
    TrapInvalidOperations();
  }

  void respondToOpenInputFile(const art::FileBlock& fb) override
  {
    ++fFilesOpened;
    fOpenedFile = fb.fileName();
    Require(fRuns == 0, "respondToOpenInputFile comes before the first beginRun");
  }

  void beginRun(const art::Run& r) override
  {
    ++fRuns;
    Require(fFilesOpened == 1 && fOpenedFile == fInputFile,
            "the input file was named before beginRun: got \"" + fOpenedFile + "\" from " +
              std::to_string(fFilesOpened) + " opened files");
    art::ServiceHandle<RunWatcher> watcher;
    Require(watcher->CheckedRun() == r.run(), "the RunWatcher saw the run record of run " + std::to_string(r.run()) +
                                                " at pre-begin-run (last seen: run " +
                                                std::to_string(watcher->CheckedRun()) + ")");
    const int stored = *r.getValidHandle<int>(kLabel);
    Require(stored == RunNumberProduct(r.run()), "int run product of run " + std::to_string(r.run()) + " is " +
                                                   std::to_string(stored));
  }

  void beginSubRun(const art::SubRun& s) override
  {
    ++fSubRuns;
    const sumdata::POTSum& p = *s.getValidHandle<sumdata::POTSum>(kLabel);
    const sumdata::POTSum w = Exposure(s.subRun());
    Require(SameBits(p.totpot, w.totpot) && SameBits(p.totgoodpot, w.totgoodpot) && p.totspills == w.totspills &&
              p.goodspills == w.goodspills,
            "exposure of subrun " + std::to_string(s.subRun()));
  }

  void analyze(const art::Event& e) override
  {
    ++fEvents;
    const auto hitsB = e.getValidHandle<std::vector<rb::CellHit>>(kLabel);
    const auto hitsA = e.getValidHandle<std::vector<rb::CellHit>>(art::InputTag(kLabel, "", fWriter));
    Require(hitsB.provenance()->processName() == fRePutter,
            "getByLabel(\"" + kLabel + "\") without a process gives " + hitsB.provenance()->processName() +
              "'s hits, not " + fRePutter + "'s");
    Same(*hitsB, BHits(), "hits of process " + fRePutter);
    Require(hitsA.provenance()->processName() == fWriter, "the named process " + fWriter + " is matched");
    Same(*hitsA, edmio::Hits(), "hits of process " + fWriter);
    Require(hitsA.id() != hitsB.id(), "the two processes' hits have different ProductIDs");
    art::Handle<std::vector<rb::CellHit>> byLabel, byProcess;
    Require(e.getByLabel(kLabel, "", byLabel) && byLabel.id() == hitsB.id(),
            "getByLabel(label, instance, handle) finds the hits of " + fRePutter);
    Require(e.getByLabel(kLabel, "", fWriter, byProcess) && byProcess.id() == hitsA.id(),
            "getByLabel(label, instance, process, handle) finds the hits of " + fWriter);

    std::vector<art::Handle<std::vector<rb::CellHit>>> all;
    e.getManyByType(all);
    std::string order;
    for (const auto& h : all) order += (order.empty() ? "" : ",") + h.provenance()->processName();
    Require(order == fWriter + "," + fRePutter, "getManyByType order is [" + order + "]");

    CheckSlices(e, hitsA, hitsB);
    const auto tracks = e.getValidHandle<std::vector<ChainTrack>>(kLabel);
    Same(*tracks, Tracks(hitsA.id(), *hitsA), "tracks");
    for (std::size_t t = 0; t < tracks->size(); ++t)
      for (const art::Ptr<rb::CellHit>& p : (*tracks)[t].fHits) ResolvesTo(p, hitsA, "track " + std::to_string(t));
    Require(SameBits((*tracks)[1].fLength, std::bit_cast<float>(kSNaNBitsF)), "track 1 length keeps its signalling NaN");

    Same(*e.getValidHandle<std::vector<sim::FilterFlags>>(kLabel), edmio::Flags(), "filter flags");
    CheckRow(e);
    CheckMeans(*e.getValidHandle<std::map<int, Mean>>(kLabel));
    CheckWaveforms(*e.getValidHandle<std::vector<std::vector<float>>>(kLabel));
    CheckSentinels(*e.getValidHandle<Sentinels>(kLabel));
  }

  void endJob() override
  {
    Require(fEvents == 3 && fRuns == 2 && fSubRuns == 2,
            "3 events, 2 runs, 2 subruns read: got " + std::to_string(fEvents) + ", " + std::to_string(fRuns) + ", " +
              std::to_string(fSubRuns));
    Require(art::ServiceHandle<RunWatcher>()->RunsChecked() == 2, "the RunWatcher checked both runs");
  }

private:
  using Hits = art::ValidHandle<std::vector<rb::CellHit>>;

  void CheckSlices(const art::Event& e, const Hits& hitsA, const Hits& hitsB) const
  {
    const auto slices = e.getValidHandle<std::vector<rb::Cluster>>(kLabel);
    Same(*slices, edmio::Slices(hitsA.id(), *hitsA), "slices");
    for (std::size_t s = 0; s < slices->size(); ++s)
      for (const art::Ptr<rb::CellHit>& p : (*slices)[s].AllCells()) ResolvesTo(p, hitsA, "slice " + std::to_string(s));

    // Forward: each slice's hits, in the reversed order the writer paired them.
    art::FindManyP<rb::CellHit> sliceHits(slices, e, kLabel);
    Require(sliceHits.isValid(), "slice-hit association found");
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const art::PtrVector<rb::CellHit> cells = (*slices)[s].AllCells();
      const std::vector<art::Ptr<rb::CellHit>>& partners = sliceHits.at(s);
      Require(partners.size() == cells.size(), "slice " + std::to_string(s) + " has " + std::to_string(partners.size()) +
                                                 " associated hits, " + std::to_string(cells.size()) + " in its list");
      for (std::size_t k = 0; k < partners.size(); ++k) {
        Require(partners[k] == cells[cells.size() - 1 - k], "slice " + std::to_string(s) + " partner " +
                                                              std::to_string(k) + " in pair order");
        ResolvesTo(partners[k], hitsA, "association partner of slice " + std::to_string(s));
      }
    }
    // Backward from A's hits: hits 0-4 belong to slice 0, hit 5 to slice 1.
    art::FindManyP<rb::Cluster> hitSlices(hitsA, e, kLabel);
    Require(hitSlices.isValid(), "slice-hit association found from the hits");
    for (std::size_t k = 0; k < hitsA->size(); ++k) {
      const std::size_t want = k < 5 ? 0 : 1;
      Require(hitSlices.at(k).size() == 1 && hitSlices.at(k)[0].get() == &(*slices)[want],
              "hit " + std::to_string(k) + " of " + fWriter + " has slice " + std::to_string(want) + " as its only partner");
    }
    // B's hits are other objects with another ProductID: nothing of A's association is theirs.
    art::FindManyP<rb::Cluster> bSlices(hitsB, e, kLabel);
    for (std::size_t k = 0; k < hitsB->size(); ++k)
      Require(bSlices.at(k).empty(), "hit " + std::to_string(k) + " of " + fRePutter + " has no slice");
  }

  void ResolvesTo(const art::Ptr<rb::CellHit>& p, const Hits& hits, const std::string& what) const
  {
    Require(p.id() == hits.id() && p.key() < hits->size() && p.get() == &(*hits)[p.key()],
            what + ": the pointer to hit " + std::to_string(p.key()) + " resolves into " + fWriter + "'s hits");
  }

  void CheckRow(const art::Event& e) const
  {
    const NtRow& row = *e.getValidHandle<NtRow>(kLabel);
    const std::vector<int>& written = *e.getValidHandle<std::vector<int>>(art::InputTag(kLabel, "asWritten"));
    Require(written.size() == std::size(kNtFields), "asWritten holds every row member");
    for (std::size_t i = 0; i < std::size(kNtFields); ++i) {
      const int got = row.*kNtFields[i].fMember;
      Require(got == written[i], std::string("row member ") + kNtFields[i].fName + " is " + std::to_string(got) +
                                   ", written " + std::to_string(written[i]));
    }
    Require(row.fRun == int(e.run()) && row.fEvent == int(e.event()), "row run and event numbers");
  }

  void CheckMeans(const std::map<int, Mean>& read) const
  {
    const std::map<int, Mean> written = PlaneMeans();
    Require(read.size() == written.size(), "plane map has " + std::to_string(read.size()) + " entries");
    for (const auto& [plane, w] : written) {
      const auto it = read.find(plane);
      Require(it != read.end(), "plane map holds key " + std::to_string(plane));
      const Mean& m = it->second;
      Require(SameBits(m.fMean, w.fMean) && SameBits(m.fRMS, w.fRMS) && m.fN == w.fN,
              "plane map value of key " + std::to_string(plane));
    }
  }

  void CheckWaveforms(const std::vector<std::vector<float>>& read) const
  {
    const std::vector<std::vector<float>> written = Waveforms();
    Require(read.size() == written.size(), "nested vector has " + std::to_string(read.size()) + " rows");
    for (std::size_t i = 0; i < written.size(); ++i) {
      Require(read[i].size() == written[i].size(), "nested vector row " + std::to_string(i) + " length");
      for (std::size_t j = 0; j < written[i].size(); ++j)
        Require(SameBits(read[i][j], written[i][j]),
                "nested vector element [" + std::to_string(i) + "][" + std::to_string(j) + "] bits");
    }
  }

  void CheckSentinels(const Sentinels& read) const
  {
    const Sentinels written = MakeSentinels();
    const auto* r = reinterpret_cast<const unsigned char*>(&read);
    const auto* w = reinterpret_cast<const unsigned char*>(&written);
    for (const SentinelField& f : kSentinelFields)
      Require(std::memcmp(r + f.fOffset, w + f.fOffset, f.fSize) == 0, std::string("sentinel ") + f.fName + " bits");
    Require(read.fSNaNs.size() == written.fSNaNs.size() &&
              std::memcmp(read.fSNaNs.data(), written.fSNaNs.data(), written.fSNaNs.size() * sizeof(float)) == 0,
            "sentinel fSNaNs bits");
  }

  template <class T>
  void Same(const T& read, const T& written, const std::string& what) const
  {
    const std::string d = Difference(read, written);
    Require(d.empty(), "the read " + what + " differ from the written ones " + d);
  }

  void Require(bool ok, const std::string& what) const
  {
    if (!ok) throw cet::exception("ChainChecker") << "check failed: " << what << " (event " << fEvents << ")\n";
  }

  std::string fInputFile, fWriter, fRePutter;
  std::string fOpenedFile;
  int fFilesOpened = 0, fRuns = 0, fSubRuns = 0, fEvents = 0;
};

}  // namespace chaintest

DEFINE_ART_MODULE(chaintest::ChainChecker)
