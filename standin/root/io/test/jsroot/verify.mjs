// Independent check of a ROOT file with JSROOT: `node verify.mjs file.root expect.json`.
// The expectation file (written by the C++ test that wrote the file) lists, per directory,
// the keys (name, cycle, class) in order; objects with field values; trees with every
// branch's value for every entry; a value {"atLeast": n} accepts any number not below n. Exits 1
// with a message per mismatch.
import { readFileSync } from 'node:fs';

const jsrootDir = process.env.JSROOT_DIR;
if (!jsrootDir) { console.error('JSROOT_DIR is not set'); process.exit(2); }
const { openFile } = await import(`${jsrootDir}/modules/io.mjs`);
const { TSelector, treeProcess } = await import(`${jsrootDir}/modules/tree.mjs`);

const [fileName, expectName] = process.argv.slice(2);
const expect = JSON.parse(readFileSync(expectName, 'utf8'));
let failures = 0;
const fail = msg => { console.error(`MISMATCH: ${msg}`); failures++; };

function same(a, b) {
   if (b === 'NaN') return typeof a === 'number' && Number.isNaN(a);
   // {"atLeast": n}: a count known only from below (entries of simulated samples).
   if (b && typeof b === 'object' && !Array.isArray(b) && Object.keys(b).length === 1 && 'atLeast' in b)
      return a !== undefined && a !== null && Number(a) >= b.atLeast;
   if (typeof b === 'number' || typeof b === 'boolean') {
      if (typeof a === 'bigint') return BigInt(b) === a;
      return Number(a) === Number(b);
   }
   if (typeof b === 'string') return String(a) === b;
   if (Array.isArray(b)) {
      if (a === undefined || a === null || a.length !== b.length) return false;
      for (let i = 0; i < b.length; ++i) if (!same(a[i], b[i])) return false;
      return true;
   }
   if (b && typeof b === 'object') {
      for (const k of Object.keys(b)) if (!same(a?.[k], b[k])) return false;
      return true;
   }
   return a === b;
}

function field(obj, path) {
   let v = obj;
   for (const part of path.split('.')) v = v?.[part];
   return v;
}

function show(v) {
   try {
      return JSON.stringify(v, (k, x) => (typeof x === 'bigint' ? x.toString() : ArrayBuffer.isView(x) ? Array.from(x) : x)).slice(0, 300);
   } catch (e) { return String(v); }
}

const file = await openFile(fileName);

for (const [dirPath, keys] of Object.entries(expect.keys ?? {})) {
   const dir = dirPath ? await file.readDirectory(dirPath) : file;
   if (!dir) { fail(`directory "${dirPath}" not readable`); continue; }
   const got = dir.fKeys.filter(k => !(k.fName === 'StreamerInfo' && k.fClassName === 'TList')).map(k => [k.fName, k.fCycle, k.fClassName]);
   if (!same(got, keys)) fail(`keys of "${dirPath}": got ${show(got)}, expected ${show(keys)}`);
}

for (const o of expect.objects ?? []) {
   let obj;
   try { obj = await file.readObject(o.path); } catch (e) { fail(`${o.path}: ${e}`); continue; }
   if (!obj) { fail(`${o.path}: not readable`); continue; }
   if (o.class && obj._typename !== o.class) fail(`${o.path}: class ${obj._typename}, expected ${o.class}`);
   for (const [name, value] of Object.entries(o.fields ?? {})) {
      const v = field(obj, name);
      if (!same(v, value)) fail(`${o.path}.${name}: got ${show(v)}, expected ${show(value)}`);
   }
}

for (const t of expect.trees ?? []) {
   const tree = await file.readObject(t.path);
   if (!tree) { fail(`tree ${t.path}: not readable`); continue; }
   if (Number(tree.fEntries) !== t.entries) fail(`tree ${t.path}: ${tree.fEntries} entries, expected ${t.entries}`);
   const names = Object.keys(t.branches ?? {});
   if (!names.length) continue;
   // Entries are copied as plain data (objects read by JSROOT carry methods).
   const copy = v => {
      if (ArrayBuffer.isView(v)) return Array.from(v);
      if (Array.isArray(v)) return v.map(copy);
      if (v && typeof v === 'object') {
         const o = {};
         for (const [k, x] of Object.entries(v)) if (typeof x !== 'function') o[k] = copy(x);
         return o;
      }
      return v;
   };
   // One pass per branch: a split object and its member branches cannot share a selector.
   const rows = {};
   for (const n of names) {
      const sel = new TSelector();
      sel.addBranch(n, 'value');
      rows[n] = [];
      sel.Process = function() { rows[n].push(copy(this.tgtobj.value)); };
      try {
         await treeProcess(tree, sel);
      } catch (e) { fail(`tree ${t.path} branch ${n}: ${e}`); }
   }
   for (const n of names) {
      if (!same(rows[n], t.branches[n])) fail(`tree ${t.path} branch ${n}: got ${show(rows[n])}, expected ${show(t.branches[n])}`);
   }
}

if (failures) { console.error(`${failures} mismatch(es) in ${fileName}`); process.exit(1); }
console.log(`jsroot read ${fileName} as expected`);
