// The planted-slice job's trees against their expected entries (nc_planted.expect.json): per
// tree the number of entries and, per entry, the listed branch values (relative tolerance 1e-6
// for floats; arrays element by element and of the same length).
//   node nc_planted_checks.mjs nc_planted_hist.root nc_planted.expect.json
import { readFileSync } from 'node:fs';

const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { readRows } = await import('./tree_rows.mjs');

const [fileName, expectName] = process.argv.slice(2);
const expect = JSON.parse(readFileSync(expectName, 'utf8'));
const file = await openFile(fileName);
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };
const close = (a, b) => Math.abs(Number(a) - b) <= 1e-6 * Math.max(1, Math.abs(b));
const same = (a, b) => (Array.isArray(b) ? a && a.length === b.length && b.every((x, i) => close(a[i], x)) : close(a, b));

// "hists": {path: content of bin 1} for one-bin histograms.
for (const [path, content] of Object.entries(expect.hists ?? {})) {
   const h = await file.readObject(path).catch(() => null);
   if (!h || !close(h.fArray[1], content)) fail(`${path}: bin 1 holds ${h?.fArray[1]}, expected ${content}`);
}
for (const [path, entries] of Object.entries(expect)) {
   if (path === 'hists') continue;
   const tree = await file.readObject(path);
   if (Number(tree.fEntries) !== entries.length) fail(`${path}: ${tree.fEntries} entries, expected ${entries.length}`);
   const names = [...new Set(entries.flatMap(e => Object.keys(e)))];
   const rows = Number(tree.fEntries) ? await readRows(tree, names) : [];
   entries.forEach((e, i) => {
      for (const [n, v] of Object.entries(e))
         if (!rows[i] || !same(rows[i][n], v)) fail(`${path} entry ${i}: ${n} = ${JSON.stringify(rows[i]?.[n])}, expected ${JSON.stringify(v)}`);
   });
}
if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
console.log(`planted file ${fileName}: every entry as expected`);
