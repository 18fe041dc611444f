// Independent check of the photo-electron response tree with JSROOT:
// `node jsroot_hit_tree.mjs pass_a_hist.root` (JSROOT_DIR names the jsroot package). JSROOT
// finds "pe/HitTree" with its 21 branches in order and decodes every row: addresses, views,
// positions along the cell, paths, and the class flags (one class per row).
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const f = await openFile(process.argv[2]);
const tree = await f.readObject('pe/HitTree');
const expected = ['run', 'subrun', 'event', 'plane', 'cell', 'diblock', 'dcm', 'apd', 'pixel', 'view', 'pe', 'w',
                  'path', 'tns', 'readdist', 'flightdist', 'isxyadj', 'iszadj', 'isavg', 'isbadtrk', 'isbad'];
const names = tree.fBranches.arr.map(b => b.fName);
check(JSON.stringify(names) === JSON.stringify(expected), `branches ${names.join(' ')}`);
check(tree.fEntries > 1000, `only ${tree.fEntries} entries`);

const sel = new TSelector();
for (const b of expected) sel.addBranch(b);
let rows = 0, xy = 0;
sel.Process = function () {
  const r = this.tgtobj;
  ++rows;
  check(r.plane >= 0 && r.plane < 896 && r.cell >= 0 && r.cell < 384, `plane ${r.plane} cell ${r.cell}`);
  check(r.view === 0 || r.view === 1, `view ${r.view}`);
  check(r.diblock >= 1 && r.diblock <= 14 && r.dcm >= 1 && r.dcm <= 12, `diblock ${r.diblock} dcm ${r.dcm}`);
  check(Math.abs(r.w) < 800, `w ${r.w}`);
  check(r.pe >= 0, `pe ${r.pe}`);
  const classes = [r.isxyadj, r.iszadj, r.isavg, r.isbadtrk].filter(x => x).length;
  check(classes === 1, `${classes} class flags`);
  if (r.isxyadj) {
    ++xy;
    check(r.path > 0 && r.path < 20 && r.pe > 0, `XY path ${r.path} pe ${r.pe}`);
  }
};
sel.Terminate = function () {
  check(rows === tree.fEntries, `read ${rows} of ${tree.fEntries} rows`);
  check(xy > 0, 'no XY rows');
  finish(`HitTree: ${rows} rows, ${xy} XY`);
};
await treeProcess(tree, sel);
