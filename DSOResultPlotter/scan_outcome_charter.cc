// scan_outcome_charter _full_path_to_files det_type: turns an electronics scan's three CSV result
// files (FEB enable masks, pixel enable masks, pixel thresholds) into maps laid out like the
// detector's electronics, one of the whole detector and one per DCM for each file, written to
// <scan name>_hists.root.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/HardwareDisplay.h"
#include "MonitorToolbox/BlockLayout.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "TDirectory.h"
#include "TFile.h"
#include "TH2F.h"

namespace {

constexpr unsigned kMaxDiblocks = 15, kMaxDCMs = 12;

/// One step's maps: the whole detector and [diblock - 1][DCM - 1].
struct Maps {
  std::unique_ptr<TH2F> det;
  std::array<std::array<std::unique_ptr<TH2F>, kMaxDCMs>, kMaxDiblocks> dcm;
};

struct Step {
  const char* function;  // in the messages
  const char* filePrefix;
  const char* detName;
  const char* detTitle;  // with %s for the scan name
  const char* dcmPrefix;
  const char* dcmTitle;
  bool perFEB;           // one bin per FEB (else one per pixel)
  const char* defaultPattern;  // first record, or null
  const char* parseMessage;
};

constexpr Step kFEBStep{"doFEBMasks", "febmask_", "DSOFEBEnableDET_dd", "FEB Enable Mask %s", "DSOFEBEnableDCM_",
                        "FEB Enable Mask DCM ", true, nullptr, "doFEBMasks: Error parsing line:"};
constexpr Step kPixelStep{"doPixelMasks", "pixelmask_", "DSOPixelEnableDET_dd", "Pixel Enable Mask %s",
                          "DSOPixelEnableDCM_", "Pixel Enable Mask DCM ", false, "%d,default,-1,%d,%d,%d,%d,%d,%d%n",
                          "doPixelMasks: Error parsing line:"};
constexpr Step kThresholdStep{"doThresholds", "thresholds_", "DSOThresholdsDET_dd", "Pixel Thresholds %s",
                              "DSOThresholdsDCM_", "Thresholds (ADC Counts) DCM ", false,
                              "%d,default,-1,-1,%d,%d,%d,%d,%d,%d%n", "doThresholds: error - could not parse line:"};

std::string TwoDigits(unsigned n)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u", n);
  return buf;
}

/// Whether the layout has a DCM map for the record; a message when not.
bool HasDCMMap(const daqchannelmap::HardwareDisplay& hw, const Step& step, const std::string& record, int diblock,
               int dcm)
{
  const unsigned ndcm = hw.fNdcmTop + hw.fNdcmSide;
  if (diblock < 1 || unsigned(diblock) > hw.fNdiblocks || diblock > int(kMaxDiblocks) || dcm < 1 ||
      unsigned(dcm) > ndcm || dcm > int(kMaxDCMs)) {
    std::cout << step.function << ": no DCM " << diblock << "-" << dcm << " in the layout, record skipped: " << record
              << std::endl;
    return false;
  }
  return true;
}

bool InLayout(const daqchannelmap::HardwareDisplay& hw, const Step& step, const std::string& record, int feb, int pixel)
{
  if (feb >= 0 && unsigned(feb) < hw.fNfebCols * hw.fNfebRows && pixel >= 0 &&
      unsigned(pixel) < hw.fNpixCols * hw.fNpixRows)
    return true;
  std::cout << step.function << ": FEB " << feb << " pixel " << pixel << " outside the layout, record skipped: " << record
            << std::endl;
  return false;
}

void Fill(TH2F* det, TH2F* dcm, const daqchannelmap::HardwareDisplay& hw, unsigned diblock, unsigned dcmNo,
          unsigned feb, unsigned pixel, double w)
{
  unsigned x, y, fx, fy, px, py;
  hw.DAQToXY(diblock, dcmNo, feb, pixel, x, y);
  det->Fill(double(x), double(y), w);
  hw.FEBXY(feb, fx, fy);
  hw.PixXY(pixel, px, py);
  dcm->Fill(double(fx + px), double(fy + py), w);
}

/// Parses one record as a whole with `pattern` (which ends in %n); false unless every value is read.
template <class... T>
bool Parse(const std::string& record, const char* pattern, int values, T*... out)
{
  int used = -1;
  const int n = std::sscanf(record.c_str(), pattern, out..., &used);
  return n == values && used == int(record.size());
}

/// One record's values as its step's pattern reads them.
struct Record {
  int diblock = 0, dcm = 0, feb = 0, pixel = 0, threshold = 0;
  unsigned hi = 0, lo = 0, mask = 0;
};

/// The step's maps, empty: the whole detector's and one per DCM of the layout.
std::unique_ptr<Maps> MakeMaps(const Step& step, const daqchannelmap::HardwareDisplay& hw, const std::string& scan)
{
  auto maps = std::make_unique<Maps>();
  TDirectory::TContext none(nullptr);  // the maps are written explicitly, only when complete
  char title[512];
  std::snprintf(title, sizeof title, step.detTitle, scan.c_str());
  const unsigned xbins = step.perFEB ? hw.fXmax / hw.fNpixCols : hw.fXmax;
  const unsigned ybins = step.perFEB ? hw.fYmax / hw.fNpixRows : hw.fYmax;
  maps->det = std::make_unique<TH2F>(step.detName, title, int(xbins), 0., double(hw.fXmax), int(ybins), 0.,
                                     double(hw.fYmax));
  const unsigned w = hw.fNfebCols * hw.fNpixCols, h = hw.fNfebRows * hw.fNpixRows;
  for (unsigned i = 0; i < hw.fNdiblocks && i < kMaxDiblocks; ++i)
    for (unsigned j = 0; j < hw.fNdcmTop + hw.fNdcmSide && j < kMaxDCMs; ++j) {
      const std::string suffix = TwoDigits(i + 1) + "_" + TwoDigits(j + 1);
      maps->dcm[i][j] = std::make_unique<TH2F>((step.dcmPrefix + suffix).c_str(), (step.dcmTitle + suffix).c_str(),
                                               int(step.perFEB ? hw.fNfebCols : w), 0., double(w),
                                               int(step.perFEB ? hw.fNfebRows : h), 0., double(h));
    }
  return maps;
}

/// Runs one step; the maps, or nothing when the file cannot be read or a record does not parse.
/// Every record is read and checked against the layout, in order and with the messages of each,
/// before the maps are made (169 of them on the far detector): a file that does not parse costs
/// none.
std::unique_ptr<Maps> RunStep(const Step& step, const std::string& path, const std::string& scan, int detCode)
{
  daqchannelmap::HardwareDisplay hw;
  hw.SetupDet(detCode);
  const std::string fileName = path + "/" + step.filePrefix + scan + ".csv";
  std::ifstream in(fileName);
  if (!in) {
    std::cout << step.function << ":  could not open file " << fileName << std::endl;
    return nullptr;
  }
  std::vector<std::string> records;
  for (std::string word; in >> word;) records.push_back(word);
  std::size_t first = 0;
  if (step.defaultPattern) {
    int v[7];
    if (records.empty() || !Parse(records[0], step.defaultPattern, 7, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]))
      std::cout << step.function << ": First line is not default." << std::endl;
    else
      first = 1;
  }
  std::vector<Record> kept;  // the records in the layout
  for (std::size_t r = first; r < records.size(); ++r) {
    const std::string& rec = records[r];
    Record v;
    int i0, det, u[5];
    bool ok = false;
    if (&step == &kFEBStep)
      ok = Parse(rec, "%d,dcm-%d-%2d-%2d,0x%8x%8x,%d,%d,%d,%d,%d%n", 11, &i0, &det, &v.diblock, &v.dcm, &v.hi, &v.lo,
                 &u[0], &u[1], &u[2], &u[3], &u[4]);
    else if (&step == &kPixelStep)
      ok = Parse(rec, "%d,dcm-%d-%2d-%2d,%d,0x%8x,%d,%d,%d,%d,%d%n", 11, &i0, &det, &v.diblock, &v.dcm, &v.feb,
                 &v.mask, &u[0], &u[1], &u[2], &u[3], &u[4]);
    else
      ok = Parse(rec, "%d,dcm-%d-%2d-%2d,%d,%d,%d,%d,%d,%d,%d,%d%n", 12, &i0, &det, &v.diblock, &v.dcm, &v.feb,
                 &v.pixel, &v.threshold, &u[0], &u[1], &u[2], &u[3], &u[4]);
    if (!ok) {
      std::cout << step.parseMessage << std::endl << rec << std::endl;
      return nullptr;
    }
    if (!HasDCMMap(hw, step, rec, v.diblock, v.dcm)) continue;
    if (&step != &kFEBStep && !InLayout(hw, step, rec, v.feb, &step == &kPixelStep ? 0 : v.pixel)) continue;
    kept.push_back(v);
  }
  auto maps = MakeMaps(step, hw, scan);
  for (const Record& v : kept) {
    TH2F* detMap = maps->det.get();
    TH2F* dcmMap = maps->dcm[v.diblock - 1][v.dcm - 1].get();
    if (&step == &kFEBStep) {
      for (unsigned f = 0; f < 64; ++f)
        if ((f < 32 ? v.lo >> f : v.hi >> (f - 32)) & 1u) Fill(detMap, dcmMap, hw, v.diblock, v.dcm, f, 0, 1);
    }
    else if (&step == &kPixelStep) {
      for (unsigned p = 0; p < 32; ++p)
        if ((v.mask >> p) & 1u) Fill(detMap, dcmMap, hw, v.diblock, v.dcm, v.feb, p, 1);
    }
    else {
      Fill(detMap, dcmMap, hw, v.diblock, v.dcm, v.feb, v.pixel, v.threshold);
    }
  }
  return maps;
}

void Write(TFile& out, const Maps& maps)
{
  TDirectory::TContext here(&out);
  maps.det->Write();
  for (const auto& row : maps.dcm)
    for (const auto& m : row)
      if (m) m->Write();
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cout << "could not parse command line:";
    for (int i = 0; i < argc; ++i) std::cout << " " << argv[i];
    std::cout << std::endl << "usage: scan_outcome_charter _full_path_to_files det_type" << std::endl;
    return 1;
  }
  const std::string path = argv[1], detType = argv[2];
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::cout << "scan_outcome_charter: could not find input path " << path << std::endl;
    return 2;
  }
  const int detCode = onyxdaq::cnv::DetInfo::GetId(detType);
  if (detCode != om::kNEARDET && detCode != om::kFARDET && detCode != om::kROZI) {
    std::cout << "Unknown detector '" << detType << "'" << std::endl;
    return 3;
  }
  // The scan name is the path's last component, trailing slashes ignored.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed == "/") trimmed.clear();
  const std::string scan = trimmed.substr(trimmed.find_last_of('/') + 1);

  TFile out((scan + "_hists.root").c_str(), "recreate", "", 1);
  for (const Step* step : {&kFEBStep, &kPixelStep, &kThresholdStep})
    if (const auto maps = RunStep(*step, path, scan, detCode)) Write(out, *maps);
  out.Close();
  return 0;
}
