#include "StandardRecord/Blinding.h"

#include <bit>
#include <cstdint>

namespace zev {

namespace {

/// NaN test on the bits: even std::isnan compiles to an unordered compare, which raises the
/// invalid-operation flag on a signalling NaN.
bool IsNaN(float x) { return (std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu) > 0x7F800000u; }

void BlindZ(TVector3& v) { v.SetZ(blind_val); }

/// The hit and plane counters every reconstructed object shares.
template <class Object>
void BlindCounters(Object& o) {
  o.nhit = blind_val_unsigned;
  o.nhitx = blind_val_unsigned;
  o.nhity = blind_val_unsigned;
  o.nplane = blind_val_unsigned;
  o.maxplanecont = blind_val_unsigned;
}

}  // namespace

bool InBlindWindow(const SRSlice& slc) {
  // NaNs first: widening or comparing a signalling NaN would raise the invalid-operation flag.
  if (IsNaN(slc.calE) || IsNaN(slc.meantime)) return false;
  return double(slc.calE) > 0.8 && slc.calE < 3.f && slc.meantime > 207000.f && slc.meantime < 237000.f;
}

void BlindThisSlice(SRSlice& slc) {
  slc.ncontplanes = blind_val_unsigned;
  slc.lastplane = blind_val_unsigned;
  slc.calE = blind_val;
  BlindZ(slc.boxmax);
  BlindZ(slc.meanpos);
}

void BlindThisTrack(SRTrack& trk) {
  BlindCounters(trk);
  trk.calE = blind_val;
  trk.len = blind_val;
  trk.lenE = blind_val;
  BlindZ(trk.stop);
}

void BlindThisQWShower(SRQWShower& shw) {
  BlindCounters(shw);
  shw.calE = blind_val;
  shw.len = blind_val;
  shw.shwE = blind_val;
  shw.vtxE = blind_val;
  BlindZ(shw.stop);
}

void BlindThisShower(SRShower& shw) {
  BlindCounters(shw);
  shw.nplanex = blind_val_unsigned;
  shw.nplaney = blind_val_unsigned;
  shw.calE = blind_val;
  shw.len = blind_val;
  BlindZ(shw.stop);
}

void BlindThisElasticVtx(SRElastic& vtx) {
  for (auto* prongs : {&vtx.png3D, &vtx.png2D}) {
    for (SRProng& png : *prongs) {
      BlindCounters(png);
      png.calE = blind_val;
      png.len = blind_val;
    }
  }
}

void BlindThisTrkME(SRTrkME& me) { BlindZ(me.meanpos); }

void BlindThisSlcME(SRSlcME& me) { BlindZ(me.meanpos); }

void BlindThisNuePresel(SRNuePresel& nuepre) {
  nuepre.calE = blind_val;
  nuepre.lengthdiscrete2d = blind_val;
  nuepre.lengthdiscretemerge = blind_val;
  nuepre.lengthkalman = blind_val;
  nuepre.fracmip = blind_val;
  BlindZ(nuepre.mean);
  nuepre.planestoback = blind_val;
}

void BlindThisNueSandbox(SRNueSandbox& nue) {
  for (unsigned int* n : {&nue.nxplanes, &nue.nyplanes, &nue.sh1nplane, &nue.sh1xnplane, &nue.sh1ynplane,
                          &nue.sh1ncell, &nue.sh1xncell, &nue.sh1yncell, &nue.sh2nplane, &nue.sh2xnplane,
                          &nue.sh2ynplane, &nue.sh2ncell, &nue.sh2xncell, &nue.sh2yncell})
    *n = blind_val_unsigned;
  for (float* x : {&nue.slicemeanz, &nue.evtsump, &nue.evtsumpt, &nue.evtsump0, &nue.evtsumpt0, &nue.evtetot,
                   &nue.sh1energy, &nue.sh1exclenergy, &nue.sh1totalL, &nue.sh1vtxdoca, &nue.sh1gap,
                   &nue.sh2energy, &nue.sh2exclenergy, &nue.sh2totalL, &nue.sh2vtxdoca, &nue.sh2gap, &nue.elll,
                   &nue.eedge2cell, &nue.eedge5cell, &nue.eedge10cell, &nue.E, &nue.depE, &nue.shwE,
                   &nue.fracangchanges, &nue.fracangchangesloose, &nue.fracmodalhits, &nue.fracnoncontig,
                   &nue.fracnoncontigloose})
    *x = blind_val;
  for (int* i : {&nue.nplanesfilled, &nue.sh1pid, &nue.sh2pid, &nue.maxgap}) *i = blind_val;
  BlindZ(nue.mipmax);
  BlindZ(nue.sh1stop);
  BlindZ(nue.sh2stop);
  nue.qwid.setDefault();
}

void BlindThisNumuSandbox(SRNumuSandbox&) {}

void BlindThisRecord(StandardRecord* rec) {
  if (!InBlindWindow(rec->slc)) return;
  rec->hdr.blind = true;
  BlindThisSlice(rec->slc);
  for (auto* tracks : {&rec->trk.kalman, &rec->trk.discrete, &rec->trk.discrete2d, &rec->trk.cosmic})
    for (SRTrack& trk : *tracks) BlindThisTrack(trk);
  for (SRQWShower& shw : rec->sand.nue.qw) BlindThisQWShower(shw);
  for (SRShower& shw : rec->shw.shwlid) BlindThisShower(shw);
  for (SRElastic& vtx : rec->vtx.elastic) BlindThisElasticVtx(vtx);
  for (auto* candidates : {&rec->me.trkkalman, &rec->me.trkdiscrete, &rec->me.trkcosmic})
    for (SRTrkME& me : *candidates) BlindThisTrkME(me);
  for (SRSlcME& me : rec->me.slc) BlindThisSlcME(me);

  rec->energy.numusimp.setDefault();
  rec->energy.elecid.setDefault();
  for (SREnergy& e : rec->energy.mutrkE) e.setDefault();
  for (SRSLidEnergy& e : rec->energy.shwlid) e.setDefault();

  rec->sel.remid.setDefault();  // also empties muid and sets nmuid to 0
  rec->sel.qepid.setDefault();
  rec->sel.elecid.setDefault();
  for (SRSLid& lid : rec->sel.elecid.shwlid) lid.setDefault();
  rec->sel.lem.setDefault();
  rec->sel.rvp.setDefault();
  rec->sel.cosrej.setDefault();

  BlindThisNuePresel(rec->sel.nuepre);
  BlindThisNueSandbox(rec->sand.nue);
  BlindThisNumuSandbox(rec->sand.numu);
}

}  // namespace zev
