// Field maps of the per-slice record copies: every source field set to a distinct value must
// arrive in its own record field (a swapped or mistyped accessor shows as a wrong value).
#include "ZEVMaker/RecordCopies.h"

#include <fenv.h>

#include <gtest/gtest.h>

namespace {

struct Field {
  const char* path;
  double value, expected;
};

TEST(RecordCopies, EventIdentificationIntoTheSandbox) {
  qwshower::EID src;
  zev::SRNueSandbox sand;
  const zev::SRNueSandbox& out = sand;
  src.SetANN(1.5);
  src.SetANNE(2.5);
  src.SetANNNoCos(3.5);
  src.SetANNENoCos(4.5);
  src.SetEGLLL(5.5);
  src.SetEGLLT(6.5);
  src.SetEMuLLL(7.5);
  src.SetEMuLLT(8.5);
  src.SetEPi0LLL(9.5);
  src.SetEPi0LLT(10.5);
  src.SetEPLLL(11.5);
  src.SetEPLLT(12.5);
  src.SetENLLL(13.5);
  src.SetENLLT(14.5);
  src.SetEPiLLL(15.5);
  src.SetEPiLLT(16.5);
  src.SetVtxGeV(17.5);
  src.SetPi0Mass(18.5);
  src.SetShE(19.5);
  src.SetGap(20.5);
  src.SetELLL(21.5);
  src.SetELLT(22.5);
  src.SetMuLLL(23.5);
  src.SetMuLLT(24.5);
  src.SetNuEnergy(25.5);
  src.SetDetEnergy(26.5);
  src.SetEvtNCell(27);
  src.SetEvtSumCosTheta(28.5);
  src.SetEvtSumP(29.5);
  src.SetEvtSumPt(30.5);
  src.SetEvtSumP0(31.5);
  src.SetEvtSumPt0(32.5);
  src.SetEvtEtot(33.5);
  src.SetEvtMinX(34.5);
  src.SetEvtMinY(35.5);
  src.SetEvtMinZ(36.5);
  src.SetEvtMaxX(37.5);
  src.SetEvtMaxY(38.5);
  src.SetEvtMaxZ(39.5);
  src.SetEvtGapTNS(40.5);
  src.SetEvtNCellToEdge(41);
  src.SetSh1Energy(42.5);
  src.SetSh1ExclEnergy(43.5);
  src.SetSh1TotalLength(44.5);
  src.SetSh1VtxDoca(45.5);
  src.SetSh1Gap(46.5);
  src.SetSh1NPlane(47);
  src.SetSh1XNPlane(48);
  src.SetSh1YNPlane(49);
  src.SetSh1NCell(50);
  src.SetSh1XNCell(51);
  src.SetSh1YNCell(52);
  src.SetSh1PID(53);
  src.SetSh1NCellToEdge(54);
  src.SetSh1Sh2Dang(55.5);
  src.SetSh2Energy(56.5);
  src.SetSh2ExclEnergy(57.5);
  src.SetSh2TotalLength(58.5);
  src.SetSh2VtxDoca(59.5);
  src.SetSh2Gap(60.5);
  src.SetSh2NPlane(61);
  src.SetSh2XNPlane(62);
  src.SetSh2YNPlane(63);
  src.SetSh2NCell(64);
  src.SetSh2XNCell(65);
  src.SetSh2YNCell(66);
  src.SetSh2PID(67);
  src.SetSh2NCellToEdge(68);
  src.SetSh1DistToEdge(69.5);
  src.SetEEdge2Cell(70.5);
  src.SetEEdge5Cell(71.5);
  src.SetEEdge10Cell(72.5);
  zev::CopyEID(src, sand);
  const Field fields[] = {
      {"qwid.ann", double(out.qwid.ann), 1.5},
      {"qwid.annE", double(out.qwid.annE), 2.5},
      {"qwid.annNoCos", double(out.qwid.annNoCos), 3.5},
      {"qwid.annENoCos", double(out.qwid.annENoCos), 4.5},
      {"qwid.eglll", double(out.qwid.eglll), 5.5},
      {"qwid.egllt", double(out.qwid.egllt), 6.5},
      {"qwid.emulll", double(out.qwid.emulll), 7.5},
      {"qwid.emullt", double(out.qwid.emullt), 8.5},
      {"qwid.epi0lll", double(out.qwid.epi0lll), 9.5},
      {"qwid.epi0llt", double(out.qwid.epi0llt), 10.5},
      {"qwid.eplll", double(out.qwid.eplll), 11.5},
      {"qwid.epllt", double(out.qwid.epllt), 12.5},
      {"qwid.enlll", double(out.qwid.enlll), 13.5},
      {"qwid.enllt", double(out.qwid.enllt), 14.5},
      {"qwid.epilll", double(out.qwid.epilll), 15.5},
      {"qwid.epillt", double(out.qwid.epillt), 16.5},
      {"qwid.vtxgev", double(out.qwid.vtxgev), 17.5},
      {"qwid.pi0mass", double(out.qwid.pi0mass), 18.5},
      {"qwid.shwEFrac", double(out.qwid.shwEFrac), 19.5},
      {"qwid.gap", double(out.qwid.gap), 20.5},
      {"qwid.elll", double(out.qwid.elll), 21.5},
      {"qwid.ellt", double(out.qwid.ellt), 22.5},
      {"qwid.mulll", double(out.qwid.mulll), 23.5},
      {"qwid.mullt", double(out.qwid.mullt), 24.5},
      {"E", double(out.E), 25.5},
      {"depE", double(out.depE), 26.5},
      {"evtncell", double(out.evtncell), 27},
      {"evtsumcostheta", double(out.evtsumcostheta), 28.5},
      {"evtsump", double(out.evtsump), 29.5},
      {"evtsumpt", double(out.evtsumpt), 30.5},
      {"evtsump0", double(out.evtsump0), 31.5},
      {"evtsumpt0", double(out.evtsumpt0), 32.5},
      {"evtetot", double(out.evtetot), 33.5},
      {"evtminx", double(out.evtminx), 34.5},
      {"evtminy", double(out.evtminy), 35.5},
      {"evtminz", double(out.evtminz), 36.5},
      {"evtmaxx", double(out.evtmaxx), 37.5},
      {"evtmaxy", double(out.evtmaxy), 38.5},
      {"evtmaxz", double(out.evtmaxz), 39.5},
      {"evtgaptns", double(out.evtgaptns), 40.5},
      {"evtncelltoedge", double(out.evtncelltoedge), 41},
      {"sh1energy", double(out.sh1energy), 42.5},
      {"sh1exclenergy", double(out.sh1exclenergy), 43.5},
      {"sh1totalL", double(out.sh1totalL), 44.5},
      {"sh1vtxdoca", double(out.sh1vtxdoca), 45.5},
      {"sh1gap", double(out.sh1gap), 46.5},
      {"sh1nplane", double(out.sh1nplane), 47},
      {"sh1xnplane", double(out.sh1xnplane), 48},
      {"sh1ynplane", double(out.sh1ynplane), 49},
      {"sh1ncell", double(out.sh1ncell), 50},
      {"sh1xncell", double(out.sh1xncell), 51},
      {"sh1yncell", double(out.sh1yncell), 52},
      {"sh1pid", double(out.sh1pid), 53},
      {"sh1ncelltoedge", double(out.sh1ncelltoedge), 54},
      {"sh1sh2dang", double(out.sh1sh2dang), 55.5},
      {"sh2energy", double(out.sh2energy), 56.5},
      {"sh2exclenergy", double(out.sh2exclenergy), 57.5},
      {"sh2totalL", double(out.sh2totalL), 58.5},
      {"sh2vtxdoca", double(out.sh2vtxdoca), 59.5},
      {"sh2gap", double(out.sh2gap), 60.5},
      {"sh2nplane", double(out.sh2nplane), 61},
      {"sh2xnplane", double(out.sh2xnplane), 62},
      {"sh2ynplane", double(out.sh2ynplane), 63},
      {"sh2ncell", double(out.sh2ncell), 64},
      {"sh2xncell", double(out.sh2xncell), 65},
      {"sh2yncell", double(out.sh2yncell), 66},
      {"sh2pid", double(out.sh2pid), 67},
      {"sh2ncelltoedge", double(out.sh2ncelltoedge), 68},
      {"sh1d2edge", double(out.sh1d2edge), 69.5},
      {"eedge2cell", double(out.eedge2cell), 70.5},
      {"eedge5cell", double(out.eedge5cell), 71.5},
      {"eedge10cell", double(out.eedge10cell), 72.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, ShowerIdentification) {
  slid::ShowerLID src;
  zev::SRSLid lid;
  const zev::SRSLid& out = lid;
  src.SetValueWithE(1.5);
  src.SetEGLLL(2.5);
  src.SetEGLLT(3.5);
  src.SetEMuLLL(4.5);
  src.SetEMuLLT(5.5);
  src.SetEPi0LLL(6.5);
  src.SetEPi0LLT(7.5);
  src.SetEPLLL(8.5);
  src.SetEPLLT(9.5);
  src.SetENLLL(10.5);
  src.SetENLLT(11.5);
  src.SetEPiLLL(12.5);
  src.SetEPiLLT(13.5);
  src.SetVertexEnergy(14.5);
  src.SetPi0mass(15.5);
  src.SetShowerEFrac(16.5);
  src.SetGap(17.5);
  src.SetCosTheta(18.5);
  src.SetInverseGLLL(19.5);
  zev::CopyShowerLID(src, lid);
  const Field fields[] = {
      {"anne", double(out.anne), 1.5},
      {"eglll", double(out.eglll), 2.5},
      {"egllt", double(out.egllt), 3.5},
      {"emulll", double(out.emulll), 4.5},
      {"emullt", double(out.emullt), 5.5},
      {"epi0lll", double(out.epi0lll), 6.5},
      {"epi0llt", double(out.epi0llt), 7.5},
      {"eplll", double(out.eplll), 8.5},
      {"epllt", double(out.epllt), 9.5},
      {"enlll", double(out.enlll), 10.5},
      {"enllt", double(out.enllt), 11.5},
      {"epilll", double(out.epilll), 12.5},
      {"epillt", double(out.epillt), 13.5},
      {"vtxgev", double(out.vtxgev), 14.5},
      {"pi0mass", double(out.pi0mass), 15.5},
      {"shwEFrac", double(out.shwEFrac), 16.5},
      {"gap", double(out.gap), 17.5},
      {"costheta", double(out.costheta), 18.5},
      {"invglll", double(out.invglll), 19.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, CosmicRejection) {
  cosrej::CosRejObj src;
  zev::SRCosRej cr;
  zev::SRContain contain;
  const zev::SRCosRej& out = cr;
  src.SetAngleKal(1.5);
  src.SetAngleCos(2.5);
  src.SetConCosPID(3.5);
  src.SetUnconCosPID(4.5);
  src.SetNTracks3D(5);
  src.SetMinDist(6.5);
  src.SetMinCell(7);
  src.SetERatio(8.5);
  src.SetScatt(9.5);
  src.SetStartAct(10.5);
  src.SetCosThetaTrue(11.5);
  src.SetKalThetaTrue(12.5);
  src.SetKalDist(13.5);
  src.SetFScattMax(14.5);
  src.SetFScattSum(15.5);
  src.SetFScattExt(16.5);
  src.SetFScattSig(17.5);
  src.SetCVFwdDist(18.5);
  src.SetCVBakDist(19.5);
  src.SetBBC(20);
  src.SetRPID(21.5);
  src.SetKFitSpeed(22.5);
  src.SetCFitSpeed(23.5);
  src.SetKDirScore(24.5);
  src.SetCDirScore(25.5);
  src.SetKScoreDiff(26.5);
  src.SetCScoreDiff(27.5);
  zev::CopyCosRej(src, cr, contain);
  const Field fields[] = {
      {"anglekal", double(out.anglekal), 1.5},
      {"anglecos", double(out.anglecos), 2.5},
      {"numucontpid", double(out.numucontpid), 3.5},
      {"numuuncontpid", double(out.numuuncontpid), 4.5},
      {"nkal3d", double(out.nkal3d), 5},
      {"mindist", double(out.mindist), 6.5},
      {"mincell", double(out.mincell), 7},
      {"eratio", double(out.eratio), 8.5},
      {"scatt", double(out.scatt), 9.5},
      {"hadE", double(out.hadE), 10.5},
      {"costhetatrue", double(out.costhetatrue), 11.5},
      {"kalthetatrue", double(out.kalthetatrue), 12.5},
      {"kaldist", double(out.kaldist), 13.5},
      {"fscattmax", double(out.fscattmax), 14.5},
      {"fscattsum", double(out.fscattsum), 15.5},
      {"fscattext", double(out.fscattext), 16.5},
      {"fscattsig", double(out.fscattsig), 17.5},
      {"cvetofwddist", double(out.cvetofwddist), 18.5},
      {"cvetobakdist", double(out.cvetobakdist), 19.5},
      {"nbbc", double(out.nbbc), 20},
      {"rpid", double(out.rpid), 21.5},
      {"kfitspeed", double(out.kfitspeed), 22.5},
      {"cfitspeed", double(out.cfitspeed), 23.5},
      {"kdirscore", double(out.kdirscore), 24.5},
      {"cdirscore", double(out.cdirscore), 25.5},
      {"kscorediff", double(out.kscorediff), 26.5},
      {"cscorediff", double(out.cscorediff), 27.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, CosmicRejectionContainmentFields) {
  cosrej::CosRejObj src;
  zev::SRCosRej cr;
  zev::SRContain contain;
  const zev::SRContain& out = contain;
  src.SetCosFwdDist(1.5);
  src.SetCosBakDist(2.5);
  src.SetCosFwdCell(3);
  src.SetCosBakCell(4);
  src.SetCosFwdAir(5.5);
  src.SetCosFwdSteel(6.5);
  src.SetCosBakAir(7.5);
  src.SetCosBakSteel(8.5);
  src.SetKalFwdDist(9.5);
  src.SetKalBakDist(10.5);
  src.SetKalFwdCell(11);
  src.SetKalBakCell(12);
  src.SetKalFwdAir(13.5);
  src.SetKalFwdSteel(14.5);
  src.SetKalBakAir(15.5);
  src.SetKalBakSteel(16.5);
  src.SetCosYPosAtTrans(17.5);
  src.SetKalYPosAtTrans(18.5);
  zev::CopyCosRej(src, cr, contain);
  const Field fields[] = {
      {"cosfwddist", double(out.cosfwddist), 1.5},
      {"cosbakdist", double(out.cosbakdist), 2.5},
      {"cosfwdcell", double(out.cosfwdcell), 3},
      {"cosbakcell", double(out.cosbakcell), 4},
      {"cosfwdair", double(out.cosfwdair), 5.5},
      {"cosfwdsteel", double(out.cosfwdsteel), 6.5},
      {"cosbakair", double(out.cosbakair), 7.5},
      {"cosbaksteel", double(out.cosbaksteel), 8.5},
      {"kalfwddist", double(out.kalfwddist), 9.5},
      {"kalbakdist", double(out.kalbakdist), 10.5},
      {"kalfwdcell", double(out.kalfwdcell), 11},
      {"kalbakcell", double(out.kalbakcell), 12},
      {"kalfwdair", double(out.kalfwdair), 13.5},
      {"kalfwdsteel", double(out.kalfwdsteel), 14.5},
      {"kalbakair", double(out.kalbakair), 15.5},
      {"kalbaksteel", double(out.kalbaksteel), 16.5},
      {"cosyposattrans", double(out.cosyposattrans), 17.5},
      {"kalyposattrans", double(out.kalyposattrans), 18.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, ElectronNeutrinoCosmicRejection) {
  cosrej::NueCosRej src;
  zev::SRNueCosRej ncr;
  const zev::SRNueCosRej& out = ncr;
  src.SetHitsPerPlane(1.5);
  src.SetProngTransMom(2.5);
  src.SetParticleShowerTransMom(3.5);
  src.SetPhotonShowerTransMom(4.5);
  src.SetStartDistToTop(5.5);
  src.SetStartDistToBottom(6.5);
  src.SetStartDistToFront(7.5);
  src.SetStartDistToBack(8.5);
  src.SetStartDistToWest(9.5);
  src.SetStartDistToEast(10.5);
  src.SetStopDistToTop(11.5);
  src.SetStopDistToBottom(12.5);
  src.SetStopDistToFront(13.5);
  src.SetStopDistToBack(14.5);
  src.SetStopDistToWest(15.5);
  src.SetStopDistToEast(16.5);
  src.SetAngleToNextShower(17.5);
  src.SetShowerDistToVtx(18.5);
  src.SetShowerMaxX(19.5);
  src.SetShowerMaxY(20.5);
  src.SetShowerMaxZ(21.5);
  zev::CopyNueCosRej(src, ncr);
  const Field fields[] = {
      {"hitplane", double(out.hitplane), 1.5},
      {"pngptp", double(out.pngptp), 2.5},
      {"partptp", double(out.partptp), 3.5},
      {"photptp", double(out.photptp), 4.5},
      {"starttop", double(out.starttop), 5.5},
      {"startbottom", double(out.startbottom), 6.5},
      {"startfront", double(out.startfront), 7.5},
      {"startback", double(out.startback), 8.5},
      {"startwest", double(out.startwest), 9.5},
      {"starteast", double(out.starteast), 10.5},
      {"stoptop", double(out.stoptop), 11.5},
      {"stopbottom", double(out.stopbottom), 12.5},
      {"stopfront", double(out.stopfront), 13.5},
      {"stopback", double(out.stopback), 14.5},
      {"stopwest", double(out.stopwest), 15.5},
      {"stopeast", double(out.stopeast), 16.5},
      {"dang", double(out.dang), 17.5},
      {"vtxdoca", double(out.vtxdoca), 18.5},
      {"showermaxx", double(out.showermaxx), 19.5},
      {"showermaxy", double(out.showermaxy), 20.5},
      {"showermaxz", double(out.showermaxz), 21.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, ElectronNeutrinoSandbox) {
  nuesand::NueSandObj src;
  zev::SRNueSandbox sand;
  const zev::SRNueSandbox& out = sand;
  src.fNPi0 = 1;
  src.fNPiPlus = 2;
  src.fNPiMinus = 3;
  src.fPi0Energy = 4.5;
  src.fPiPlusEnergy = 5.5;
  src.fPiMinusEnergy = 6.5;
  src.fPhot0E = 7.5;
  src.fPhot1E = 8.5;
  src.fOpenCos = 9.5;
  src.fConvL0 = 10.5;
  src.fConvL1 = 11.5;
  src.fMincellCosmic = 12;
  src.fMincellWallCosmic = 13;
  src.fMincellAvg = 14;
  src.fMincellKalman = 15;
  src.fAngleCosmic = 16.5;
  src.fFilledPlanes = 17;
  src.fExtentXPlanes = 18;
  src.fExtentYPlanes = 19;
  src.fMaxRowOfCells = 20;
  src.fMaxCellsInPlane = 21;
  src.fFracAngChanges = 22.5;
  src.fFracAngChangesLoose = 23.5;
  src.fFracModalHits = 24.5;
  src.fFracNonContig = 25.5;
  src.fFracNonContigLoose = 26.5;
  src.fMaxGap = 27;
  zev::CopyNueSand(src, sand);
  const Field fields[] = {
      {"npi0", double(out.npi0), 1},
      {"npip", double(out.npip), 2},
      {"npim", double(out.npim), 3},
      {"pi0E", double(out.pi0E), 4.5},
      {"pipE", double(out.pipE), 5.5},
      {"pimE", double(out.pimE), 6.5},
      {"phot0E", double(out.phot0E), 7.5},
      {"phot1E", double(out.phot1E), 8.5},
      {"opencos", double(out.opencos), 9.5},
      {"conv0", double(out.conv0), 10.5},
      {"conv1", double(out.conv1), 11.5},
      {"mincellcosmic", double(out.mincellcosmic), 12},
      {"mincellwallcosmic", double(out.mincellwallcosmic), 13},
      {"mincellavg", double(out.mincellavg), 14},
      {"mincellkalman", double(out.mincellkalman), 15},
      {"anglecosmic", double(out.anglecosmic), 16.5},
      {"nplanesfilled", double(out.nplanesfilled), 17},
      {"nxplanes", double(out.nxplanes), 18},
      {"nyplanes", double(out.nyplanes), 19},
      {"ncellrow", double(out.ncellrow), 20},
      {"ncellsum", double(out.ncellsum), 21},
      {"fracangchanges", double(out.fracangchanges), 22.5},
      {"fracangchangesloose", double(out.fracangchangesloose), 23.5},
      {"fracmodalhits", double(out.fracmodalhits), 24.5},
      {"fracnoncontig", double(out.fracnoncontig), 25.5},
      {"fracnoncontigloose", double(out.fracnoncontigloose), 26.5},
      {"maxgap", double(out.maxgap), 27},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, MuonNeutrinoSandboxContainment) {
  numusand::NumuSandObj src;
  zev::SRNumuSandbox sand;
  zev::SRContain contain;
  const zev::SRContain& out = contain;
  src.SetMissingE(1.5);
  src.SetXMin2(2.5);
  src.SetYMin2(3.5);
  src.SetZMin2(4.5);
  src.SetXMax2(5.5);
  src.SetYMax2(6.5);
  src.SetZMax2(7.5);
  src.SetXMint(8.5);
  src.SetYMint(9.5);
  src.SetZMint(10.5);
  src.SetXMaxt(11.5);
  src.SetYMaxt(12.5);
  src.SetZMaxt(13.5);
  zev::CopyNumuSand(src, sand, contain);
  const Field fields[] = {
      {"missE", double(out.missE), 1.5},
      {"xmin2", double(out.xmin2), 2.5},
      {"ymin2", double(out.ymin2), 3.5},
      {"zmin2", double(out.zmin2), 4.5},
      {"xmax2", double(out.xmax2), 5.5},
      {"ymax2", double(out.ymax2), 6.5},
      {"zmax2", double(out.zmax2), 7.5},
      {"xmint", double(out.xmint), 8.5},
      {"ymint", double(out.ymint), 9.5},
      {"zmint", double(out.zmint), 10.5},
      {"xmaxt", double(out.xmaxt), 11.5},
      {"ymaxt", double(out.ymaxt), 12.5},
      {"zmaxt", double(out.zmaxt), 13.5},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.path;
}

TEST(RecordCopies, FlagsVectorsAndNarrowing) {
  qwshower::EID eid;
  eid.SetIsMuon(true);
  eid.SetVtx(TVector3(1, 2, 3));
  eid.SetSh1Energy(4.5);
  eid.SetSh1Start(TVector3(5, 6, 7));
  eid.SetSh2Dir(TVector3(0, 0, 1));
  eid.SetELLL(8.5);
  eid.SetEnergy(99);  // not copied
  zev::SRNueSandbox sand;
  zev::CopyEID(eid, sand);
  EXPECT_EQ(sand.qwid.ismuon, 1);
  EXPECT_EQ(sand.vtx, TVector3(1, 2, 3));
  EXPECT_EQ(sand.shwE, 4.5f);
  EXPECT_EQ(sand.sh1energy, 4.5f);
  EXPECT_EQ(sand.sh1start, TVector3(5, 6, 7));
  EXPECT_EQ(sand.sh2dir, TVector3(0, 0, 1));
  EXPECT_EQ(sand.elll, 8.5f);
  EXPECT_EQ(sand.qwid.elll, 8.5f);
  EXPECT_TRUE(std::isnan(sand.qwid.costheta));  // not filled

  nuesand::NueSandObj ns;
  ns.fInFid = true;
  ns.fSliceMean = TVector3(10.5, 11.5, 12.5);
  ns.fNMIPHits = 7.9f;  // truncated
  ns.fMIPMin = TVector3(1, 1, 1);
  ns.fMIPMax = TVector3(2, 2, 2);
  zev::CopyNueSand(ns, sand);
  EXPECT_TRUE(sand.infid);
  EXPECT_EQ(sand.slicemeanx, 10.5f);
  EXPECT_EQ(sand.slicemeany, 11.5f);
  EXPECT_EQ(sand.slicemeanz, 12.5f);
  EXPECT_EQ(sand.nmiphits, 7);
  EXPECT_EQ(sand.mipmin, TVector3(1, 1, 1));
  EXPECT_EQ(sand.mipmax, TVector3(2, 2, 2));

  cosrej::CosRejObj cr;
  cr.SetCVCont(true);
  cr.SetCVWeakAngle(true);
  cr.SetCVStrongAngle(false);
  zev::SRCosRej out;
  zev::SRContain contain;
  zev::CopyCosRej(cr, out, contain);
  EXPECT_TRUE(out.cvetocont);
  EXPECT_TRUE(out.cvetoangleweak);
  EXPECT_FALSE(out.cvetoanglestrong);
  EXPECT_EQ(out.pdgbest, 0);  // not filled
  EXPECT_FALSE(contain.numucontain);
  EXPECT_FALSE(contain.nuecontain);
}

TEST(RecordCopies, ShowerIdentificationMapsAndEnergies) {
  slid::ShowerLID lid(11, 0.75);
  lid.SetIsMuon(true);
  lid.fPartLongLL = {{0, 1.5f}, {2, 2.5f}};
  lid.fPartTransLL = {{0, 3.5f}};  // no muon hypothesis
  lid.SetNueEnergy(4.5f);
  lid.SetShowerDepEnergy(5.5f);
  lid.SetShowerEnergy(6.5f);
  lid.SetHadronicEnergy(7.5f);
  zev::SRSLid out;
  zev::CopyShowerLID(lid, out);
  EXPECT_EQ(out.ann, 0.75f);
  EXPECT_EQ(out.ismuon, 1);
  EXPECT_EQ(out.elll, 1.5f);
  EXPECT_EQ(out.mulll, 2.5f);
  EXPECT_EQ(out.ellt, 3.5f);
  EXPECT_EQ(out.mullt, -5.f);
  lid.fPartLongLL = {{0, 1.5f}};
  zev::CopyShowerLID(lid, out);
  EXPECT_EQ(out.mulll, -5.f);
  zev::SRSLidEnergy e;
  zev::CopyShowerLIDEnergy(lid, e);
  EXPECT_EQ(e.E, 4.5f);
  EXPECT_EQ(e.depE, 5.5f);
  EXPECT_EQ(e.shwE, 6.5f);
  EXPECT_EQ(e.hadE, 7.5f);
}

TEST(RecordCopies, SmallRecords) {
  lem::PIDDetails lem(0.5);
  lem.vars.fPIDFit = 1.5;
  lem.vars.fMeanQFracBkgExp = 2.5;
  lem.vars.fFannIdEnrich = 3.5;
  lem.vars.fAvgSigE = 4.5;
  lem.vars.fTMVAMLP = 5.5;
  lem.vars.fDecTreePID = 6.5;
  lem.vars.fPIDFitUnweight = 99;  // not copied
  zev::SRLem l;
  zev::CopyLem(lem, l);
  EXPECT_EQ(l.pid, 0.5f);
  EXPECT_EQ(l.pidfit, 1.5f);
  EXPECT_EQ(l.meanqfracbkgexp, 2.5f);
  EXPECT_EQ(l.fannidenrich, 3.5f);
  EXPECT_EQ(l.avgsigE, 4.5f);
  EXPECT_EQ(l.tmvamlp, 5.5f);
  EXPECT_EQ(l.dectree, 6.5f);
  EXPECT_EQ(l.pidexp, -1.f);  // the source's start value, copied

  qeef::QePId qe(13, 0.25);
  qe.SetNtrk(2);
  qe.SetOffTrkE(1.5);
  qe.SetEdiff(2.5);
  qe.SetEdiffZ(3.5);
  qe.SetDedx(4.5);
  zev::SRQepid q;
  zev::CopyQePId(qe, q);
  EXPECT_EQ(q.pdg, 13);
  EXPECT_EQ(q.pid, 0.25f);
  EXPECT_EQ(q.ntrk, 2);
  EXPECT_EQ(q.offE, 1.5f);
  EXPECT_EQ(q.ediff, 2.5f);
  EXPECT_EQ(q.ediffz, 3.5f);
  EXPECT_EQ(q.dedx, 4.5f);

  murem::MRCCParent parent;
  parent.SetParentIndex(3);
  parent.SetParentEff(0.5f);
  parent.SetParentPur(0.25f);
  zev::SRMRCCParent p;
  zev::CopyMRCCParent(parent, p);
  EXPECT_EQ(p.slcidx, 3);
  EXPECT_EQ(p.eff, 0.5f);
  EXPECT_EQ(p.pur, 0.25f);

  numusand::NumuSandObj ns;
  ns.SetPiMuDecay(4);
  ns.SetVtxDst(1.5f);
  ns.SetMuDst(2.5f);
  ns.SetMissingE2(99);  // not copied
  zev::SRNumuSandbox n;
  zev::SRContain contain;
  zev::CopyNumuSand(ns, n, contain);
  EXPECT_EQ(n.pimudecay, 4);
  EXPECT_EQ(n.vtxdst, 1.5f);
  EXPECT_EQ(n.mudst, 2.5f);
  EXPECT_TRUE(std::isnan(n.misse2));
}

TEST(RecordCopies, ElectronNeutrinoContainment) {
  const double nan = std::nan("");
  const struct {
    const char* name;
    TVector3 start, stop;
    double sumPt, sumP;
    bool contained;
  } cases[] = {
      {"inside", {0, 0, 100}, {10, 10, 5000}, 0.3, 1, true},
      {"stop at z 5900", {0, 0, 100}, {0, 0, 5900}, 0.3, 1, false},
      {"start at z 50", {0, 0, 50}, {0, 0, 500}, 0.3, 1, false},
      {"x at -750", {-750, 0, 100}, {0, 0, 500}, 0.3, 1, false},
      {"y at 750 on the stop", {0, 0, 100}, {0, 750, 500}, 0.3, 1, false},
      {"transverse fraction 0.6", {0, 0, 100}, {0, 0, 500}, 0.6, 1, false},
      {"no momentum (0/0)", {0, 0, 100}, {0, 0, 500}, 0, 0, false},
      {"NaN start", {nan, 0, 100}, {0, 0, 500}, 0.3, 1, false},
      {"NaN stop", {0, 0, 100}, {0, 0, nan}, 0.3, 1, false},
      {"NaN momentum", {0, 0, 100}, {0, 0, 500}, nan, 1, false},
  };
  // The summary jobs run with the invalid-operation trap on: a NaN must fail quietly.
  feenableexcept(FE_INVALID);
  for (const auto& c : cases) {
    qwshower::EID e;
    e.SetSh1Start(c.start);
    e.SetSh1Stop(c.stop);
    e.SetEvtSumPt(c.sumPt);
    e.SetEvtSumP(c.sumP);
    EXPECT_EQ(zev::NueContained(e), c.contained) << c.name;
  }
  fedisableexcept(FE_INVALID);
}

}  // namespace
