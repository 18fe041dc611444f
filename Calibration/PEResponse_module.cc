// Photo-electron response of the calibration hits of tracks: one "HitTree" row per hit (address,
// PE, position along the cell, path, timing), PE spectra in 15 slices of position per view, a
// per-run map of the pixel thresholds and the total live time of the exposure. "FillTruth" (default
// false) adds a last branch "truemev", the hit's true deposit (MeV; 0 without truth), for the
// attenuation fit's truth-weighted mode on simulation (atten_fit --truth).
#include <memory>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CalibrationDataProducts/Products.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Track.h"
#include "RunHistory/RunHistory.h"
#include "SummaryData/CosmicExposure.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

// Flattens the calibration records of tracks into tree rows and fills spectra from a stricter
// subset of them. beginJob books the output and binds the tree branches to member variables, so
// analyze must set those members before each Fill. beginRun adds one threshold map per run from
// the run history, and endSubRun adds up live time independently of the hits. The row variables
// are shared by all events: SetDefault resets them, then the event, track and hit loops overwrite
// them from the outside in.
class PEResponse : public art::EDAnalyzer {
public:
  explicit PEResponse(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void beginRun(const art::Run& run) override;
  void analyze(const art::Event& evt) override;
  void endSubRun(const art::SubRun& sr) override;
  void SetDefault();

private:
  std::string fTrkLabel;
  std::string fExpLabel;
  std::string fCellHitLabel;  ///< required, unused
  std::string fPCHitLabel;
  std::string fQualXYLabel;
  std::string fQualZLabel;
  std::string fQualAvgLabel;
  std::string fQualBadLabel;
  bool fFillHitTree;  ///< required, unused: the tree is always filled
  bool fFillTruth;

  TH1F* fAll = nullptr;
  TH1F* fExp = nullptr;
  TH1F* fX[15] = {};
  TH1F* fY[15] = {};
  TTree* fTree = nullptr;

  int fRun, fSubRun, fEvent, fPlane, fCell, fDiblock, fDcm, fApd, fPixel, fView;
  float fPe, fW, fPath, fTns, fReadDist, fFlightDist, fTrueMeV;
  // The first four tell which quality list a row came from, and exactly one of them is true in
  // each row.
  bool fIsXYAdj, fIsZAdj, fIsAvg, fIsBadTrk, fIsBad;
  int fTrkPlanes;
  std::vector<TH2F*> fThreshHists;
  std::unique_ptr<onyx::dbi::RunHistory> fRunHist;
};

PEResponse::PEResponse(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fTrkLabel(pset.get<std::string>("TrkLabel")),
      fExpLabel(pset.get<std::string>("ExpLabel")),
      fCellHitLabel(pset.get<std::string>("CellHitLabel")),
      fPCHitLabel(pset.get<std::string>("PCHitLabel")),
      fQualXYLabel(pset.get<std::string>("QualXYLabel")),
      fQualZLabel(pset.get<std::string>("QualZLabel")),
      fQualAvgLabel(pset.get<std::string>("QualAvgLabel")),
      fQualBadLabel(pset.get<std::string>("QualBadLabel")),
      fFillHitTree(pset.get<bool>("FillHitTree")),
      fFillTruth(pset.get<bool>("FillTruth", false))
{
  // The row variables have no initialisers of their own, so this gives them defined values from
  // the start.
  SetDefault();
}

void PEResponse::beginJob()
{
  const art::ServiceHandle<art::TFileService> tfs;
  fAll = tfs->make<TH1F>("hall", "All W; PE; Number of Hits", 1000, 0, 1000);
  fExp = tfs->make<TH1F>("hexp", "Total Exposure;;", 1, 0, 1);
  // Slice i covers 100 cm from 100 * i - 750: slice 0 is -750 to -650, slice 7 is -50 to 50 and
  // slice 14 is 650 to 750.
  for (int i = 0; i < 15; ++i) {
    const char* title = Form("%d cm < W < %d cm ; PE; Number of Hits", 100 * i - 750, 100 * i - 650);
    fX[i] = tfs->make<TH1F>(Form("hx%d", i), title, 1000, 0, 1000);
    fY[i] = tfs->make<TH1F>(Form("hy%d", i), title, 1000, 0, 1000);
  }
  fTree = tfs->make<TTree>("HitTree", "Hit Tree");
  const std::pair<const char*, int*> ints[] = {{"run", &fRun},       {"subrun", &fSubRun}, {"event", &fEvent},
                                               {"plane", &fPlane},   {"cell", &fCell},     {"diblock", &fDiblock},
                                               {"dcm", &fDcm},       {"apd", &fApd},       {"pixel", &fPixel},
                                               {"view", &fView}};
  // The leaf takes the branch's name, so renaming an entry changes the column that readers of the
  // tree ask for.
  for (const auto& [name, addr] : ints) fTree->Branch(name, addr, (std::string(name) + "/I").c_str(), 32000);
  const std::pair<const char*, float*> floats[] = {{"pe", &fPe},     {"w", &fW},               {"path", &fPath},
                                                   {"tns", &fTns},   {"readdist", &fReadDist}, {"flightdist", &fFlightDist}};
  for (const auto& [name, addr] : floats) fTree->Branch(name, addr, (std::string(name) + "/F").c_str(), 32000);
  const std::pair<const char*, bool*> flags[] = {{"isxyadj", &fIsXYAdj}, {"iszadj", &fIsZAdj}, {"isavg", &fIsAvg},
                                                 {"isbadtrk", &fIsBadTrk}, {"isbad", &fIsBad}};
  for (const auto& [name, addr] : flags) fTree->Branch(name, addr, (std::string(name) + "/O").c_str(), 32000);
  // analyze sets fTrueMeV in either case; without this branch the value simply does not reach the
  // tree.
  if (fFillTruth) fTree->Branch("truemev", &fTrueMeV, "truemev/F", 32000);
}

// Replaces the previous run's history and books a new map with the run number in its name, which
// keeps the maps of several runs apart in the output file.
void PEResponse::beginRun(const art::Run& run)
{
  const art::ServiceHandle<geo::Geometry> geom;
  const auto det = geom->DetId();
  fRunHist = std::make_unique<onyx::dbi::RunHistory>(int(run.run()), det);
  // Fills the pixel data that the loop below reads, so it has to precede the GetDiBlock calls.
  fRunHist->LoadPixelInfo();
  const art::ServiceHandle<art::TFileService> tfs;
  const int r = int(run.run());
  // Bin edges lie at half-integers, so each plane and cell number falls in the centre of its own
  // bin.
  TH2F* map = tfs->make<TH2F>(Form("thresh-%d", r), Form("Threshold Map For Run %d;Plane;Cell", r), 1792, -0.5, 1791.5,
                              384, -0.5, 383.5);
  using daqchannelmap::DAQChannelMap;
  const DAQChannelMap* cmap = DAQChannelMap::getInstance(det);
  for (int i = 0; i < fRunHist->NDiBlocks(); ++i) {
    const onyx::dbi::RunHistory::DiBlock& db = fRunHist->GetDiBlock(i, true);
    for (std::size_t d = 0; d < db.dcm.size(); ++d)
      for (std::size_t f = 0; f < db.dcm[d].feb.size(); ++f) {
        const std::vector<int16_t>& thresh = db.dcm[d].feb[f].pixelThresh;
        for (std::size_t p = 0; p < thresh.size(); ++p) {
          // Pixels passed over here or below leave their bin at 0.
          if (thresh[p] == 4095) continue;
          // DCM numbers start at 1 while the vector starts at 0, hence d + 1; the FEB and pixel
          // indices are used as they are. The diblock number comes from db.num, not from the loop
          // index i.
          const daqchannelmap::dchan dc = DAQChannelMap::encodeDChan(det, unsigned(db.num), unsigned(d + 1), unsigned(f), unsigned(p));
          if (!cmap->IsValidDChan(dc)) continue;  // a pixel the detector does not read
          const daqchannelmap::lchan lc = cmap->ToLChan(dc);
          // The threshold is the fill weight, so the bin content is the threshold itself as long
          // as each channel is filled once per run.
          map->Fill(DAQChannelMap::getPlane(lc), DAQChannelMap::getCell(lc), thresh[p]);
        }
      }
  }
  fThreshHists.push_back(map);
}

// A -5 in a row therefore means that the variable was not set, as none of the flags or addresses
// is left at that value by analyze.
void PEResponse::SetDefault()
{
  fIsXYAdj = fIsZAdj = fIsAvg = fIsBadTrk = fIsBad = false;
  fPe = fW = fPath = fTns = fReadDist = fFlightDist = fTrueMeV = -5;
  fRun = fSubRun = fEvent = fPlane = fCell = fDiblock = fDcm = fApd = fPixel = fView = -5;
  fTrkPlanes = -5;
}

void PEResponse::analyze(const art::Event& evt)
{
  SetDefault();
  fRun = int(evt.run());
  fSubRun = int(evt.subRun());
  fEvent = int(evt.event());
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrkLabel);
  // The order must match the flag assignments in the loop over c: XY, Z, average, bad.
  const art::FindManyP<caldp::PCHit> tags[4] = {
      {tracks, evt, art::InputTag(fPCHitLabel, fQualXYLabel)},
      {tracks, evt, art::InputTag(fPCHitLabel, fQualZLabel)},
      {tracks, evt, art::InputTag(fPCHitLabel, fQualAvgLabel)},
      {tracks, evt, art::InputTag(fPCHitLabel, fQualBadLabel)}};
  const art::ServiceHandle<chaninfo::BadChanList> badChans;
  for (std::size_t t = 0; t < tracks->size(); ++t) {
    const rb::Track& track = (*tracks)[t];
    // Tracks seen in one view only are left out altogether, from the tree as well as from the
    // spectra.
    if (track.NXCell() == 0 || track.NYCell() == 0) continue;
    fTrkPlanes = int(track.ExtentPlane());
    for (int c = 0; c < 4; ++c) {
      fIsXYAdj = c == 0;
      fIsZAdj = c == 1;
      fIsAvg = c == 2;
      fIsBadTrk = c == 3;
      for (const art::Ptr<caldp::PCHit>& h : tags[c].at(t)) {
        fW = h->W();
        fPath = h->Path();
        fTns = h->TNS();
        fReadDist = h->ReadDist();
        fFlightDist = h->FlightLen();
        fPlane = h->Plane();
        fCell = h->Cell();
        fDcm = h->DCM();
        fDiblock = h->Diblock();
        fApd = h->APD();
        fPixel = h->Pixel();
        fView = int(h->View());
        // Needs fPlane and fCell of the current hit, so it must stay below their assignments.
        fIsBad = badChans->IsBad(fPlane, fCell);
        fPe = h->PE();
        fTrueMeV = h->TrueMeV();
        // These conditions restrict the spectra only: XY-quality hits in planes up to 127 on
        // tracks spanning more than 20 planes. The tree takes every hit of all four lists.
        if (fIsXYAdj && fPlane <= 127 && fTrkPlanes > 20) {
          fAll->Fill(fPe);
          // Both edges are exclusive. W = -620 lands in slice 1 (-650 to -550), while W = -650
          // exactly, or anything beyond 750 in size, enters no slice though it is counted in fAll.
          for (int i = 0; i < 15; ++i)
            if (-750 + 100 * i < fW && fW < -650 + 100 * i) {
              if (fView == 0) fX[i]->Fill(fPe);
              if (fView == 1) fY[i]->Fill(fPe);
            }
        }
        // One row per hit, inside the innermost loop; an event without hits leaves no row.
        fTree->Fill();
      }
    }
  }
}

// Adds the subrun's live time as a weight in the histogram's single bin, so its content ends up as
// the job's total. A subrun without the exposure product adds nothing and raises no error.
void PEResponse::endSubRun(const art::SubRun& sr)
{
  art::Handle<sumdata::CosmicExposure> exposure;
  if (!sr.getByLabel(fExpLabel, exposure) || !exposure.isValid()) return;
  fExp->Fill(0.5, exposure->totlivetime);
}

}  // namespace calib

DEFINE_ART_MODULE(calib::PEResponse)
