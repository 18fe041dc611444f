// Record blinding: a record whose slice lies in the blinded window of calorimetric energy and
// mean time keeps its identity (header, spill, truth, parent) and the number of objects it holds,
// but the energies, lengths, hit counts, z positions and identification outputs of its slice and
// its objects are overwritten with absent values, and hdr.blind is set. The summary producer
// calls BlindThisRecord on each complete record before storing it when blinding is enabled.
#pragma once

#include "StandardRecord/StandardRecord.h"

namespace zev {

/// Written into every signed integer and floating field the blinding overwrites.
const int blind_val = -5;
/// Written into every unsigned field the blinding overwrites.
const unsigned int blind_val_unsigned = 0;

/// True when the slice lies inside the window, all bounds strict: calE above 0.8 GeV (compared
/// in double precision, so the float nearest 0.8 is inside) and below 3 GeV, meantime between
/// 207000 and 237000 ns (single precision). A NaN in either field is outside; it is recognised by
/// its bits before any comparison, so an unfilled (signalling-NaN) slice raises no exception.
bool InBlindWindow(const SRSlice& slc);

/// Blinds the whole record when its slice is inside the window; leaves it untouched otherwise.
/// `rec` must not be null.
void BlindThisRecord(StandardRecord* rec);

// The parts, each overwriting its fields in place (a position's z alone).
void BlindThisSlice(SRSlice& slc);
void BlindThisTrack(SRTrack& trk);
void BlindThisQWShower(SRQWShower& shw);
void BlindThisShower(SRShower& shw);
/// Every prong of png3D, then of png2D; the vertex's own time and position are kept.
void BlindThisElasticVtx(SRElastic& vtx);
void BlindThisTrkME(SRTrkME& me);
void BlindThisSlcME(SRSlcME& me);
void BlindThisNuePresel(SRNuePresel& nuepre);
/// Also calls setDefault() of its qwid.
void BlindThisNueSandbox(SRNueSandbox& nue);
/// Changes nothing: the muon-neutrino sandbox is not blinded.
void BlindThisNumuSandbox(SRNumuSandbox& numu);

}  // namespace zev
