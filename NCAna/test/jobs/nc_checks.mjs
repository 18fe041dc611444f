// The neutral-current study file read with JSROOT: every tree's branches in order with their
// leaf lists (tree_layouts.json), every branch readable, and the self-consistency of each entry.
//   node nc_checks.mjs file.root tree_layouts.json job.log [dir=Tree ...]
// Checks: "NCAna" entries hold OscWt = the weight formula of trueE, PDG, origPDG, ccnc; recoE =
// the sum of ecell over goodcells; Efrac_20planes = the first 20 PlaneEnergy over recoE; the
// preselection bounds. "Xbeam" has one entry per event, its parent's neutrino code that of the
// matched interaction's flux record. hTotalPOT of the slice and beam trees
// equals the summed "POT in subrun" lines of the job's log, the validation tree's holds 0.
import { readFileSync } from 'node:fs';

const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { readRows } = await import('./tree_rows.mjs');

const [fileName, layoutName, logName, ...rest] = process.argv.slice(2);
// Options: --counts=file.json (the checkout counter: DumpMC has one entry per two-photon pion
// event), --trueE=E (every single-particle entry's trueE).
const option = name => rest.find(a => a.startsWith(`--${name}=`))?.split('=')[1];
const trees = rest.filter(a => !a.startsWith('--'));
const layouts = JSON.parse(readFileSync(layoutName, 'utf8'));
const log = readFileSync(logName, 'utf8');
const file = await openFile(fileName);
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };
const near = (a, b, tol) => Math.abs(a - b) <= tol * Math.max(1, Math.abs(b));

// Exposure per module: each study module prints "POT in subrun N = X" once per subrun.
const potLines = [...log.matchAll(/POT in subrun (\d+) = ([0-9.eE+-]+)/g)].map(m => Number(m[2]));
const events = [...log.matchAll(/Begin processing the \S+ record/g)].length;

function oscWeight(ccnc, pdg, flux, E) {
   const s = Math.sin(2.4117345 / E) ** 2, p = Math.abs(pdg), t = Math.abs(flux);
   if (ccnc === 1) return 1;
   if (ccnc !== 0) return 0;
   if (p === 12 && t === 14) return 0.05 * s;
   if (p === 14 && t === 14) return 1 - s;
   if (p === 12 && t === 12) return 1 - 0.1 * s;
   if (p === 14 && t === 12) return 0.05 * s;
   return 0;
}

const summary = [];
const potModules = trees.filter(t => /^(ncana|xbeam)=/.test(t)).length;
for (const treeArg of trees) {
   const [dir, name] = treeArg.split('=');
   const tree = await file.readObject(`${dir}/${name}`);
   if (!tree) { fail(`no tree ${dir}/${name}`); continue; }
   const layout = layouts[dir === 'single' ? 'Single' : name];
   const titles = { NCAna: dir === 'single' ? 'single particle' : 'NCAna particle', RVPVal: 'RVP Val',
                    Xbeam: 'Xbeam particle', DumpMC: 'dump MC decay chain' };
   if (tree.fTitle !== titles[name]) fail(`${dir}/${name}: title "${tree.fTitle}"`);
   const baskets = tree.fBranches.arr.filter(b => b.fBasketSize !== 32000).map(b => b.fName);
   if (baskets.length) fail(`${dir}/${name}: basket size not 32000 for ${baskets.join(', ')}`);
   const got = tree.fBranches.arr.map(b => b.fTitle);
   if (JSON.stringify(got) !== JSON.stringify(layout))
      fail(`${dir}/${name}: ${got.length} branches ${JSON.stringify(got).slice(0, 400)}, expected ${layout.length}`);
   const names = tree.fBranches.arr.map(b => b.fName);
   const rows = Number(tree.fEntries) ? await readRows(tree, names) : [];
   if (rows.length !== Number(tree.fEntries)) fail(`${dir}/${name}: read ${rows.length} of ${tree.fEntries} entries`);
   summary.push(`${dir}/${name} ${rows.length} entries`);
   for (const [i, r] of rows.entries()) {
      const at = `${dir}/${name} entry ${i}`;
      if ('goodcells' in r && r.ecell.length !== r.goodcells) fail(`${at}: ${r.ecell.length} cells for goodcells ${r.goodcells}`);
      const passed = r.passPre === undefined || r.passPre === 1;
      if ('recoE' in r && 'ecell' in r && passed && r.goodcells > 0 && r.goodcells < 300) {
         const sum = r.ecell.reduce((a, b) => a + b, 0);
         if (!near(sum, r.recoE, 1e-4)) fail(`${at}: recoE ${r.recoE}, sum of ecell ${sum}`);
      }
      if ('Efrac_20planes' in r && passed && r.recoE > 0 && r.Nplanes < 140) {
         const e20 = r.PlaneEnergy.slice(0, 20).reduce((a, b) => a + b, 0);
         if (!near(e20 / r.recoE, r.Efrac_20planes, 1e-4)) fail(`${at}: Efrac_20planes ${r.Efrac_20planes}, ${e20 / r.recoE}`);
      }
      if (name === 'NCAna' && dir === 'ncana') {
         if (!near(r.OscWt, oscWeight(r.ccnc, r.PDG, r.origPDG, r.trueE), 1e-5))
            fail(`${at}: OscWt ${r.OscWt} for ccnc ${r.ccnc}, ${r.PDG} from ${r.origPDG} at ${r.trueE} GeV`);
         if (!(r.recoE >= 0.1 - 1e-6 && r.recoE <= 2.0 + 1e-6 && r.Ncells >= 10 && r.Ncells <= 300 && r.KtrackLength <= 500))
            fail(`${at}: outside the preselection (recoE ${r.recoE}, Ncells ${r.Ncells}, KtrackLength ${r.KtrackLength})`);
         if (r.EDxDy !== 0 || r.E2Dx2Dy2 !== 0) fail(`${at}: EDxDy ${r.EDxDy}, E2Dx2Dy2 ${r.E2Dx2Dy2}`);
      }
      if (name === 'RVPVal' && r.recoE < 0.1 - 1e-6) fail(`${at}: recoE ${r.recoE} below 0.1`);
   }
   // The beam parent comes from the matched interaction's own flux record.
   if (name === 'Xbeam')
      for (const [i, r] of rows.entries())
         if (r.SlNeuMatched === 1 && r.hasFlux === 1 && r.hasTrueInfo === 1 && r.nu_origPDG !== r.sl_origPDG)
            fail(`Xbeam entry ${i}: parent's neutrino ${r.nu_origPDG}, matched flux record's ${r.sl_origPDG}`);
   if (name === 'Xbeam' && rows.length !== events) fail(`Xbeam: ${rows.length} entries for ${events} events`);
   if (name === 'DumpMC' && option('counts')) {
      const counts = JSON.parse(readFileSync(option('counts'), 'utf8'));
      if (rows.length !== counts.twoPhotonPiZeros) fail(`DumpMC: ${rows.length} entries, ${counts.twoPhotonPiZeros} two-photon pion events`);
   }
   if (dir === 'single') {
      const E = Number(option('trueE'));
      for (const [i, r] of rows.entries()) {
         if (option('trueE') && !near(r.trueE, E, 1e-5)) fail(`single entry ${i}: trueE ${r.trueE}, generated ${E}`);
         if (r.PlaneDedx.some(x => x !== 0)) fail(`single entry ${i}: PlaneDedx not 0`);
         if (!(r.recoE >= 0.1 - 1e-6) || !(r.Nprongs > 0)) fail(`single entry ${i}: recoE ${r.recoE}, Nprongs ${r.Nprongs}`);
      }
   }
   if (name === 'DumpMC') for (const [i, r] of rows.entries()) if (r.HasPi0 !== 1) fail(`DumpMC entry ${i}: HasPi0 ${r.HasPi0}`);
   if (dir !== 'single' && dir !== 'dumpmc') {
      const h = await file.readObject(`${dir}/hTotalPOT`);
      if (!h) { fail(`no ${dir}/hTotalPOT`); continue; }
      const content = h.fArray[1];
      const perModule = name === 'RVPVal' ? 0 : potLines.reduce((a, b) => a + b, 0) / potModules;  // each summing module prints
      if (name !== 'RVPVal' && !(perModule > 0)) fail('no "POT in subrun" lines in the log');
      if (!near(content, perModule, 1e-6)) fail(`${dir}/hTotalPOT holds ${content}, expected ${perModule}`);
      if (!String(h.fYaxis.fTitle).includes('POT') || h.fXaxis.fNbins !== 1)
         fail(`${dir}/hTotalPOT: y title "${h.fYaxis.fTitle}", ${h.fXaxis.fNbins} bins`);
   }
}

// Drift check: each slice-tree entry's values equal the fifteen inputs of its slice's identifier
// record (found by cell count and energy; both from the same library, the tree's prongs through
// the vertex, the record's through the slice), its rvp the record's value and its BDT12 the
// record's 12-input output.
const inputOf = {
   _ltrack: 'KtrackLength', _ltrack_ncells_ratio: 'KtrackNcells_ratio', _fmip: 'Fmip', _nmip: 'Nmip',
   _efrac_20planes: 'Efrac_20planes', _efrac_slide2: 'Efrac_2slides', _efrac_slide6: 'Efrac_6slides',
   _efrac_2sigma: 'Efrac_2sigma', _nprongs: 'Nprongs', _ebalance: 'Ebalance', _nprongs2D: 'Nprongs2D',
   _ebalance2D: 'Ebalance2D', _eiso_3: 'Eiso_3',
};
const records = trees.includes('ncana=NCAna') ? await file.readObject('records/records').catch(() => null) : null;
if (trees.includes('ncana=NCAna') && !records) fail('no identifier records tree records/records');
if (records) {
   const recs = Number(records.fEntries)
      ? await readRows(records, ['ncells', 'recoE', 'rvp12', 'value', ...Object.keys(inputOf)]) : [];
   const nc = await file.readObject('ncana/NCAna');
   const rows = Number(nc.fEntries) ? await readRows(nc, ['Ncells', 'recoE', 'BDT12', 'rvp', ...Object.values(inputOf)]) : [];
   for (const [i, r] of rows.entries()) {
      const rec = recs.find(x => x.ncells === r.Ncells && x.recoE === r.recoE);
      if (!rec) { fail(`NCAna entry ${i}: no identifier record of ${r.Ncells} cells, ${r.recoE} GeV`); continue; }
      if (rec.rvp12 !== r.BDT12 || rec.value !== r.rvp)
         fail(`NCAna entry ${i}: BDT12 ${r.BDT12} rvp ${r.rvp}, record ${rec.rvp12} ${rec.value}`);
      for (const [input, branch] of Object.entries(inputOf))
         if (rec[input] !== r[branch]) fail(`NCAna entry ${i}: ${branch} ${r[branch]}, record's ${input} ${rec[input]}`);
   }
   summary.push(`${rows.length} entries equal to their identifier records`);
}

if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
console.log(`nc study file ${fileName}: ${summary.join(', ')}; all as expected`);
