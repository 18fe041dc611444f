// Reads the "displacement" ntuple with JSROOT and checks every entry against bounds:
//   node check_displacement.mjs file.root entries var:lo:hi ...
const { openFile } = await import(`${process.env.JSROOT_DIR}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${process.env.JSROOT_DIR}/modules/tree.mjs`);
const [fileName, entries, ...bounds] = process.argv.slice(2);
const file = await openFile(fileName);
const nt = await file.readObject('vertexeva/displacement');
let failures = 0;
if (Number(nt.fEntries) !== Number(entries)) { console.error(`${nt.fEntries} entries, expected ${entries}`); failures++; }
const rows = [];
const sel = new TSelector();
for (const v of ['deltaX', 'deltaY', 'deltaZ', 'deltaT']) sel.addBranch(v, v);
sel.Process = function() { rows.push({ ...this.tgtobj }); };
await treeProcess(nt, sel);
for (const [k, row] of rows.entries())
  for (const b of bounds) {
    const [v, lo, hi] = b.split(':');
    if (!(row[v] >= Number(lo) && row[v] <= Number(hi))) { console.error(`entry ${k}: ${v} = ${row[v]} outside [${lo}, ${hi}]`); failures++; }
  }
if (failures) process.exit(1);
console.log(`${rows.length} entries within bounds`);
