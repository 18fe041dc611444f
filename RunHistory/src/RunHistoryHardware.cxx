// Installation (hardware) database queries and the DAQ-configuration and slow-control loads.
// The run's start time reaches every query as a bound parameter, never as query text.
#include "RunHistory/RunHistory.h"

#include "Database/cxx/include/Table.h"
#include "DatabaseUtils/APDSettings.h"
#include "DatabaseUtils/PixelEnableMasks.h"
#include "DatabaseUtils/PixelThresholds.h"

#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include <cstdlib>
#include <iostream>

namespace onyx {
namespace dbi {

using onyxdaq::cnv::DetInfo;

// Shared by the whole process, not by one RunHistory object. MapHardwareToLocation replaces the
// full contents on each call, and LoadAPDSettings reads it straight afterwards, so it reflects
// whichever object mapped last.
std::map<HardwareLocation, std::pair<FEBInfo, APDInfo>> gLocToFA;

// Ends its own line and flushes, so text streamed after it, as in the "no APD found" message of
// PullFEBInfoFromDB, continues on a new line.
std::ostream& operator<<(std::ostream& os, const FEBInfo& f)
{
  return os << "FEB: " << f._sn << " " << f._barcode << " " << f._module << " " << f._intercept << " " << f._slope << " "
            << f._modcon << " " << f._installed << std::endl;
}

// Prints detector, diblock, DCM and FEB only, e.g. dcm-2-3-7-15. Block, layer and layer position
// are left out, and the line break is included.
std::ostream& operator<<(std::ostream& os, const HardwareLocation& l)
{
  return os << "dcm-" << l._detid << "-" << l._diblock << "-" << l._dcm << "-" << l._feb << std::endl;
}

namespace {

// Hardware queries; $1 is the run's start time (UTC text).
const char* const kNearHardwareQuery =
    "SELECT dcm_name,dcm_port,block,plane,module_position from hardware_position where detector='NearDet' and "
    "install_date at time zone 'UTC' < $1 and (remove_date is NULL or remove_date at time zone 'UTC' > $1) and "
    "hw_type='APD' order by dcm_name,dcm_port";
// btrim strips any of the listed characters from both ends, so "DIBLK:04" becomes "04". The WHERE
// tests on mac drop modules with no connection row despite the outer joins, because a NULL
// date_created never satisfies the comparison. LoadHardwareInfo reads the columns by index, so
// their order must stay in step with it.
const char* const kFarHardwareQuery =
    "SELECT btrim(fcom.location1,'DIBLK:') diblk, btrim(fcom.position1,'DCM:') pos, CAST(btrim(fcom.port1,'PRT:') AS "
    "INT) feb, mod.block AS block, mod.layer AS plane, mod.position_in_layer AS position FROM public.feb_comm_cables "
    "fcom, larchfenprod_factory.module mod LEFT OUTER JOIN larchfenprod_factory.barcoded_item bm ON "
    "(mod.barcoded_item_id = bm.barcoded_item_id) LEFT OUTER JOIN larchfenprod_factory.module_apd_connection ON "
    "(mod.barcoded_item_id = module_apd_connection.module) LEFT OUTER JOIN larchfenprod_factory.apd ON "
    "(module_apd_connection.apd = apd.barcoded_item_id) LEFT OUTER JOIN larchfenprod_factory.barcoded_item ba ON "
    "(apd.barcoded_item_id = ba.barcoded_item_id) LEFT OUTER JOIN larchfenprod_factory.onyx_connection mac ON "
    "(mac.connection_id = module_apd_connection.connection_id) WHERE mac.date_created AT TIME ZONE 'CDT' < $1 and "
    "(mac.date_removed is NULL or mac.date_removed AT TIME ZONE 'CDT' > $1) and "
    "(mod.block=CAST(btrim(fcom.location2,'BLK:') AS INT) and mod.layer=CAST(btrim(fcom.position2,'PLN:') AS INT) and "
    "mod.position_in_layer=CAST(btrim(fcom.port2,'POS:') AS INT)) ORDER BY diblk,pos,feb";
// The sort order is part of the contract with PullAPDInfoFromDB: rows of one APD must be adjacent,
// with the highest batch number first. Within a batch, temperatures ascend. The query takes no
// parameter, so gains are not tied to the run's start time.
const char* const kPixelGainQuery =
    "select right(gain.apd_id, 7), gain.batch_no, gain.target_degc, gain.pixel_col, gain.pixel_row, gain.pixel_m from "
    "public.apd_pixel_m gain where gain.target_degc<0 ORDER BY right(gain.apd_id, 7) ASC, gain.batch_no DESC, "
    "gain.target_degc ASC, gain.pixel_col ASC, gain.pixel_row ASC";
// Selects APDs added before the run start and not yet removed at that time. One APD can give
// several rows, one per matching apd_stats row, with the coldest target temperature first;
// PullAPDInfoFromDB depends on that order when installation dates tie.
const char* const kInstalledAPDQuery =
    "select right(astat.apd_id, 7), astat.batch_no, astat.target_degc, astat.vr, bi.barcoded_item_id, bi.date_added, "
    "mac.module, mac.connection_id, nc.date_removed from public.apd_stats astat, larchfenprod_factory.barcoded_item bi, "
    "larchfenprod_factory.module_apd_connection mac, larchfenprod_factory.onyx_connection nc where "
    "right(bi.barcode,7)=right(astat.apd_id,7) and bi.glassfish_discriminator='apd' and mac.apd=bi.barcoded_item_id "
    "and nc.connection_id=mac.connection_id and bi.date_added < $1 and (nc.date_removed is NULL or nc.date_removed > "
    "$1) and (bi.date_removed is NULL or bi.date_removed > $1) ORDER BY right(astat.apd_id, 7) ASC, astat.target_degc "
    "ASC";
// The nested overlay calls put dots at characters 5 and 7 of febsn so that it can equal the
// barcode. These are inner joins, so a board without a matching test summary row is not returned.
const char* const kInstalledFEBQuery =
    "select bi.barcode, febtest.hvfitintercept, febtest.hvfitslope, bi.barcoded_item_id, bi.date_added, mfc.module, "
    "mfc.connection_id, nc.date_removed from larchfenprod_factory.barcoded_item bi, "
    "larchfenprod_factory.module_feb_connection mfc, larchfenprod_factory.onyx_connection nc, public.feb_test_summary "
    "febtest where bi.barcode=overlay(overlay(febtest.febsn placing '.' from 5 for 1) placing '.' from 7 for 1) and "
    "bi.glassfish_discriminator='feb' and mfc.feb=bi.barcoded_item_id and nc.connection_id=mfc.connection_id and "
    "bi.date_added < $1 and (nc.date_removed is NULL or nc.date_removed > $1) and (bi.date_removed is NULL or "
    "bi.date_removed > $1) ORDER BY bi.date_added DESC";
// Has no $1, so the cabling is read without regard to run time. The last column, the module's
// barcoded_item_id, is the key by which PullFEBInfoFromDB finds both the FEB and the APD.
const char* const kLocationQuery =
    "select btrim(fcom.location1, 'DIBLK:') diblk, btrim(fcom.position1, 'DCM:') dcm, btrim(fcom.port1,'PRT:') feb, "
    "mod.block, mod.layer, mod.position_in_layer, mod.barcoded_item_id from public.feb_comm_cables fcom, "
    "larchfenprod_factory.module mod where (mod.block=CAST(btrim(fcom.location2,'BLK:') AS INT) and "
    "mod.layer=CAST(btrim(fcom.position2,'PLN:') AS INT) and mod.position_in_layer=CAST(btrim(fcom.port2,'POS:') AS "
    "INT)) ORDER BY diblk ASC, dcm ASC, feb ASC";

// libpq returns an empty string for SQL NULL, and atoi turns that or any non-numeric text into 0.
// Callers therefore cannot tell a missing value from a real zero; Double behaves the same way.
int Int(PGresult* res, int r, int c) { return std::atoi(PQgetvalue(res, r, c)); }
double Double(PGresult* res, int r, int c) { return std::atof(PQgetvalue(res, r, c)); }
// Copies the value into a string, so it stays valid after PQclear frees the result.
std::string Text(PGresult* res, int r, int c) { return PQgetvalue(res, r, c); }

/// Positions whose cabling records are known to be wrong; never marked as having an APD.
bool SkippedFarPosition(int diblock, int dcm, int feb)
{
  return (diblock == 4 && dcm == 7 && feb == 15) || (diblock == 5 && dcm == 7 && feb == 59) ||
         (diblock == 14 && dcm == 6 && feb == 42);
}

}  // namespace

// Reads fixed character positions: "2014-08-03 07:05:09" gives 2014, 8, 3, 7, 5 and 9. Separators
// are not checked, and anything after the 19th character, such as fractions or a zone, is ignored.
// On false, seconds is left untouched and the callers drop the row.
bool TimestampToSeconds(const std::string& text, double& seconds)
{
  // The length check keeps every substr below in range; a start beyond the end of the text would
  // throw std::out_of_range.
  if (text.size() < 19) {
    mf::LogWarning("RunHistory") << "skipping time text \"" << text << "\": shorter than YYYY-MM-DD hh:mm:ss";
    return false;
  }
  const auto field = [&](std::size_t at, std::size_t n) { return std::atoi(text.substr(at, n).c_str()); };
  seconds = static_cast<double>(
      Util::UtcSeconds(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2), field(17, 2)));
  return true;
}

// For queries without placeholders; forwards an empty parameter list.
PGresult* PerformPGQuery(const std::string& query, const std::unique_ptr<Table>& hwTable)
{
  return PerformPGQuery(query, {}, hwTable);
}

// On success the caller owns the result and must PQclear it, and the connection stays open for
// further queries on the same table. On failure nullptr comes back with any result already freed;
// after an SQL error the connection is closed too.
PGresult* PerformPGQuery(const std::string& query, const std::vector<std::string>& params,
                         const std::unique_ptr<Table>& hwTable)
{
  if (!hwTable->GetConnection(0)) {
    mf::LogWarning("RunHistory") << "Failed to connect to hardware database! " << "Failed to load hardware info.";
    return nullptr;
  }
  mf::LogDebug("RunHistory") << "about to execute query\n" << query;
  PGresult* res = nullptr;
  if (!hwTable->ExecuteSQL(query, params, res)) {
    mf::LogWarning("RunHistory") << "SQL error, failed query: " << query;
    if (res) PQclear(res);
    hwTable->CloseConnection();
    return nullptr;
  }
  // A SELECT that matches no rows still has this status, so an empty result is returned as a valid
  // pointer and only real failures become nullptr.
  if (PQresultStatus(res) != PGRES_TUPLES_OK) {
    mf::LogWarning("RunHistory") << "Query failed: " << query;
    PQclear(res);
    hwTable->CloseConnection();
    return nullptr;
  }
  mf::LogDebug("RunHistory") << "query returned " << PQntuples(res) << " rows";
  return res;
}

// Builds a new table object on each call; the caller owns it and closes its connection.
std::unique_ptr<Table> RunHistory::MakeHardwareTable() const
{
  auto table = std::make_unique<Table>();
  table->SetDetector(_detector);
  table->SetTableType(kHardwareTable);
  table->SetTimeQueries(_timeQueries);
  return table;
}

// Marks the FEBs in _dbList that had an APD at the run's start and counts them per DCM, per
// diblock and in total. The done flag is set only on success, so a failed call can be repeated;
// since all failures return before the row loop, a retry does not count boards twice.
bool RunHistory::LoadHardwareInfo()
{
  if (_gotHardwareInfo) return true;
  // Must come first: the query below binds _tStart, and the rows are matched against the diblocks
  // in _dbList.
  if (!LoadDAQRunHistory()) return false;
  std::cout << "RunHistory: Loading FEB and APD installation information" << std::endl;
  const int det = DetInfo::GetId(_detector);
  if (!DetInfo::DetNameOk(_detector)) return false;
  if (det != onyxdaq::cnv::kNEARDET && det != onyxdaq::cnv::kFARDET) {
    _gotHardwareInfo = true;  // other detectors have no installation database
    return true;
  }
  std::unique_ptr<Table> hw = MakeHardwareTable();
  if (!hw->GetConnection(0)) {
    std::cerr << "RunHistory::LoadHardwareInfo(): Failed to connect to hardware database!  Failed to load hardware info."
              << std::endl;
    return false;
  }
  const std::string query = det == onyxdaq::cnv::kNEARDET ? kNearHardwareQuery : kFarHardwareQuery;
  PGresult* res = nullptr;
  if (!hw->ExecuteSQL(query, {_tStart}, res)) {
    std::cerr << "SQL error, failed query: " << query << std::endl;
    if (res) PQclear(res);
    hw->CloseConnection();
    return false;
  }
  if (PQresultStatus(res) != PGRES_TUPLES_OK) {
    std::cerr << "Query failed: " << query << std::endl;
    PQclear(res);
    hw->CloseConnection();
    return false;
  }
  for (int r = 0; r < PQntuples(res); ++r) {
    int diblock = 0, dcmNum = 0, feb = 0, block = 0, layer = 0, pos = 0;
    if (det == onyxdaq::cnv::kNEARDET) {
      const std::string name = Text(res, r, 0);
      // The fixed offsets below need 11 characters. A name laid out like "dcm-1-02-05" yields
      // diblock 2 from offset 6 and DCM 5 from offset 9.
      if (name.size() < 11) {
        std::cerr << "RunHistory::LoadHardwareInfo: skipping row with malformed DCM name \"" << name << "\"" << std::endl;
        continue;
      }
      diblock = std::atoi(name.substr(6, 2).c_str());
      dcmNum = std::atoi(name.substr(9, 2).c_str());
      feb = Int(res, r, 1);
      block = Int(res, r, 2);
      layer = Int(res, r, 3);
      pos = Int(res, r, 4);
    } else {
      diblock = Int(res, r, 0);
      dcmNum = Int(res, r, 1);
      feb = Int(res, r, 2);
      block = Int(res, r, 3);
      layer = Int(res, r, 4);
      pos = Int(res, r, 5);
      if (SkippedFarPosition(diblock, dcmNum, feb)) continue;
    }
    if (_useMasking && !IsGoodDiBlock(diblock)) continue;
    // Diblock numbers are not list indices, so the entry has to be looked up; a negative index
    // means this run has no such diblock.
    const int idx = FindDiBlock(diblock);
    if (idx < 0) continue;
    DiBlock& db = _dbList[idx];
    // Rows naming a DCM or FEB beyond the diblock's lists have no place in the model.
    if (dcmNum < 1 || dcmNum > static_cast<int>(db.dcm.size())) continue;
    // DCMs are numbered from 1 and FEBs from 0, hence the shift here and none for the FEB index
    // below.
    DCM& dcm = db.dcm[dcmNum - 1];
    if (!dcm.isActive || feb < 0 || feb >= static_cast<int>(dcm.feb.size())) continue;
    db.hasNoAPDs = false;
    FEB& board = dcm.feb[feb];
    // Several rows can name the same board. The first one sets its block, layer and position, and
    // later ones are ignored so that the three counters rise once per board.
    if (board.hasAPD) continue;
    board.hasAPD = true;
    board.block = static_cast<int16_t>(block);
    board.layer = static_cast<int16_t>(layer);
    board.pos_in_layer = static_cast<int16_t>(pos);
    ++dcm.nInstrumentedFEBs;
    ++db.nInstrumentedFEBs;
    ++_nInstalledAPDs;
  }
  PQclear(res);
  hw->CloseConnection();
  _gotHardwareInfo = true;
  return true;
}

// Works in two passes: first collect 32 pixel gains per APD serial number, then read the installed
// APDs and attach those gains. The result is keyed by module id, which PullFEBInfoFromDB uses to
// pair APDs with FEBs. An unknown detector name throws; a detector other than the far one gives an
// empty map.
std::map<unsigned int, APDInfo> RunHistory::PullAPDInfoFromDB()
{
  std::map<unsigned int, APDInfo> apds;
  std::cout << "Pull APD Info from DB" << std::endl;
  if (!DetInfo::DetNameOk(_detector)) throw cet::exception("RunHistory") << "Could not establish detector table connection";
  if (DetInfo::GetId(_detector) != onyxdaq::cnv::kFARDET) return apds;
  std::unique_ptr<Table> hw = MakeHardwareTable();

  std::map<std::string, std::vector<float>> gains;
  // A failed gain query is not fatal here; the APDs are then simply left without measured gains.
  if (PGresult* res = PerformPGQuery(kPixelGainQuery, hw)) {
    const daqchannelmap::DAQChannelMap* map = daqchannelmap::DAQChannelMap::getInstance(_detId);
    const int n = PQntuples(res);
    // The header has no increment because the inner loop advances r across all rows of one serial
    // number. Every path through the body must move r forward, or the loop would never end.
    for (int r = 0; r < n;) {
      const std::string sn = Text(res, r, 0);
      const std::string batch = Text(res, r, 1);
      if (gains.count(sn)) {
        ++r;
        continue;
      }
      std::vector<float>& g = gains[sn];
      // Pixels without a usable row keep 100, the same nominal gain that LoadAPDSettings falls
      // back to.
      g.assign(32, 100.f);
      for (; r < n && Text(res, r, 0) == sn; ++r) {
        // batch comes from the first row of this APD, which the query's descending sort makes the
        // highest batch number.
        if (Text(res, r, 1) != batch) continue;  // an older batch of this APD
        const std::string col = Text(res, r, 3);
        // Each column holds eight rows, and any letter other than B, C or D counts as the first
        // column. Column C, row 3 gives (3 - 1) + 16 = position 18.
        const int offset = col == "B" ? 8 : col == "C" ? 16 : col == "D" ? 24 : 0;
        const int position = (Int(res, r, 4) - 1) + offset;
        if (position < 0 || position > 31) continue;
        // The channel map turns the position into a pixel number. The diblock, DCM and FEB
        // arguments are fixed at 1 for every APD, so only the position varies.
        const daqchannelmap::dchan chan = daqchannelmap::DAQChannelMap::encodeDChan(_detId, 1, 1, 1, position);
        const unsigned pixel = map->getPixel(chan);
        // If a batch holds several temperatures for one pixel, the last row wins, which is the
        // warmest because of the ascending sort.
        if (pixel < 32) g[pixel] = static_cast<float>(Double(res, r, 5));
      }
    }
    PQclear(res);
  }

  if (PGresult* res = PerformPGQuery(kInstalledAPDQuery, {_tStart}, hw)) {
    mf::LogDebug("RunHistory") << "Found " << PQntuples(res) << " apds in the db";
    for (int r = 0; r < PQntuples(res); ++r) {
      APDInfo apd;
      apd._sn = Text(res, r, 0);
      apd._batch = static_cast<uint32_t>(Int(res, r, 1));
      apd._temp = Int(res, r, 2);
      apd._voltage = static_cast<float>(Double(res, r, 3));
      apd._barcode = static_cast<uint32_t>(Int(res, r, 4));
      // A row without a readable date is dropped, since the date decides which APD is kept for a
      // module.
      if (!TimestampToSeconds(Text(res, r, 5), apd._installed)) continue;
      apd._module = static_cast<uint32_t>(Int(res, r, 6));
      apd._modcon = static_cast<uint32_t>(Int(res, r, 7));
      const auto g = gains.find(apd._sn);
      if (g != gains.end()) apd._pixelGain = g->second;
      const auto it = apds.find(apd._module);
      // One APD is kept per module, the most recently installed. On equal dates the earlier row
      // stays, so for one APD measured at several temperatures the coldest entry is kept.
      if (it == apds.end()) apds.emplace(apd._module, apd);
      else if (apd._installed > it->second._installed) it->second = apd;
    }
    PQclear(res);
  }
  mf::LogDebug("APDInfo") << apds.size() << " apds were installed" << "print out info for all APDs";
  hw->CloseConnection();
  return apds;
}

// Joins three sets through the module id: installed FEBs, the APDs passed in, and the cabling that
// gives each module its place in the readout. Modules without an installed FEB are left out of the
// result.
std::map<HardwareLocation, std::pair<FEBInfo, APDInfo>> RunHistory::PullFEBInfoFromDB(std::map<unsigned int, APDInfo> apdinfomap)
{
  std::map<HardwareLocation, std::pair<FEBInfo, APDInfo>> result;
  if (!DetInfo::DetNameOk(_detector))
    throw cet::exception("RunHistory") << "could not extablish table connection for detector";
  if (DetInfo::GetId(_detector) != onyxdaq::cnv::kFARDET) return result;
  std::unique_ptr<Table> hw = MakeHardwareTable();

  std::map<unsigned int, FEBInfo> febs;
  if (PGresult* res = PerformPGQuery(kInstalledFEBQuery, {_tStart}, hw)) {
    for (int r = 0; r < PQntuples(res); ++r) {
      FEBInfo feb;
      feb._sn = Text(res, r, 0);
      feb._intercept = static_cast<float>(Double(res, r, 1));
      feb._slope = static_cast<float>(Double(res, r, 2));
      // Zero also stands for a NULL or unparsable slope, so all of these get the default value.
      if (feb._slope == 0) feb._slope = 0.02586f;
      feb._barcode = static_cast<uint32_t>(Int(res, r, 3));
      if (!TimestampToSeconds(Text(res, r, 4), feb._installed)) continue;
      feb._module = static_cast<uint32_t>(Int(res, r, 5));
      feb._modcon = static_cast<uint32_t>(Int(res, r, 6));
      const auto it = febs.find(feb._module);
      // Keeps the latest board per module by comparing dates, so the outcome does not rest on the
      // query's sort order.
      if (it == febs.end()) febs.emplace(feb._module, feb);
      else if (feb._installed > it->second._installed) it->second = feb;
    }
    PQclear(res);
  }
  mf::LogDebug("RunHistory") << "there are " << febs.size() << " febs installed and put in the map and "
                             << apdinfomap.size() << " apds";

  if (PGresult* res = PerformPGQuery(kLocationQuery, hw)) {
    int withoutAPD = 0;
    for (int r = 0; r < PQntuples(res); ++r) {
      HardwareLocation loc;
      loc._detid = _detId;
      loc._diblock = static_cast<uint32_t>(Int(res, r, 0));
      loc._dcm = static_cast<uint32_t>(Int(res, r, 1));
      loc._feb = static_cast<uint32_t>(Int(res, r, 2));
      loc._block = static_cast<uint32_t>(Int(res, r, 3));
      loc._layer = static_cast<uint32_t>(Int(res, r, 4));
      loc._layerPos = static_cast<uint32_t>(Int(res, r, 5));
      const unsigned int module = static_cast<unsigned int>(Int(res, r, 6));
      const auto feb = febs.find(module);
      if (feb == febs.end()) continue;
      const auto apd = apdinfomap.find(module);
      if (apd == apdinfomap.end()) {
        mf::LogDebug("RunHistory") << withoutAPD++ << " no APD found for " << feb->second << " installed at " << loc;
        // A board without an APD still gets an entry, paired with a default-constructed APDInfo.
        result[loc] = {feb->second, APDInfo()};
      } else {
        result[loc] = {feb->second, apd->second};
      }
    }
    PQclear(res);
  }
  mf::LogDebug("RunHistory") << "There are " << febs.size() << " febs in the db, and " << result.size()
                             << " are connected to a harward location\nThere are " << apdinfomap.size()
                             << " apds installed";
  hw->CloseConnection();
  return result;
}

// Refreshes gLocToFA, running the APD query first because the FEB step needs its map. The scan
// that follows only reports gaps in the debug log and changes nothing.
void RunHistory::MapHardwareToLocation()
{
  gLocToFA = PullFEBInfoFromDB(PullAPDInfoFromDB());
  if (DetInfo::GetId(_detector) != onyxdaq::cnv::kFARDET) return;
  int missing = 0;
  // Covers 14 diblocks of 12 DCMs with 64 FEBs each, 10,752 positions in all.
  for (uint32_t db = 1; db <= 14; ++db)
    for (uint32_t dcm = 1; dcm <= 12; ++dcm)
      for (uint32_t feb = 0; feb < 64; ++feb) {
        HardwareLocation loc;
        loc._detid = _detId;
        loc._diblock = db;
        loc._dcm = dcm;
        loc._feb = feb;
        if (!gLocToFA.count(loc)) {
          mf::LogDebug("RunHistory") << loc << " is not in the location map";
          ++missing;
        }
      }
  mf::LogDebug("RunHistory") << "there are " << missing << " locations without hardware";
}

// ---------------------------------------------------------------- DAQ configuration and APD settings

void RunHistory::SetConfigEnvironment() const { ::setenv("ONYXDAQ_ENVIRONMENT", _detector.c_str(), 1); }

// Names follow the order of _dbList and of the DCMs within each diblock; inactive DCMs are
// omitted, so no configuration is requested for them.
std::vector<std::string> RunHistory::ActiveDCMNames() const
{
  std::vector<std::string> names;
  for (const DiBlock& db : _dbList)
    for (const DCM& d : db.dcm)
      if (d.isActive) names.push_back(d.appname);
  return names;
}

// Copies enable masks and thresholds from the DAQ configuration into the FEBs of active DCMs. Both
// prerequisite loads must succeed first, and the result is cached through _gotPixelInfo.
bool RunHistory::LoadPixelInfo()
{
  if (_gotPixelInfo) return true;
  if (!LoadDAQRunHistory() || !LoadHardwareInfo()) return false;
  // Reset ahead of the validity check, so a load that fails there leaves both totals at 0.
  _nTotalChannels = 0;
  _nTotalFEBs = 0;
  // Sets ONYXDAQ_ENVIRONMENT to the detector name for the whole process, replacing any earlier
  // value. Keep it ahead of the construction of the configuration objects.
  SetConfigEnvironment();
  const std::vector<std::string> dcms = ActiveDCMNames();
  std::cout << "RunHistory: loading pixel enable masks" << std::endl;
  dbutils::daqconfig::PixelEnableMasks masks(_gCfgId, dcms);
  std::cout << "RunHistory: loading pixel thresholds" << std::endl;
  dbutils::daqconfig::PixelThresholds thresholds(_gCfgId, dcms);
  std::cout << "done!" << std::endl;
  // Nothing has been written to the DCMs or FEBs yet, so returning here leaves them as they were
  // and a later call tries again.
  if (!masks.hasValidData() || !thresholds.hasValidData()) {
    std::cerr << "RunHistory::LoadPixelInfo failed to get valid data" << std::endl;
    return false;
  }
  for (DiBlock& db : _dbList)
    for (DCM& dcm : db.dcm) {
      if (!dcm.isActive) continue;
      int64_t febMask = 0;
      // A failed lookup gives an empty mask instead of keeping an earlier one.
      dcm.febMask = masks.getFEBEnableMask(dcm.appname, febMask) ? febMask : 0;
      for (int f = 0; f < 64 && f < static_cast<int>(dcm.feb.size()); ++f) {
        if (!masks.febIsEnabled(dcm.appname, f)) continue;
        // Counts all 32 pixels of an enabled FEB, whether or not the pixel mask switches some off:
        // two enabled FEBs add 64. The active pixels are held separately in nActivePix.
        _nTotalChannels += 32;
        ++_nTotalFEBs;
        FEB& feb = dcm.feb[f];
        feb.isEnabled = true;
        int32_t pixMask = 0;
        feb.pixelMask = masks.getPixelEnableMask(dcm.appname, f, pixMask) ? pixMask : 0;
        feb.nActivePix = masks.getEnabledPixelCountForFEB(dcm.appname, f);
        thresholds.getThresholdsForFEB(dcm.appname, f, feb.pixelThresh);
      }
    }
  _gotPixelInfo = true;
  return true;
}

// Fills cooling and voltage settings for active DCMs from the configuration. For the far detector
// it then adds pixel gains, found by matching gLocToFA entries to FEBs.
bool RunHistory::LoadAPDSettings()
{
  if (_gotAPDSettings) return true;
  if (!LoadDAQRunHistory() || !LoadHardwareInfo()) return false;
  const std::vector<std::string> dcms = ActiveDCMNames();
  SetConfigEnvironment();
  dbutils::dcs::APDSettings settings(_gCfgId, dcms);
  for (DiBlock& db : _dbList)
    for (DCM& dcm : db.dcm) {
      if (!dcm.isActive) continue;
      for (int f = 0; f < 64 && f < static_cast<int>(dcm.feb.size()); ++f) {
        FEB& feb = dcm.feb[f];
        settings.getTemperatureEnable(dcm.appname, f, feb.tempEnabled);
        double t = 0;
        // Read through a local double so that the FEB keeps its earlier temperature when no value
        // is found.
        if (settings.getTemperature(dcm.appname, f, t)) feb.temperature = static_cast<float>(t);
        settings.getVoltage(dcm.appname, f, feb.apdV);
      }
    }
  if (DetInfo::GetId(_detector) == onyxdaq::cnv::kFARDET) {
    MapHardwareToLocation();
    // Replaces the total that LoadHardwareInfo counted with the number of mapped locations.
    _nInstalledAPDs = static_cast<int32_t>(gLocToFA.size());
    for (const auto& [loc, pair] : gLocToFA) {
      const int idx = FindDiBlock(static_cast<int>(loc._diblock));
      if (idx < 0) continue;
      DiBlock& db = _dbList[idx];
      // These fields are unsigned, so a DCM number of 0 must be rejected before 1 is subtracted;
      // it would otherwise wrap to a huge index.
      if (loc._dcm < 1 || loc._dcm > db.dcm.size()) continue;
      DCM& dcm = db.dcm[loc._dcm - 1];
      if (!dcm.isActive || loc._feb >= dcm.feb.size()) continue;
      FEB& feb = dcm.feb[loc._feb];
      // hasAPD was set by LoadHardwareInfo, which is why that load has to run before this loop.
      if (!feb.hasAPD) continue;
      feb.pixelGain = pair.second._pixelGain;
      float sum = 0;
      for (float g : feb.pixelGain) sum += g;
      // Always divides by 32, so an APD with an empty gain list averages 0 and is caught by the
      // check below.
      feb.gain = sum / 32.f;
      // Averages from 90 to 110 inclusive are accepted. An average of 88 is 12 away from 100, so
      // the mean and all 32 pixel gains are reset to 100; 91 is kept with its individual pixel
      // values.
      if (std::abs(feb.gain - 100.f) > 10.f) {
        mf::LogWarning("RunHistory") << "average gain for APD " << pair.second._sn << " connected to " << "dcm-2-"
                                     << loc._diblock << "-" << loc._dcm << "-" << loc._feb << " is " << feb.gain
                                     << " : 100 expected so default to that";
        feb.gain = 100.f;
        feb.pixelGain.assign(32, 100.f);
      }
    }
  }
  _gotAPDSettings = true;
  return true;
}

// Returns a bit mask of sufficiently instrumented diblocks, with diblock n at bit n - 1; diblocks
// 1 and 3 alone give 5. LoadHardwareInfo adds to the FEB counts tested here, and this method does
// not call it.
int RunHistory::GetConfiguration()
{
  const int det = DetInfo::GetId(_detector);
  int mask = 0;
  if (det == onyxdaq::cnv::kNEARDET) {
    for (std::size_t i = 0; i < _dbList.size() && i < 4; ++i) {
      const int n = _dbList[i].num;
      if (n < 1 || n > 4) continue;
      // The limit depends on the place in the list, not on the diblock number: the first three
      // entries need at least 175 instrumented FEBs, the fourth at least 45.
      if (_dbList[i].nInstrumentedFEBs > (i < 3 ? 174 : 44)) mask |= 1 << (n - 1);
    }
    return mask;
  }
  LoadDAQRunHistory();
  if (det != onyxdaq::cnv::kFARDET) return 0;
  // A far diblock counts once it has at least 700 instrumented FEBs. The range check keeps the
  // shift between 0 and 13.
  for (const DiBlock& db : _dbList)
    if (db.num >= 1 && db.num <= 14 && db.nInstrumentedFEBs > 699) mask |= 1 << (db.num - 1);
  return mask;
}

}  // namespace dbi
}  // namespace onyx
