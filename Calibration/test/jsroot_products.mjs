// Independent check of the calibration chain's event file with JSROOT:
// `node jsroot_products.mjs calib_chain.root` (JSROOT_DIR names the jsroot package). Every
// calibration product is a branch; JSROOT decodes the hit records of the five instances, the
// timing tracks with their hit references, the per-track DCM times and the run's summary and
// offsets, and finds them as the writing job made them.
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const f = await openFile(process.argv[2]);
const p = 'CalibChainWrite';
const events = (await f.readObject('Events'));
const names = events.fBranches.arr.map(b => b.fName);
const instances = ['XY', 'Z', 'Avg', 'XYThresh', 'XYFLS'];
const hitBranches = instances.map(i => `caldp::PCHits_pchits_${i}_${p}`);
for (const b of [...hitBranches, `caldp::TCTracks_fibercal__${p}`, `caldp::DCMStats_timingcal__${p}`,
                 ...instances.map(i => `caldp::PCHitrb::Trackvoidart::Assns_pchits_${i}_${p}`)])
  check(names.includes(b), `Events lacks ${b}: has ${names.join(' ')}`);

const sel = new TSelector();
for (const b of [...hitBranches, `caldp::TCTracks_fibercal__${p}`, `caldp::DCMStats_timingcal__${p}`]) sel.addBranch(b);
const counts = Object.fromEntries(instances.map(i => [i, 0]));
let tracks = 0, stats = 0, nEvents = 0;
sel.Process = function () {
  ++nEvents;
  instances.forEach((inst, k) => {
    const hits = Object.values(this.tgtobj[hitBranches[k]].obj);
    counts[inst] += hits.length;
    for (const h of hits) {
      check(h.view === 0 || h.view === 1, `${inst}: view ${h.view}`);
      check(h.diblock >= 1 && h.dcm >= 1 && h.dcm <= 12, `${inst}: diblock ${h.diblock} dcm ${h.dcm}`);
      check(h.readDist >= 0 || h.readDist === -1, `${inst}: readDist ${h.readDist}`);
      check(inst === 'XYThresh' || inst === 'XYFLS' || h.path <= 10, `${inst}: path ${h.path}`);
    }
  });
  for (const t of Object.values(this.tgtobj[`caldp::TCTracks_fibercal__${p}`].obj)) {
    ++tracks;
    check(t.fXPCHits.length > 0 && t.fYPCHits.length > 0, `timing track with ${t.fXPCHits.length} X and ${t.fYPCHits.length} Y hits`);
    check(t.fFiberVelocity > 10 && t.fFiberVelocity < 25, `fibre velocity ${t.fFiberVelocity}`);
  }
  for (const s of Object.values(this.tgtobj[`caldp::DCMStats_timingcal__${p}`].obj)) {
    ++stats;
    const list = s.dcmList;
    check(list.length >= 2, `DCM record of ${list.length} entries`);
    for (let i = 1; i < list.length; ++i) check(list[i - 1].dcmNum < list[i].dcmNum, 'DCM record not ascending');
  }
};
await treeProcess(events, sel);
check(nEvents === 200, `200 events, got ${nEvents}`);
// The writing job's own counts (the reading job prints the same).
const want = { XY: 39603, Z: 36757, Avg: 2686, XYThresh: 492, XYFLS: 64430 };
for (const i of instances) check(counts[i] === want[i], `${i}: ${counts[i]} records, expected ${want[i]}`);
check(tracks === 199 && stats === 199, `timing tracks ${tracks}, DCM records ${stats}`);

const runs = await f.readObject('Runs');
const rsel = new TSelector();
rsel.addBranch(`caldp::DCMSummary_dcmoffsets__${p}`);
rsel.addBranch(`caldp::DCMOffsets_dcmoffsets__${p}`);
const runRows = [];
rsel.Process = function () { runRows.push(structuredClone(this.tgtobj)); };
await treeProcess(runs, rsel);
check(runRows.length === 1, `1 run, got ${runRows.length}`);
const summary = runRows[0][`caldp::DCMSummary_dcmoffsets__${p}`].obj;
check(summary.dcmUse.length === 168 && summary.dcmOffsetCount.length === 168, 'summary tables of 168');
check(summary.sTime === 1700000000 && summary.eTime === 1700000199, `time range ${summary.sTime} - ${summary.eTime}`);
const offsets = Object.values(runRows[0][`caldp::DCMOffsets_dcmoffsets__${p}`].obj);
check(offsets.length === 168, `168 offsets, got ${offsets.length}`);
check(offsets[5].dcm === 6 && offsets[5].offset === 0 && offsets[5].sigma === 0, 'the reference DCM 6 at 0');
finish('calibration event file checked by JSROOT');
