#include "Calibrator/func/AttenCache.h"

#include "Calibrator/func/TableLoad.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {
constexpr const char* kCategory = "AttenCache";
constexpr const char* kConstsTable = "Calibration/tables/CalibAttenConstsVld.xml";
constexpr const char* kPointsTable = "Calibration/tables/CalibAttenPointsVld.xml";
constexpr const char* kFailText = "Unable to load attenuation tables. Aborting";

// The first plane (lowest index) of view `view`, or -1.
int FirstPlaneOfView(const geo::GeometryBase* geom, int view)
{
  const std::set<unsigned int>& planes = geom->GetPlanesByView(static_cast<geo::View_t>(view));
  return planes.empty() ? -1 : int(*planes.begin());
}

[[noreturn]] void ThrowCondition(const char* condition, int chan, const char* what = nullptr)
{
  cet::exception e(kCategory);
  e << "constants row of channel " << chan << ": ";
  if (what) e << what << "; ";
  e << "condition \"" << condition << "\" failed\n";
  throw e;
}
}  // namespace

AttenCache::AttenCache(int maxDiblock) : fMaxDiblock(maxDiblock) {}

AttenCache::~AttenCache()
{
  for (auto& kv : fMap) delete kv.second;
}

void AttenCache::Add(AttenCurve* curve)
{
  AttenCurve*& slot = fMap[Key_t{curve->det, curve->chan}];
  if (slot != curve) delete slot;
  slot = curve;
}

const AttenCurve* AttenCache::Get(int det, geo::OfflineChan chan) const
{
  const auto it = fMap.find(Key_t{det, chan});
  return it == fMap.end() ? nullptr : it->second;
}

void AttenCache::Fill(const geo::GeometryBase* geom, bool isData)
{
  if (fInitialized) return;
  LoadFromDatabase(geom, isData);
}

const AttenCurve* AttenCache::ForData(const geo::GeometryBase* geom, geo::OfflineChan chan)
{
  Fill(geom, true);
  const int det = geom->DetId();
  if (!fDiblocks.count(chan.Plane() / 64 + 1)) {
    const geo::PlaneGeo* plane = geom->Plane(chan.Plane());
    if (!plane) return nullptr;
    chan = geo::OfflineChan(static_cast<unsigned short>(1000 + plane->View()), chan.Cell());
  }
  return Get(det, chan);
}

const AttenCurve* AttenCache::ForMC(const geo::GeometryBase* geom, geo::OfflineChan chan)
{
  Fill(geom, false);
  const int det = geom->DetId();
  const geo::PlaneGeo* plane = geom->Plane(chan.Plane());
  if (!plane) return nullptr;
  const int view = plane->View();
  if (det == onyxdaq::cnv::kNEARDET && chan.Plane() >= geom->FirstPlaneInMuonCatcher()) {
    if (const AttenCurve* c = Get(det, geo::OfflineChan(static_cast<unsigned short>(10 + view), chan.Cell())))
      return c;
  }
  return Get(det, geo::OfflineChan(static_cast<unsigned short>(view), chan.Cell()));
}

void AttenCache::LoadFromDatabase(const geo::GeometryBase* geom, bool isData)
{
  fInitialized = true;
  const int det = geom->DetId();
  mf::LogInfo(kCategory) << "Initializing attenuation cache for " << onyxdaq::cnv::DetInfo::GetName(det)
                         << " from database...\n";

  detail::TableSetup setup{kCategory, kConstsTable, det, isData, fTag, 1, 100, fConstsCSVSource, kFailText,
                           "Loading attenuation cache from ", fConstsKey};
  {
    std::unique_ptr<onyx::dbi::Table> table = detail::MakeTable(setup);
    detail::LoadTable(*table, setup);
    static const char* const kCols[] = {"coeff_exp", "atten_length", "background", "edge_low",
                                        "edge_high", "coeff_low",    "coeff_high", "chisq"};
    int idx[8];
    for (int i = 0; i < 8; ++i) idx[i] = detail::ColumnIndex(*table, kCategory, kCols[i]);
    const bool nearDet = det == onyxdaq::cnv::kNEARDET;
    const unsigned int firstCatcher = nearDet ? geom->FirstPlaneInMuonCatcher() : 0;

    for (int r = 0; r < table->NRow(); ++r) {
      const int vldChan = static_cast<int>(table->GetRow(r)->Channel());
      std::unique_ptr<AttenCurve> curve(AttenCurve::Uninitialized(det, geo::OfflineChan::FromDBValidityChan(vldChan)));
      float* values[8] = {&curve->coeff_exp, &curve->atten_length, &curve->background, &curve->edge_low,
                          &curve->edge_high, &curve->coeff_low,    &curve->coeff_high, &curve->chisq};
      for (int i = 0; i < 8; ++i)
        if (!detail::ReadValue(*table, r, idx[i], *values[i])) detail::ThrowBadRow(*table, kCategory, r, kCols[i]);

      const int p = curve->chan.Plane();
      int planeIdx = -1;
      bool catcher = false;
      if (p == 1000 || p == 1001) planeIdx = FirstPlaneOfView(geom, p - 1000);
      else if (isData) {
        planeIdx = p;
        catcher = nearDet && unsigned(p) >= firstCatcher;
      }
      else if (p > 1) {
        if (p != 10 && p != 11) ThrowCondition("Bad encoded view", vldChan, "Bad encoded view");
        if (!nearDet) ThrowCondition("geom->DetId() == onyxdaq::cnv::kNEARDET", vldChan);
        catcher = true;
        planeIdx = int(firstCatcher);
        const geo::PlaneGeo* first = geom->Plane(firstCatcher);
        if (first && int(first->View()) != p - 10) planeIdx = int(geom->NextPlaneOtherView(firstCatcher, +1));
      }
      else planeIdx = FirstPlaneOfView(geom, p);

      const geo::PlaneGeo* geoplane = planeIdx >= 0 && unsigned(planeIdx) < geom->NPlanes() ? geom->Plane(planeIdx) : nullptr;
      if (!geoplane) ThrowCondition("geoplane", vldChan, "no geometry plane for the encoded plane");
      const geo::CellGeo* geocell = geoplane->Cell(curve->chan.Cell());
      if (!geocell) ThrowCondition("geocell", vldChan, "no such cell in the geometry plane");

      curve->cell_length = float(2 * geocell->HalfL());
      if (catcher) {
        const int full = FirstPlaneOfView(geom, geoplane->View());
        const geo::CellGeo* fullCell = full >= 0 ? geom->Plane(full)->Cell(curve->chan.Cell()) : nullptr;
        if (fullCell) curve->center_offset = float(fullCell->HalfL() - geocell->HalfL());
      }
      curve->initialized = true;
      fDiblocks.insert(p / 64 + 1);
      Add(curve.release());
    }
  }

  if (!(isData && det == onyxdaq::cnv::kFARDET)) fMaxDiblock = -1;

  long totPoints = 0;
  const int nRanges = fMaxDiblock >= 0 ? fMaxDiblock : 1;
  for (int d = 1; d <= nRanges; ++d) {
    detail::TableSetup pts = setup;
    pts.definition = kPointsTable;
    pts.csvSource = fPointsCSVSource;
    pts.csvKey = fPointsKey;
    std::unique_ptr<onyx::dbi::Table> table = detail::MakeTable(pts);
    if (fMaxDiblock > 0) {
      table->SetChannelRange(uint64_t(d - 1) * 64000000, uint64_t(d) * 64000000 - 1);
      if (d == fMaxDiblock) table->SetMaxChannel(1064000000);
    }
    detail::LoadTable(*table, pts);
    if (!pts.csvSource.empty()) mf::LogInfo(kCategory) << "Got " << table->NRow() << " rows from CSV";
    totPoints += table->NRow();
    const int wIdx = detail::ColumnIndex(*table, kCategory, "w");
    const int fIdx = detail::ColumnIndex(*table, kCategory, "factor");
    for (int r = 0; r < table->NRow(); ++r) {
      const uint64_t rowChan = table->GetRow(r)->Channel();
      const geo::OfflineChan chan = geo::OfflineChan::FromDBValidityChan(int(rowChan / 1000));
      const unsigned int index = unsigned(rowChan % 1000);
      float w = 0, factor = 0;
      if (!detail::ReadValue(*table, r, wIdx, w)) detail::ThrowBadRow(*table, kCategory, r, "w");
      if (!detail::ReadValue(*table, r, fIdx, factor)) detail::ThrowBadRow(*table, kCategory, r, "factor");
      const auto it = fMap.find(Key_t{det, chan});
      if (it == fMap.end())
        throw cet::exception(kCategory) << "table " << table->TableName() << " row " << r << " (channel " << rowChan
                                        << "): point of " << chan
                                        << " without a constants row; condition \"it != fMap.end()\" failed\n";
      std::vector<AttenCurve::Pt>& pts_ = it->second->interp_pts;
      if (pts_.size() < index + 1) pts_.resize(index + 1);
      pts_[index] = AttenCurve::Pt{w, factor};
    }
  }

  long pointsCount = 0;
  for (const auto& kv : fMap) pointsCount += long(kv.second->interp_pts.size());
  if (pointsCount != totPoints)
    throw cet::exception(kCategory) << "table calibattenpointsvld (" << kPointsTable << "): " << totPoints
                                    << " point rows give " << pointsCount
                                    << " points (point indices with gaps or repeats); condition \"pointsCount == "
                                       "totPoints\" failed\n";
}

}  // namespace calib
