// Independent check of the hit maker's event file with JSROOT: `node hits.mjs calhit_sim.root`
// (JSROOT_DIR names the jsroot package). The hits decode with the plane, cell, samples and TDC of
// the test digits, in digit order, with positive PE; event 2 of each run holds none; each run
// has its mask 0.
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const f = await openFile(process.argv[2]);
const digits = [[0, 5, 0, 120, 64], [1, 9, 3, 200, 640], [3, 63, 0, 40, 128], [1, 9, 3, 80, 700],
                [14, 2, 3, 300, 900], [15, 0, 0, 7, 1000]];
const events = await f.readObject('Events');
const sel = new TSelector();
sel.addBranch('rb::CellHits_calhit__CalHitSim');
const rows = [];
sel.Process = function () { rows.push(Object.values(structuredClone(this.tgtobj['rb::CellHits_calhit__CalHitSim'].obj))); };
await treeProcess(events, sel);
check(rows.length === 4, `4 events, got ${rows.length}`);
rows.forEach((hits, i) => {
  const n = i % 2 === 1 ? 0 : digits.length;  // event 2 of each run is empty
  check(hits.length === n, `event ${i + 1}: ${hits.length} hits, expected ${n}`);
  hits.forEach((h, k) => {
    const [plane, cell, version, height, tdc] = digits[k];
    check(h.fPlane === plane && h.fCell === cell, `event ${i + 1} hit ${k}: plane ${h.fPlane} cell ${h.fCell}`);
    check(h.fVersion === version && h.fTDC[0] === tdc, `event ${i + 1} hit ${k}: version ${h.fVersion} TDC ${h.fTDC}`);
    check(h.fADC.length === (version === 0 ? 1 : 4) && h.fPE > 0, `event ${i + 1} hit ${k}: ${h.fADC.length} samples, PE ${h.fPE}`);
    if (version === 0) check(Math.abs(h.fPE - 0.5 * height) < 1e-4, `event ${i + 1} hit ${k}: PE ${h.fPE} for ADC ${height}`);
  });
});
const runs = await f.readObject('Runs');
const rsel = new TSelector();
rsel.addBranch('int_calhit__CalHitSim');
const masks = [];
rsel.Process = function () { masks.push(this.tgtobj['int_calhit__CalHitSim'].obj); };
await treeProcess(runs, rsel);
check(masks.length === 2 && masks.every(m => m === 0), `run masks ${JSON.stringify(masks)}`);
finish('hit-maker file checked by JSROOT');
