// JSROOT reads the selector's training trees of a histogram file: both trees with their five
// float branches, every entry finite.
//   node selector_trees.mjs muon_removal_hist.root
const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const file = await openFile(process.argv[2]);
const branches = ['longestTrackLength', 'normVertexEnergy', 'longestTrackAvgEnergy', 'trackLengthRatio', 'totalGeV'];
let failures = 0, total = 0;
const fail = m => { console.error(`MISMATCH: ${m}`); ++failures; };
for (const name of ['fVarCC', 'fVarNC']) {
  const tree = await file.readObject(`numubdtseltrain/${name}`);
  const names = tree.fBranches.arr.map(b => b.fName);
  if (JSON.stringify(names) !== JSON.stringify(branches)) fail(`${name}: branches ${names}`);
  if (Number(tree.fEntries) === 0) continue;
  const sel = new TSelector();
  for (const b of branches) sel.addBranch(b, b);
  sel.Process = function() {
    ++total;
    for (const b of branches) if (!Number.isFinite(this.tgtobj[b])) fail(`${name}: ${b} = ${this.tgtobj[b]}`);
    if (!(this.tgtobj.longestTrackLength > 0)) fail(`${name}: longest track ${this.tgtobj.longestTrackLength}`);
  };
  await treeProcess(tree, sel);
}
if (total === 0) fail('no entries in either tree');
if (failures) { console.error(`${failures} mismatch(es)`); process.exit(1); }
console.log(`jsroot read ${total} selector entries`);
