// Independent check of the chain's second file with JSROOT: `node branches.mjs chain_b.root`
// (JSROOT_DIR names the jsroot package). The file of process B holds process A's products too:
// every product listed in its BranchTable is a branch of its tree, both processes' hits are
// there under the one label, the ntuple row is recorded as class version 10, and JSROOT decodes
// both hit branches to their own contents.
import { openFile, TSelector, treeProcess, check, finish } from '../../../standin/root/io/test/jsroot/common.mjs';

const f = await openFile(process.argv[2]);
const history = (await f.readObject('ProcessHistory')).fString;
check(history === 'A\nB\n', `process history ${JSON.stringify(history)}`);

// BranchTable rows: Event/SubRun/Run, friendly name, class, label, instance, process, ProductID.
const table = (await f.readObject('BranchTable')).fString.trim().split('\n').map(l => l.split('\t'));
const trees = { Event: 'Events', SubRun: 'SubRuns', Run: 'Runs' };
const branchesOf = {};
for (const name of Object.values(trees))
  branchesOf[name] = (await f.readObject(name)).fBranches.arr.map(b => b.fName);
for (const r of table) {
  const branch = `${r[1]}_${r[3]}_${r[4]}_${r[5]}`;
  check(branchesOf[trees[r[0]]]?.includes(branch), `${r[0]} product ${branch} (${r[2]}) has no branch`);
}
const expected = {
  Events: ['rb::CellHits_reco__A', 'rb::CellHits_reco__B', 'rb::Clusters_reco__A',
           'rb::Clusterrb::CellHitvoidart::Assns_reco__A', 'sim::FilterFlagss_reco__A',
           'chaintest::NtRow_reco__A', 'ints_reco_asWritten_A', 'chaintest::ChainTracks_reco__A',
           'chaintest::Sentinels_reco__A', 'floatss_reco__A'],
  Runs: ['sumdata::RunData_reco__A', 'int_reco__A'],
  SubRuns: ['sumdata::POTSum_reco__A'],
};
for (const [tree, names] of Object.entries(expected))
  for (const n of names) check(branchesOf[tree].includes(n), `${tree} lacks branch ${n}: has ${branchesOf[tree].join(' ')}`);
check(branchesOf.Events.filter(b => b.startsWith('rb::CellHits_reco__')).length === 2,
      'exactly two hit branches under label reco');
check(branchesOf.Events.some(b => /map_reco__A$/.test(b)), `no map branch: ${branchesOf.Events.join(' ')}`);

const infos = f.fStreamerInfos.arr;
const row = infos.find(i => i.fName === 'chaintest::NtRow');
check(row && row.fClassVersion === 10, `chaintest::NtRow StreamerInfo version ${row?.fClassVersion}`);

// Both hit branches decode, with the contents each process put (B added 1000.25 to the charges).
const t = await f.readObject('Events');
const sel = new TSelector();
sel.addBranch('rb::CellHits_reco__A');
sel.addBranch('rb::CellHits_reco__B');
const rows = [];
sel.Process = function () { rows.push(structuredClone(this.tgtobj)); };
await treeProcess(t, sel);
check(rows.length === 3, `3 events, got ${rows.length}`);
for (const e of rows) {
  const a = Object.values(e['rb::CellHits_reco__A'].obj), b = Object.values(e['rb::CellHits_reco__B'].obj);
  check(a.length === 6 && b.length === 5, `hit counts A ${a.length} B ${b.length}`);
  check(b.every((h, i) => h.fPE === a[i].fPE + 1000.25), `B's charges ${b.map(h => h.fPE)} vs A's ${a.map(h => h.fPE)}`);
}
finish('chain file checked by JSROOT');
