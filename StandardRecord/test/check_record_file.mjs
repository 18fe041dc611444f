// Independent check of the production record's split tree with JSROOT:
// `node check_record_file.mjs records.root records.expect.json` (JSROOT_DIR names the package).
// The expectation (written by summary_record_file_writer) gives every leaf branch of "recTree"
// and its value per entry (a collection's count branch: the elements it reads as whole objects);
// signalling NaNs appear as "NaN", 64-bit values beyond 2^53 as strings.
import { readFileSync } from 'node:fs';
import { openFile, TSelector, treeProcess, check, finish } from '../../standin/root/io/test/jsroot/common.mjs';

const [fileName, expectName] = process.argv.slice(2);
const expect = JSON.parse(readFileSync(expectName, 'utf8'));
const show = v => JSON.stringify(v, (k, x) => (typeof x === 'bigint' ? x.toString() : x)).slice(0, 400);

function same(a, b) {
  if (b === 'NaN') return typeof a === 'number' && Number.isNaN(a);
  if (typeof b === 'string') return String(a) === b;
  if (typeof a === 'bigint') return a === BigInt(b);
  if (typeof b === 'boolean') return a === b || a === Number(b);  // flags of collection elements read as 0/1
  if (Array.isArray(b)) return a?.length === b.length && b.every((x, i) => same(a[i], x));
  if (b && typeof b === 'object') return Object.keys(b).every(k => same(a?.[k], b[k]));
  return a === b;
}

const plain = v => {
  if (ArrayBuffer.isView(v)) return Array.from(v);
  if (Array.isArray(v)) return v.map(plain);
  if (v && typeof v === 'object') {
    const o = {};
    for (const [k, x] of Object.entries(v)) if (typeof x !== 'function') o[k] = plain(x);
    return o;
  }
  return v;
};

function findBranch(branches, name) {
  for (const b of branches?.arr ?? []) {
    if (b.fName === name) return b;
    const inner = findBranch(b.fBranches, name);
    if (inner) return inner;
  }
  return null;
}

const f = await openFile(fileName);
const tree = await f.readObject('recTree');
check(Number(tree.fEntries) === expect.entries, `recTree has ${tree.fEntries} entries, expected ${expect.entries}`);
const top = tree.fBranches.arr;
check(top.length === 1 && top[0].fName === 'rec' && top[0].fClassName === 'zev::StandardRecord' &&
      top[0].fSplitLevel === 99, 'one split branch "rec" of zev::StandardRecord');

// The member branches in one pass, one selector member each; the count branch of a collection
// cannot share a selector with its members, so each count branch gets a pass of its own.
const names = Object.keys(expect.branches);
const isCount = n => names.some(m => m.startsWith(n + '.'));
const rows = {};
async function pass(group) {
  const sel = new TSelector();
  const used = group.filter(n => {
    if (findBranch(tree.fBranches, n)) return true;
    check(false, `recTree has no branch ${n}`);
    return false;
  });
  used.forEach((n, i) => { sel.addBranch(n, `b${i}`); rows[n] = []; });
  sel.Process = function () { used.forEach((n, i) => rows[n].push(plain(this.tgtobj[`b${i}`]))); };
  await treeProcess(tree, sel);
}
await pass(names.filter(n => !isCount(n)));
for (const n of names.filter(isCount)) await pass([n]);
let compared = 0;
for (const n of names) {
  if (!rows[n]) continue;
  ++compared;
  check(same(rows[n], expect.branches[n]), `${n}: got ${show(rows[n])}, expected ${show(expect.branches[n])}`);
}
finish(`jsroot read ${compared} leaf branches of ${fileName} as expected`);
