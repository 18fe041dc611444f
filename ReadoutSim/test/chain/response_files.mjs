// Independent check of the tiny chain's outputs with JSROOT:
// `node response_files.mjs response_check_tiny.root response_check_tiny_hist.root` (JSROOT_DIR
// names the jsroot package). Every event holds one simulated trigger of 1100 x 500 ns and digits
// that all carry the simulation bit and 4 samples; the readout's monitoring histograms decode with
// the detector's 16 planes and 64 cells and hold the photo-electrons.
import { openFile, TSelector, treeProcess, check, finish } from '../../../standin/root/io/test/jsroot/common.mjs';

const events = await (await openFile(process.argv[2])).readObject('Events');
const sel = new TSelector();
sel.addBranch('rawdata::RawTriggers_daq__RespTiny');
sel.addBranch('rawdata::RawDigits_daq__RespTiny');
const rows = [];
sel.Process = function () {
  rows.push([Object.values(structuredClone(this.tgtobj['rawdata::RawTriggers_daq__RespTiny'].obj)),
             Object.values(structuredClone(this.tgtobj['rawdata::RawDigits_daq__RespTiny'].obj))]);
};
await treeProcess(events, sel);
check(rows.length === 5, `5 events, got ${rows.length}`);
rows.forEach(([trigs, digits], i) => {
  check(trigs.length === 1 && trigs[0].fTriggerMask_MCBit && trigs[0].fTriggerRange_TriggerLength === 1100,
        `event ${i + 1}: triggers ${JSON.stringify(trigs)}`);
  check(digits.length > 0, `event ${i + 1}: no digits`);
  digits.forEach((d, k) => check((d.fMCBits >>> 31) === 1 && d.fADC.length === 4 && d.fVersion === 3,
                                 `event ${i + 1} digit ${k}: bits ${d.fMCBits} samples ${d.fADC.length}`));
});
const hist = await openFile(process.argv[3]);
const pe = await hist.readObject('daq/planeCellPE');
const adc = await hist.readObject('daq/planeCellADC');
check(pe.fXaxis.fNbins === 16 && pe.fYaxis.fNbins === 64, `planeCellPE axes ${pe.fXaxis.fNbins} x ${pe.fYaxis.fNbins}`);
check(pe.fTsumw > 1000 && adc.fTsumw > 1000, `sums of weights ${pe.fTsumw} ${adc.fTsumw}`);
finish('readout outputs checked by JSROOT');
