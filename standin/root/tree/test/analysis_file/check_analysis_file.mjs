// Independent check of the analysis summary file with JSROOT: `node check_analysis_file.mjs
// analysis.root` (JSROOT_DIR names the jsroot package). The file is the 3-event job's output:
// event 1 simulated without records, event 2 simulated and event 3 recorded data (spill POT 3.5)
// with one record each. Exits 1 on a mismatch.
// `node check_analysis_file.mjs killed.root --killed`: the same job killed after its end-of-job
// Write: everything but the metadata must read.
import { openFile, TSelector, treeProcess, check, finish } from '../../../io/test/jsroot/common.mjs';
const show = v => JSON.stringify(v, (k, x) => (typeof x === 'bigint' ? x.toString() : x));

function same(a, b) {
  if (typeof b === 'number' && Number.isNaN(b)) return typeof a === 'number' && Number.isNaN(a);
  if (typeof a === 'bigint' || typeof b === 'bigint') return BigInt(a) === BigInt(b);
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

/** Every entry's value of one branch (one pass per branch). */
async function column(tree, name) {
  const sel = new TSelector();
  sel.addBranch(name, 'value');
  const rows = [];
  sel.Process = function () { rows.push(plain(this.tgtobj.value)); };
  await treeProcess(tree, sel);
  return rows;
}

function findBranch(branches, name) {
  for (const b of branches?.arr ?? []) {
    if (b.fName === name) return b;
    const inner = findBranch(b.fBranches, name);
    if (inner) return inner;
  }
  return null;
}

const f = await openFile(process.argv[2]);
const killed = process.argv[3] === '--killed';

// Top directory: the seven keys (the totals twice: written, then written again with the file).
const topKeys = f.fKeys.filter(k => k.fName !== 'StreamerInfo');
const names = [...new Set(topKeys.map(k => k.fName))].sort();
const expectNames = ['TotalEvents', 'TotalLivetime', 'TotalPOT', 'env', 'metadata', 'recTree', 'spillTree']
  .filter(n => !(killed && n === 'metadata'));  // made after the last Write
check(same(names, expectNames), `top keys ${show(names)}`);
for (const h of ['TotalPOT', 'TotalEvents', 'TotalLivetime'])
  check(same(topKeys.filter(k => k.fName === h).map(k => k.fCycle), [1, 2]), `${h} has cycles 1 and 2`);

// The titles "TotalPOT;; POT" ... are split into histogram and axis titles, as ROOT does.
const totals = { TotalPOT: ['TotalPOT', ' POT', 3.5e12], TotalEvents: ['TotalEvents', ' Events', 3],
                 TotalLivetime: ['TotalLiveTime', 'Seconds', 2.5] };
for (const [name, [title, ytitle, total]] of Object.entries(totals)) {
  const h = await f.readObject(name);
  check(h._typename === 'TH1D' && h.fTitle === title && h.fXaxis.fTitle === '' && h.fYaxis.fTitle === ytitle,
        `${name}: ${h._typename} "${h.fTitle}" "${h.fXaxis.fTitle}" "${h.fYaxis.fTitle}"`);
  check(h.fXaxis.fNbins === 1 && h.fXaxis.fXmin === 0 && h.fXaxis.fXmax === 1, `${name}: one bin on [0, 1]`);
  check(h.fArray[1] === total && h.fEntries === 1, `${name}: bin 1 = ${h.fArray[1]} (expected ${total}), entries ${h.fEntries}`);
}

// Record tree: one entry per record, member-path leaves, friend by name.
const rec = await f.readObject('recTree');
check(rec.fTitle === 'records' && Number(rec.fEntries) === 2, `recTree "${rec.fTitle}" with ${rec.fEntries} entries`);
check(rec.fFriends?.arr?.length === 1 && rec.fFriends.arr[0].fTreeName === 'spillTree', 'recTree names spillTree as friend');
const recTop = rec.fBranches.arr;
check(recTop.length === 1 && recTop[0].fName === 'rec' && recTop[0].fClassName === 'anatest::StandardRecord' &&
      recTop[0].fSplitLevel === 99, 'one split branch "rec" of the record class');

const NaN_ = Number.NaN;
const expectRec = {
  'rec.hdr.run': [1, 1], 'rec.hdr.subrun': [1, 2], 'rec.hdr.evt': [2, 3], 'rec.hdr.ismc': [true, false],
  'rec.hdr.subevt': [60001, 60002], 'rec.hdr.det': [2, 2], 'rec.hdr.dibfirst': [-2, -3],
  'rec.hdr.deltat': [-(2 ** 40) - 1, -(2 ** 40) - 2], 'rec.hdr.nslc': [2 ** 33 + 1, 2 ** 33 + 2],
  'rec.hdr.unixtime': [1000000.25, 1000000.5],
  'rec.slc.nhit': [41, 42], 'rec.slc.calE': [1.5, 3],
  'rec.slc.meanpos.fX': [-1, -2], 'rec.slc.meanpos.fY': [0.5, 1], 'rec.slc.meanpos.fZ': [101, 102],
  'rec.trk.nkalman': [2, 1],
  'rec.trk.kalman.len': [[10, 11], [10]],
  'rec.trk.kalman.chi2': [[NaN_, 0.125], [NaN_]],
  'rec.trk.kalman.hits': [[[{ plane: 0, view: 0, pe: NaN_ }], [{ plane: 100, view: 0, pe: NaN_ }, { plane: 101, view: 1, pe: 7.5 }]],
                          [[{ plane: 0, view: 0, pe: NaN_ }]]],
  'rec.vtx.nelastic': [1, 1],
  'rec.vtx.elastic.npng3D': [[2], [2]],
  'rec.vtx.elastic.png3D': [[[{ calE: 2.5, view: 0 }, { calE: 2.5, view: 1 }]], [[{ calE: 3.5, view: 0 }, { calE: 2.5, view: 1 }]]],
  'rec.vtx.elastic.png2D': [[[{ calE: 0.25, view: 2 }]], [[{ calE: 0.5, view: 2 }]]],
  'rec.parent.slcidx': [1, 2], 'rec.parent.eff': [0.25, 0.5], 'rec.parent.pur': [NaN_, NaN_],
  'rec.energy.mutrkE.E': [[NaN_, 3.75], [7.5]], 'rec.energy.mutrkE.err': [[NaN_, 0.5], [0.5]],
};
// Object members of collection elements, split into their ROOT members as ROOT splits them.
const expectSplitMembers = {
  'rec.trk.kalman.start.fX': [[1, 1], [2]], 'rec.trk.kalman.start.fY': [[0, 1], [0]],
  'rec.trk.kalman.start.fZ': [[-1.5, -1.5], [-1.5]],
  'rec.trk.kalman.p4.fP.fX': [[0, 0.5], [0]], 'rec.trk.kalman.p4.fP.fY': [[-1, -1], [-2]],
  'rec.trk.kalman.p4.fE': [[11, 11], [12]],
  'rec.vtx.elastic.vtx.fZ': [[4], [5]],
};
for (const [name, want] of Object.entries({ ...expectRec, ...expectSplitMembers })) {
  if (!findBranch(rec.fBranches, name)) { check(false, `recTree has no branch ${name}`); continue; }
  const got = await column(rec, name);
  check(same(got, want), `${name}: got ${show(got)}, expected ${show(want)}`);
}

// Spill tree: one entry per event, fifteen leaf-list branches of the stated types.
const spill = await f.readObject('spillTree');
check(spill.fTitle === 'spills' && Number(spill.fEntries) === 3, `spillTree "${spill.fTitle}" with ${spill.fEntries} entries`);
const layout = [
  ['run', 'run', 'TLeafI', true], ['subrun', 'subrun', 'TLeafI', true], ['evt', 'evt', 'TLeafI', true],
  ['isgoodspill', 'isgoodspill', 'TLeafO', false], ['spilltimesec', 'spillsimtesec', 'TLeafL', true],
  ['spilltimensec', 'spilltimensec', 'TLeafL', true], ['gpsspilltimesec', 'gpsspilltimesec', 'TLeafL', true],
  ['gpsspilltimensec', 'gpsspilltimensec', 'TLeafL', true], ['deltaspilltimensec', 'deltaspilltimensec', 'TLeafL', false],
  ['spillpot', 'spillpot', 'TLeafD', false], ['hornI', 'hornI', 'TLeafD', false], ['posx', 'posx', 'TLeafD', false],
  ['posy', 'posy', 'TLeafD', false], ['widthx', 'widthx', 'TLeafD', false], ['widthy', 'widthy', 'TLeafD', false],
];
const got = spill.fBranches.arr.map(b => [b.fName, b.fLeaves.arr[0]?.fName, b.fLeaves.arr[0]?._typename,
                                          Boolean(b.fLeaves.arr[0]?.fIsUnsigned)]);
check(same(got, layout) && spill.fBranches.arr.every(b => b.fLeaves.arr.length === 1), `spill branches ${show(got)}`);
// (JSROOT 7.11 misreads a negative 64-bit integer whose low 32 bits are below 2^31 by 2^32, so
// the source's value has the low word's top bit set; the C++ test checks the exact bits.)
const expectSpill = {
  run: [1, 1, 1], subrun: [1, 1, 2], evt: [1, 2, 3], isgoodspill: [true, true, true],
  spilltimesec: [0, 0, 1400000003], spilltimensec: [0, 0, 999999999], gpsspilltimesec: [0, 0, 1400000003],
  gpsspilltimensec: [0, 0, 17], deltaspilltimensec: [0, 0, -68719476741], spillpot: [0, 0, 3.5e12],
  hornI: [0, 0, -198.5], posx: [0, 0, 0.25], posy: [0, 0, -0.75], widthx: [0, 0, 1.125], widthy: [0, 0, 1.375],
};
for (const [name, want] of Object.entries(expectSpill)) {
  const values = await column(spill, name);
  check(same(values, want), `spillTree ${name}: got ${show(values)}, expected ${show(want)}`);
}

// env: nine strings in order; metadata: byte-ascending keys.
async function strings(dirName) {
  const dir = await f.readDirectory(dirName);
  const out = [];
  for (const k of dir.fKeys) {
    check(k.fClassName === 'TObjString', `${dirName}/${k.fName} is a ${k.fClassName}`);
    out.push([k.fName, (await dir.readObject(k.fName)).fString]);
  }
  return out;
}
const env = await strings('env');
check(same(env.map(e => e[0]), ['user', 'hostname', 'pwd', 'publiccontext', 'privatecontext', 'date', 'cmd', 'output', 'env']),
      `env keys ${show(env.map(e => e[0]))}`);
const envOf = Object.fromEntries(env);
check(envOf.user === (process.env.USER ?? ''), `env user "${envOf.user}"`);
check(envOf.publiccontext === (process.env.SRT_PUBLIC_CONTEXT ?? ''), 'env publiccontext');
check(envOf.output === (killed ? 'killed.root' : 'analysis.root'), `env output "${envOf.output}"`);
check(/analysis_file(_killed)?_job\.fcl $/.test(envOf.cmd ?? ''), `env cmd "${envOf.cmd}" ends with the job file and a blank`);
check(/^CET_PLUGIN_PATH=.*$/m.test(envOf.env ?? '') && envOf.env.endsWith('\n'), 'env env holds the environment, one entry per line');
check(/\d{4}/.test(envOf.date ?? ''), `env date "${envOf.date}"`);

const meta = killed ? [] : await strings('metadata');
if (!killed) check(same(meta, [['Alpha', 'upper'], ['Zeta', 'last'], ['alpha', 'first'], ['data_tier', 'summary'],
                  ['file_type', 'importedDetector'], ['online.stream', '0'], ['onyx.special', 'none']]),
      `metadata ${show(meta)}`);

finish('analysis file checked by JSROOT');
