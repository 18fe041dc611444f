// Physics figures of the neutral-current study trees (docs/nc-analysis.md), from a job of
// nc_trees_fd.fcl: the fraction of generated neutral-current interactions with a slice-tree entry,
// the classifier outputs and the shower width per true class, and the neutral-pion energy against
// the slice energy for neutral-current pi0 slices.
//   node nc_figures.mjs nc_trees_hist.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const [fileName] = process.argv.slice(2);
const file = await openFile(fileName);

async function rows(path, names) {
   const tree = await file.readObject(path);
   const out = [];
   if (!Number(tree.fEntries)) return out;
   const sel = new TSelector();
   for (const n of names) sel.addBranch(n, n);
   sel.Process = function() { const r = {}; for (const n of names) r[n] = this.tgtobj[n]; out.push(r); };
   await treeProcess(tree, sel);
   return out;
}

const nus = await rows('records/interactions', ['ccnc', 'pdg', 'E']);
const nc = await rows('ncana/NCAna', ['ccnc', 'PDG', 'BDT12', 'rvp', 'Wshower', 'HasP2GG', 'Epi0', 'recoE', 'trueE']);
const nNC = nus.filter(n => n.ccnc === 1).length;
const ncEntries = nc.filter(r => r.ccnc === 1).length;
const f = x => (Number.isFinite(x) ? x.toFixed(3) : String(x));
console.log(`interactions ${nus.length} (NC ${nNC}); slice-tree entries ${nc.length}, of them NC ${ncEntries}`);
console.log(`NC interactions with an entry: ${f(nNC ? ncEntries / nNC : NaN)}`);

const stats = v => {
   if (!v.length) return 'none';
   const s = [...v].sort((a, b) => a - b), q = p => s[Math.min(s.length - 1, Math.floor(p * s.length))];
   return `n ${v.length} mean ${f(v.reduce((a, b) => a + b, 0) / v.length)} [q25 ${f(q(0.25))}, median ${f(q(0.5))}, q75 ${f(q(0.75))}]`;
};
const classes = {
   'NC': r => r.ccnc === 1,
   'CC nu_mu': r => r.ccnc === 0 && Math.abs(r.PDG) === 14,
   'CC nu_e': r => r.ccnc === 0 && Math.abs(r.PDG) === 12,
};
for (const [name, sel] of Object.entries(classes)) {
   const c = nc.filter(sel);
   console.log(`${name}: BDT12 ${stats(c.map(r => r.BDT12))}`);
   console.log(`${name}: 15-input (rvp) ${stats(c.map(r => r.rvp))}`);
   console.log(`${name}: Wshower ${stats(c.map(r => r.Wshower))}`);
}
const pi0 = nc.filter(r => r.ccnc === 1 && r.HasP2GG === 1);
const ratio = pi0.map(r => r.recoE / r.Epi0);
console.log(`NC pi0 -> gamma gamma slices: recoE / Epi0 ${stats(ratio)}`);
if (pi0.length > 1) {
   const mx = pi0.reduce((a, r) => a + r.Epi0, 0) / pi0.length, my = pi0.reduce((a, r) => a + r.recoE, 0) / pi0.length;
   let sxy = 0, sxx = 0, syy = 0;
   for (const r of pi0) { sxy += (r.Epi0 - mx) * (r.recoE - my); sxx += (r.Epi0 - mx) ** 2; syy += (r.recoE - my) ** 2; }
   console.log(`NC pi0 slices: correlation of Epi0 and recoE ${f(sxy / Math.sqrt(sxx * syy))}`);
}
