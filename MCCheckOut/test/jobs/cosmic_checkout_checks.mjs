// The cosmic checkout's histogram file: the "cosmics" tree read leaf by leaf through its struct
// branch "cr", one entry per muon, photon or electron with deposits (cosmic_checkout_counts.json),
// every muon going down, and the timing check's binning for the surface prototype.
//   node cosmic_checkout_checks.mjs cosmic_checkout_hist.root cosmic_checkout_counts.json
import { readFileSync } from 'node:fs';

const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const [fileName, countsName] = process.argv.slice(2);
const counts = JSON.parse(readFileSync(countsName, 'utf8'));
const file = await openFile(fileName);
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };

const leaves = ['dcosX', 'dcosY', 'dcosZ', 'vtxX', 'vtxY', 'vtxZ', 'endX', 'endY', 'endZ', 'avCellsX', 'avCellsY',
                'energy', 'length', 'run', 'event', 'pdg'];
const tree = await file.readObject('cosmicana/cosmics');
if (tree.fTitle !== 'cosmics') fail(`tree title "${tree.fTitle}"`);
const cr = tree.fBranches.arr.length === 1 ? tree.fBranches.arr[0] : undefined;
if (!cr || cr.fName !== 'cr') fail('the tree has not the one branch "cr"');
else {
   const got = cr.fLeaves.arr.map(l => `${l.fName}:${l._typename}`).join(',');
   const want = leaves.map(n => `${n}:${['run', 'event', 'pdg'].includes(n) ? 'TLeafI' : 'TLeafD'}`).join(',');
   if (got !== want) fail(`leaves of "cr": ${got}`);
}
if (Number(tree.fEntries) !== counts.cosmicParticles)
   fail(`${tree.fEntries} tree entries, expected ${counts.cosmicParticles} (muons, photons, electrons with deposits)`);
if (!(counts.cosmicParticles > 0)) fail('no cosmic particle with deposits in the sample');

const rows = [];
const sel = new TSelector();
sel.addBranch('cr', 'cr');
sel.Process = function() { rows.push({ ...this.tgtobj.cr }); };
await treeProcess(tree, sel);
let muons = 0;
for (const [i, r] of rows.entries()) {
   for (const n of leaves) if (typeof r[n] !== 'number' || !Number.isFinite(r[n])) fail(`entry ${i}: leaf ${n} = ${r[n]}`);
   if (![11, 13, 22].includes(Math.abs(r.pdg))) fail(`entry ${i}: code ${r.pdg}`);
   if (r.vtxY < r.endY) fail(`entry ${i}: vtx below end`);
   if (Math.abs(r.pdg) === 13) {
      ++muons;
      if (!(-r.dcosY > 0)) fail(`entry ${i}: muon with cos theta ${-r.dcosY} (not downward)`);
   }
}
if (!muons) fail('no muon entry');

const timeDiff = await file.readObject('closeintime/TimeDiff');
if (timeDiff.fXaxis.fNbins !== 100 || timeDiff.fXaxis.fXmin !== -800 || timeDiff.fXaxis.fXmax !== 2000)
   fail(`TimeDiff binning ${timeDiff.fXaxis.fNbins} [${timeDiff.fXaxis.fXmin}, ${timeDiff.fXaxis.fXmax}]`);
if (!(timeDiff.fEntries > 0)) fail('TimeDiff is empty');
const digits = await file.readObject('detana/fNumDigits');
if (Number(digits.fEntries) !== counts.events) fail(`fNumDigits: ${digits.fEntries} entries, expected ${counts.events}`);

if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
console.log(`cosmic checkout file ${fileName}: ${rows.length} entries, ${muons} muons, all as expected`);
