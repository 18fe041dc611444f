// Member-by-member copies of the per-slice identification and sandbox records into the summary
// record (docs/analysis-file.md lists the sources). Doubles narrow to float; integers and flags are
// copied unchanged unless a line says otherwise.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>

#include "CosRej/CosRejObj.h"
#include "CosRej/NueCosRej.h"
#include "LEM/PIDDetails.h"
#include "MuonRemove/art/MRCCParent.h"
#include "NueSandbox/NueSandObj.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/QePId.h"
#include "RecoQWShower/EID.h"
#include "ShowerLID/ShowerLID.h"
#include "StandardRecord/StandardRecord.h"

namespace zev {

/// The shower-reconstruction event identification into the electron-neutrino sandbox.
inline void CopyEID(const qwshower::EID& e, SRNueSandbox& out) {
  SRQWEid& id = out.qwid;
  id.ann = static_cast<float>(e.ANN());
  id.annE = static_cast<float>(e.ANNE());
  id.annNoCos = static_cast<float>(e.ANNNoCos());
  id.annENoCos = static_cast<float>(e.ANNENoCos());
  id.ismuon = e.IsMuon() ? 1 : 0;
  id.eglll = static_cast<float>(e.EGLLL());
  id.egllt = static_cast<float>(e.EGLLT());
  id.emulll = static_cast<float>(e.EMuLLL());
  id.emullt = static_cast<float>(e.EMuLLT());
  id.epi0lll = static_cast<float>(e.EPi0LLL());
  id.epi0llt = static_cast<float>(e.EPi0LLT());
  id.eplll = static_cast<float>(e.EPLLL());
  id.epllt = static_cast<float>(e.EPLLT());
  id.enlll = static_cast<float>(e.ENLLL());
  id.enllt = static_cast<float>(e.ENLLT());
  id.epilll = static_cast<float>(e.EPiLLL());
  id.epillt = static_cast<float>(e.EPiLLT());
  id.vtxgev = static_cast<float>(e.VtxGeV());
  id.pi0mass = static_cast<float>(e.Pi0Mass());
  id.shwEFrac = static_cast<float>(e.ShE());
  id.gap = static_cast<float>(e.Gap());
  id.elll = static_cast<float>(e.ELLL());
  id.ellt = static_cast<float>(e.ELLT());
  id.mulll = static_cast<float>(e.MuLLL());
  id.mullt = static_cast<float>(e.MuLLT());
  out.vtx = e.Vtx();
  out.E = static_cast<float>(e.NuEnergy());
  out.depE = static_cast<float>(e.DetEnergy());
  out.shwE = static_cast<float>(e.Sh1Energy());
  out.evtncell = static_cast<unsigned>(e.EvtNCell());
  out.evtsumcostheta = static_cast<float>(e.EvtSumCosTheta());
  out.evtsump = static_cast<float>(e.EvtSumP());
  out.evtsumpt = static_cast<float>(e.EvtSumPt());
  out.evtsump0 = static_cast<float>(e.EvtSumP0());
  out.evtsumpt0 = static_cast<float>(e.EvtSumPt0());
  out.evtetot = static_cast<float>(e.EvtEtot());
  out.evtminx = static_cast<float>(e.EvtMinX());
  out.evtminy = static_cast<float>(e.EvtMinY());
  out.evtminz = static_cast<float>(e.EvtMinZ());
  out.evtmaxx = static_cast<float>(e.EvtMaxX());
  out.evtmaxy = static_cast<float>(e.EvtMaxY());
  out.evtmaxz = static_cast<float>(e.EvtMaxZ());
  out.evtgaptns = static_cast<float>(e.EvtGapTNS());
  out.evtncelltoedge = e.EvtNCellToEdge();
  out.sh1energy = static_cast<float>(e.Sh1Energy());
  out.sh1exclenergy = static_cast<float>(e.Sh1ExclEnergy());
  out.sh1totalL = static_cast<float>(e.Sh1TotalLength());
  out.sh1start = e.Sh1Start();
  out.sh1stop = e.Sh1Stop();
  out.sh1dir = e.Sh1Dir();
  out.sh1vtxdoca = static_cast<float>(e.Sh1VtxDoca());
  out.sh1gap = static_cast<float>(e.Sh1Gap());
  out.sh1nplane = e.Sh1NPlane();
  out.sh1xnplane = e.Sh1XNPlane();
  out.sh1ynplane = e.Sh1YNPlane();
  out.sh1ncell = e.Sh1NCell();
  out.sh1xncell = e.Sh1XNCell();
  out.sh1yncell = e.Sh1YNCell();
  out.sh1pid = static_cast<int>(e.Sh1PID());
  out.sh1ncelltoedge = static_cast<int>(e.Sh1NCellToEdge());
  out.sh1sh2dang = static_cast<float>(e.Sh1Sh2Dang());
  out.sh2energy = static_cast<float>(e.Sh2Energy());
  out.sh2exclenergy = static_cast<float>(e.Sh2ExclEnergy());
  out.sh2totalL = static_cast<float>(e.Sh2TotalLength());
  out.sh2start = e.Sh2Start();
  out.sh2stop = e.Sh2Stop();
  out.sh2dir = e.Sh2Dir();
  out.sh2vtxdoca = static_cast<float>(e.Sh2VtxDoca());
  out.sh2gap = static_cast<float>(e.Sh2Gap());
  out.sh2nplane = e.Sh2NPlane();
  out.sh2xnplane = e.Sh2XNPlane();
  out.sh2ynplane = e.Sh2YNPlane();
  out.sh2ncell = e.Sh2NCell();
  out.sh2xncell = e.Sh2XNCell();
  out.sh2yncell = e.Sh2YNCell();
  out.sh2pid = static_cast<int>(e.Sh2PID());
  out.sh2ncelltoedge = static_cast<int>(e.Sh2NCellToEdge());
  out.elll = static_cast<float>(e.ELLL());
  out.sh1d2edge = static_cast<float>(e.Sh1DistToEdge());
  out.eedge2cell = static_cast<float>(e.EEdge2Cell());
  out.eedge5cell = static_cast<float>(e.EEdge5Cell());
  out.eedge10cell = static_cast<float>(e.EEdge10Cell());
}

/// The leading shower inside the far-detector box, and a transverse momentum fraction below 0.6.
/// A NaN, or no momentum at all, fails; the comparisons are quiet ones, so that a NaN raises no
/// invalid operation in jobs that trap it.
inline bool NueContained(const qwshower::EID& e) {
  const TVector3 a = e.Sh1Start(), b = e.Sh1Stop();
  const auto within = [](double u, double v, double lo, double hi) {
    return std::isgreater(u, lo) && std::isgreater(v, lo) && std::isless(u, hi) && std::isless(v, hi);
  };
  if (!(within(a.X(), b.X(), -750, 750) && within(a.Y(), b.Y(), -750, 750) && within(a.Z(), b.Z(), 50, 5900)))
    return false;
  const double pt = e.EvtSumPt(), p = e.EvtSumP();
  if (std::isnan(pt) || std::isnan(p) || p == 0 || (std::isinf(pt) && std::isinf(p))) return false;  // 0/0, inf/inf
  return std::isless(pt / p, 0.6);
}

/// One shower identification as a summary element; `mulll`/`mullt` come from hypothesis 2, the
/// electron's from hypothesis 0, -5 when the map lacks the key.
inline void CopyShowerLID(const slid::ShowerLID& v, SRSLid& out) {
  auto entry = [](const std::map<int, float>& m, int key) {
    const auto it = m.find(key);
    return it == m.end() ? -5.f : it->second;
  };
  out.ann = static_cast<float>(v.Value());
  out.anne = v.ValueWithE();
  out.ismuon = v.IsMuon() ? 1 : 0;
  out.eglll = static_cast<float>(v.EGLLL());
  out.egllt = static_cast<float>(v.EGLLT());
  out.emulll = static_cast<float>(v.EMuLLL());
  out.emullt = static_cast<float>(v.EMuLLT());
  out.epi0lll = static_cast<float>(v.EPi0LLL());
  out.epi0llt = static_cast<float>(v.EPi0LLT());
  out.eplll = static_cast<float>(v.EPLLL());
  out.epllt = static_cast<float>(v.EPLLT());
  out.enlll = static_cast<float>(v.ENLLL());
  out.enllt = static_cast<float>(v.ENLLT());
  out.epilll = static_cast<float>(v.EPiLLL());
  out.epillt = static_cast<float>(v.EPiLLT());
  out.vtxgev = v.VertexEnergy();
  out.pi0mass = v.Pi0mass();
  out.shwEFrac = v.ShowerEFrac();
  out.gap = v.Gap();
  out.costheta = v.CosTheta();
  out.elll = entry(v.fPartLongLL, 0);
  out.ellt = entry(v.fPartTransLL, 0);
  out.mulll = entry(v.fPartLongLL, 2);
  out.mullt = entry(v.fPartTransLL, 2);
  out.invglll = v.InverseGLLL();
}

inline void CopyShowerLIDEnergy(const slid::ShowerLID& v, SRSLidEnergy& out) {
  out.E = v.NueEnergy();
  out.depE = v.ShowerDepEnergy();
  out.shwE = v.ShowerEnergy();
  out.hadE = v.HadronicEnergy();
}

inline void CopyLem(const lem::PIDDetails& p, SRLem& out) {
  const lem::PIDExtraVars& v = p.vars;
  out.pid = static_cast<float>(p.Value());
  out.pidfit = static_cast<float>(v.fPIDFit);
  out.pidexp = static_cast<float>(v.fPIDExp);
  out.pidexpfit = static_cast<float>(v.fPIDExpFit);
  out.meany = static_cast<float>(v.fMeanY);
  out.meanyfit = static_cast<float>(v.fMeanYFit);
  out.meanyexp = static_cast<float>(v.fMeanYExp);
  out.meanysig = static_cast<float>(v.fMeanYSig);
  out.meanysigexp = static_cast<float>(v.fMeanYSigExp);
  out.meanqfrac = static_cast<float>(v.fMeanQFrac);
  out.meanqfracfit = static_cast<float>(v.fMeanQFracFit);
  out.meanqfracexp = static_cast<float>(v.fMeanQFracExp);
  out.meanqfracsig = static_cast<float>(v.fMeanQFracSig);
  out.meanqfracsigexp = static_cast<float>(v.fMeanQFracSigExp);
  out.meanqfracbkg = static_cast<float>(v.fMeanQFracBkg);
  out.meanqfracbkgexp = static_cast<float>(v.fMeanQFracBkgExp);
  out.energydiff = static_cast<float>(v.fEnergyDiff);
  out.energydiffexp = static_cast<float>(v.fEnergyDiffExp);
  out.enrichfrac = static_cast<float>(v.fEnrichFrac);
  out.enrichfracexp = static_cast<float>(v.fEnrichFracExp);
  out.fannid = static_cast<float>(v.fFannId);
  out.fannidenrich = static_cast<float>(v.fFannIdEnrich);
  out.chisig = static_cast<float>(v.fChiSig);
  out.chibkg = static_cast<float>(v.fChiBkg);
  out.chisigexp = static_cast<float>(v.fChiSigExp);
  out.chibkgexp = static_cast<float>(v.fChiBkgExp);
  out.avginvE = static_cast<float>(v.fAvgInvE);
  out.avgexpE = static_cast<float>(v.fAvgExpE);
  out.avgsigE = static_cast<float>(v.fAvgSigE);
  out.tmvabdtg = static_cast<float>(v.fTMVABDTG);
  out.tmvabdt = static_cast<float>(v.fTMVABDT);
  out.tmvabdtd = static_cast<float>(v.fTMVABDTD);
  out.tmvabdtmf = static_cast<float>(v.fTMVABDTMF);
  out.tmvamlp = static_cast<float>(v.fTMVAMLP);
  out.dectree = static_cast<float>(v.fDecTreePID);
}

/// Cosmic rejection and the containment fields it carries.
inline void CopyCosRej(const cosrej::CosRejObj& v, SRCosRej& out, SRContain& contain) {
  out.anglekal = v.AngleKal();
  out.anglecos = v.AngleCos();
  out.numucontpid = v.ConCosPID();
  out.numuuncontpid = v.UnconCosPID();
  out.nkal3d = v.NTracks3D();
  out.mindist = v.MinDist();
  out.mincell = v.MinCell();
  out.eratio = v.ERatio();
  out.scatt = v.Scatt();
  out.hadE = v.StartAct();
  out.costhetatrue = v.CosThetaTrue();
  out.kalthetatrue = v.KalThetaTrue();
  out.kaldist = v.KalDist();
  out.fscattmax = v.FScattMax();
  out.fscattsum = v.FScattSum();
  out.fscattext = v.FScattExt();
  out.fscattsig = v.FScattSig();
  out.cvetocont = v.CVCont();
  out.cvetoangleweak = v.CVAngleW();
  out.cvetoanglestrong = v.CVAngleS();
  out.cvetofwddist = v.CVFwdDist();
  out.cvetobakdist = v.CVBakDist();
  out.nbbc = v.BBC();
  out.rpid = v.RPID();
  out.kfitspeed = v.KFitSpeed();
  out.cfitspeed = v.CFitSpeed();
  out.kdirscore = v.KDirScore();
  out.cdirscore = v.CDirScore();
  out.kscorediff = v.KScoreDiff();
  out.cscorediff = v.CScoreDiff();
  contain.cosfwddist = v.CosFwdDist();
  contain.cosbakdist = v.CosBakDist();
  contain.cosfwdcell = v.CosFwdCell();
  contain.cosbakcell = v.CosBakCell();
  contain.cosfwdair = v.CosFwdAir();
  contain.cosfwdsteel = v.CosFwdSteel();
  contain.cosbakair = v.CosBakAir();
  contain.cosbaksteel = v.CosBakSteel();
  contain.kalfwddist = v.KalFwdDist();
  contain.kalbakdist = v.KalBakDist();
  contain.kalfwdcell = v.KalFwdCell();
  contain.kalbakcell = v.KalBakCell();
  contain.kalfwdair = v.KalFwdAir();
  contain.kalfwdsteel = v.KalFwdSteel();
  contain.kalbakair = v.KalBakAir();
  contain.kalbaksteel = v.KalBakSteel();
  contain.cosyposattrans = v.CosYPosAtTrans();
  contain.kalyposattrans = v.KalYPosAtTrans();
}

inline void CopyNueCosRej(const cosrej::NueCosRej& v, SRNueCosRej& out) {
  out.hitplane = static_cast<float>(v.HitsPerPlane());
  out.pngptp = static_cast<float>(v.ProngTransMom());
  out.partptp = static_cast<float>(v.ParticleShowerTransMom());
  out.photptp = static_cast<float>(v.PhotonShowerTransMom());
  out.starttop = static_cast<float>(v.StartDistToTop());
  out.startbottom = static_cast<float>(v.StartDistToBottom());
  out.startfront = static_cast<float>(v.StartDistToFront());
  out.startback = static_cast<float>(v.StartDistToBack());
  out.startwest = static_cast<float>(v.StartDistToWest());
  out.starteast = static_cast<float>(v.StartDistToEast());
  out.stoptop = static_cast<float>(v.StopDistToTop());
  out.stopbottom = static_cast<float>(v.StopDistToBottom());
  out.stopfront = static_cast<float>(v.StopDistToFront());
  out.stopback = static_cast<float>(v.StopDistToBack());
  out.stopwest = static_cast<float>(v.StopDistToWest());
  out.stopeast = static_cast<float>(v.StopDistToEast());
  out.dang = static_cast<float>(v.AngleToNextShower());
  out.vtxdoca = static_cast<float>(v.ShowerDistToVtx());
  out.showermaxx = static_cast<float>(v.ShowerMaxX());
  out.showermaxy = static_cast<float>(v.ShowerMaxY());
  out.showermaxz = static_cast<float>(v.ShowerMaxZ());
}

inline void CopyQePId(const qeef::QePId& v, SRQepid& out) {
  out.pdg = v.Pdg();
  out.mode = v.Mode();
  out.ntrk = v.Ntrk();
  out.pid = static_cast<float>(v.Value());
  out.offE = static_cast<float>(v.OffTrkE());
  out.ediff = static_cast<float>(v.Ediff());
  out.ediffz = static_cast<float>(v.EdiffZ());
  out.dedx = static_cast<float>(v.Dedx());
}

inline void CopyMRCCParent(const murem::MRCCParent& v, SRMRCCParent& out) {
  out.eff = v.ParentEff();
  out.pur = v.ParentPur();
  out.slcidx = v.ParentIndex();
}

/// The electron-neutrino sandbox record's fields of `sand.nue`.
inline void CopyNueSand(const nuesand::NueSandObj& v, SRNueSandbox& out) {
  out.infid = v.InFiducialVolume();
  const TVector3 mean = v.SliceMeanPosition();
  out.slicemeanx = static_cast<float>(mean.X());
  out.slicemeany = static_cast<float>(mean.Y());
  out.slicemeanz = static_cast<float>(mean.Z());
  out.npi0 = v.fNPi0;
  out.npip = v.fNPiPlus;
  out.npim = v.fNPiMinus;
  out.pi0E = v.fPi0Energy;
  out.pipE = v.fPiPlusEnergy;
  out.pimE = v.fPiMinusEnergy;
  out.phot0E = v.fPhot0E;
  out.phot1E = v.fPhot1E;
  out.opencos = v.fOpenCos;
  out.conv0 = v.fConvL0;
  out.conv1 = v.fConvL1;
  out.mincellcosmic = static_cast<float>(v.fMincellCosmic);
  out.mincellwallcosmic = static_cast<float>(v.fMincellWallCosmic);
  out.mincellavg = static_cast<float>(v.fMincellAvg);
  out.mincellkalman = static_cast<float>(v.fMincellKalman);
  out.anglecosmic = v.fAngleCosmic;
  out.nplanesfilled = v.fFilledPlanes;
  out.nxplanes = static_cast<unsigned>(v.fExtentXPlanes);
  out.nyplanes = static_cast<unsigned>(v.fExtentYPlanes);
  out.ncellrow = v.fMaxRowOfCells;
  out.ncellsum = v.fMaxCellsInPlane;
  out.nmiphits = static_cast<int>(v.fNMIPHits);
  out.mipmin = v.fMIPMin;
  out.mipmax = v.fMIPMax;
  out.fracangchanges = v.fFracAngChanges;
  out.fracangchangesloose = v.fFracAngChangesLoose;
  out.fracmodalhits = v.fFracModalHits;
  out.fracnoncontig = v.fFracNonContig;
  out.fracnoncontigloose = v.fFracNonContigLoose;
  out.maxgap = v.fMaxGap;
}

/// The muon-neutrino sandbox into `sand.numu` and its containment fields.
inline void CopyNumuSand(const numusand::NumuSandObj& v, SRNumuSandbox& out, SRContain& contain) {
  out.pimudecay = v.PiMuDecay();
  out.vtxdst = v.VtxDst();
  out.mudst = v.MuDst();
  contain.missE = v.MissingE();
  contain.xmin2 = v.XMin2();
  contain.ymin2 = v.YMin2();
  contain.zmin2 = v.ZMin2();
  contain.xmax2 = v.XMax2();
  contain.ymax2 = v.YMax2();
  contain.zmax2 = v.ZMax2();
  contain.xmint = v.XMint();
  contain.ymint = v.YMint();
  contain.zmint = v.ZMint();
  contain.xmaxt = v.XMaxt();
  contain.ymaxt = v.YMaxt();
  contain.zmaxt = v.ZMaxt();
}

}  // namespace zev
