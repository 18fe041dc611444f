#include "NumuEnergy/NumuEAlg.h"

#include <cmath>
#include <iostream>
#include <stdexcept>
#include <unordered_set>

#include "CosRej/CosRejObj.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MuonRemove/art/TrackCleanUpAlg.h"
#include "NumuEnergy/ScatterEnergy.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "ReMId/ReMId.h"
#include "TMVA/Reader.h"
#include "Utilities/func/EnvExpansion.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace numue {

namespace {

/// A continuous piecewise-linear function: `value0` at 0, slopes[k] on segment k, segment k
/// ending at breaks[k] (strictly: a value on a break point belongs to the next segment).
template <std::size_t N>
double PiecewiseLinear(double x, double value0, const double (&slopes)[N], const double (&breaks)[N - 1])
{
  double intercept = value0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    if (x < breaks[k]) return slopes[k] * x + intercept;
    intercept += (slopes[k] - slopes[k + 1]) * breaks[k];
  }
  return slopes[N - 1] * x + intercept;
}

constexpr double kMuonSlopes[4] = {0.0019056, 0.00198726, 0.0020383, 0.00212812};
constexpr double kMuonBreaks[3] = {317.721, 539.019, 1012.83};
constexpr double kMuonOffset = 0.150468;

struct PtrHash {
  std::size_t operator()(const art::Ptr<rb::CellHit>& p) const
  {
    return std::hash<unsigned long long>()((static_cast<unsigned long long>(p.id().value()) << 32) ^ p.key());
  }
};

}  // namespace

NumuEAlg::NumuEAlg(const fhicl::ParameterSet& pset)
  : fPIDModuleLabel(pset.get<std::string>("PIDModuleLabel")),
    fPIDMethod(pset.get<bool>("PIDMethod")),
    fTMVApath(pset.get<std::string>("TMVApath"))
{
  FDMstitch1 = kMuonBreaks[0];
  FDMstitch2 = kMuonBreaks[1];
  FDMstitch3 = kMuonBreaks[2];
  FDMoffset = kMuonOffset;
  FDMslope1 = kMuonSlopes[0];
  FDMslope2 = kMuonSlopes[1];
  FDMslope3 = kMuonSlopes[2];
  FDMslope4 = kMuonSlopes[3];
  fTarnDir = TVector3(-1, -1, -1);

  art::ServiceHandle<geo::Geometry> geom;
  fND = geom->DetId() == onyxdaq::cnv::kNEARDET;
  fFD = geom->DetId() == onyxdaq::cnv::kFARDET;
  if (fND) {
    fTranPlane = static_cast<int>(geom->FirstPlaneInMuonCatcher()) - 1;
    double xyz[3];
    geom->Plane(static_cast<unsigned int>(fTranPlane))->Cell(32)->GetCenter(xyz);
    fTranZPos = xyz[2];
  }
  fMaxTrkLen = util::pythag(2 * geom->DetHalfWidth(), 2 * geom->DetHalfHeight(), geom->DetLength());
  if (fND || fFD) fTarnDir = geom->TarnBeamDirection();

  fReaderE = new TMVA::Reader("", false);
  for (int i = 0; i < 7; ++i) fReaderE->AddVariable(kUCEInputNames[i], &Evars[i]);
  const std::string file = util::EnvExpansion(fTMVApath) + "UC_Eres_BDTG.weights.xml";
  try {
    fReaderE->BookMVA("BDTG", file);
  }
  catch (const std::runtime_error& e) {
    delete fReaderE;
    fReaderE = nullptr;
    throw cet::exception("NumuEAlg") << "cannot book the uncontained-energy regression \"" << file
                                     << "\" (\"TMVApath\"): " << e.what() << "\n";
  }
  mf::LogInfo("NumuEAlg") << "uncontained-energy regression from " << file;
}

NumuEAlg::~NumuEAlg() { delete fReaderE; }

// ---------------------------------------------------------------- calibration functions

double NumuEAlg::MuonEFromTrackLength(double trackLength) const
{
  if (trackLength <= 0) return 0;
  return PiecewiseLinear(trackLength, kMuonOffset, kMuonSlopes, kMuonBreaks);
}

double NumuEAlg::ActiveTrackLengthFromMuonE(double muonE) const
{
  if (muonE <= kMuonOffset) return 0;
  double intercept = kMuonOffset;
  for (int k = 0; k < 3; ++k) {
    const double edge = MuonEFromTrackLength(kMuonBreaks[k]);
    if (muonE < edge) return (muonE - intercept) / kMuonSlopes[k];
    intercept += (kMuonSlopes[k] - kMuonSlopes[k + 1]) * kMuonBreaks[k];
  }
  return (muonE - intercept) / kMuonSlopes[3];
}

double NumuEAlg::HadEQE(double c) const
{
  if (c < 0) return 0;
  static constexpr double s[4] = {0.631518, 1.39952, 1.736, 2.19266}, b[3] = {0.0593168, 0.208919, 1.05};
  return PiecewiseLinear(c, 0.0534636, s, b);
}

double NumuEAlg::HadENonQE(double c) const
{
  if (c < 0) return 0;
  static constexpr double s[4] = {0.954274, 1.2884, 1.6642, 1.90552}, b[3] = {0.203006, 0.275, 1.15544};
  return PiecewiseLinear(c, 0.232125, s, b);
}

double NumuEAlg::NDHadEQE(double c) const
{
  if (c < 0) return 0;
  static constexpr double s[2] = {1.22247, 1.59021}, b[1] = {0.085};
  return PiecewiseLinear(c, 0.0459952, s, b);
}

double NumuEAlg::NDHadENonQE(double c) const
{
  if (c < 0) return 0;
  static constexpr double s[2] = {1.21606, 1.56778}, b[1] = {0.225007};
  return PiecewiseLinear(c, 0.202837, s, b);
}

double NumuEAlg::NDMuonEInActiveOnly(double a) const { return a <= 0 ? 0 : MuonEFromTrackLength(a); }

double NumuEAlg::NDMuonEInCatcherOnly(double c) const { return c <= 0 ? 0 : 0.00513341 * c + 0.230294; }

double NumuEAlg::NDMuonEInActiveAndCatcher(double a, double c) const
{
  if (a <= 0 && c <= 0) return 0;
  return MuonEFromTrackLength(ActiveTrackLengthFromMuonE(0.00535381 * c + 0.171226) + a);
}

double NumuEAlg::NDMuonEInActiveAndPiddle(double a) const
{
  if (a <= 0) return 0;
  return MuonEFromTrackLength(ActiveTrackLengthFromMuonE(0.2452725) + a);
}

double NumuEAlg::NDMuonEFromTrackLength(double actLength, double catLength, double act, double tran, double cat,
                                        MuonType* muonType) const
{
  if (!(actLength > 0 || catLength > 0)) return 0;
  double e = 0;
  bool found = false;
  MuonType type = kFDMuon;
  if (act > 0 && tran == 0 && cat == 0) e = NDMuonEInActiveOnly(actLength), type = kNDActiveMuon, found = true;
  if (act == 0 && tran == 0 && cat > 0) e = NDMuonEInCatcherOnly(catLength), type = kNDCatcherMuon, found = true;
  if ((act > 0 || tran > 0) && cat > 0)
    e = NDMuonEInActiveAndCatcher(actLength, catLength), type = kNDActCatMuon, found = true;
  if (tran > 0 && cat == 0) e = NDMuonEInActiveAndPiddle(actLength), type = kNDPiddleMuon, found = true;
  if (found && muonType) *muonType = type;
  return e;
}

double NumuEAlg::NDMuonEFromTrackLength(const art::Ptr<rb::Track>& track, MuonType* muonType) const
{
  double actLength = 0, catLength = 0, act = 0, tran = 0, cat = 0;
  NDTrackLength(track, &actLength, &catLength, nullptr, nullptr);
  NDTrackEnergySplitting(track, &act, &tran, &cat);
  return NDMuonEFromTrackLength(actLength, catLength, act, tran, cat, muonType);
}

void NumuEAlg::NDTrackLength(const art::Ptr<rb::Track>& track, double* actLength, double* catLength, double* tranX,
                             double* tranY) const
{
  const std::size_t n = track->NTrajectoryPoints();
  if (n == 1) {
    std::cout << "You have a problem! Your track only has one trajectory point!" << std::endl;
    return;
  }
  bool activeFound = false, catcherFound = false, crossing = false;
  double act = 0, cat = 0, x = 999, y = 999;
  TVector3 lastActive, firstCatcher;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const TVector3 p0 = track->TrajectoryPoint(static_cast<unsigned int>(i));
    const TVector3 p1 = track->TrajectoryPoint(static_cast<unsigned int>(i + 1));
    if (p1.Z() <= fTranZPos) {
      activeFound = true;
      act += (p1 - p0).Mag();
    }
    else if (!catcherFound) {
      catcherFound = true;
      if (p0.Z() <= fTranZPos) {
        activeFound = true;
        crossing = true;
        lastActive = p0;
        firstCatcher = p1;
      }
      else
        cat += (p1 - p0).Mag();
    }
    else
      cat += (p1 - p0).Mag();
  }
  // Split the crossing segment at the transition. A track that starts in the catcher and turns
  // back upstream has both flags without a crossing pair: nothing is added, 999 is kept.
  if (activeFound && catcherFound && crossing) {
    const TVector3 d = firstCatcher - lastActive;
    const double fa = (fTranZPos - lastActive.Z()) / d.Z();
    act += d.Mag() * fa;
    cat += d.Mag() * (firstCatcher.Z() - fTranZPos) / d.Z();
    x = lastActive.X() + d.X() * fa;
    y = lastActive.Y() + d.Y() * fa;
  }
  if (actLength) *actLength = act;
  if (catLength) *catLength = cat;
  if (tranX) *tranX = x;
  if (tranY) *tranY = y;
}

void NumuEAlg::NDTrackEnergySplitting(const art::Ptr<rb::Track>& track, double* trkCalAct, double* trkCalTran,
                                      double* trkCalCat) const
{
  double act = 0, tran = 0, cat = 0;
  for (unsigned int i = 0; i < track->NCell(); ++i) {
    const rb::RecoHit rh = track->RecoHit(i);
    if (!rh.IsCalibrated()) continue;
    const int plane = track->Cell(i)->Plane();
    (plane < fTranPlane ? act : plane == fTranPlane ? tran : cat) += rh.GeV();
  }
  if (trkCalAct) *trkCalAct = act;
  if (trkCalTran) *trkCalTran = tran;
  if (trkCalCat) *trkCalCat = cat;
}

// ---------------------------------------------------------------- track choice

int NumuEAlg::LongestTrack(const std::vector<art::Ptr<rb::Track>>& tracks, double& longest) const
{
  int best = -1;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i]->View() != geo::kXorY) continue;
    const double len = tracks[i]->TotalLength();
    if (len > longest && len < fMaxTrkLen) longest = len, best = static_cast<int>(i);
  }
  return best;
}

int NumuEAlg::HighestPIDTrack(const std::vector<art::Ptr<rb::Track>>& tracks, double& bestLength,
                              const art::Event& evt) const
{
  const art::FindOneP<remid::ReMId> fmid(tracks, evt, fPIDModuleLabel);
  if (!fmid.isValid()) return -1;
  int best = -1;
  double bestPID = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i]->View() != geo::kXorY) continue;
    const art::Ptr<remid::ReMId>& pid = fmid.at(i);
    if (pid.isNull()) continue;
    const double s = pid->Value(), len = tracks[i]->TotalLength();
    if (s > bestPID || (s == bestPID && len > bestLength)) bestPID = s, bestLength = len, best = static_cast<int>(i);
  }
  return best;
}

int NumuEAlg::ChooseTrack(const std::vector<art::Ptr<rb::Track>>& tracks, double& length, const art::Event& evt) const
{
  length = 0;
  return fPIDMethod ? HighestPIDTrack(tracks, length, evt) : LongestTrack(tracks, length);
}

rb::Cluster NumuEAlg::MakeVertexCluster(const art::PtrVector<rb::CellHit>& sliceHits,
                                        const art::PtrVector<rb::CellHit>& trackHits) const
{
  std::unordered_set<art::Ptr<rb::CellHit>, PtrHash> onTrack(trackHits.begin(), trackHits.end());
  rb::Cluster vertex;
  for (const auto& h : sliceHits)
    if (!onTrack.count(h)) vertex.Add(h, 1);
  return vertex;
}

// ---------------------------------------------------------------- slice estimates

NumuE NumuEAlg::FDEnergy(std::vector<art::Ptr<rb::Track>> tracks, art::PtrVector<rb::CellHit> sliceHits,
                         art::Ptr<rb::Cluster> slice, const art::Event& evt, murem::TrackCleanUpAlg* cleanUp)
{
  NumuE rec;
  double length = 0;
  const int idx = ChooseTrack(tracks, length, evt);
  if (idx < 0) return rec;
  const rb::Track& trk = *tracks[static_cast<std::size_t>(idx)];
  const double t = trk.TotalGeV();
  const double m = MuonEFromTrackLength(length);
  const rb::Cluster vertex = MakeVertexCluster(sliceHits, trk.AllCells());
  const double v = vertex.NCell() > 0 ? vertex.TotalGeV() : 0;
  const double h = cleanUp->ExtraEOnTrack(trk, *slice);
  const double hadE = v + h;
  const double c = 1.81134 * t + 2.17923 * v;
  rec.SetCalCCE(static_cast<float>(c));
  rec.SetE(static_cast<float>(c));
  rec.SetHadCalE(static_cast<float>(v));
  rec.SetHadTrkE(static_cast<float>(h));
  rec.SetTrkQEE(static_cast<float>(m + HadEQE(hadE)));
  rec.SetTrkNonQEE(static_cast<float>(m + HadENonQE(hadE)));
  return rec;
}

NumuE NumuEAlg::NDEnergy(std::vector<art::Ptr<rb::Track>> tracks, art::PtrVector<rb::CellHit> sliceHits,
                         art::Ptr<rb::Cluster> slice, const art::Event& evt, murem::TrackCleanUpAlg* cleanUp)
{
  NumuE rec;
  if (fTranPlane < 0 || fTranZPos < 0) return rec;
  double length = 0;
  const int idx = ChooseTrack(tracks, length, evt);
  if (idx < 0) return rec;
  const art::Ptr<rb::Track>& trk = tracks[static_cast<std::size_t>(idx)];

  double a = 0, r = 0, s = 0, actLen = 0, catLen = 0, x = 999, y = 999;
  NDTrackEnergySplitting(trk, &a, &r, &s);
  NDTrackLength(trk, &actLen, &catLen, &x, &y);

  const rb::Cluster vertex = MakeVertexCluster(sliceHits, trk->AllCells());
  const double v = vertex.NCell() > 0 ? vertex.TotalGeV() : 0;
  double vAct = 0, vTran = 0, vCat = 0;
  for (unsigned int i = 0; i < vertex.NCell(); ++i) {
    const rb::RecoHit rh = vertex.RecoHit(i);
    if (!rh.IsCalibrated()) continue;
    const int plane = vertex.Cell(i)->Plane();
    (plane < fTranPlane ? vAct : plane == fTranPlane ? vTran : vCat) += rh.GeV();
  }
  double hAct = 0, hTran = 0, hCat = 0;
  for (const auto& [plane, e] : cleanUp->ExtraEOnTrackPlanes(*trk, *slice))
    (plane < fTranPlane ? hAct : plane == fTranPlane ? hTran : hCat) += e;
  const double extra = hAct + hTran + hCat;

  const double m = NDMuonEFromTrackLength(actLen, catLen, a, r, s, nullptr);
  const double hadE = v + extra;
  const double c = 1.61335 * v + (0.900903 * a + 3.84225 * r + 6.58836 * s) + 0.985003;
  rec.SetCalCCE(static_cast<float>(c));
  rec.SetE(static_cast<float>(c));
  rec.SetTrkQEE(static_cast<float>(m + NDHadEQE(hadE)));
  rec.SetTrkNonQEE(static_cast<float>(m + NDHadENonQE(hadE)));
  rec.SetNDTrkLenAct(static_cast<float>(actLen));
  rec.SetNDTrkLenCat(static_cast<float>(catLen));
  rec.SetNDTrkCalAct(static_cast<float>(a));
  rec.SetNDTrkCalTran(static_cast<float>(r));
  rec.SetNDTrkCalCat(static_cast<float>(s));
  rec.SetHadCalE(static_cast<float>(v));
  rec.SetHadTrkE(static_cast<float>(extra));
  rec.SetNDHadCalAct(static_cast<float>(vAct));
  rec.SetNDHadCalTran(static_cast<float>(vTran));
  rec.SetNDHadCalCat(static_cast<float>(vCat));
  rec.SetNDHadTrkAct(static_cast<float>(hAct));
  rec.SetNDHadTrkTran(static_cast<float>(hTran));
  rec.SetNDHadTrkCat(static_cast<float>(hCat));
  rec.SetNDTrkTranX(static_cast<float>(x));
  rec.SetNDTrkTranY(static_cast<float>(y));
  return rec;
}

rb::Energy NumuEAlg::QEFormulaEnergy(std::vector<art::Ptr<rb::Track>> tracks, art::PtrVector<rb::CellHit> /*hits*/,
                                     double& error, const art::Event& evt)
{
  double length = 0;
  const int idx = ChooseTrack(tracks, length, evt);
  if (idx < 0) return rb::Energy(0);
  const art::Ptr<rb::Track>& trk = tracks[static_cast<std::size_t>(idx)];
  TVector3 u = trk->Dir();
  if (u.Mag() != 1 && u.Mag() > 0) u = u.Unit();
  const double cosT = u.Dot(fTarnDir);

  // Without a category the muon energy is 0, which the momentum test below turns into -1.
  double m = 0;
  MuonType type = kFDMuon;
  if (fFD) m = MuonEFromTrackLength(length);
  else if (fND) m = NDMuonEFromTrackLength(trk, &type);

  const double Mp = 0.938272, Mmu = 0.105658, Mb = 0.025, Mn = 0.939565, Mprime = Mn - Mb;
  const double p2 = m * m - Mmu * Mmu;
  if (!(p2 >= 0)) {
    // A muon energy below the muon mass has no momentum: the formula is undefined.
    error = -1;
    return rb::Energy(-1);
  }
  const double x = 2 * Mprime * m - (Mprime * Mprime + Mmu * Mmu - Mp * Mp);
  const double E = x / (2 * (std::sqrt(p2) * cosT + Mprime - m));

  static constexpr double kResolution[5] = {0.043, 0.068, 0.102, 0.057, 0.084};
  const double rho = kResolution[type];
  const double dMb = 0.005, dm = rho * m, dc = 0.05 * cosT;
  const double VMb = dMb * dMb, Vm = dm * dm, Vc = dc * dc;
  const double Vx = 4 * (Mb * Mb + Mn * Mn) * Vm + 4 * (0.5 * Mb * Mb + Mn * Mn + m * m) * VMb;
  const double Vy = 4 * VMb + 4 * Vm + 4 * (p2 * Vc + (p2 > 0 ? m * m * cosT * cosT * Vm / (2 * p2) : 0));
  const double sigma2 = x != 0 ? E * E * (E * E * Vy + Vx) / (x * x) : -1;
  error = !std::isnan(sigma2) && sigma2 >= 0 ? std::sqrt(sigma2) : -1;
  return rb::Energy(static_cast<float>(std::isnan(E) ? -1 : E));
}

std::vector<rb::Energy> NumuEAlg::MuonEnergies(std::vector<art::Ptr<rb::Track>> tracks) const
{
  std::vector<rb::Energy> out;
  out.reserve(tracks.size());
  for (const auto& t : tracks) {
    rb::Energy e(-1);
    if (t->View() == geo::kXorY) {
      if (fFD) e.SetE(static_cast<float>(MuonEFromTrackLength(t->TotalLength())));
      else if (fND) e.SetE(static_cast<float>(NDMuonEFromTrackLength(t, nullptr)));
    }
    out.push_back(e);
  }
  return out;
}

const char* const NumuEAlg::kUCEInputNames[7] = {"slc.calE", "sel.cosrej.anglekal", "sel.cosrej.scatt",
                                                 "sel.cosrej.eratio", "sel.cosrej.kalfwdcell",
                                                 "trk.cosmic[0].nhit", "sel.cosrej.ntracks3d"};

void NumuEAlg::FillUCEInputs(const cosrej::CosRejObj& rec, float totalgev, int nhitslice, float* vars)
{
  vars[0] = totalgev;
  vars[1] = rec.AngleKal();
  vars[2] = rec.Scatt();
  vars[3] = rec.ERatio();
  vars[4] = static_cast<float>(rec.KalFwdCell());
  vars[5] = static_cast<float>(static_cast<double>(nhitslice) * rec.CosHitRatio());
  vars[6] = static_cast<float>(rec.NTracks3D());
}

double NumuEAlg::GetUCE(art::FindManyP<cosrej::CosRejObj> cosRej, size_t sliceIdx, float totalgev, int nhitslice)
{
  FillUCEInputs(*cosRej.at(sliceIdx).at(0), totalgev, nhitslice, Evars);
  return static_cast<double>(fReaderE->EvaluateRegression("BDTG")[0]);
}

double NumuEAlg::GetFSE(art::FindManyP<cosrej::CosRejObj> cosRej, size_t sliceIdx)
{
  const cosrej::CosRejObj& rec = *cosRej.at(sliceIdx).at(0);
  auto net = std::make_unique<ScatterEnergy>();
  return net->Value(0, rec.FScattExt(), rec.FScattSig(), rec.FScattMax(), rec.FScattSum());
}

}  // namespace numue
