#include "Calibrator/Calibrator.h"

#include <bitset>
#include <fstream>
#include <cmath>
#include <string>
#include <vector>

#include "CMap/ConfiguredGeometry.h"
#include "Calibrator/func/ADCShapeFit.h"
#include "Calibrator/func/AbsCache.h"
#include "Calibrator/func/AttenCache.h"
#include "Calibrator/func/DriftCache.h"
#include "Calibrator/func/TableLoad.h"
#include "Calibrator/func/TimingCache.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "DAQDataFormats/NanoSliceVersionConvention.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "RunHistoryService/RunHistoryService.h"
#include "SummaryData/RunData.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/Exception.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {

constexpr const char* kCategory = "Calibrator";

// Constants of one detector kind (the "fd", "nd", "rozi", "tb" tables).
struct DetectorConsts {
  std::string shapeFile;
  double pePerADC[2];  // [isData]: simulation, data
  int lookback;        // DCS look-back L (samples)
  double attenRefPEPerCm;
  double pePerMIP;
  double timeResA;  // ns × PE
  double timeResB;  // ns, floor
};

// The four CSV sources of one data kind and its tag ("{det}" = the detector's name).
struct Sources {
  std::string attenConsts, attenPoints, absConsts, timingConsts, tag;
  std::string table;  ///< the configuration table they come from ("DataTables", "MCTables"), for messages
};

const char* ShortName(int det)
{
  switch (det) {
    case onyxdaq::cnv::kFARDET: return "fd";
    case onyxdaq::cnv::kNEARDET: return "nd";
    case onyxdaq::cnv::kROZI: return "rozi";
    case onyxdaq::cnv::kTESTBEAM: return "tb";
    default: return nullptr;
  }
}

double PositiveKey(const fhicl::ParameterSet& pset, const std::string& key, double def, const std::string& where = "")
{
  const double v = pset.get<double>(key, def);
  if (!(v > 0))
    throw cet::exception("Configuration") << "Calibrator: key \"" << where << key << "\" must be > 0, it is " << v;
  return v;
}

DetectorConsts ReadDetector(const fhicl::ParameterSet& top, const std::string& name)
{
  const bool nd = name == "nd";
  const fhicl::ParameterSet p = top.get<fhicl::ParameterSet>(name, fhicl::ParameterSet());
  const std::string where = name + ".";
  DetectorConsts d;
  d.shapeFile = p.get<std::string>("ShapeTableFile", nd ? "Calibrator/shape_lookup_nd.root" : "Calibrator/shape_lookup_fd.root");
  d.pePerADC[1] = PositiveKey(p, "PEPerADCData", 0.5, where);
  d.pePerADC[0] = PositiveKey(p, "PEPerADCMC", 0.5, where);
  d.lookback = p.get<int>("DCSLookback", 3);
  if (d.lookback < 0)
    throw cet::exception("Configuration") << "Calibrator: key \"" << where << "DCSLookback\" must be >= 0, it is " << d.lookback;
  d.attenRefPEPerCm = PositiveKey(p, "AttenRefPEPerCm", 5.5, where);
  d.pePerMIP = PositiveKey(p, "PEPerMIP", 40, where);
  d.timeResA = p.get<double>("TimeResA", nd ? 75.0 : 300.0);
  if (!(d.timeResA >= 0))
    throw cet::exception("Configuration") << "Calibrator: key \"" << where << "TimeResA\" must be >= 0, it is " << d.timeResA;
  d.timeResB = PositiveKey(p, "TimeResB", nd ? 4.0 : 15.0, where);
  return d;
}

Sources ReadSources(const fhicl::ParameterSet& top, const std::string& name, const std::string& kind)
{
  const fhicl::ParameterSet p = top.get<fhicl::ParameterSet>(name, fhicl::ParameterSet());
  auto nominal = [](const std::string& file) {
    return "Calibrator/constants/{geometry}/" + file + "|Calibrator/constants/{det}/" + file;
  };
  Sources s;
  s.attenConsts = p.get<std::string>("AttenConstsCSV", nominal("atten_consts_" + kind + ".csv"));
  s.attenPoints = p.get<std::string>("AttenPointsCSV", nominal("atten_points_" + kind + ".csv"));
  s.absConsts = p.get<std::string>("AbsConstsCSV", nominal(kind == "mc" ? "abs_consts_mc.csv" : "abs_consts.csv"));
  s.timingConsts = p.get<std::string>("TimingConstsCSV", nominal("timing_consts.csv"));
  s.tag = p.get<std::string>("Tag", "");
  s.table = name;
  return s;
}

// A source for the loaded geometry: "{geometry}" becomes the geometry's name (the GDML file's base
// name, or for a geometry read from a run's stored text the name the run records) and "{det}"
// the detector's name; of alternatives separated by "|" the first found on FW_SEARCH_PATH is
// taken (the last one when none is found, so that the error names it).
std::string ForDetector(const std::string& source, const geo::GeometryBase& g, const std::string& geometryName)
{
  auto substitute = [](std::string path, const std::string& key, const std::string& value) {
    for (std::size_t at = path.find(key); at != std::string::npos; at = path.find(key, at + value.size()))
      path.replace(at, key.size(), value);
    return path;
  };
  std::string chosen;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = source.find('|', start);
    std::string path = source.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    path = substitute(substitute(path, "{det}", onyxdaq::cnv::DetInfo::GetName(g.DetId())), "{geometry}",
                      geometryName);
    chosen = path;
    if (bar == std::string::npos || path.empty() || std::ifstream(detail::FindOnSearchPath(path))) break;
    start = bar + 1;
  }
  return chosen;
}

template <typename T>
T* ConfiguredService()
{
  try {
    return art::ServiceHandle<T>().get();
  }
  catch (const art::Exception& e) {
    if (e.categoryCode() == art::errors::ServiceNotFound) return nullptr;
    throw;
  }
}

// Geometry of one channel, indexed plane × max cells + cell.
struct ChanGeo {
  int16_t timingKey = -1;  // diblock × 64 + DCM, -1 without an electronics channel
  int8_t view = -1;        // geo::View_t of the plane; -1: no such cell
  geo::View_t View() const { return geo::View_t(view); }
};

// Calibration of one channel for one data kind: curve, local position = a + b × w, GeV scale.
struct ChanCal {
  const AttenCurve* curve = nullptr;
  double a = 0, b = 0;
  double gevPerPECorr = -1;
  bool ready = false;  // filled at the channel's first use
};

struct Pulse {
  double height;
  double tns;
  bool good;
};

// The caches of one data kind with the per-channel values built from them at each channel's first
// use (a job touches a few per cent of the far detector's channels).
struct CacheSet {
  explicit CacheSet(int maxDiblock) : atten(maxDiblock) {}
  AttenCache atten;
  AbsCache abs;
  TimingCache timing;
  DriftCache drift;
  std::vector<ChanCal> chans;
  bool built = false;
  std::array<float, 64 * 64> offsets{};  // ns, by timing key
  bool offsetsReady = false;
};

}  // namespace

struct Calibrator::Impl {
  // configuration
  bool useTables;
  double tdcTickNS;
  int maxDiblock;
  bool applyTimingOffsets;
  bool applyDrift;
  double flatPECorrPerPE, flatPEPerMIP, flatGeVPerPECorr;
  Sources sources[2];  // [isData]
  fhicl::ParameterSet detectorTables;
  onyx::dbi::RunHistoryService* runHistory = nullptr;

  // the current detector
  bool ready = false;
  int det = -1;
  std::string gdml;
  unsigned int nPlanesGeo = 0;
  const geo::GeometryBase* geom = nullptr;
  DetectorConsts dc{};
  double samplePeriod = 500;
  unsigned int nPlanes = 0, maxCells = 0;
  std::vector<ChanGeo> chanGeo;                 // small: the per-digit lookups stay in cache
  std::vector<std::array<float, 3>> centers;    // cell centres (cm), by the same index
  std::unique_ptr<CacheSet> sets[2];
  std::unique_ptr<ADCShapeFitTable> shape;
  std::string shapePath;
  daqdataformats::NanoSliceVersionConvention convention;
  std::bitset<256> warnedVersion;
  int run = -1, subRun = -1;
  bool warnedNoRunTimes = false;
  std::string runGeometryName;  // geometry base name the run's sumdata::RunData records

  void EnsureSetup()
  {
    if (!ready) Setup(*art::ServiceHandle<geo::Geometry>());
  }

  void Setup(const geo::GeometryBase& g)
  {
    geom = &g;
    det = g.DetId();
    gdml = g.GDMLFile();
    nPlanesGeo = g.NPlanes();
    const char* shortName = ShortName(det);
    if (!shortName && useTables)
      throw cet::exception(kCategory) << "Unknown detector " << onyxdaq::cnv::DetInfo::GetName(det) << " (id " << det
                                      << "): no calibration table for it\n";
    dc = ReadDetector(detectorTables, shortName ? shortName : "fd");
    samplePeriod = det == onyxdaq::cnv::kNEARDET ? ADCShapeFitTable::kNDPeriod : ADCShapeFitTable::kFDPeriod;
    if (shape && (shapePath != dc.shapeFile || shape->IsND() != (det == onyxdaq::cnv::kNEARDET))) shape.reset();

    nPlanes = g.NPlanes();
    maxCells = 0;
    for (unsigned int p = 0; p < nPlanes; ++p) maxCells = std::max(maxCells, g.Plane(p)->Ncells());
    chanGeo.assign(std::size_t(nPlanes) * maxCells, ChanGeo{});
    centers.assign(chanGeo.size(), {0, 0, 0});
    const daqchannelmap::DAQChannelMap* cmap = nullptr;
    try {
      cmap = daqchannelmap::DAQChannelMap::getInstance(det);
    }
    catch (const std::exception&) {
      cmap = nullptr;  // a detector without an electronics map: no timing offsets
    }
    for (unsigned int p = 0; p < nPlanes; ++p) {
      const geo::PlaneGeo* plane = g.Plane(p);
      for (unsigned int c = 0; c < plane->Ncells(); ++c) {
        const std::size_t i = std::size_t(p) * maxCells + c;
        ChanGeo& cg = chanGeo[i];
        cg.view = int8_t(plane->View());
        double xyz[3];
        plane->Cell(int(c))->GetCenter(xyz);
        for (int k = 0; k < 3; ++k) centers[i][k] = float(xyz[k]);
        if (!cmap) continue;
        try {
          const auto d = cmap->ToDChan(daqchannelmap::DAQChannelMap::encodeLChan(det, p, c));
          cg.timingKey = int16_t(daqchannelmap::DAQChannelMap::getDiBlock(d) * 64 + daqchannelmap::DAQChannelMap::getDCM(d));
        }
        catch (const std::exception&) {
          cg.timingKey = -1;
        }
      }
    }
    std::string name = g.GDMLFile().empty() ? std::string() : g.FileBaseName();
    if (name.rfind("TEMP_GEO_GDML_", 0) == 0) name = runGeometryName;
    for (int k = 0; k < 2; ++k) {
      sets[k] = std::make_unique<CacheSet>(maxDiblock);
      CacheSet& s = *sets[k];
      const Sources& src = sources[k];
      s.atten.SetConstsCSVSource(ForDetector(src.attenConsts, g, name), ForDetector(src.attenPoints, g, name),
                                 src.table + ".AttenConstsCSV", src.table + ".AttenPointsCSV");
      s.atten.SetTag(src.tag);
      s.abs.SetCSVSource(ForDetector(src.absConsts, g, name), src.table + ".AbsConstsCSV");
      s.abs.SetTag(src.tag);
      s.timing.SetCSVSource(ForDetector(src.timingConsts, g, name), src.table + ".TimingConstsCSV");
      s.timing.SetTag(src.tag);
      if (run >= 0) s.drift.SetRun(det, run, subRun);
    }
    ready = true;
  }

  bool GeometryChanged(const geo::GeometryBase& g) const
  {
    return !ready || g.DetId() != det || g.GDMLFile() != gdml || g.NPlanes() != nPlanesGeo;
  }

  const ChanGeo* Chan(unsigned int plane, unsigned int cell) const
  {
    if (plane >= nPlanes || cell >= maxCells) return nullptr;
    const ChanGeo& cg = chanGeo[std::size_t(plane) * maxCells + cell];
    return cg.view >= 0 ? &cg : nullptr;
  }

  CacheSet& Set(bool isData)
  {
    CacheSet& s = *sets[isData];
    if (!s.built) Build(s, isData);
    return s;
  }

  void Build(CacheSet& s, bool /*isData*/)
  {
    s.built = true;
    s.chans.assign(chanGeo.size(), ChanCal{});
  }

  // The calibration of channel `index` (Index(plane, cell)) for the data kind of `s`.
  const ChanCal& Cal(CacheSet& s, bool isData, std::size_t index)
  {
    ChanCal& cc = s.chans[index];
    if (cc.ready) return cc;
    cc.ready = true;
    if (chanGeo[index].view < 0) return cc;
    const unsigned int p = static_cast<unsigned int>(index / maxCells), c = static_cast<unsigned int>(index % maxCells);
    const geo::CellGeo* cell = geom->Plane(p)->Cell(int(c));
    const geo::OfflineChan chan(static_cast<unsigned short>(p), static_cast<unsigned short>(c));
    cc.gevPerPECorr = s.abs.GetPECorrToGeVScale(det, int(p / 64 + 1), isData);
    cc.curve = isData ? s.atten.ForData(geom, chan) : s.atten.ForMC(geom, chan);
    if (cc.curve) {
      cc.a = CurveW(*cell, *cc.curve, 0);
      cc.b = CurveW(*cell, *cc.curve, 1) - cc.a;
    }
    return cc;
  }

  // Timing offsets of the run (data) or of the simulation timing source, by timing key.
  const std::array<float, 64 * 64>& Offsets(bool isData)
  {
    CacheSet& s = *sets[isData];
    if (s.offsetsReady) return s.offsets;
    s.offsetsReady = true;
    s.offsets.fill(0);
    uint32_t t0 = 0, t1 = 0;
    if (isData) {
      // A run the run history cannot find has no times (its defaults are no validity window).
      if (runHistory && runHistory->LoadDAQRunHistory()) {
        t0 = uint32_t(runHistory->TStart());
        t1 = uint32_t(runHistory->TStop());  // 0 while the run goes on: no upper limit
      }
      if (t0 == 0) {
        if (!warnedNoRunTimes)
          mf::LogWarning(kCategory) << "run " << run << " has no run times in the run history: no timing offsets "
                                    << "are applied to its data hits";
        warnedNoRunTimes = true;
        return s.offsets;
      }
    }
    s.timing.SetVldTime(onyxdaq::cnv::DetId(det), t0, t1);
    if (!s.timing.Initialized()) s.timing.LoadFromDatabase(isData);
    for (const auto& [key, rec] : s.timing.Records()) {
      const int diblock = key / 1000, dcm = key % 1000;
      if (diblock >= 0 && diblock < 64 && dcm >= 0 && dcm < 64) s.offsets[diblock * 64 + dcm] = float(rec.dcmoffset);
    }
    return s.offsets;
  }

  // The detector's shape table, read at its first use (Setup drops one of another file).
  const ADCShapeFitTable& Shape()
  {
    if (!shape) {
      shape = std::make_unique<ADCShapeFitTable>(detail::FindOnSearchPath(dc.shapeFile),
                                                 det == onyxdaq::cnv::kNEARDET, false);
      shapePath = dc.shapeFile;
    }
    return *shape;
  }

  // Pulse height (ADC) and time (ns) of the samples, per readout version; tns0 is the digit's
  // time stamp in ns.
  Pulse PulseOf(const rawdata::RawDigit& d, double tns0)
  {
    const uint32_t n = d.NADC();
    if (n == 1) return Pulse{double(d.ADC(0)), tns0, false};
    const int version = d.Version();
    if (convention.checkVersion(version, false)) {
      const int m = int(convention.getNPretriggeredSamples(version));
      const int r = m - dc.lookback;
      if (useTables && m >= 1 && r >= 0 && uint32_t(r + 3) < n) {
        const int16_t ref = d.ADC(uint32_t(r));
        const auto rel = [&](int k) { return int16_t(d.ADC(uint32_t(r + k)) - ref); };
        double peak = 0, base = 0;
        bool good = false;
        const double t = Shape().TNS(tns0, rel(1), rel(2), rel(3), peak, good, base);
        return Pulse{peak, t, good};
      }
    }
    else if (!warnedVersion[version]) {
      warnedVersion[version] = true;
      mf::LogWarning(kCategory) << "NanoSlice Version " << version
                                << " is not allowed: pulse heights of its digits are the sample range, timing coarse";
    }
    int16_t largest = n ? d.ADC(0) : int16_t(0);
    for (uint32_t i = 1; i < n; ++i) largest = std::max(largest, d.ADC(i));
    return Pulse{double(largest - d.ADC(0)), tns0, false};
  }

  // PECorr / PE of the hit at w, or -1 when the hit cannot be calibrated.
  double Scale(const rb::CellHit& hit, std::size_t index, double w, double* gevPerPECorr)
  {
    if (!useTables) {
      if (gevPerPECorr) *gevPerPECorr = flatGeVPerPECorr;
      return flatPECorrPerPE;
    }
    CacheSet& s = Set(!hit.IsMC());
    const ChanCal& cc = Cal(s, !hit.IsMC(), index);
    if (!cc.curve) return -1;
    const double mean = cc.curve->MeanPEPerCmAt(cc.a + cc.b * w);
    if (!(mean > 0)) return -1;
    double scale = dc.attenRefPEPerCm / mean;
    if (applyDrift && run >= 0) {
      const double drift = s.drift.GetFactor(hit.Plane(), hit.Cell());
      if (!(drift > 0)) return -1;
      scale /= drift;
    }
    if (gevPerPECorr) *gevPerPECorr = cc.gevPerPECorr;
    return scale > 0 ? scale : -1;
  }

  std::size_t Index(unsigned int plane, unsigned int cell) const { return std::size_t(plane) * maxCells + cell; }

  [[noreturn]] void ThrowNoCell(const char* what, uint32_t channel, unsigned int plane, unsigned int cell) const
  {
    throw cet::exception(kCategory) << what << ": channel word " << channel << " (plane " << plane << ", cell " << cell
                                    << ") is not a cell of the " << onyxdaq::cnv::DetInfo::GetName(det)
                                    << " geometry\n";
  }
};

Calibrator::Calibrator(const fhicl::ParameterSet& pset)
  : fGeVToCalorimetricScale(PositiveKey(pset, "GeVToCalorimetricScale", 1.0)), fImpl(std::make_unique<Impl>())
{
  Impl& m = *fImpl;
  m.useTables = pset.get<bool>("UseTables", true);
  m.tdcTickNS = PositiveKey(pset, "TDCTickNS", 15.625);
  m.maxDiblock = pset.get<int>("MaxDiblock", 14);
  m.applyTimingOffsets = pset.get<bool>("ApplyTimingOffsets", false);
  m.applyDrift = pset.get<bool>("ApplyDrift", false);
  m.flatPECorrPerPE = PositiveKey(pset, "PECorrPerPE", 1.0);
  m.flatPEPerMIP = PositiveKey(pset, "PEPerMIP", 40.0);
  m.flatGeVPerPECorr = PositiveKey(pset, "GeVPerPECorr", 0.0005);
  m.sources[1] = ReadSources(pset, "DataTables", "data");
  m.sources[0] = ReadSources(pset, "MCTables", "mc");
  m.detectorTables = pset;
  // Every detector table is read now, so a bad value stops the job at its start.
  for (const char* name : {"fd", "nd", "rozi", "tb"}) ReadDetector(pset, name);
}

Calibrator::Calibrator(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg) : Calibrator(pset)
{
  // Built first, so their begin-run hooks (the run's geometry, the run's history) run before ours.
  cmap::ConfiguredGeometry();
  fImpl->runHistory = ConfiguredService<onyx::dbi::RunHistoryService>();
  reg.sPreBeginRun.watch(this, &Calibrator::preBeginRun);
  reg.sPreBeginSubRun.watch(this, &Calibrator::preBeginSubRun);
}

Calibrator::~Calibrator() = default;

void Calibrator::preBeginRun(const art::Run& run)
{
  Impl& m = *fImpl;
  m.run = int(run.run());
  m.subRun = -1;
  m.warnedNoRunTimes = false;
  std::vector<art::Handle<sumdata::RunData>> records;
  run.getManyByType(records);
  if (!records.empty()) m.runGeometryName = records.front()->DetGeometryBaseName();
  const geo::GeometryBase& g = *art::ServiceHandle<geo::Geometry>();
  if (m.GeometryChanged(g)) m.Setup(g);
  m.sets[1]->offsetsReady = false;
}

void Calibrator::preBeginSubRun(const art::SubRun& subrun)
{
  Impl& m = *fImpl;
  m.run = int(subrun.run());
  m.subRun = int(subrun.subRun());
  m.EnsureSetup();
  if (m.applyDrift)
    for (auto& s : m.sets) s->drift.SetRun(m.det, m.run, m.subRun);
}

rb::CellHit Calibrator::MakeCellHit(const rawdata::RawDigit* digit) const
{
  Impl& m = *fImpl;
  m.EnsureSetup();
  const uint32_t channel = digit->Channel();
  const unsigned int plane = daqchannelmap::DAQChannelMap::getPlane(channel);
  const unsigned int cell = daqchannelmap::DAQChannelMap::getCell(channel);
  const ChanGeo* cg = m.Chan(plane, cell);
  if (!cg) m.ThrowNoCell("MakeCellHit", channel, plane, cell);
  if (digit->NTDC() == 0)
    throw cet::exception(kCategory) << "MakeCellHit: digit of channel word " << channel << " (plane " << plane
                                    << ", cell " << cell << ") has no TDC value\n";

  rb::CellHit hit(*digit);
  hit.SetPlane(static_cast<unsigned short>(plane));
  hit.SetCell(static_cast<unsigned short>(cell));
  hit.SetView(cg->View());
  const bool isData = !digit->IsMC();
  const Pulse pulse = m.PulseOf(*digit, digit->TDC() * m.tdcTickNS);
  hit.SetPE(float(pulse.height * m.dc.pePerADC[isData]));
  double tns = pulse.tns;
  if (m.useTables && (isData || m.applyTimingOffsets) && cg->timingKey >= 0) tns -= m.Offsets(isData)[cg->timingKey];
  hit.SetTNS(float(tns), pulse.good);
  return hit;
}

rb::RecoHit Calibrator::MakeRecoHit(const rb::CellHit& hit, double w) const
{
  Impl& m = *fImpl;
  m.EnsureSetup();
  const ChanGeo* cg = m.Chan(hit.Plane(), hit.Cell());
  if (!cg) m.ThrowNoCell("MakeRecoHit", hit.Channel(), hit.Plane(), hit.Cell());
  rb::RecoHit reco;
  if (!(hit.PE() > 0)) return reco;

  double gevPerPECorr = -1;
  const double scale = m.Scale(hit, m.Index(hit.Plane(), hit.Cell()), w, &gevPerPECorr);
  if (!(scale > 0) || !(gevPerPECorr > 0)) return reco;
  const double peCorr = hit.PE() * scale;
  const double pePerMIP = m.useTables ? m.dc.pePerMIP : m.flatPEPerMIP;

  std::array<float, 3> xyz = m.centers[m.Index(hit.Plane(), hit.Cell())];
  xyz[cg->View() == geo::kX ? 1 : 0] = float(w);
  reco.SetPECorr(float(peCorr));
  reco.SetMIP(float(peCorr / pePerMIP));
  reco.SetGeV(float(peCorr * gevPerPECorr));
  reco.SetX(xyz[0]);
  reco.SetY(xyz[1]);
  reco.SetZ(xyz[2]);
  reco.SetT(hit.TNS());
  return reco;
}

double Calibrator::GetPECorr(const rb::CellHit& hit, double w) const
{
  const rb::RecoHit reco = MakeRecoHit(hit, w);
  return reco.IsCalibrated() ? reco.PECorr() : -1;
}

double Calibrator::GetPE(const rb::CellHit& hit) const
{
  Impl& m = *fImpl;
  m.EnsureSetup();
  return m.PulseOf(hit, 0).height * m.dc.pePerADC[!hit.IsMC()];
}

double Calibrator::GetAttenScale(const rb::CellHit& hit, double w) const
{
  Impl& m = *fImpl;
  m.EnsureSetup();
  if (!m.Chan(hit.Plane(), hit.Cell())) return -1;
  return m.Scale(hit, m.Index(hit.Plane(), hit.Cell()), w, nullptr);
}

void Calibrator::GetAttenCurve(int plane, int cell, bool isData, const AttenCurve*& curve, double& maxW) const
{
  curve = nullptr;
  maxW = 0;
  Impl& m = *fImpl;
  if (!m.useTables || plane < 0 || cell < 0) return;
  m.EnsureSetup();
  if (!m.Chan(unsigned(plane), unsigned(cell))) return;
  curve = m.Cal(m.Set(isData), isData, m.Index(unsigned(plane), unsigned(cell))).curve;
  if (curve) maxW = curve->cell_length / 2;
}

double Calibrator::GetTimeRes(const rb::CellHit& hit) const
{
  Impl& m = *fImpl;
  m.EnsureSetup();
  const double pe = hit.PE();
  if (!hit.GoodTiming() || !(pe > 0)) return m.samplePeriod / std::sqrt(12.0);
  const double a = m.dc.timeResA / pe;
  return std::sqrt(a * a + m.dc.timeResB * m.dc.timeResB);
}

double Calibrator::ShapeTableHitFraction() const { return fImpl->shape ? fImpl->shape->TableHitFraction() : 0; }

}  // namespace calib

DEFINE_ART_SERVICE(calib::Calibrator)
