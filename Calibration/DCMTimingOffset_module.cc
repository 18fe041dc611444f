// DCM timing offsets: sums the per-subrun DCM pair summaries over each run and over the job,
// turns each pair into a mean offset and a weight, and solves for one offset per DCM with a
// reference DCM held fixed: per run (run products) and for the job (the DCM timing constants
// file and the plots). The filter passes no event. Rules, sign convention and file format:
// docs/calibration.md.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RunHistoryService/RunHistoryService.h"
#include "TDecompLU.h"
#include "TGraph.h"
#include "TGraphErrors.h"
#include "TH2F.h"
#include "TMatrixD.h"
#include "TVectorD.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace calib {

namespace {

using Square = std::vector<std::vector<float>>;
using SquareI = std::vector<std::vector<int>>;

constexpr unsigned kNoTime = 4294967294u;
// Pairs whose offsets all agree have no spread; a floor keeps their weight finite.
constexpr float kSigmaFloor = 0.1f;

struct Accumulators {
  SquareI count;
  Square sum, sumSquare, mean, weight;
  std::vector<float> offset, errors;
  std::vector<int> use;
  void Reset(int n)
  {
    count.assign(n, std::vector<int>(n, 0));
    for (Square* s : {&sum, &sumSquare, &mean, &weight}) s->assign(n, std::vector<float>(n, 0));
    offset.assign(n, 0);
    errors.assign(n, 0);
    use.assign(n, 0);
  }
};

}  // namespace

class DCMTimingOffset : public art::EDFilter {
public:
  explicit DCMTimingOffset(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  bool beginRun(art::Run& run) override;
  bool filter(art::Event&) override { return false; }
  bool endSubRun(art::SubRun& sr) override;
  bool endRun(art::Run& run) override;
  void endJob() override;

private:
  /// Mean and weight of every pair j < k; returns true when a spread had to be floored.
  bool PairStatistics(Accumulators& a) const;
  /// Solves the system of `a`; false (offsets untouched) when it is singular. `why` names the
  /// first DCM without a path of usable pairs to the reference, or the failed decomposition.
  bool Solve(Accumulators& a, std::string& why) const;
  int Channel(int d, int n) const;
  /// Writes the constants file through a temporary name; throws naming the file on failure.
  void WriteConstants(const std::string& name, int n) const;

  std::string fDCMLabel;
  int fMinDCM = 0, fMaxDCM = 0, fMinCount = 0;
  bool fOverrideRef = false;
  int fRefDCM = 6;
  float fRefOffset = 0;
  int fN = 0;

  Accumulators fJob, fRunAcc;
  unsigned minTime = kNoTime, maxTime = 0, minTimeRun = kNoTime, maxTimeRun = 0;
  bool fIsMC = false;
  bool fRunBegun = false;
  std::map<int, std::vector<caldp::DCMOffset>> offsetMap;
};

DCMTimingOffset::DCMTimingOffset(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  produces<caldp::DCMSummary, art::InRun>();
  produces<std::vector<caldp::DCMOffset>, art::InRun>();
}

void DCMTimingOffset::reconfigure(const fhicl::ParameterSet& pset)
{
  fDCMLabel = pset.get<std::string>("DCMLabel");
  fMinDCM = pset.get<int>("MinDCM");
  fMaxDCM = pset.get<int>("MaxDCM");
  fMinCount = pset.get<int>("MinCount");
  fOverrideRef = pset.get<bool>("OverrideRef");
  fRefDCM = 6;
  fRefOffset = 0;
  if (fOverrideRef) {
    fRefDCM = pset.get<int>("RefDCM", 6);
    fRefOffset = pset.get<float>("RefOffset", 0);
  }
  const auto refuse = [](const char* cond) {
    throw cet::exception("Configuration") << "DCMTimingOffset: the configuration breaks " << cond << "\n";
  };
  if (!(fMaxDCM >= fMinDCM)) refuse("fMaxDCM >= fMinDCM");
  if (!((fMinDCM >= 1) && (fMaxDCM <= caldp::kDCMNumMax))) refuse("(fMinDCM >= 1) && (fMaxDCM <= 168)");
  if (!((fRefDCM >= fMinDCM) && (fRefDCM <= fMaxDCM))) refuse("(fRefDCM >= fMinDCM) && (fRefDCM <= fMaxDCM)");
  // One entry has no spread: its weight would divide by zero.
  if (!(fMinCount >= 2)) refuse("fMinCount >= 2");
  fN = fMaxDCM - fMinDCM + 1;
  fJob.Reset(fN);
  fRunAcc.Reset(fN);
}

void DCMTimingOffset::beginJob()
{
  minTime = kNoTime;
  maxTime = 0;
}

bool DCMTimingOffset::beginRun(art::Run&)
{
  fIsMC = art::ServiceHandle<onyx::dbi::RunHistoryService>()->GetDataType() == onyx::dbi::kMCOnly;
  fRunBegun = true;
  minTimeRun = kNoTime;
  maxTimeRun = 0;
  fRunAcc.Reset(fN);
  return true;
}

bool DCMTimingOffset::endSubRun(art::SubRun& sr)
{
  const caldp::DCMSummary& s = *sr.getValidHandle<caldp::DCMSummary>(fDCMLabel);
  for (int j = 0; j < fN; ++j) {
    const int dj = fMinDCM + j - 1;
    fRunAcc.use[j] += s.DCMUseIndx(dj);
    fJob.use[j] += s.DCMUseIndx(dj);
    for (int k = j + 1; k < fN; ++k) {
      const int dk = fMinDCM + k - 1;
      for (Accumulators* a : {&fRunAcc, &fJob}) {
        a->sum[j][k] += s.DCMOffsetSumIndx(dj, dk);
        a->sumSquare[j][k] += s.DCMOffsetSumSquareIndx(dj, dk);
        a->count[j][k] += s.DCMOffsetCountIndx(dj, dk);
      }
    }
  }
  maxTime = std::max(maxTime, s.EndTime());
  minTime = std::min(minTime, s.StartTime());
  maxTimeRun = std::max(maxTimeRun, s.EndTime());
  minTimeRun = std::min(minTimeRun, s.StartTime());
  return true;
}

bool DCMTimingOffset::PairStatistics(Accumulators& a) const
{
  bool floored = false;
  for (int j = 0; j < fN; ++j)
    for (int k = j + 1; k < fN; ++k) {
      const int n = a.count[j][k];
      if (n < fMinCount) {
        a.mean[j][k] = 0;
        a.weight[j][k] = 0;
        continue;
      }
      const float s = a.sum[j][k], q = a.sumSquare[j][k];
      a.mean[j][k] = s / float(n);
      const float num = float(n) * q - s * s;
      float sigma = float(std::sqrt(double(num) / (double(n - 1) * double(n))));
      if (!(sigma >= kSigmaFloor)) {  // also a rounding-negative numerator
        sigma = kSigmaFloor;
        floored = true;
      }
      a.weight[j][k] = 1.f / (sigma * sigma);
    }
  return floored;
}

bool DCMTimingOffset::Solve(Accumulators& a, std::string& why) const
{
  const int r = fRefDCM - fMinDCM;
  auto w = [&](int i, int k) { return i < k ? a.weight[i][k] : a.weight[k][i]; };

  // Every DCM needs a chain of weighted pairs to the reference, else its offset is free.
  std::vector<bool> reached(fN, false);
  std::vector<int> todo = {r};
  reached[r] = true;
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    for (int k = 0; k < fN; ++k)
      if (!reached[k] && k != i && w(i, k) > 0) {
        reached[k] = true;
        todo.push_back(k);
      }
  }
  std::string free;
  int nFree = 0;
  for (int i = 0; i < fN; ++i)
    if (!reached[i]) {
      if (nFree < 20) free += (nFree ? ", " : "") + std::to_string(fMinDCM + i);
      ++nFree;
    }
  if (nFree) {
    why = (nFree == 1 ? "DCM " : std::to_string(nFree) + " DCMs (") + free + (nFree > 20 ? ", ..." : "") +
          (nFree == 1 ? " has" : ") have") + " no usable pairs (at least " + std::to_string(fMinCount) +
          " entries) linking " + (nFree == 1 ? "it" : "them") + " to the reference DCM " + std::to_string(fRefDCM);
    return false;
  }

  TMatrixD A(fN, fN);
  TVectorD b(fN);
  std::vector<float> e(fN, 0);
  for (int i = 0; i < fN; ++i) {
    float sumW = 0;
    for (int k = 0; k < fN; ++k)
      if (k != i) sumW += 2 * w(i, k);
    e[i] = std::sqrt(2 / sumW);
    if (i == r) continue;
    double diag = 0, bi = 0;
    for (int k = 0; k < fN; ++k) {
      if (k == i) continue;
      diag += 2 * double(w(i, k));
      A(i, k) = -2 * double(w(i, k));
      if (k > i) bi += 2 * double(a.weight[i][k] * a.mean[i][k]);
      else bi -= 2 * double(a.weight[k][i] * a.mean[k][i]);
    }
    A(i, i) = diag;
    b(i) = bi;
  }
  A(r, r) = 1;
  b(r) = fRefOffset;
  e[r] = 0;

  TDecompLU lu(A, 0, 1);
  if (!lu.Decompose()) {
    why = "the system of DCM offsets is singular";
    return false;
  }
  TMatrixD inv(fN, fN);
  if (!lu.Invert(inv)) {
    why = "the system of DCM offsets could not be inverted";
    return false;
  }
  const TVectorD o = inv * b;
  for (int i = 0; i < fN; ++i) {
    a.offset[i] = float(o(i));
    a.errors[i] = e[i];
  }
  return true;
}

bool DCMTimingOffset::endRun(art::Run& run)
{
  auto offsets = std::make_unique<std::vector<caldp::DCMOffset>>();
  caldp::DCMSummary summary;
  summary.SetStartTime(minTimeRun);
  summary.SetEndTime(maxTimeRun);
  for (int j = 0; j < fN; ++j) {
    summary.SetDCMUseIndx(fMinDCM + j - 1, fRunAcc.use[j]);
    for (int k = j + 1; k < fN; ++k) {
      summary.SetDCMOffsetSumIndx(fMinDCM + j - 1, fMinDCM + k - 1, fRunAcc.sum[j][k]);
      summary.SetDCMOffsetSumSquareIndx(fMinDCM + j - 1, fMinDCM + k - 1, fRunAcc.sumSquare[j][k]);
      summary.SetDCMOffsetCountIndx(fMinDCM + j - 1, fMinDCM + k - 1, fRunAcc.count[j][k]);
    }
  }
  if (PairStatistics(fRunAcc))
    mf::LogWarning("DCMTimingOffset") << "run " << run.run() << ": a DCM pair without spread had its sigma raised to "
                                      << kSigmaFloor << " ns";
  std::string why;
  if (Solve(fRunAcc, why)) {
    for (int j = 0; j < fN; ++j) {
      caldp::DCMOffset o;
      o.SetDCM(fMinDCM + j);
      o.SetOffset(fRunAcc.offset[j]);
      o.SetSigma(fRunAcc.errors[j]);
      o.SetStats(fRunAcc.use[j]);
      o.SetStartTime(minTimeRun);
      o.SetEndTime(maxTimeRun);
      offsets->push_back(o);
      offsetMap[int(run.run())].push_back(o);
    }
  }
  else
    mf::LogWarning("DCMTimingOffset") << "run " << run.run() << " has no offsets: " << why;
  fRunAcc.Reset(fN);
  run.put(std::make_unique<caldp::DCMSummary>(summary));
  run.put(std::move(offsets));
  return true;
}

int DCMTimingOffset::Channel(int d, int n) const
{
  int diblock = d / n + 1, dcm = d % n;
  if (dcm == 0) {
    diblock = d / n;
    dcm = 12;  // the numbering's literal (n is 12 on the detectors)
  }
  return diblock * 1000 + dcm;
}

void DCMTimingOffset::WriteConstants(const std::string& name, int n) const
{
  const std::string tmp = name + ".tmp";
  const auto fail = [&](const std::string& what) {
    const std::string reason = std::strerror(errno);
    std::remove(tmp.c_str());
    throw cet::exception("DCMTimingOffset") << "cannot " << what << " the DCM timing constants file \"" << name
                                            << "\": " << reason << "\n";
  };
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) fail("create");
  bool ok = std::fprintf(f, "#dcmoffset,sigma,stats,channel,tv\n") > 0;
  for (int j = 0; j < fN && ok; ++j) {
    const float offset = fJob.offset[j];
    // + 0.0 turns the reference's -0 into 0.
    ok = std::fprintf(f, "%g,%g,%d,%d,%d\n", double(-offset) + 0.0, double(fJob.errors[j]), fJob.use[j],
                      Channel(fMinDCM + j, n), int(minTime)) > 0;
  }
  if (std::fclose(f) != 0 || !ok) fail("write");
  if (std::rename(tmp.c_str(), name.c_str()) != 0) fail("rename the temporary file to");
}

void DCMTimingOffset::endJob()
{
  const auto det = art::ServiceHandle<geo::Geometry>()->DetId();
  daqchannelmap::DAQChannelMap::getInstance(det);
  const int n = daqchannelmap::DAQChannelMap::getNumberOfDCMs(daqchannelmap::AFULLAFULL_DIBLOCK);
  const int R = int(offsetMap.size());
  art::ServiceHandle<art::TFileService> tfs;

  auto* relMap = tfs->make<TH2F>("fHistoRelMap", "Relative offsets (ns), all runs, DCM Y- DCM X;dcm X;dcm Y", fN,
                                 fMinDCM - 0.5, fMaxDCM + 0.5, fN, fMinDCM - 0.5, fMaxDCM + 0.5);
  auto* absTotal = tfs->make<TGraphErrors>(fN);
  auto* statsTotal = tfs->make<TGraph>(fN);
  std::vector<TGraphErrors*> absRun(R);
  std::vector<TGraph*> statsRun(R);
  for (int i = 0; i < R; ++i) {
    absRun[i] = tfs->make<TGraphErrors>();
    statsRun[i] = tfs->make<TGraph>();
  }
  std::vector<TGraphErrors*> absDCM(fN);
  std::vector<TGraph*> statsDCM(fN);
  for (int j = 0; j < fN; ++j) {
    absDCM[j] = tfs->make<TGraphErrors>();
    statsDCM[j] = tfs->make<TGraph>();
  }

  if (PairStatistics(fJob))
    mf::LogWarning("DCMTimingOffset") << "the job has a DCM pair without spread; its sigma was raised to " << kSigmaFloor
                                      << " ns";
  for (int j = 0; j < fN; ++j)
    for (int k = j + 1; k < fN; ++k)
      if (fJob.count[j][k] >= fMinCount) relMap->SetBinContent(k + 1, j + 1, fJob.mean[j][k]);

  std::string why;
  bool solved = false;
  if (!fRunBegun)
    why = "no run began";
  else if (minTime == kNoTime)
    why = "no subrun summary was seen";
  else
    solved = Solve(fJob, why);
  if (!solved) {
    fJob.offset.assign(fN, 0);
    fJob.errors.assign(fN, 0);
  }
  else
    WriteConstants(std::string("calib_abs_dcm_delay_consts") + (fIsMC ? "_mc" : "") + ".csv", n);

  struct RunPoint {
    int run;
    float offset, sigma;
    int stats;
  };
  std::vector<std::vector<RunPoint>> perDCM(fN);
  int i = 0;
  for (const auto& [run, offs] : offsetMap) {
    absRun[i]->SetName(("grAbsOffset_run_" + std::to_string(run)).c_str());
    absRun[i]->SetTitle(("Absolute DCM timing offsets (ns) for run: " + std::to_string(run)).c_str());
    statsRun[i]->SetName(("grStatsOffset_run_" + std::to_string(run)).c_str());
    statsRun[i]->SetTitle(("Number of track segments used by dcm for run: " + std::to_string(run)).c_str());
    for (std::size_t p = 0; p < offs.size(); ++p) {
      const caldp::DCMOffset& o = offs[p];
      absRun[i]->SetPoint(int(p), o.DCM(), o.Offset());
      absRun[i]->SetPointError(int(p), 0, o.Sigma());
      statsRun[i]->SetPoint(int(p), o.DCM(), o.Stats());
      const int j = o.DCM() - fMinDCM;
      if (j >= 0 && j < fN) perDCM[j].push_back({run, o.Offset(), o.Sigma(), o.Stats()});
    }
    ++i;
  }
  for (int j = 0; j < fN; ++j) {
    const std::string d = std::to_string(fMinDCM + j);
    absDCM[j]->SetName(("grAbsOffset_dcm_" + d).c_str());
    absDCM[j]->SetTitle(("Absolute DCM timing offsets (ns) across all run for dcm: " + d).c_str());
    statsDCM[j]->SetName(("grStatsOffset_dcm_" + d).c_str());
    statsDCM[j]->SetTitle(("Number of track segments used for all runs by dcm: " + d).c_str());
    for (std::size_t p = 0; p < perDCM[j].size(); ++p) {
      absDCM[j]->SetPoint(int(p), perDCM[j][p].run, perDCM[j][p].offset);
      absDCM[j]->SetPointError(int(p), 0, perDCM[j][p].sigma);
      statsDCM[j]->SetPoint(int(p), perDCM[j][p].run, perDCM[j][p].stats);
    }
  }
  absTotal->SetName("grAbsOffset_total");
  absTotal->SetTitle("Absolute DCM timing offsets (ns), all runs");
  statsTotal->SetName("grStatsOffset_total");
  statsTotal->SetTitle("Number of track segments used by dcm, all runs");
  for (int j = 0; j < fN; ++j) {
    absTotal->SetPoint(j, fMinDCM + j, fJob.offset[j]);
    absTotal->SetPointError(j, 0, fJob.errors[j]);
    statsTotal->SetPoint(j, fMinDCM + j, fJob.use[j]);
  }

  if (!solved && fRunBegun)
    throw cet::exception("DCMTimingOffset") << "no DCM timing constants file written: " << why << "\n";
  if (!fRunBegun) mf::LogWarning("DCMTimingOffset") << "no run began: no DCM timing constants file written";
}

}  // namespace calib

DEFINE_ART_MODULE(calib::DCMTimingOffset)
