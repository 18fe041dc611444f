// The slow-monopole event of far_monopole_study.fcl as JSROOT reads its histogram file: the
// monopole (the particle whose deposits span the longest time) leaves at least 300 deposits, at
// least 90 % of them are found by trigger hits flagged as monopole hits, and exactly one space
// slice is the monopole's, covering its time span. Prints the measured figures.
// Usage: node far_monopole_checks.mjs far_monopole_hist.root
import { openFile, TSelector, treeProcess, check, finish } from '../../../standin/root/io/test/jsroot/common.mjs';

const [fileName] = process.argv.slice(2);
const file = await openFile(fileName);

async function rows(path, branches) {
  const tree = await file.readObject(path);
  const out = [];
  if (!tree || Number(tree.fEntries) === 0) return out;
  const sel = new TSelector();
  for (const b of branches) sel.addBranch(b, b);
  sel.Process = function() {
    const r = {};
    for (const b of branches) r[b] = this.tgtobj[b];
    out.push(r);
  };
  await treeProcess(tree, sel);
  return out;
}

const particles = await rows('superzir/MCTruth', ['nhits', 't0', 't1']);
check(particles.length > 0, 'no particle with deposits');
// Deposits are listed particle after particle, in the order of "MCTruth".
let first = 0, mono = -1;
for (let i = 0, start = 0; i < particles.length; start += particles[i].nhits, ++i)
  if (mono < 0 || particles[i].t1 - particles[i].t0 > particles[mono].t1 - particles[mono].t0) { mono = i; first = start; }
const deposits = await rows('superzir/TrueHits_Tree', ['Found']);
const n = mono >= 0 ? particles[mono].nhits : 0;
const found = deposits.slice(first, first + n).filter(d => d.Found).length;
const hits = await rows('superzir/HitList', ['IsMM']);
const flagged = hits.filter(h => h.IsMM).length;
const slices = await rows('slicereva/slicetree', ['isMon', 'contain', 'beta']);
const mon = slices.filter(s => s.isMon);
console.log(`monopole: ${n} deposits over ${mono >= 0 ? ((particles[mono].t1 - particles[mono].t0) / 1000).toFixed(1) : 0} us, ` +
            `${found} found (${(100 * found / Math.max(n, 1)).toFixed(1)} %), ${flagged} hits flagged IsMM; ` +
            `${slices.length} space slices, ${mon.length} with isMon (contain ${mon.map(s => s.contain)}), beta ${mon[0]?.beta}`);
check(n >= 300, `monopole deposits: ${n}`);
check(found >= 0.9 * n, `found deposits: ${found} of ${n}`);
check(flagged >= 0.9 * n, `hits with IsMM: ${flagged}`);
check(mon.length === 1, `slices with isMon: ${mon.length}`);
check(mon.length === 1 && mon[0].contain, 'the monopole slice does not contain its time span');
check(mon.length === 1 && Math.abs(mon[0].beta - 1e-3) < 1e-5, `beta ${mon[0]?.beta}`);
finish(`jsroot read ${fileName}: monopole checks pass`);
